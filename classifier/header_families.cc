// The header of the other tree families: an alternating tree (the values of
// every node whose tests all hold, summed per class), and a tree whose
// leaves name models of classes (logistic functions, naive-Bayes counts)
// that compute the leaf's distribution for the row. Both walk one table of
// the nodes in printed order, each node's subtree ending where its row says.

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "classifier/c_text.h"
#include "classifier/header_plan.h"
#include "classifier/header_writer.h"

namespace quorvane::classifier::header_text {
namespace {


const Tree& onlyTree(const Model& model) { return model.members.front(); }

bool alternating(const Model& model) { return onlyTree(model).kind == printout::MemberKind::Alternating; }

bool anyModel(const Model& model, bool naiveBayes) {
  const std::vector<printout::ClassModel>& models = onlyTree(model).classModels;
  return std::any_of(models.begin(), models.end(),
                     [naiveBayes](const printout::ClassModel& m) { return m.naiveBayes == naiveBayes; });
}

}  // namespace

bool HeaderWriter::familyModel(const Model& model) {
  return std::any_of(model.members.begin(), model.members.end(), [](const Tree& tree) {
    return tree.kind == printout::MemberKind::Alternating || !tree.classModels.empty();
  });
}

std::vector<std::string> HeaderWriter::familyExplanation() const {
  std::vector<std::string> out;
  const Tree& tree = onlyTree(model_);
  if (alternating(model_)) {
    out.push_back("An alternating tree: each class's sum starts at the root's value, and every node whose test and "
                  "whose ancestors' tests all hold for the row adds its value (in " + n("scores") +
                  "); a value missing at a test holds neither branch, so the row skips that splitter and every "
                  "node under it, as the learner does. The probabilities are exp(sum) normalised; a tree of two "
                  "classes prints one value s a node, P(first) = 1/(1+e^s), held here as the sums -s/2 and s/2.");
  } else {
    out.push_back("One tree whose leaves name models of classes (in " + n("steps") +
                  "): the first branch whose test holds is taken down to a leaf, and the leaf's model gives the "
                  "distribution for the row. A value missing at a split would be shared by weights the printout "
                  "does not hold: there is no answer, " + n("classify") + " gives 0 and " + n("distribution") +
                  " all 0.");
    if (anyModel(model_, false)) {
      out.push_back("A logistic leaf: F[c] = the intercept + the sum of each coefficient times its value (a "
                    "`[A=V]` term 1 when A is V, else 0), per class; the probabilities exp(F) normalised. The "
                    "coefficients are the printed ones (2 decimals): probabilities can differ slightly from the "
                    "learner's. A value missing in a term: no answer (the learner puts a mean in its place that "
                    "the printout does not hold).");
    }
    if (anyModel(model_, true)) {
      out.push_back("A naive-Bayes leaf: P(c) is proportional to its prior times, for each attribute of known "
                    "value, the count of the value's label and class over the class's total (the counts hold the "
                    "Laplace 1); a missing value is skipped there. A number's label is the interval (low, high] "
                    "that holds it.");
    }
    if (tree.splitTolerance > 0) {
      out.push_back("A test `<= t` holds when the value is at most t or below t by less than " +
                    doubleText(tree.splitTolerance) + "; `> t` holds when that one does not.");
    }
  }
  out.push_back("The class: the first with the largest probability; 0 when there is no answer. " + n("classify_known") +
                " is " + n("classify") + " where every value the answer reads is known, and 0 at a missing one; "
                "neither recurses.");
  return out;
}

void HeaderWriter::writeFamilyTables() {
  const Tree& tree = onlyTree(model_);
  const std::size_t count = tree.nodes.size();
  const std::size_t classes = classCount();
  std::size_t largest = count;
  for (const printout::ClassModel& m : tree.classModels) {
    std::size_t terms = 0;
    for (const LinearModel& f : m.logits) terms += f.terms.size();
    std::size_t labels = 0;
    for (const printout::CountTable& t : m.tables) labels += t.labels.size();
    largest = std::max(largest, tree.classModels.size() * (classes + m.tables.size()) + terms + labels);
  }
  familyIndex_ = largest * 4 <= 65535 ? "uint_least16_t" : "uint_least32_t";
  const std::string I = familyIndex_;
  appendFilled(out_, R"c(
/* Per node in printed order (0 the root): where the value its test reads
 * lies in struct $p$_input, its test (1 = code, 2 != code, 3 <= number,
 * 4 > number, 5 < number, 6 >= number; 0 for the root), one past the last
 * node of its subtree, and for a leaf 1 + its model (0 for none). */
static const struct $p$_step {
    size_t offset;
    unsigned char test;
    int code;
    double number;
    $index$ end;
    $index$ model;
} $p$_steps[$count$] = {
)c",
               {{"p", p_}, {"index", I}, {"count", number(count)}});
  for (std::size_t i = 0; i < count; ++i) {
    const Node& node = tree.nodes[i];
    out_ += "    {";
    out_ += i == 0 ? "0" : "offsetof(struct " + n("input") + ", " + members_[node.attribute] + ")";
    out_ += ", " + number(i == 0 ? 0 : testCode(node.test)) + ", ";
    out_ += number(i == 0 || node.values.empty() ? 0 : node.values.front()) + ", ";
    appendDouble(out_, i == 0 ? 0 : node.number);
    out_ += ", " + number(node.end) + ", " + number(node.leaf ? node.classModel : 0) + "}";
    out_ += i + 1 < count ? ", " : "  ";
    appendComment(out_, node.printed.empty() ? std::string_view("the root") : node.printed);
    out_ += "\n";
    flushIfLarge();
  }
  out_ += "};\n";
  if (alternating(model_)) {
    out_ += "\n/* Per node: what it adds to each class's sum, in class-code order. */\nstatic const double " +
            n("scores") + "[" + number(count) + "][" + k() + "] = {\n";
    for (std::size_t i = 0; i < count; ++i) {
      out_ += "    {";
      for (std::size_t c = 0; c < classes; ++c) {
        if (c > 0) out_ += ", ";
        appendDouble(out_, tree.nodes[i].scores()[c]);
      }
      out_ += i + 1 < count ? "}," : "}";
      out_ += "\n";
    }
    out_ += "};\n";
    return;
  }
  if (anyModel(model_, false)) writeLogisticTables();
  if (anyModel(model_, true)) writeBayesTables();
}

void HeaderWriter::writeLogisticTables() {
  const Tree& tree = onlyTree(model_);
  const std::string I = familyIndex_;
  std::string logits;
  std::string terms;
  std::size_t term = 0;
  std::size_t rows = 0;
  for (const printout::ClassModel& m : tree.classModels) {
    for (std::size_t c = 0; c < m.logits.size(); ++c) {
      const LinearModel& f = m.logits[c];
      logits += rows++ == 0 ? "    {" : ",\n    {";
      appendDouble(logits, f.intercept);
      logits += ", " + number(term) + ", " + number(term + f.terms.size()) + "} ";
      appendComment(logits, "model " + number(m.number) + ", " + model_.classes[c]);
      for (const printout::Term& t : f.terms) {
        terms += term++ == 0 ? "    {" : ",\n    {";
        terms += "offsetof(struct " + n("input") + ", " + members_[t.attribute] + "), " +
                 number(t.values.empty() ? 0 : t.values.front()) + ", ";
        appendDouble(terms, t.coefficient);
        terms += "}";
      }
    }
  }
  if (term == 0) terms = "    {0, 0, 0} /* none */";
  appendFilled(out_, R"c(
/* Per logistic model and class: the intercept, and where its terms start
 * and end in $p$_terms. */
static const struct $p$_logit {
    double intercept;
    $index$ first;
    $index$ end;
} $p$_logits[$rows$] = {
$logits$
};

/* Per term: where its value lies in struct $p$_input, the value code of an
 * indicator (1 for that value, 0 for another; 0 for a number), and its
 * coefficient. */
static const struct $p$_term {
    size_t offset;
    int code;
    double coefficient;
} $p$_terms[$terms_count$] = {
$terms$
};
)c",
               {{"p", p_},
                {"index", I},
                {"rows", number(rows)},
                {"logits", logits},
                {"terms_count", number(std::max<std::size_t>(term, 1))},
                {"terms", terms}});
}

