// How the header's functions fill a row: missing numbers, clearing, setting from text, rows of numbers.

#include <string>

#include "classifier/c_text.h"
#include "classifier/header_writer.h"

namespace quorvane::classifier::header_text {

void HeaderWriter::writeMissingMark() {
  appendFilled(out_, R"c(
/* The mark of a missing number: a NaN, made from its bits (NAN may be refused
 * where every number is taken as finite). */
static inline double $prefix$_nan(void) {
    const uint64_t bits = UINT64_C(0x7ff8000000000000);
    double x;
    memcpy(&x, &bits, sizeof x);
    return x;
}

/* Whether x is missing (any NaN): by its bits, which hold under -ffast-math
 * and -Ofast too, where isnan(x) may be taken as 0. */
static inline int $prefix$_missing(double x) {
    uint64_t bits;
    memcpy(&bits, &x, sizeof bits);
    return (bits & UINT64_C(0x7fffffffffffffff)) > UINT64_C(0x7ff0000000000000);
}
)c",
               {{"prefix", p_}});
}

void HeaderWriter::writeClear() {
  writeMissingMark();
  appendFilled(out_, R"c(
/* Makes every attribute of *in missing. */
static inline void $p$_clear(struct $p$_input *in) {
)c",
               {{"p", p_}});
  if (model_.attributes.empty()) out_ += "    in->a0 = 0;\n";
  for (std::size_t a = 0; a < model_.attributes.size(); ++a) {
    out_ += "    in->" + members_[a] + (model_.attributes[a].numeric ? " = " + n("nan") + "();\n" : " = 0;\n");
    flushIfLarge();
  }
  out_ += "}\n";
  writeIncomplete();
}

void HeaderWriter::writeIncomplete() {
  appendFilled(out_, R"c(
/* Whether any attribute of *in is missing. */
static inline int $p$_incomplete(const struct $p$_input *in) {
)c",
               {{"p", p_}});
  if (model_.attributes.empty()) out_ += "    (void)in;\n";
  out_ += "    return 0";
  for (std::size_t a = 0; a < model_.attributes.size(); ++a) {
    out_ += model_.attributes[a].numeric ? " ||\n        " + n("missing") + "(in->" + members_[a] + ")"
                                         : " ||\n        in->" + members_[a] + " == 0";
    flushIfLarge();
  }
  out_ += ";\n}\n";
}

void HeaderWriter::writeSet() {
  const std::string find = n("find");
  appendFilled(out_, R"c(
/* The index of `text` among the `count` names, plus 1; 0 when absent. */
static inline size_t $p$_find(const char *const *names, size_t count, const char *text) {
    size_t i;
    for (i = 0; i < count; ++i) {
        if (strcmp(names[i], text) == 0) return i + 1;
    }
    return 0;
}
)c",
               {{"p", p_}});
  const bool numeric = anyAttribute(true);
  const bool nominal = anyAttribute(false);
  if (numeric) writeParse();
  appendFilled(out_, R"c(
/* Sets the attribute named `attribute` (as printed) from `value`: a value as
 * printed, a number, or "?" for missing. Returns 1 when set; 0, the attribute
 * missing, when the text is not valid for it; 0 for an attribute the model
 * does not read. */
static inline int $p$_set(struct $p$_input *in, const char *attribute, const char *value) {
)c",
               {{"p", p_}});
  if (model_.attributes.empty()) {
    appendFilled(out_, R"c(    (void)in;
    (void)attribute;
    (void)value;
    return 0;
}
)c",
                 {});
    return;
  }
  appendFilled(out_, R"c(    const size_t a = $find$($p$_names, $attribute_count$, attribute);
    const struct $p$_attribute *m;
    void *member;
)c",
               {{"find", find}, {"p", p_}, {"attribute_count", number(model_.attributes.size())}});
  if (nominal) out_ += "    size_t code;\n";
  appendFilled(out_, R"c(    if (a == 0) return 0;
    m = &$p$_attributes[a - 1];
    member = (char *)in + m->offset;
)c",
               {{"p", p_}});
  // A member is read or written as the kind it has; a header whose members
  // are all of one kind holds no access of the other, which a compiler
  // would find outside a small structure.
  if (numeric && !nominal) {
    out_ += "    return " + n("parse") + "(value, (double *)member);\n}\n";
    return;
  }
  if (numeric) out_ += "    if (m->numeric) return " + n("parse") + "(value, (double *)member);\n";
  appendFilled(out_, R"c(    code = $p$_find($p$_values + m->values, m->count, value);
    if (code == 0 && m->other && strcmp(value, "\?") != 0) code = (size_t)m->count + 1;
    *(int *)member = (int)code;
    return code != 0 || strcmp(value, "\?") == 0;
}
)c",
               {{"p", p_}});
}