void HeaderWriter::writeBayesTables() {
  const Tree& tree = onlyTree(model_);
  const std::size_t classes = classCount();
  std::string priors;
  std::string starts = "    0";
  std::string tables;
  std::string shares;
  std::vector<double> bounds;
  std::vector<std::size_t> codes;
  std::size_t table = 0;
  std::size_t label = 0;
  const auto row = [&](std::string& out, const std::vector<double>& values) {
    out += out.empty() ? "    {" : ",\n    {";
    for (std::size_t c = 0; c < classes; ++c) {
      if (c > 0) out += ", ";
      appendDouble(out, values[c]);
    }
    out += "}";
  };
  for (const printout::ClassModel& m : tree.classModels) {
    row(priors, m.priors);
    for (const printout::CountTable& t : m.tables) {
      const Attribute& attribute = model_.attributes[t.attribute];
      tables += table++ == 0 ? "    {" : ",\n    {";
      tables += "offsetof(struct " + n("input") + ", " + members_[t.attribute] + "), " +
                (attribute.numeric ? "1, " : "0, ") + number(label) + ", " + number(t.labels.size()) + ", " +
                number(attribute.numeric ? bounds.size() : codes.size()) + "} ";
      appendComment(tables, "leaf " + number(m.number) + ": " + attribute.name);
      for (std::size_t l = 0; l < t.labels.size(); ++l) {
        const printout::CountLabel& at = t.labels[l];
        // The intervals follow one another (the reader checks it): each is
        // told by its high end, the last takes every larger number.
        if (attribute.numeric && l + 1 < t.labels.size()) bounds.push_back(at.high);
        if (!attribute.numeric) codes.push_back(at.code);
        // The label's count over the class's total, divided here as the
        // header would divide it: the same double.
        std::vector<double> parts(classes, 0.0);
        for (std::size_t c = 0; c < classes; ++c) parts[c] = at.counts[c] / t.totals[c];
        row(shares, parts);
        ++label;
      }
    }
    starts += ", " + number(table);
  }
  appendFilled(out_, R"c(
/* Per naive-Bayes model: each class's prior, in class-code order. */
static const double $p$_priors[$models$][$classes$] = {
$priors$
};

/* Per naive-Bayes model, and one after the last: where its attributes start
 * in $p$_tables. */
static const $index$ $p$_starts[$starts_count$] = {
$starts$
};

/* Per attribute of a model: where its value lies in struct $p$_input,
 * whether it is a number, where its labels' rows start in $p$_shares and how
 * many there are, and where its labels start in $p$_bounds (the high ends of
 * its intervals, but the last's) or $p$_codes (its values' codes). */
static const struct $p$_table {
    size_t offset;
    int numeric;
    $index$ first;
    $index$ count;
    $index$ at;
} $p$_tables[$tables_count$] = {
$tables$
};

/* Per label: each class's count (the Laplace 1 included) over the class's
 * total count of the label's attribute. */
static const double $p$_shares[$labels_count$][$classes$] = {
$shares$
};
)c",
               {{"p", p_},
                {"index", familyIndex_},
                {"models", number(tree.classModels.size())},
                {"classes", k()},
                {"priors", priors},
                {"starts_count", number(tree.classModels.size() + 1)},
                {"starts", starts},
                {"tables_count", number(table)},
                {"tables", tables},
                {"labels_count", number(label)},
                {"shares", shares}});
  familyBound_ = numberOf(n("bounds"), bounds, "table->at + l");
  if (anyAttribute(true)) {
    writeNumberArray(n("bounds"), bounds,
                     "Per interval of a number, but an attribute's last: its high end.");
  }
  if (anyAttribute(false)) writeIndexArray(n("codes"), codes, "Per label of a nominal attribute: its value's code.");
}

void HeaderWriter::writeFamilyFunctions() {
  const Tree& tree = onlyTree(model_);
  const bool numeric = anyAttribute(true);
  const bool nominal = anyAttribute(false);
  std::string holds;
  if (nominal) {
    holds += R"c(    if (s->test <= 2) {
        const int code = *(const int *)((const char *)in + s->offset);
        if (code == 0) return 0;
        return s->test == 1 ? code == s->code : code != s->code;
    }
)c";
  }
  if (numeric) {
    holds += R"c(    {
        const double x = *(const double *)((const char *)in + s->offset);
        if ($p$_missing(x)) return 0;
        switch (s->test) {
        case 3: return x <= s->number || x - s->number < $tolerance$;
        case 4: return !(x <= s->number || x - s->number < $tolerance$);
        case 5: return x < s->number;
        default: return x >= s->number;
        }
    }
)c";
  } else {
    holds += "    return 0;\n";
  }
  std::string body;
  appendFilled(body, holds, {{"p", p_}, {"tolerance", doubleText(tree.splitTolerance)}});
  std::string absent;
  const std::string code = "*(const int *)((const char *)in + s->offset) == 0";
  const std::string x = n("missing") + "(*(const double *)((const char *)in + s->offset))";
  if (numeric && nominal) {
    absent = "    if (s->test <= 2) return " + code + ";\n    return " + x + ";\n";
  } else {
    absent = "    return " + (nominal ? code : x) + ";\n";
  }
  std::string normalise;
  if (!alternating(model_) && anyModel(model_, true)) {
    appendFilled(normalise, R"c(
/* Makes the products s[0..$classes$ - 1] (above 0) probabilities: each over
 * their total. */
static inline void $p$_normalise(double *s) {
    double sum = 0;
    int k;
    for (k = 0; k < $classes$; ++k) sum += s[k];
    for (k = 0; k < $classes$; ++k) s[k] /= sum;
}
)c",
                 {{"p", p_}, {"classes", k()}});
  } else {
    appendFilled(normalise, R"c(
/* Makes the sums s[0..$classes$ - 1] probabilities: exp(s[k] - max s) over the
 * total of these. */
static inline void $p$_normalise(double *s) {
    double largest = s[0];
    double sum = 0;
    int k;
    for (k = 1; k < $classes$; ++k) {
        if (s[k] > largest) largest = s[k];
    }
    for (k = 0; k < $classes$; ++k) {
        s[k] = exp(s[k] - largest);
        sum += s[k];
    }
    for (k = 0; k < $classes$; ++k) s[k] /= sum;
}
)c",
                 {{"p", p_}, {"classes", k()}});
  }
  appendFilled(out_, R"c(
/* Whether the test that leads to node i holds for *in; never where the value
 * it reads is missing. */
static inline int $p$_holds(const struct $p$_input *in, size_t i) {
    const struct $p$_step *s = &$p$_steps[i];
$body$}

/* Whether the value that the test leading to node i reads is missing. */
static inline int $p$_absent(const struct $p$_input *in, size_t i) {
    const struct $p$_step *s = &$p$_steps[i];
$absent$}

$normalise$)c",
               {{"p", p_}, {"classes", k()}, {"body", body}, {"absent", absent}, {"normalise", normalise}});
  if (alternating(model_)) {
    appendFilled(out_, R"c(
/* Writes each class's sum for *in into s[0..$p$_class_count - 1]: the root's
 * values, and those of every node whose tests on its way all hold. Returns 1
 * (an alternating tree answers every row, a missing value skipping its
 * splitter), or 0 where `known` and a value a reached splitter reads is
 * missing. */
static inline int $p$_sums(const struct $p$_input *in, double *s, int known) {
    size_t n = 1;
    int k;
    for (k = 0; k < $classes$; ++k) s[k] = $p$_scores[0][k];
    while (n < $count$) {
        if (!$p$_holds(in, n)) {
            if (known && $p$_absent(in, n)) return 0;
            n = $p$_steps[n].end;
            continue;
        }
        for (k = 0; k < $classes$; ++k) s[k] += $p$_scores[n][k];
        ++n;
    }
    return 1;
}
)c",
                 {{"p", p_}, {"classes", k()}, {"count", number(tree.nodes.size())}});
  } else {
    writeLeafModelFunctions();
  }
  // The sums are made probabilities by exp for alternating and logistic
  // models, by their total for naive Bayes; the class is the first largest
  // sum, which those keep in order, so that a program that only classifies
  // links no exp.
  appendFilled(out_, R"c(
/* Writes what each class gets for *in into probability[0..$p$_class_count - 1], in
 * class-code order: its sums made probabilities ($p$_normalise); all 0 where
 * there is no answer. */
static inline void $p$_distribution(const struct $p$_input *in, double *probability) {
    int k;
    if ($p$_sums(in, probability, 0)) {
        $p$_normalise(probability);
        return;
    }
    for (k = 0; k < $classes$; ++k) probability[k] = 0;
}
)c",
               {{"p", p_}, {"classes", k()}});
  appendFilled(out_, R"c(
/* The class code of *in: 1..$p$_class_count in class-code order, the first with
 * the largest sum (and so the largest probability); 0 for none, and where
 * `known` at a value the answer reads that is missing. */
static inline int $p$_decide(const struct $p$_input *in, int known) {
    double s[$classes$];
    int best = 0;
    int k;
    if (!$p$_sums(in, s, known)) return 0;
    for (k = 1; k < $classes$; ++k) {
        if (s[k] > s[best]) best = k;
    }
    return best + 1;
}

/* The class code of *in: 1..$p$_class_count in class-code order; 0 for none. */
static inline int $p$_classify(const struct $p$_input *in) {
    return $p$_decide(in, 0);
}

/* The class of `code` as printed; "" for 0 or a code out of range. */
static inline const char *$p$_class_name(int code) {
    return code >= 1 && code <= $classes$ ? $p$_classes[code - 1] : "";
}

/* The class code of *in as $p$_classify gives it where every value its answer
 * reads is known; 0 at a missing one. */
static inline int $p$_classify_known(const struct $p$_input *in) {
    return $p$_decide(in, 1);
}
)c",
               {{"p", p_}, {"classes", k()}});
}