void HeaderWriter::writeParse() {
  appendFilled(out_, R"c(
/* Reads a decimal number as C writes one (no hex, inf or nan) into *out, the
 * same in every locale; "?" is missing. Returns 0, *out missing, for
 * anything else. */
static inline int $p$_parse(const char *text, double *out) {
    const char *c = text;
    const char *point = NULL;
    const char *decimal;
    char buffer[64];
    char *copy = buffer;
    char *end;
    double value;
    int digits = 0;
    *out = $p$_nan();
    if (strcmp(text, "\?") == 0) return 1;
    if (*c == '+' || *c == '-') ++c;
    for (; *c >= '0' && *c <= '9'; ++c) ++digits;
    if (*c == '.') {
        point = c;
        for (++c; *c >= '0' && *c <= '9'; ++c) ++digits;
    }
    if (digits == 0) return 0;
    if (*c == 'e' || *c == 'E') {
        ++c;
        if (*c == '+' || *c == '-') ++c;
        if (!(*c >= '0' && *c <= '9')) return 0;
        while (*c >= '0' && *c <= '9') ++c;
    }
    if (*c != '\0') return 0;
    /* strtod reads the locale's decimal point: put it where the '.' is. */
    decimal = localeconv()->decimal_point;
    if (point != NULL && strcmp(decimal, ".") != 0) {
        size_t before = (size_t)(point - text);
        size_t length = strlen(decimal);
        size_t size = strlen(text) + length;
        if (size > sizeof buffer) {
            copy = (char *)malloc(size);
            if (copy == NULL) return 0;
        }
        memcpy(copy, text, before);
        memcpy(copy + before, decimal, length);
        strcpy(copy + before + length, point + 1);
        value = strtod(copy, &end);
        digits = *end == '\0';
        if (copy != buffer) free(copy);
    } else {
        value = strtod(text, &end);
        digits = *end == '\0';
    }
    if (!digits) return 0;
    *out = value;
    return 1;
}
)c",
               {{"p", p_}});
}

void HeaderWriter::writeRowEntries() {
  appendFilled(out_, R"c(
/* The value code of a nominal cell of a row: its 0-based index among the
 * declared values, plus 1; 0 (missing) for NAN or a number that is no index
 * below count. */
static inline int $p$_code_of(double cell, int count) {
    int index;
    if ($p$_missing(cell) || !(cell >= 0 && cell < count)) return 0;
    index = (int)cell;
    return (double)index < cell ? 0 : index + 1;
}

/* Sets *in from row[0..$p$_column_count - 1], the data set's columns in order
 * (the class's cell is not read). */
static inline void $p$_from_row(struct $p$_input *in, const double *row) {
)c",
               {{"p", p_}});
  if (model_.attributes.empty()) out_ += "    (void)row;\n    in->a0 = 0;\n";
  for (std::size_t a = 0; a < model_.attributes.size(); ++a) {
    const Attribute& attribute = model_.attributes[a];
    const std::string cell = "row[" + number(attribute.column - 1) + "]";
    out_ += "    in->" + members_[a] + " = ";
    out_ += attribute.numeric ? cell : n("code_of") + "(" + cell + ", " + number(attribute.values.size()) + ")";
    out_ += ";\n";
    flushIfLarge();
  }
  out_ += "}\n";
  if (classes()) {
    appendFilled(out_, R"c(
/* The class code of the row row[0..$p$_column_count - 1] (see $p$_from_row). */
static inline int $p$_classify_row(const double *row) {
    struct $p$_input in;
    $p$_from_row(&in, row);
    return $p$_classify(&in);
}

/* Writes what each class gets for that row into probability[0..$p$_class_count - 1]. */
static inline void $p$_distribution_row(const double *row, double *probability) {
    struct $p$_input in;
    $p$_from_row(&in, row);
    $p$_distribution(&in, probability);
}
)c",
                 {{"p", p_}});
  } else {
    appendFilled(out_, R"c(
/* The number for the row row[0..$p$_column_count - 1] (see $p$_from_row); NAN for none. */
static inline double $p$_predict_row(const double *row) {
    struct $p$_input in;
    $p$_from_row(&in, row);
    return $p$_predict(&in);
}
)c",
                 {{"p", p_}});
  }
}

}  // namespace quorvane::classifier::header_text