void HeaderWriter::writeLeafModelFunctions() {
  const bool logistic = anyModel(model_, false);
  const bool bayes = anyModel(model_, true);
  if (logistic) {
    appendFilled(out_, R"c(
/* Writes logistic model m's functions for *in into s: F = the intercept plus
 * each coefficient times its value (an indicator 1 or 0). Returns 0 where a
 * term's value is missing. */
static inline int $p$_logistic(const struct $p$_input *in, size_t m, double *s) {
    int k;
    for (k = 0; k < $classes$; ++k) {
        const struct $p$_logit *f = &$p$_logits[m * $classes$ + (size_t)k];
        double sum = f->intercept;
        size_t t;
        for (t = f->first; t < f->end; ++t) {
            const struct $p$_term *term = &$p$_terms[t];
            double x;
            if (term->code != 0) {
                const int code = *(const int *)((const char *)in + term->offset);
                if (code == 0) return 0;
                x = code == term->code ? 1 : 0;
            } else {
                x = *(const double *)((const char *)in + term->offset);
                if ($p$_missing(x)) return 0;
            }
            sum += term->coefficient * x;
        }
        s[k] = sum;
    }
    return 1;
}
)c",
                 {{"p", p_}, {"classes", k()}});
  }
  if (bayes) {
    // A header whose attributes are all of one kind reads no member of the
    // other.
    std::string placeNumbers;
    std::string placeValues;
    if (anyAttribute(true)) {
      appendFilled(placeNumbers, R"c(    if (table->numeric) {
        const double x = *(const double *)((const char *)in + table->offset);
        if ($p$_missing(x)) return table->count;
        for (l = 0; l + 1 < table->count; ++l) {
            if (x <= $bound$) return l;
        }
        return table->count - 1;
    }
)c",
                   {{"p", p_}, {"bound", familyBound_}});
    }
    if (anyAttribute(false)) {
      appendFilled(placeValues, R"c(    if (!table->numeric) {
        const int code = *(const int *)((const char *)in + table->offset);
        for (l = 0; l < table->count; ++l) {
            if (code != 0 && (int)$p$_codes[table->at + l] == code) return l;
        }
    }
)c",
                   {{"p", p_}});
    }
    appendFilled(out_, R"c(
/* Which label of attribute table t of a naive-Bayes model holds the value of
 * *in (0..); the table's count where it is missing or no label holds it. */
static inline size_t $p$_place(const struct $p$_input *in, size_t t) {
    const struct $p$_table *table = &$p$_tables[t];
    size_t l;
$numbers$$values$    return table->count;
}

/* Writes naive-Bayes model m's products for *in into s: each class's prior
 * times, per attribute of known value, the label's count over the class's
 * total (scaled up where they all grow small). Returns 0 where they are all
 * 0, and where `known` at a missing value. */
static inline int $p$_bayes(const struct $p$_input *in, size_t m, double *s, int known) {
    size_t t;
    int k;
    for (k = 0; k < $classes$; ++k) s[k] = $p$_priors[m][k];
    for (t = $p$_starts[m]; t < $p$_starts[m + 1]; ++t) {
        const size_t l = $p$_place(in, t);
        double largest = 0;
        if (l == $p$_tables[t].count) {
            if (known) return 0;
            continue;
        }
        for (k = 0; k < $classes$; ++k) {
            s[k] *= $p$_shares[$p$_tables[t].first + l][k];
            if (s[k] > largest) largest = s[k];
        }
        if (largest < 1e-75) {
            for (k = 0; k < $classes$; ++k) s[k] *= 1e75;
        }
    }
    for (k = 0; k < $classes$; ++k) {
        if (s[k] > 0) return 1;
    }
    return 0;
}
)c",
                 {{"p", p_}, {"classes", k()}, {"numbers", placeNumbers}, {"values", placeValues}});
  }
  // The leaves name models of one kind (the reader refuses a mix).
  std::string sumsComment;
  appendFilled(sumsComment,
               logistic ? R"c(
/* Writes the sums of *in into s[0..$p$_class_count - 1], in class-code order:
 * from the first branch whose test holds down to a leaf, the leaf's logistic
 * functions. Returns 0 (no answer) where a value is missing at a split or in
 * a term of the functions. */
)c"
                        : R"c(
/* Writes the sums of *in into s[0..$p$_class_count - 1], in class-code order:
 * from the first branch whose test holds down to a leaf, the leaf's
 * naive-Bayes products. Returns 0 (no answer) where a value is missing at a
 * split, where every product is 0, and where `known` at any value the leaf's
 * model reads that is missing. */
)c",
               {{"p", p_}});
  sumsComment.erase(0, 1);
  appendFilled(out_, R"c(
$comment$static inline int $p$_sums(const struct $p$_input *in, double *s, int known) {
    size_t n = 0;
    while ($p$_steps[n].end != n + 1) {
        size_t c = n + 1;
        while (c < $p$_steps[n].end && !$p$_holds(in, c)) c = $p$_steps[c].end;
        if (c >= $p$_steps[n].end) return 0;
        n = c;
    }
    $unused$return $p$_$kind$(in, (size_t)$p$_steps[n].model - 1, s$known$);
}
)c",
               {{"p", p_},
                {"comment", sumsComment},
                {"kind", logistic ? "logistic" : "bayes"},
                // A logistic leaf answers no row with a value of its terms missing.
                {"unused", logistic ? "(void)known;\n    " : ""},
                {"known", logistic ? "" : ", known"}});
}

}  // namespace quorvane::classifier::header_text
