#include "classifier/model_header_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "classifier/c_text.h"
#include "classifier/header_plan.h"
#include "classifier/identifiers.h"
#include "classifier/number_tables.h"
#include "printout/model_check.h"

#ifndef QUORVANE_VERSION
#error "QUORVANE_VERSION must come from the build (the project version)"
#endif

namespace quorvane::classifier {
namespace {

using printout::Attribute;
using printout::Combination;
using printout::LinearModel;
using printout::MissingValues;
using printout::Model;
using printout::Node;
using printout::Term;
using printout::Test;
using printout::Tree;

std::string number(std::size_t value) { return std::to_string(value); }

class Writer {
 public:
  Writer(const Model& model, std::string_view prefix, std::string_view sourceName)
      : model_(model), source_(sourceName), names_(prefix), p_(prefix), layout_(layOut(model)) {}

  std::vector<std::string> write() {
    rowEntries_ = readsRows(model_);
    index_ = layout_.largest <= 65535 ? "uint_least16_t" : layout_.largest <= 4294967295u ? "uint_least32_t" : "uint_least64_t";
    nameConstants();
    known_ = planKnown(model_);
    cold_ = planCold(model_, layout_, known_);
    out_.reserve(1 << 16);
    out_ += "\n#include <locale.h>\n#include <math.h>\n#include <stddef.h>\n#include <stdint.h>\n"
            "#include <stdlib.h>\n#include <string.h>\n";
    // The casts are C's, which C++ takes too: a C++ program that warns of
    // them is not told of this header's.
    out_ += R"c(
/* The casts below are C's, valid C++ too. */
#if defined(__cplusplus) && defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
#endif
)c";
    writeConstants();
    writeInput();
    writeAttributeTables();
    writeNodeTable();
    writeLeafTables();
    writeLinearModelTables();
    writeMemberTable();
    // A multiplication and an addition fused into one (as gcc does in its
    // own dialects on machines that can) rounds once where the learner
    // rounds twice, and -ffast-math reassociates sums and divides by
    // reciprocals, and with it the C library's vector exp rounds otherwise:
    // the functions are compiled without any of these, and no
    // expression holds both a product and a sum (as far as clang fuses).
    out_ += R"c(
/* Arithmetic as the learner's, also where the program is built with
 * -ffast-math or -Ofast: no multiplication and addition fused into one, no
 * sum reassociated, no division by a reciprocal, no exp of a vector library
 * (which rounds otherwise). */
#if defined(__clang__)
#pragma float_control(precise, on, push)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC optimize("fp-contract=off", "no-fast-math", "no-tree-vectorize")
#elif defined(__FAST_MATH__)
#error "this header answers as the learner only without -ffast-math: build it without"
#endif
)c";
    writeClear();
    writeSet();
    writeKnownTables();
    writeSibling();
    writeWalk();
    // The walk with every value known comes first: NAME_reach goes on from
    // where it stops, through the cold tables only where a value is missing.
    writeKnownWalk();
    writeReach();
    if (model_.predictsNumber) {
      writeNumberFunctions();
      writeKnownNumberFunctions();
    } else {
      writeClassFunctions();
      writeKnownClassFunction();
    }
    if (rowEntries_) writeRowEntries();
    out_ += "\n#if defined(__clang__)\n#pragma float_control(pop)\n#elif defined(__GNUC__)\n#pragma GCC pop_options\n#endif\n";
    out_ += "\n#if defined(__cplusplus) && defined(__GNUC__)\n#pragma GCC diagnostic pop\n#endif\n";
    out_ += "\n#endif\n";
    flush();
    return withTop();
  }

 private:
  bool classes() const { return !model_.predictsNumber; }

  // Whether a row of numbers in the data set's column order can be read: the
  // columns are known, and so is every nominal attribute's declared list.
  static bool readsRows(const Model& model) {
    return !model.columns.empty() && std::all_of(model.attributes.begin(), model.attributes.end(), [](const Attribute& a) {
             return a.column != 0 && (a.numeric || a.valuesDeclared);
           });
  }
  std::size_t classCount() const { return model_.classes.size(); }
  std::string k() const { return number(classCount()); }
  std::string n(std::string_view tail) const { return names_.fixed(tail); }

  bool anyAttribute(bool numeric) const {
    return std::any_of(model_.attributes.begin(), model_.attributes.end(),
                       [numeric](const Attribute& a) { return a.numeric == numeric; });
  }

  bool anyOtherValues() const {
    return std::any_of(model_.attributes.begin(), model_.attributes.end(),
                       [](const Attribute& a) { return a.otherValues; });
  }

  std::size_t membersThat(MissingValues missing) const {
    return static_cast<std::size_t>(std::count_if(model_.members.begin(), model_.members.end(),
                                                  [missing](const Tree& t) { return t.missing == missing; }));
  }

  // A large header goes out in pieces of about a megabyte.
  void flushIfLarge() {
    if (out_.size() >= (std::size_t{1} << 20)) flush();
  }

  void flush() {
    if (!out_.empty()) chunks_.push_back(std::move(out_));
    out_ = std::string();
    out_.reserve(1 << 16);
  }

  // Every name made from printed text, the classes first.
  void nameConstants() {
    for (const std::string& c : model_.classes) classConstants_.push_back(names_.made("class", c));
    const std::size_t attributes = model_.attributes.size();
    members_.resize(attributes);
    valueConstants_.resize(attributes);
    for (std::size_t a = 0; a < attributes; ++a) {
      const Attribute& attribute = model_.attributes[a];
      members_[a] = memberName(attribute.column != 0 ? attribute.column - 1 : a, attribute.name);
      std::string stem = identifierFragment(attribute.name);
      if (stem.empty()) stem = members_[a];
      for (const std::string& value : attribute.values) valueConstants_[a].push_back(names_.made(stem, value));
    }
  }

  // ---- the first comment

  std::vector<std::string> withTop() {
    std::string top = topComment();
    std::uint64_t fingerprint = 0xcbf29ce484222325ULL;
    addToFingerprint(fingerprint, top);
    for (const std::string& chunk : chunks_) addToFingerprint(fingerprint, chunk);
    const std::string guard = names_.guard(fingerprint);
    top += "#ifndef " + guard + "\n#define " + guard + "\n";
    std::vector<std::string> pieces;
    pieces.reserve(chunks_.size() + 1);
    pieces.push_back(std::move(top));
    for (std::string& chunk : chunks_) pieces.push_back(std::move(chunk));
    return pieces;
  }

  // Lines of the first comment, wrapped at about 78 columns, each line after
  // the first begun with `margin`.
  void addWrapped(std::string& out, const std::string& text, std::string_view margin = " * ") const {
    const std::size_t left = margin.size();
    std::size_t column = left;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find(' ', start);
      if (end == std::string::npos) end = text.size();
      const std::size_t word = end - start;
      if (column > left && column + 1 + word > 78) {
        out += '\n';
        out += margin;
        column = left;
      } else if (column > left) {
        out += ' ';
        ++column;
      }
      out.append(text, start, word);
      column += word;
      start = end + 1;
    }
    out += '\n';
  }

  std::string topComment() const {
    std::string top = "/* A classifier header made by quorvane-classifier " QUORVANE_VERSION " from the printout\n * ";
    std::string source;
    appendCommentText(source, std::string(source_) + ": " + (model_.kind.empty() ? std::string("a model") : model_.kind) + ".");
    addWrapped(top, source);
    top += " * Do not edit it by hand: make it again from the printout.\n *\n";
    std::vector<std::pair<std::string, std::string>> parts = {
        {"struct " + n("input"), "one row: a member per attribute"},
        {n("clear"), "makes every attribute of a row missing"},
        {n("set"), "sets one attribute of a row from text"},
        {n("nan"), "the mark of a missing number (NAN)"},
        {n("missing"), "whether a number is missing, also under -ffast-math"}};
    if (classes()) {
      parts.push_back({n("class_count"), "the number of classes (an enum constant)"});
      parts.push_back({n("distribution"), "what each class gets for a row, in class-code order"});
      parts.push_back({n("classify"), "the class code of a row (1..; 0: none)"});
      parts.push_back({n("classify_known"), "the same where every value on the row's way is known (0 at a missing one)"});
      parts.push_back({n("class_name"), "the class of a code, as printed"});
    } else {
      parts.push_back({n("predict"), "the number for a row (NAN: none)"});
      parts.push_back({n("predict_known"), "the same where every value on the row's way is known (NAN at a missing one)"});
    }
    if (rowEntries_) {
      parts.push_back({n("column_count"), "the number of the data set's columns (an enum constant)"});
      if (classes()) {
        parts.push_back({n("classify_row"), "the class code of a row of numbers in the data set's column order"});
        parts.push_back({n("distribution_row"), "what each class gets for such a row"});
      } else {
        parts.push_back({n("predict_row"), "the number for a row of numbers in the data set's column order"});
      }
    }
    const std::size_t width = std::max<std::size_t>(26, p_.size() + 20);
    for (const auto& [part, what] : parts) {
      std::string line = " *   " + part;
      line.append(part.size() + 1 < width ? width - part.size() : 1, ' ');
      top += line + what + "\n";
    }
    top += " *\n";
    for (const std::string& paragraph : explanation()) {
      top += " * ";
      std::string text;
      appendCommentText(text, paragraph);
      addWrapped(top, text);
      top += " *\n";
    }
    if (!model_.caveats.empty()) {
      top += " * What this header assumes:\n";
      for (const std::string& caveat : model_.caveats) {
        top += " * - ";
        std::string text;
        appendCommentText(text, caveat);
        addWrapped(top, text, " *   ");
      }
      top += " *\n";
    }
    top.resize(top.size() - 3);  // the last " *\n"
    top += " */\n";
    return top;
  }

  std::vector<std::string> explanation() const {
    std::vector<std::string> out;
    out.push_back(combinationText());
    out.push_back(missingText());
    const bool margin = std::any_of(model_.members.begin(), model_.members.end(), [](const Tree& t) { return t.tieMargin > 0; });
    const bool tolerance =
        std::any_of(model_.members.begin(), model_.members.end(), [](const Tree& t) { return t.splitTolerance > 0; });
    if (tolerance) {
      out.push_back("A test `<= t` holds when the value is at most t or below t by less than the tree's split "
                    "tolerance (in the member table); `> t` holds when that one does not.");
    }
    if (classes()) {
      std::string decide =
          "A tree reached by a row at one leaf (every value on its way known) gives that leaf's distribution and "
          "class. Otherwise the class is decided from the leaves' summed parts (class scores in place of the "
          "distribution where a leaf has them): ";
      decide += margin ? "the first class, then each later class whose sum exceeds the best so far by more than "
                         "the tree's tie margin."
                       : "the first class with the largest sum; 0 when no sum is above 0.";
      if (margin && std::any_of(model_.members.begin(), model_.members.end(), [](const Tree& t) { return t.tieMargin == 0; })) {
        decide += " In a tree of no tie margin: the first largest sum; 0 when none is above 0.";
      }
      out.push_back(decide);
    }
    if (anyOtherValues()) {
      out.push_back(n("set") + " takes, for an attribute whose codes below say so, any text other than its printed "
                    "values as one more known value, its last code (the number of printed values + 1): the tree "
                    "tests it as a value none of its tests names. For the other attributes such text is no value: " +
                    n("set") + " returns 0 and leaves the attribute missing.");
    }
    out.push_back("Names. Every name this header declares begins with " + p_ + "_. Functions, types and tables "
                  "have fixed names; a name made from printed text (a class or value constant) ends in _" +
                  number(p_.size()) + ", the length of the prefix " + p_ +
                  ", so that a header whose prefix begins with " + p_ +
                  "_ (such as " + p_ + "_set) makes names of another ending, and no two headers of different "
                  "prefixes declare one name, whatever their printouts hold. Two printed names that make one "
                  "name are told apart by _2, _3, ... before that ending. The include guard (the only macro, and "
                  "the only name that ends in _) holds a fingerprint of this header: a second header of the "
                  "prefix " + p_ + " in one translation unit does not compile (its names are declared twice), "
                  "instead of being dropped; give each model its own prefix. Member k of struct " + n("input") +
                  " is a, k, _ and the attribute's name made an identifier (a1_outlook, a3_SIZE_MAX), k " +
                  (byColumn() ? "the attribute's column in the data set" : "its place among the attributes") +
                  ": no macro of the C, C++ or POSIX headers has that form, so none can change a member.");
    if (rowEntries_) {
      const std::string entries =
          classes() ? n("classify_row") + " and " + n("distribution_row") : n("predict_row");
      out.push_back("Rows of numbers: row[i] of " + entries + " is column i + 1 of the data set (" + n("column_count") +
                    " cells, the class's included and ignored), a number as it is, a nominal value as its "
                    "0-based index in the values the data set declares, a missing one as NAN (or " + n("nan") +
                    "()); an index that is no declared value is missing.");
    }
    out.push_back(stackText());
    return out;
  }

  // Whether the members of struct NAME_input are numbered by the data set's
  // columns.
  bool byColumn() const {
    return std::any_of(model_.attributes.begin(), model_.attributes.end(),
                       [](const Attribute& a) { return a.column != 0; });
  }

  // The stack the full entry points take: one call of NAME_part a level
  // where a row goes down every branch, as measured on Cortex-M
  // (docs/performance.md).
  std::string stackText() const {
    std::size_t depth = 0;
    for (const NodeRow& row : layout_.nodes) depth = std::max(depth, row.depth);
    const std::string full = classes() ? n("classify") + " and " + n("distribution") : n("predict");
    const std::string known = classes() ? n("classify_known") : n("predict_known");
    if (membersThat(MissingValues::Spread) == 0 || depth == 0) {
      return "Stack: " + full + " and " + known + " do not recurse.";
    }
    return "Stack: where a value is missing, " + full + " go down every branch by calling " + n("part") +
           " again, one call a level: at most " + number(depth) + " levels here (the deepest tree's depth), "
           "on Cortex-M4F and M0+ (gcc -Os) at most 64 bytes a level and about 170 besides, about " +
           number(64 * depth + 170) + " bytes in all. " + known + " does not recurse.";
  }

  std::string missingText() const {
    const std::string none = classes() ? n("classify") + " gives 0 and " + n("distribution") + " all 0"
                                       : n("predict") + " gives NAN";
    const std::string spread =
        "the row goes down every branch, each with its share of the training weight (in " + n("weights") + "), and the "
        "parts of the leaves it reaches are summed, child by child";
    const std::string unanswered = "there is no answer: " + none;
    const std::size_t spreading = membersThat(MissingValues::Spread);
    std::string text = "A value missing at a test without a branch for missing values (or a known value no branch "
                       "of the test takes): ";
    if (spreading == model_.members.size()) {
      text += spread + ".";
    } else if (spreading == 0) {
      text += unanswered + (model_.members.size() > 1 ? " from that tree." : ".");
    } else {
      text += "in the trees whose member row says so, " + spread + "; in the others " + unanswered + " from that tree.";
    }
    if (membersThat(MissingValues::RowRefused) != 0) {
      text += " A tree whose member row has `whole` set answers no row with any attribute missing, tested on the "
              "row's way or not (the learner refuses such a row): " + none + (model_.members.size() > 1 ? " from that tree." : ".");
    }
    if (model_.predictsNumber && !layout_.models.empty()) {
      text += " A leaf's linear model gives NAN when the value of one of its terms is missing: the learner puts a "
              "training mean in its place, which the printout does not hold, and a wrong number would be worse.";
    }
    return text;
  }

  std::string combinationText() const {
    const std::string members = number(model_.members.size());
    switch (model_.combination) {
      case Combination::Single:
        return model_.predictsNumber ? "One tree: the number of the leaf a row reaches, or the linear model it names."
                                     : "One tree: its leaves give the distribution and the class.";
      case Combination::Mean:
        if (model_.predictsNumber) return "The mean of " + members + " trees' numbers: their sum over " + members + ".";
        return "The mean of " + members + " trees' distributions: their sum, each class divided by the sum of all "
               "(all 0 when that is within 1e-6 of 0). The class: the first largest; 0 when all are 0.";
      case Combination::Vote:
        if (model_.members.size() == 1) {
          return "One boosted tree: its own distribution; the class: its first largest, 0 when all are 0.";
        }
        return members + " boosted trees vote: each for the class it gives alone, with its weight (in the member "
               "table); S[c] is the sum of the weights that vote c (a tree of no class votes for the first, as the "
               "learner counts it). The probability of c is exp(S[c] - max S) / the sum of exp(S[d] - max S); the "
               "class: the first largest. The weights are printed with 2 decimals at most: classes whose sums tie "
               "within that rounding cannot be told apart as the learner does.";
      case Combination::Additive:
        return "Additive: " + doubleText(model_.constant) + ", then each of " + members +
               " trees' numbers times the shrinkage " + doubleText(model_.shrinkage) + " added in turn.";
    }
    return "";
  }

  // ---- constants and the input

  // The constants as enums of at most 1000 (C compilers need take no more
  // in one), codes from 1.
  void writeEnum(const std::vector<std::string>& names, const std::vector<std::string>& printed) {
    constexpr std::size_t kPerEnum = 1000;
    out_ += "enum {\n";
    // Comments line up, as far as a long name lets them.
    std::size_t width = 0;
    for (std::size_t i = 0; i < names.size() && i < 1000; ++i) {
      width = std::max(width, std::min<std::size_t>(names[i].size() + number(i + 1).size(), 60));
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::size_t start = out_.size();
      out_ += "    ";
      out_ += names[i];
      out_ += " = ";
      appendNumber(out_, i + 1);
      const bool last = i + 1 == names.size() || (i + 1) % kPerEnum == 0;
      if (!last) out_ += ',';
      const std::size_t used = out_.size() - start;
      out_.append(used < width + 9 ? width + 9 - used : 1, ' ');
      appendComment(out_, printed[i]);
      out_ += '\n';
      if (last && i + 1 < names.size()) out_ += "};\nenum {\n";
      flushIfLarge();
    }
    out_ += "};\n";
  }

  void writeConstants() {
    if (rowEntries_) {
      out_ += "\n/* The number of the data set's columns, the class's included: the cells of a\n"
              " * row of " + n(classes() ? "classify_row" : "predict_row") + ". */\nenum { " + n("column_count") + " = " +
              number(model_.columns.size()) + " };\n";
    }
    if (classes()) {
      out_ += "\n/* The number of classes. */\nenum { " + n("class_count") + " = " + k() + " };\n";
      out_ += "\n/* Class codes, in class-code order (the order the data declares the classes,\n"
              " * which breaks ties; else the order the printout names them). */\n";
      writeEnum(classConstants_, model_.classes);
    }
    for (std::size_t a = 0; a < model_.attributes.size(); ++a) {
      const Attribute& attribute = model_.attributes[a];
      if (attribute.numeric) continue;
      out_ += "\n/* Codes of ";
      appendCommentText(out_, attribute.name);
      out_ += " (member " + members_[a] + "; 0: missing";
      if (attribute.otherValues) out_ += "; " + number(attribute.values.size() + 1) + ": any other text " + n("set") + " is given";
      out_ += "). */\n";
      if (attribute.values.empty()) {
        out_ += "/* (no value printed) */\n";
      } else {
        writeEnum(valueConstants_[a], attribute.values);
      }
    }
  }

  void writeInput() {
    out_ += "\n/* One row: a value code (0: missing) per nominal attribute, a number (NAN:\n"
            " * missing) per numeric one. */\nstruct " + n("input") + " {\n";
    if (model_.attributes.empty()) out_ += "    int    a0; /* the model reads no attribute */\n";
    std::size_t width = 0;
    for (const std::string& member : members_) width = std::max(width, std::min<std::size_t>(member.size(), 40));
    for (std::size_t a = 0; a < model_.attributes.size(); ++a) {
      const std::size_t start = out_.size();
      out_ += model_.attributes[a].numeric ? "    double " : "    int    ";
      out_ += members_[a];
      out_ += ';';
      const std::size_t used = out_.size() - start;
      out_.append(used < width + 13 ? width + 13 - used : 1, ' ');
      appendComment(out_, model_.attributes[a].name);
      out_ += '\n';
      flushIfLarge();
    }
    out_ += "};\n";
  }

  // ---- tables

  void writeNames(const std::string& table, const std::string& what, const std::vector<const std::string*>& names) {
    out_ += "\n/* " + what + " */\nstatic const char *const " + table + "[] = {\n";
    if (names.empty()) out_ += "    \"\"  /* none */\n";
    for (std::size_t i = 0; i < names.size(); ++i) {
      out_ += "    ";
      appendStringLiteral(out_, *names[i]);
      if (i + 1 < names.size()) out_ += ',';
      out_ += '\n';
      flushIfLarge();
    }
    out_ += "};\n";
  }

  void writeAttributeTables() {
    const std::size_t attributes = model_.attributes.size();
    std::vector<const std::string*> names;
    std::vector<const std::string*> values;
    for (const Attribute& a : model_.attributes) {
      names.push_back(&a.name);
      for (const std::string& v : a.values) values.push_back(&v);
    }
    writeNames(n("names"), "The attributes' names, as printed.", names);
    if (anyAttribute(false)) writeNames(n("values"), "The nominal attributes' values, as printed, one attribute's after another's.", values);
    if (classes()) {
      std::vector<const std::string*> classNames;
      for (const std::string& c : model_.classes) classNames.push_back(&c);
      writeNames(n("classes"), "The classes' names, as printed.", classNames);
    }
    out_ += "\n/* Per attribute: where it lies in struct " + n("input") + ", whether it is a\n"
            " * number, whether any other text is a value (see " + n("set") + "), and where its\n"
            " * values lie in " + n("values") + " and how many there are. */\n"
            "static const struct " + n("attribute") + " {\n"
            "    size_t offset;\n"
            "    int numeric;\n"
            "    int other;\n"
            "    " + index_ + " values;\n"
            "    " + index_ + " count;\n"
            "} " + n("attributes") + "[" + number(std::max<std::size_t>(attributes, 1)) + "] = {\n";
    if (attributes == 0) out_ += "    {0, 0, 0, 0, 0}  /* none */\n";
    std::size_t first = 0;
    for (std::size_t a = 0; a < attributes; ++a) {
      const Attribute& attribute = model_.attributes[a];
      out_ += "    {offsetof(struct " + n("input") + ", " + members_[a] + "), " + (attribute.numeric ? "1, " : "0, ") +
              (attribute.otherValues ? "1, " : "0, ") + number(first) + ", " + number(attribute.values.size()) + "}";
      out_ += a + 1 < attributes ? ", " : "  ";
      appendComment(out_, attribute.name);
      out_ += '\n';
      first += attribute.values.size();
      flushIfLarge();
    }
    out_ += "};\n";
  }

  // The layout's row of reference v (1..), and a member's root.
  const NodeRow& rowOf(std::size_t v) const { return layout_.nodes[known_.rows[v - 1]]; }
  std::size_t root(std::size_t member) const { return known_.refs[layout_.roots[member]]; }
  std::size_t refOf(std::size_t layoutRow) const { return layoutRow == 0 ? 0 : known_.refs[layoutRow]; }

  bool anyMissingTest() const {
    return std::any_of(layout_.nodes.begin(), layout_.nodes.end(), [](const NodeRow& row) { return row.test == 7; });
  }

  // The test that leads to node c, where a header needs it: in the node
  // table for a scan, else in a table of its own where a test is for
  // missing values.
  std::string testOf(const std::string& c) const {
    return testsInTable() ? n("nodes") + "[" + c + "].test" : n("tests") + "[" + c + "]";
  }

  void writeNodeTable() {
    const bool tests = testsInTable();
    const std::size_t refs = known_.rows.size() + 1;
    if (tests && anyAttribute(true)) {
      writeNumberArray(n("numbers"), cold_.numbers, "Per node of a numeric test: its number (0 for the others).");
    }
    if (!anyTest()) {
      writeCodeTable();
      return;
    }
    // A row a node, its printed line beside it.
    rowComments_.assign(1, std::string());
    for (std::size_t v = 1; v < refs; ++v) {
      const NodeRow& row = rowOf(v);
      std::string what = row.node->printed.empty() ? std::string("the root") : row.node->printed;
      if (model_.members.size() > 1) what = "tree " + number(row.member + 1) + ": " + what;
      rowComments_.push_back(std::move(what));
    }
    const std::string nodes = "Per node (by reference, 0 none; the leaves from " + number(known_.inner + 1) + "): ";
    if (cold_.divide) {
      writeStoredNumbers(n("weights"), n("divisors"), cold_.weightStore, cold_.weights,
                         nodes + "its weight, which shares a row\n"
                                 " * whose value is missing at the parent among the children: a child's weight\n"
                                 " * / the sum of theirs. The comment is its printed line.");
    } else {
      writeStoredNumbers(n("shares"), n("divisors"), cold_.weightStore, cold_.shares,
                         nodes + "the part of a row whose value is\n"
                                 " * missing at the parent that comes here: its weight / the siblings' weights.\n"
                                 " * The comment is its printed line.");
    }
    rowComments_.clear();
    const std::string testText =
        "1: the code is one of the codes; 2: it is known and none of them;\n"
        " * 3: value <= its number; 4: >; 5: <; 6: >=; 7: the value is missing; 0: none.";
    if (tests) {
      out_ += "\n/* Per node: the test that leads to it. Test " + testText + " */\n"
              "struct " + n("node") + " {\n"
              "    " + index_ + " codes;     /* of a test on value codes: where they start in " + n("codes") + " */\n"
              "    " + index_ + " count;     /* and how many */\n"
              "    " + index_ + " attribute; /* 1 + the attribute the test reads; 0: none */\n"
              "    unsigned char test;\n"
              "};\n"
              "static const struct " + n("node") + " " + n("nodes") + "[" + number(refs) + "] = {\n    {0, 0, 0, 0},";
      for (std::size_t v = 1; v < refs; ++v) {
        const NodeRow& row = rowOf(v);
        out_ += v % 4 == 0 ? "\n    {" : " {";
        out_ += number(row.codes) + ", " + number(row.count) + ", " + number(row.attribute) + ", " + number(row.test);
        out_ += v + 1 < refs ? "}," : "}";
        if (v % 4 == 3) flushIfLarge();
      }
      out_ += "\n};\n";
    } else if (anyMissingTest()) {
      std::vector<std::size_t> codes = {0};
      for (std::size_t v = 1; v < refs; ++v) codes.push_back(rowOf(v).test);
      writeIndexArray(n("tests"), codes, "Per node: the test that leads to it. Test " + testText);
    }
    writeFamilies();
    writeCodeTable();
  }

  void writeCodeTable() {
    if (!testsInTable() && layout_.codes.empty()) return;
    out_ += "\n/* The value codes of the tests on codes and of the linear models' indicators. */\n"
            "static const " + index_ + " " + n("codes") + "[" + number(std::max<std::size_t>(layout_.codes.size(), 1)) +
            "] = {";
    if (layout_.codes.empty()) out_ += "0 /* none */";
    for (std::size_t i = 0; i < layout_.codes.size(); ++i) {
      out_ += i % 16 == 0 ? "\n    " : " ";
      appendNumber(out_, layout_.codes[i]);
      if (i + 1 < layout_.codes.size()) out_ += ',';
      if (i % 16 == 15) flushIfLarge();
    }
    out_ += "\n};\n";
  }

  // Ends a table row: its comma unless `last`, then the node's printed line
  // as a comment ("the root" for a root that is no printed line), the rows'
  // comments lined up.
  void endNodeRow(const Node& node, bool root, bool last) {
    out_ += last ? "}" : "},";
    if (!node.printed.empty() || root) {
      out_ += last ? "  " : " ";
      appendComment(out_, node.printed.empty() ? std::string_view("the root") : std::string_view(node.printed));
    }
    out_ += '\n';
  }

  void writeLeafTables() {
    if (model_.predictsNumber) {
      writeNumberArray(n("outcomes"), known_.outcomes, "Per leaf: its printed number (0 where it names a linear model).");
      if (!layout_.models.empty()) {
        writeIndexArray(n("linked"), known_.linked, "Per leaf: 1 + its linear model in " + n("models") + "; 0: none.");
      }
      return;
    }
    const std::vector<std::size_t>& starts = cold_.starts;
    const std::vector<std::size_t>& kinds = cold_.kinds;
    const std::vector<double>& portions = cold_.portions;
    writeIndexArray(n("answers"), known_.answers, "Per leaf: the class of a row that reaches it alone (0: none).");
    if (cold_.partsPerLeaf == 0) {
      writeIndexArray(n("starts"), starts,
                      "Per leaf, and one after the last: where its distribution starts in\n"
                      " * " + n("kinds") + " and " + n("portions") + ", the classes it gives more than 0 (what a\n"
                      " * row that reaches the leaf alone gets).");
    }
    if (!cold_.ownClassParts) {
      writeIndexArray(n("kinds"), kinds,
                      cold_.partsPerLeaf == 0 ? "The class (0..) of each part of a distribution."
                                         : "Per leaf, " + number(cold_.partsPerLeaf) +
                                               " a leaf: the classes (0..) its distribution gives more than 0\n"
                                               " * (what a row that reaches the leaf alone gets).");
    }
    writeStoredNumbers(n("portions"), n("denominators"), cold_.portionStore, portions,
                       cold_.ownClassParts ? "Per leaf: what its distribution gives its class, and no other (what a\n"
                                        " * row that reaches the leaf alone gets)."
                                      : "What the class gets.");
    if (layout_.scored.empty()) return;
    std::vector<std::size_t> scored;
    for (const LeafRow& leaf : layout_.leaves) scored.push_back(leaf.scores);
    writeIndexArray(n("scored"), scored, "Per leaf: 1 + its row in " + n("scores") + "; 0: none.");
    out_ += "\n/* The class scores of the leaves that have them: what decides the class in\n"
            " * place of the distribution, where a row reaches several leaves. */\n"
            "static const double " + n("scores") + "[" + number(layout_.scored.size()) + "][" + k() + "] = {\n";
    for (std::size_t r = 0; r < layout_.scored.size(); ++r) {
      const std::vector<double>& d = layout_.scored[r]->classScores;
      out_ += "    {";
      for (std::size_t c = 0; c < d.size(); ++c) {
        if (c > 0) out_ += ", ";
        appendDouble(out_, d[c]);
      }
      endNodeRow(*layout_.scored[r], layout_.scored[r]->end == 1, r + 1 == layout_.scored.size());
      flushIfLarge();
    }
    out_ += "};\n";
  }

  // A table of numbers as storeNumbers holds them; `below` names the
  // denominators' table of a store of ratios.
  void writeStoredNumbers(const std::string& name, const std::string& below, const NumberStore& store,
                          const std::vector<double>& numbers, const std::string& what) {
    switch (store.form) {
      case NumberStore::Wholes:
        writeIndexArray(name, store.numerators,
                        store.divisor == 1 ? what : what + " Each times " + doubleText(store.divisor) + ".");
        return;
      case NumberStore::Ratios:
        writeIndexArray(name, store.numerators, what + " Each over its row in " + below + ".");
        writeIndexArray(below, store.denominators, "The denominators of " + name + ".");
        return;
      case NumberStore::Escaped: {
        const std::string divided = store.divisor == 1 ? "" : " / " + doubleText(store.divisor);
        writeHotArray("uint16_t", name, store.numerators,
                      what + (store.divisor == 1 ? "" : " Each times " + doubleText(store.divisor) + ".") +
                          " 65535: in " + n("heft") + ", by its row in " + n("heavy") + ".",
                      [this](std::size_t v) { appendNumber(out_, v); });
        writeIndexArray(n("heavy"), store.escaped, "The rows of " + name + " of 65535 and above.");
        writeIndexArray(n("heft"), store.escapes, "Their numbers.");
        out_ += "\n/* Row r of " + name + ". */\n"
                "static inline double " + n("heaviness") + "(size_t r) {\n"
                "    size_t i = 0;\n"
                "    if (" + name + "[r] != 65535) return (double)" + name + "[r]" + divided + ";\n"
                "    while (" + n("heavy") + "[i] != r) ++i;\n"
                "    return (double)" + n("heft") + "[i]" + divided + ";\n"
                "}\n";
        return;
      }
      default:
        writeNumberArray(name, numbers, what);
    }
  }

  // Row `row` of a table of writeStoredNumbers as a double, exactly.
  std::string storedOf(const std::string& name, const std::string& below, const NumberStore& store,
                       const std::vector<double>& numbers, const std::string& row) const {
    switch (store.form) {
      case NumberStore::Wholes:
        return store.divisor == 1 ? "(double)" + name + "[" + row + "]"
                                  : "(double)" + name + "[" + row + "] / " + doubleText(store.divisor);
      case NumberStore::Ratios:
        return "(double)" + name + "[" + row + "] / (double)" + below + "[" + row + "]";
      case NumberStore::Escaped:
        return n("heaviness") + "(" + row + ")";
      default:
        return numberOf(name, numbers, row);
    }
  }

  void writeLinearModelTables() {
    if (layout_.models.empty()) return;
    out_ += "\n/* The linear models: intercept plus the sum of the terms, each the\n"
            " * coefficient times the attribute's number, or times 1 when a nominal\n"
            " * attribute's code is one of the codes and 0 when it is another known one. */\n"
            "static const struct " + n("term") + " {\n"
            "    double coefficient;\n"
            "    " + index_ + " attribute; /* 1 + the attribute */\n"
            "    " + index_ + " codes;     /* of an indicator: where its codes start in " + n("codes") + " */\n"
            "    " + index_ + " count;     /* and how many (0: a number) */\n"
            "} " + n("terms") + "[" + number(std::max<std::size_t>(layout_.terms.size(), 1)) + "] = {\n";
    if (layout_.terms.empty()) out_ += "    {0, 0, 0, 0}  /* none */\n";
    for (std::size_t t = 0; t < layout_.terms.size(); ++t) {
      const TermRow& row = layout_.terms[t];
      out_ += "    {";
      appendDouble(out_, row.term->coefficient);
      out_ += ", " + number(row.term->attribute + 1) + ", " + number(row.codes) + ", " + number(row.term->values.size());
      out_ += t + 1 < layout_.terms.size() ? "},  " : "}   ";
      appendComment(out_, model_.attributes[row.term->attribute].name);
      out_ += '\n';
      flushIfLarge();
    }
    out_ += "};\n";
    out_ += "static const struct " + n("model") + " {\n"
            "    double intercept;\n"
            "    " + index_ + " terms; /* where its terms start in " + n("terms") + " */\n"
            "    " + index_ + " count; /* and how many */\n"
            "} " + n("models") + "[" + number(layout_.models.size()) + "] = {\n";
    for (std::size_t m = 0; m < layout_.models.size(); ++m) {
      const ModelRow& row = layout_.models[m];
      out_ += "    {";
      appendDouble(out_, row.model->intercept);
      out_ += ", " + number(row.terms) + ", " + number(row.model->terms.size());
      out_ += m + 1 < layout_.models.size() ? "}, " : "}  ";
      std::string what = "LM " + number(row.model->number);
      if (model_.members.size() > 1) what += " of tree " + number(row.member + 1);
      if (row.model->line != 0) what += ", line " + number(row.model->line);
      appendComment(out_, what);
      out_ += '\n';
      flushIfLarge();
    }
    out_ += "};\n";
  }

  void writeMemberTable() {
    const std::size_t members = model_.members.size();
    out_ += "\n/* Per tree: its tie margin, split tolerance and vote weight, its root's\n"
            " * reference, and 1 when a row whose value is missing goes down every branch\n"
            " * (0: no answer). */\n"
            "static const struct " + n("member") + " {\n"
            "    double tie_margin;\n"
            "    double tolerance;\n"
            "    double weight;\n"
            "    " + index_ + " root;\n"
            "    int spread;\n"
            "    int whole;\n"
            "} " + n("members") + "[" + number(members) + "] = {\n";
    for (std::size_t m = 0; m < members; ++m) {
      const Tree& tree = model_.members[m];
      out_ += "    {";
      appendDouble(out_, tree.tieMargin);
      out_ += ", ";
      appendDouble(out_, tree.splitTolerance);
      out_ += ", ";
      appendDouble(out_, model_.combination == Combination::Vote ? model_.weights[m] : 0.0);
      out_ += ", " + number(root(m)) + ", " + (tree.missing == MissingValues::Spread ? "1" : "0") + ", " +
              (tree.missing == MissingValues::RowRefused ? "1" : "0");
      out_ += m + 1 < members ? "}, " : "}  ";
      std::string what = "tree " + number(m + 1);
      if (tree.line != 0) what += ", line " + number(tree.line);
      appendComment(out_, what);
      out_ += '\n';
      flushIfLarge();
    }
    out_ += "};\n";
  }

  // ---- functions

  // The mark of a missing number, and how it is told: by its bits, so that
  // a header built where every number may be taken as finite (-ffast-math,
  // -Ofast), and isnan folds to 0, still tells it.
  void writeMissingMark() {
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
)c", {{"prefix", p_}});
  }

  void writeClear() {
    writeMissingMark();
    out_ += "\n/* Makes every attribute of *in missing. */\n"
            "static inline void " + n("clear") + "(struct " + n("input") + " *in) {\n";
    if (model_.attributes.empty()) out_ += "    in->a0 = 0;\n";
    for (std::size_t a = 0; a < model_.attributes.size(); ++a) {
      out_ += "    in->" + members_[a] + (model_.attributes[a].numeric ? " = " + n("nan") + "();\n" : " = 0;\n");
      flushIfLarge();
    }
    out_ += "}\n";
    writeIncomplete();
  }

  // For the trees that answer no row with a value missing anywhere.
  void writeIncomplete() {
    out_ += "\n/* Whether any attribute of *in is missing. */\n"
            "static inline int " + n("incomplete") + "(const struct " + n("input") + " *in) {\n";
    if (model_.attributes.empty()) out_ += "    (void)in;\n";
    out_ += "    return 0";
    for (std::size_t a = 0; a < model_.attributes.size(); ++a) {
      out_ += model_.attributes[a].numeric ? " ||\n        " + n("missing") + "(in->" + members_[a] + ")"
                                            : " ||\n        in->" + members_[a] + " == 0";
      flushIfLarge();
    }
    out_ += ";\n}\n";
  }

  void writeSet() {
    const std::string find = n("find");
    out_ += "\n/* The index of `text` among the `count` names, plus 1; 0 when absent. */\n"
            "static inline size_t " + find + "(const char *const *names, size_t count, const char *text) {\n"
            "    size_t i;\n"
            "    for (i = 0; i < count; ++i) {\n"
            "        if (strcmp(names[i], text) == 0) return i + 1;\n"
            "    }\n"
            "    return 0;\n"
            "}\n";
    const bool numeric = anyAttribute(true);
    const bool nominal = anyAttribute(false);
    if (numeric) writeParse();
    out_ += "\n/* Sets the attribute named `attribute` (as printed) from `value`: a value as\n"
            " * printed, a number, or \"?\" for missing. Returns 1 when set; 0, the attribute\n"
            " * missing, when the text is not valid for it; 0 for an attribute the model\n"
            " * does not read. */\n"
            "static inline int " + n("set") + "(struct " + n("input") + " *in, const char *attribute, const char *value) {\n";
    if (model_.attributes.empty()) {
      out_ += "    (void)in;\n    (void)attribute;\n    (void)value;\n    return 0;\n}\n";
      return;
    }
    out_ += "    const size_t a = " + find + "(" + n("names") + ", " + number(model_.attributes.size()) + ", attribute);\n"
            "    const struct " + n("attribute") + " *m;\n"
            "    void *member;\n";
    if (nominal) out_ += "    size_t code;\n";
    out_ += "    if (a == 0) return 0;\n"
            "    m = &" + n("attributes") + "[a - 1];\n"
            "    member = (char *)in + m->offset;\n";
    // A member is read or written as the kind it has; a header whose members
    // are all of one kind holds no access of the other, which a compiler
    // would find outside a small structure.
    if (numeric && !nominal) {
      out_ += "    return " + n("parse") + "(value, (double *)member);\n}\n";
      return;
    }
    if (numeric) out_ += "    if (m->numeric) return " + n("parse") + "(value, (double *)member);\n";
    out_ += "    code = " + find + "(" + n("values") + " + m->values, m->count, value);\n"
            "    if (code == 0 && m->other && strcmp(value, \"\\?\") != 0) code = (size_t)m->count + 1;\n"
            "    *(int *)member = (int)code;\n"
            "    return code != 0 || strcmp(value, \"\\?\") == 0;\n"
            "}\n";
  }

  void writeParse() {
    out_ += "\n/* Reads a decimal number as C writes one (no hex, inf or nan) into *out, the\n"
            " * same in every locale; \"?\" is missing. Returns 0, *out missing, for\n"
            " * anything else. */\n"
            "static inline int " + n("parse") + "(const char *text, double *out) {\n"
            "    const char *c = text;\n"
            "    const char *point = NULL;\n"
            "    const char *decimal;\n"
            "    char buffer[64];\n"
            "    char *copy = buffer;\n"
            "    char *end;\n"
            "    double value;\n"
            "    int digits = 0;\n"
            "    *out = " + n("nan") + "();\n"
            "    if (strcmp(text, \"\\?\") == 0) return 1;\n"
            "    if (*c == '+' || *c == '-') ++c;\n"
            "    for (; *c >= '0' && *c <= '9'; ++c) ++digits;\n"
            "    if (*c == '.') {\n"
            "        point = c;\n"
            "        for (++c; *c >= '0' && *c <= '9'; ++c) ++digits;\n"
            "    }\n"
            "    if (digits == 0) return 0;\n"
            "    if (*c == 'e' || *c == 'E') {\n"
            "        ++c;\n"
            "        if (*c == '+' || *c == '-') ++c;\n"
            "        if (!(*c >= '0' && *c <= '9')) return 0;\n"
            "        while (*c >= '0' && *c <= '9') ++c;\n"
            "    }\n"
            "    if (*c != '\\0') return 0;\n"
            "    /* strtod reads the locale's decimal point: put it where the '.' is. */\n"
            "    decimal = localeconv()->decimal_point;\n"
            "    if (point != NULL && strcmp(decimal, \".\") != 0) {\n"
            "        size_t before = (size_t)(point - text);\n"
            "        size_t length = strlen(decimal);\n"
            "        size_t size = strlen(text) + length;\n"
            "        if (size > sizeof buffer) {\n"
            "            copy = (char *)malloc(size);\n"
            "            if (copy == NULL) return 0;\n"
            "        }\n"
            "        memcpy(copy, text, before);\n"
            "        memcpy(copy + before, decimal, length);\n"
            "        strcpy(copy + before + length, point + 1);\n"
            "        value = strtod(copy, &end);\n"
            "        digits = *end == '\\0';\n"
            "        if (copy != buffer) free(copy);\n"
            "    } else {\n"
            "        value = strtod(text, &end);\n"
            "        digits = *end == '\\0';\n"
            "    }\n"
            "    if (!digits) return 0;\n"
            "    *out = value;\n"
            "    return 1;\n"
            "}\n";
  }

  // What reads a value of the row: the code of a nominal attribute, the
  // number of a numeric one, or NAN / -1 for the kind the header lacks.
  std::string readCode(const std::string& attribute) const {
    return "*(const int *)((const char *)in + " + n("attributes") + "[" + attribute + "].offset)";
  }
  std::string readNumber(const std::string& attribute) const {
    return "*(const double *)((const char *)in + " + n("attributes") + "[" + attribute + "].offset)";
  }

  // The test, the branch taken, and the walk down a tree.
  void writeWalk() {
    const std::string I = index_;
    const bool numeric = anyAttribute(true);
    const bool nominal = anyAttribute(false);
    if (!testsInTable()) {
      writeMissingBranch();
      return;
    }
    out_ += "\n/* Whether the test that leads to node *c holds for *in: 1 or 0, and 0 when the\n"
            " * value it reads is missing. */\n"
            "static inline int " + n("holds") + "(const struct " + n("input") + " *in, const struct " + n("node") +
            " *c, double tolerance) {\n";
    if (!numeric) out_ += "    (void)tolerance;\n";
    if (nominal) {
      out_ += std::string(numeric ? "    if (c->test == 1 || c->test == 2) {\n" : "    {\n") +
              "        const int code = " + readCode("c->attribute - 1") + ";\n"
              "        " + I + " i;\n"
              "        if (code == 0) return 0;\n"
              "        for (i = 0; i < c->count; ++i) {\n"
              "            if ((int)" + n("codes") + "[c->codes + i] == code) return c->test == 1;\n"
              "        }\n"
              "        return c->test == 2;\n"
              "    }\n";
    }
    if (numeric) {
      out_ += "    {\n"
              "        const double v = " + readNumber("c->attribute - 1") + ";\n"
              "        const double t = " + numberOf(n("numbers"), cold_.numbers, "c - " + n("nodes")) + ";\n"
              "        if (" + n("missing") + "(v)) return 0;\n"
              "        switch (c->test) {\n"
              "        case 3: return v <= t || v - t < tolerance;\n"
              "        case 4: return !(v <= t || v - t < tolerance);\n"
              "        case 5: return v < t;\n"
              "        default: return v >= t;\n"
              "        }\n"
              "    }\n";
    }
    if (!numeric && !nominal) out_ += "    (void)in;\n    (void)c;\n    return 0;\n";
    out_ += "}\n";
    out_ += "\n/* The child of node n that a row takes: the first whose test holds, else the\n"
            " * child for a missing value if n has one; 0 when there is none (the value is\n"
            " * missing, or known and taken by no test). */\n"
            "static inline " + I + " " + n("branch") + "(const struct " + n("input") + " *in, " + I +
            " n, double tolerance) {\n"
            "    " + I + " missing = 0;\n"
            "    " + I + " c;\n"
            "    size_t at = 0;\n"
            "    for (c = " + n("sibling") + "(n, &at); c != 0; c = " + n("sibling") + "(n, &at)) {\n"
            "        if (" + n("nodes") + "[c].test == 7) {\n"
            "            missing = c;\n"
            "        } else if (" + n("holds") + "(in, &" + n("nodes") + "[c], tolerance)) {\n"
            "            return c;\n"
            "        }\n"
            "    }\n"
            "    return missing;\n"
            "}\n";
  }

  // Where NAME_walk steps every node itself, it stops only where the value
  // is missing or where a known value has no child, not even one for missing
  // values: what remains for the cold tables is the child for missing values.
  void writeMissingBranch() {
    const std::string I = index_;
    out_ += "\n/* The child of node n that a row takes where " + n("walk") + " stops at n: the\n"
            " * (last) child for a missing value if n has one; 0 when there is none. */\n"
            "static inline " + I + " " + n("branch") + "(const struct " + n("input") + " *in, " + I +
            " n, double tolerance) {\n"
            "    " + I + " missing = 0;\n"
            "    " + I + " c;\n"
            "    (void)in;\n"
            "    (void)tolerance;\n";
    if (!anyMissingTest()) {
      out_ += "    (void)n;\n    (void)missing;\n    (void)c;\n    return 0;\n}\n";
      return;
    }
    out_ += "    size_t at = 0;\n"
            "    for (c = " + n("sibling") + "(n, &at); c != 0; c = " + n("sibling") + "(n, &at)) {\n"
            "        if (" + testOf("c") + " == 7) missing = c;\n"
            "    }\n"
            "    return missing;\n"
            "}\n";
  }

  // Whether the node table holds the tests: for NAME_pick, at the nodes
  // NAME_walk does not step itself.
  bool testsInTable() const { return known_.any(kTests); }

  // NAME_reach: the hot walk, and NAME_branch only at a node where it stops
  // (a value missing, or known and taken by no test but a child for missing
  // values).
  void writeReach() {
    const std::string I = index_;
    out_ += "\n/* The leaf a row reaches from node n, or the node where it stops: one whose\n"
            " * branch the row's values do not tell. */\n"
            "static inline " + I + " " + n("reach") + "(const struct " + n("input") + " *in, " + I +
            " n, double tolerance) {\n";
    if (!anyTest()) {
      // Every tree is one leaf: nothing to walk.
      out_ += "    (void)in;\n    (void)tolerance;\n    return n;\n}\n";
      return;
    }
    const std::string walkTolerance = walkTakesTolerance() ? ", tolerance" : "";
    out_ += "    for (;;) {\n"
            "        " + I + " c;\n"
            "        n = (" + I + ")" + n("walk") + "(in, n" + walkTolerance + ");\n"
            "        if (" + isLeaf("n") + ") return n;\n"
            "        c = " + n("branch") + "(in, n, tolerance);\n"
            "        if (c == 0) return n;\n"
            "        n = c;\n"
            "    }\n"
            "}\n";
  }

  bool anyTest() const { return layout_.nodes.size() > model_.members.size(); }

  // The end of NAME_part: the sum of what node n's children give, child by
  // child, with `arguments` after the path weight. A model whose trees are
  // all one leaf never gets there (and has no row after a root for a
  // compiler to find out of range).
  std::string sumLocals() const {
    if (!anyTest()) return "";
    return std::string("    double sum = 0;\n") + (cold_.divide ? "    double total = 0;\n    size_t count = 0;\n" : "") +
           "    size_t at = 0;\n    " + index_ + " c;\n";
  }
  std::string sumOfChildren(const std::string& arguments) const {
    if (!anyTest()) return "    return 0;\n";
    const std::string each = "    for (c = " + n("sibling") + "(n, &at); c != 0; c = " + n("sibling") + "(n, &at)) {\n";
    if (!cold_.divide) {
      return each +
             "        sum += " + n("part") + "(in, c, p * " + storedOf(n("shares"), n("divisors"), cold_.weightStore, cold_.shares, "c") +
             ", " + arguments + ");\n"
             "    }\n"
             "    return sum;\n";
    }
    const std::string weight = storedOf(n("weights"), n("divisors"), cold_.weightStore, cold_.weights, "c");
    return each +
           "        total += " + weight + ";\n"
           "        ++count;\n"
           "    }\n"
           "    at = 0;\n" + each +
           "        const double share = total > 0 ? " + weight + " / total : 1.0 / (double)count;\n"
           "        sum += " + n("part") + "(in, c, p * share, " + arguments + ");\n"
           "    }\n"
           "    return sum;\n";
  }

  void writeClassFunctions() {
    const std::string I = index_;
    const std::string members = number(model_.members.size());
    const std::string portion = storedOf(n("portions"), n("denominators"), cold_.portionStore, cold_.portions, "e");
    out_ += "\n/* What the distribution of leaf l (0..) gives class k. */\n"
            "static inline double " + n("portion") + "(size_t l, int k) {\n";
    if (cold_.ownClassParts) {
      out_ += "    const size_t e = l;\n"
              "    return (int)" + n("answers") + "[l] == k + 1 ? " + portion + " : 0;\n"
              "}\n";
    } else {
      const std::string start = cold_.partsPerLeaf == 0 ? n("starts") + "[l]" : "l * " + number(cold_.partsPerLeaf);
      const std::string end = cold_.partsPerLeaf == 0 ? n("starts") + "[l + 1]" : "(l + 1) * " + number(cold_.partsPerLeaf);
      out_ += "    size_t e;\n"
              "    for (e = " + start + "; e < " + end + "; ++e) {\n"
              "        if ((int)" + n("kinds") + "[e] == k) return " + portion + ";\n"
              "    }\n"
              "    return 0;\n"
              "}\n";
    }
    const std::string scoresOf =
        layout_.scored.empty() ? std::string()
                               : "        if (scores && " + n("scored") + "[" + leafOf("n") + "] != 0) return p * " +
                                     n("scores") + "[" + n("scored") + "[" + leafOf("n") + "] - 1][k];\n";
    out_ += "\n/* What the subtree of node n gives class k for a row of path weight p: at the\n"
            " * leaf reached, p times its distribution (its class scores, when `scores` and\n"
            " * it has them); where the row's value is missing, the sum of what each child\n"
            " * gives with p times the child's share, child by child. */\n"
            "static inline double " + n("part") + "(const struct " + n("input") + " *in, " + I +
            " n, double p, int k, int scores, double tolerance) {\n" +
            sumLocals() +
            (layout_.scored.empty() ? "    (void)scores;\n" : "") +
            "    n = " + n("reach") + "(in, n, tolerance);\n"
            "    if (" + isLeaf("n") + ") {\n" + scoresOf +
            "        return p * " + n("portion") + "(" + leafOf("n") + ", k);\n"
            "    }\n" +
            sumOfChildren("k, scores, tolerance") + "}\n";
    out_ += "\n/* What tree m gives each class for *in, in class-code order. */\n"
            "static inline void " + n("answer") + "(const struct " + n("input") + " *in, " + I +
            " m, double *probability) {\n"
            "    const struct " + n("member") + " *t = &" + n("members") + "[m];\n"
            "    const " + I + " n = " + n("reach") + "(in, t->root, t->tolerance);\n"
            "    const int refused = t->whole && " + n("incomplete") + "(in);\n"
            "    int k;\n"
            "    for (k = 0; k < " + k() + "; ++k) {\n"
            "        if (refused) {\n"
            "            probability[k] = 0;\n"
            "        } else if (" + isLeaf("n") + ") {\n"
            "            probability[k] = " + n("portion") + "(" + leafOf("n") + ", k);\n"
            "        } else {\n"
            "            probability[k] = t->spread ? " + n("part") + "(in, n, 1.0, k, 0, t->tolerance) : 0;\n"
            "        }\n"
            "    }\n"
            "}\n";
    out_ += "\n/* The class tree m gives *in alone (1..; 0: none): the leaf's where one leaf is\n"
            " * reached; else from the leaves' summed parts by the tree's tie margin. */\n"
            "static inline int " + n("vote") + "(const struct " + n("input") + " *in, " + I + " m) {\n"
            "    const struct " + n("member") + " *t = &" + n("members") + "[m];\n"
            "    const " + I + " n = " + n("reach") + "(in, t->root, t->tolerance);\n"
            "    double best_sum;\n"
            "    int best = 0;\n"
            "    int k;\n"
            "    if (t->whole && " + n("incomplete") + "(in)) return 0;\n"
            "    if (" + isLeaf("n") + ") return (int)" + n("answers") + "[" + leafOf("n") + "];\n"
            "    if (!t->spread) return 0;\n"
            "    best_sum = " + n("part") + "(in, n, 1.0, 0, 1, t->tolerance);\n"
            "    for (k = 1; k < " + k() + "; ++k) {\n"
            "        const double sum = " + n("part") + "(in, n, 1.0, k, 1, t->tolerance);\n"
            "        if (sum - best_sum > t->tie_margin) {\n"
            "            best = k;\n"
            "            best_sum = sum;\n"
            "        }\n"
            "    }\n"
            "    /* The first largest: none when no sum is above 0. */\n"
            "    if (!(t->tie_margin > 0) && !(best_sum > 0)) return 0;\n"
            "    return best + 1;\n"
            "}\n";
    const std::string signature = "(const struct " + n("input") + " *in, double *probability) {\n";
    out_ += "\n/* Writes what each class gets for *in into probability[0.." + n("class_count") + " - 1], in\n"
            " * class-code order. */\n"
            "static inline void " + n("distribution") + signature;
    const bool firstLargest = model_.combination != Combination::Single;
    switch (model_.combination) {
      case Combination::Single:
        out_ += "    " + n("answer") + "(in, 0, probability);\n";
        break;
      case Combination::Mean:
        out_ += "    double part[" + k() + "];\n"
                "    double total = 0;\n"
                "    " + I + " m;\n"
                "    int k;\n"
                "    for (k = 0; k < " + k() + "; ++k) probability[k] = 0;\n"
                "    for (m = 0; m < " + members + "; ++m) {\n"
                "        " + n("answer") + "(in, m, part);\n"
                "        for (k = 0; k < " + k() + "; ++k) probability[k] += part[k];\n"
                "    }\n"
                "    for (k = 0; k < " + k() + "; ++k) total += probability[k];\n"
                "    for (k = 0; k < " + k() + "; ++k) probability[k] = fabs(total) < 1e-6 ? 0 : probability[k] / total;\n";
        break;
      case Combination::Vote:
        if (model_.members.size() == 1) {
          out_ += "    " + n("answer") + "(in, 0, probability);\n";
          break;
        }
        out_ += "    double sums[" + k() + "];\n"
                "    double largest;\n"
                "    double total = 0;\n"
                "    " + I + " m;\n"
                "    int k;\n"
                "    for (k = 0; k < " + k() + "; ++k) sums[k] = 0;\n"
                "    for (m = 0; m < " + members + "; ++m) {\n"
                "        const int c = " + n("vote") + "(in, m);\n"
                "        sums[c == 0 ? 0 : c - 1] += " + n("members") + "[m].weight;\n"
                "    }\n"
                "    largest = sums[0];\n"
                "    for (k = 1; k < " + k() + "; ++k) {\n"
                "        if (sums[k] > largest) largest = sums[k];\n"
                "    }\n"
                "    for (k = 0; k < " + k() + "; ++k) {\n"
                "        probability[k] = exp(sums[k] - largest);\n"
                "        total += probability[k];\n"
                "    }\n"
                "    for (k = 0; k < " + k() + "; ++k) probability[k] /= total;\n";
        break;
      case Combination::Additive:
        break;
    }
    out_ += "}\n";
    out_ += "\n/* The class code of *in: 1.." + n("class_count") + " in class-code order; 0 for none. */\n"
            "static inline int " + n("classify") + "(const struct " + n("input") + " *in) {\n";
    if (!firstLargest) {
      out_ += "    return " + n("vote") + "(in, 0);\n}\n";
    } else {
      out_ += "    double probability[" + k() + "];\n"
              "    int best = 0;\n"
              "    int k;\n"
              "    " + n("distribution") + "(in, probability);\n"
              "    for (k = 1; k < " + k() + "; ++k) {\n"
              "        if (probability[k] > probability[best]) best = k;\n"
              "    }\n"
              "    return probability[best] > 0 ? best + 1 : 0;\n"
              "}\n";
    }
    out_ += "\n/* The class of `code` as printed; \"\" for 0 or a code out of range. */\n"
            "static inline const char *" + n("class_name") + "(int code) {\n"
            "    return code >= 1 && code <= " + k() + " ? " + n("classes") + "[code - 1] : \"\";\n"
            "}\n";
  }

  void writeLinear() {
    const std::string I = index_;
    const bool numeric = anyAttribute(true);
    const bool nominal = anyAttribute(false);
    out_ += "\n/* Linear model m for *in; NAN when the value of one of its terms is missing. */\n"
            "static inline double " + n("linear") + "(const struct " + n("input") + " *in, " + I + " m) {\n"
            "    const struct " + n("model") + " *model = &" + n("models") + "[m];\n"
            "    double sum = 0;\n"
            "    " + I + " t;\n"
            "    for (t = model->terms; t < model->terms + model->count; ++t) {\n"
            "        const struct " + n("term") + " *term = &" + n("terms") + "[t];\n"
            "        double x = 0;\n";
    if (nominal) {
      out_ += std::string(numeric ? "        if (term->count != 0) {\n" : "        {\n") +
              "            const int code = " + readCode("term->attribute - 1") + ";\n"
              "            " + I + " i;\n"
              "            if (code == 0) return " + n("nan") + "();\n"
              "            for (i = 0; i < term->count; ++i) {\n"
              "                if ((int)" + n("codes") + "[term->codes + i] == code) x = 1;\n"
              "            }\n"
              "        }";
      out_ += numeric ? " else {\n" : "\n";
    } else {
      out_ += "        {\n";
    }
    if (numeric) {
      out_ += "            x = " + readNumber("term->attribute - 1") + ";\n"
              "            if (" + n("missing") + "(x)) return " + n("nan") + "();\n"
              "        }\n";
    }
    if (!numeric && !nominal) out_ += "            (void)in;\n        }\n";
    out_ += "        x *= term->coefficient;\n"
            "        sum += x;\n"
            "    }\n"
            "    return sum + model->intercept;\n"
            "}\n";
  }

  // The number of the leaf at node n: its printed number, or what its
  // linear model gives the row.
  std::string leafNumber(const std::string& v) const {
    const std::string row = leafOf(v);
    const std::string outcome = numberOf(n("outcomes"), known_.outcomes, row);
    if (layout_.models.empty()) return outcome;
    return "(" + n("linked") + "[" + row + "] != 0 ? " + n("linear") + "(in, (" + index_ + ")(" + n("linked") + "[" + row +
           "] - 1)) : " + outcome + ")";
  }

  void writeNumberFunctions() {
    const std::string I = index_;
    if (!layout_.models.empty()) writeLinear();
    const std::string leafValue = leafNumber("n");
    out_ += "\n/* What the subtree of node n gives a row of path weight p: at the leaf\n"
            " * reached, p times its number; where the row's value is missing, the sum of\n"
            " * what each child gives with p times the child's share, child by child. */\n"
            "static inline double " + n("part") + "(const struct " + n("input") + " *in, " + I +
            " n, double p, double tolerance) {\n" +
            sumLocals() +
            "    n = " + n("reach") + "(in, n, tolerance);\n"
            "    if (" + isLeaf("n") + ") return p * " + leafValue + ";\n" +
            sumOfChildren("tolerance") + "}\n";
    out_ += "\n/* The number tree m gives *in; NAN where a missing value leaves it none. */\n"
            "static inline double " + n("estimate") + "(const struct " + n("input") + " *in, " + I + " m) {\n"
            "    const struct " + n("member") + " *t = &" + n("members") + "[m];\n"
            "    const " + I + " n = " + n("reach") + "(in, t->root, t->tolerance);\n"
            "    if (t->whole && " + n("incomplete") + "(in)) return " + n("nan") + "();\n"
            "    if (" + isLeaf("n") + ") return " + leafValue + ";\n"
            "    return t->spread ? " + n("part") + "(in, n, 1.0, t->tolerance) : " + n("nan") + "();\n"
            "}\n";
    const std::string members = number(model_.members.size());
    out_ += "\n/* The number the model gives *in; NAN for none. */\n"
            "static inline double " + n("predict") + "(const struct " + n("input") + " *in) {\n";
    out_ += numberCombination(n("estimate"), I);
  }

  // The body of a function that combines the numbers of the trees, each
  // from `tree`(in, m) with m of type `index`, as the model combines them;
  // the closing brace included.
  std::string numberCombination(const std::string& tree, const std::string& index) const {
    const std::string members = number(model_.members.size());
    switch (model_.combination) {
      case Combination::Mean:
        return "    double sum = 0;\n"
               "    " + index + " m;\n"
               "    for (m = 0; m < " + members + "; ++m) sum += " + tree + "(in, m);\n"
               "    return sum / " + members + ";\n}\n";
      case Combination::Additive:
        return "    double prediction = " + doubleText(model_.constant) + ";\n"
               "    " + index + " m;\n"
               "    for (m = 0; m < " + members + "; ++m) {\n"
               "        const double step = " + tree + "(in, m) * " + doubleText(model_.shrinkage) + ";\n"
               "        prediction += step;\n"
               "    }\n"
               "    return prediction;\n}\n";
      default:
        return "    return " + tree + "(in, 0);\n}\n";
    }
  }

  // ---- the walk with every value known

  bool anyTolerance() const {
    return std::any_of(model_.members.begin(), model_.members.end(), [](const Tree& t) { return t.splitTolerance > 0; });
  }

  // Whether NAME_walk needs the tree's split tolerance: for a scan, or a
  // `<= t` whose tolerance could not be made a threshold of its own.
  bool walkTakesTolerance() const { return anyTolerance() && (known_.any(kTests) || known_.tolerant); }

  template <typename Value, typename Append>
  void writeHotArray(const std::string& type, const std::string& name, const std::vector<Value>& values,
                     const std::string& what, Append append) {
    out_ += "\n/* " + what + " */\nstatic const " + type + " " + name + "[" +
            number(std::max<std::size_t>(values.size(), 1)) + "] = {";
    if (values.empty()) out_ += "0 /* none */";
    const bool commented = rowComments_.size() == values.size() && !values.empty();
    for (std::size_t i = 0; i < values.size(); ++i) {
      out_ += commented || i % 16 == 0 ? "\n    " : " ";
      append(values[i]);
      if (i + 1 < values.size()) out_ += ',';
      if (commented && !rowComments_[i].empty()) {
        out_ += i + 1 < values.size() ? " " : "  ";
        appendComment(out_, rowComments_[i]);
      }
      if (commented || i % 16 == 15) flushIfLarge();
    }
    out_ += "\n};\n";
  }

  void writeIndexArray(const std::string& name, const std::vector<std::size_t>& values, const std::string& what) {
    const std::size_t largest = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    writeHotArray(narrowType(largest), name, values, what, [this](std::size_t v) { appendNumber(out_, v); });
  }

  // Numbers as floats where every one reads back the same through a float:
  // widened to double, each is the printed number again.
  void writeNumberArray(const std::string& name, const std::vector<double>& values, const std::string& what) {
    const bool single = fitsFloat(values);
    if (single && !widenWritten_) writeWiden();
    writeHotArray(single ? "float" : "double", name, values, what, [this](double v) { appendDouble(out_, v); });
  }

  // Row `row` of a number array as a double, exactly.
  std::string numberOf(const std::string& name, const std::vector<double>& values, const std::string& row) const {
    return fitsFloat(values) ? n("widen") + "(" + name + "[" + row + "])" : name + "[" + row + "]";
  }

  // Where doubles are done in software, a float's conversion routine comes
  // with the software addition: the double is made from the float's bits.
  void writeWiden() {
    widenWritten_ = true;
    out_ += "\n/* The double a float holds (0 or of full precision): from its bits where\n"
            " * doubles are done in software, so that no conversion routine is linked. */\n"
            "static inline double " + n("widen") + "(float f) {\n"
            "#if defined(__arm__) && !(defined(__ARM_FP) && (__ARM_FP & 8))\n"
            "    uint32_t b;\n"
            "    uint64_t d;\n"
            "    double x;\n"
            "    memcpy(&b, &f, sizeof b);\n"
            "    d = (uint64_t)(b & 0x80000000u) << 32;\n"
            "    if ((b & 0x7fffffffu) != 0) d |= ((uint64_t)(b & 0x7fffffffu) << 29) + ((uint64_t)896 << 52);\n"
            "    memcpy(&x, &d, sizeof x);\n"
            "    return x;\n"
            "#else\n"
            "    return (double)f;\n"
            "#endif\n"
            "}\n";
  }

  // The reference of a leaf's first row, as text: leaf l is reference
  // firstLeaf() + l.
  std::string firstLeaf() const { return number(known_.inner + 1); }
  std::string isLeaf(const std::string& v) const { return v + " > " + number(known_.inner); }
  std::string leafOf(const std::string& v) const { return v + " - " + firstLeaf(); }

  void writeKnownTables() {
    const KnownPlan& plan = known_;
    if (plan.inner == 0) return;
    // Where the value lies in the row, not the attribute's number: one load
    // fewer on every level.
    std::string groups = groupText();
    groups.replace(groups.size() - 2, 1, ".");
    // A member is a double or an int: 8 bytes a member hold the row where
    // doubles take 8 bytes or fewer, and a compile error stops the header
    // where they would not fit.
    const std::string offsetType = narrowType(8 * model_.attributes.size() + 8);
    const std::string largest = offsetType == "uint8_t" ? "255" : offsetType == "uint16_t" ? "65535" : "4294967295";
    out_ += "\n/* Where a member of struct " + n("input") + " lies fits in " + offsetType + ". */\n"
            "typedef char " + n("fits") + "[sizeof(struct " + n("input") + ") <= " + largest + "u ? 1 : -1];\n";
    out_ += "\n/* Per inner node (references 1.." + number(plan.inner) + "; those above are the leaves): where\n"
            " * the value its tests read lies in struct " + n("input") + ". References\n" + groups +
            " */\nstatic const " + offsetType + " " + n("tested") + "[" + number(plan.tested.size()) + "] = {";
    for (std::size_t i = 0; i < plan.tested.size(); ++i) {
      out_ += i % 4 == 0 ? "\n    " : " ";
      out_ += "offsetof(struct " + n("input") + ", " + members_[plan.tested[i]] + ")";
      if (i + 1 < plan.tested.size()) out_ += ',';
      if (i % 4 == 3) flushIfLarge();
    }
    out_ += "\n};\n";
    if (plan.numeric() > 0) {
      writeNumberArray(n("thresholds"), plan.thresholds, "Per numeric inner node: the threshold.");
      writeIndexArray(n("below"), plan.below, "Per numeric inner node: the child of a value below the threshold.");
      writeIndexArray(n("above"), plan.above, "Per numeric inner node: the child of the others.");
    }
    if (plan.any(kTable) || plan.any(kList)) {
      writeIndexArray(n("links"), plan.links,
                      "Per inner node by a table or list of codes: where its codes' children\n"
                      " * start in " + n("kids") + " or " + n("named") + ".");
    }
    if (plan.any(kTable)) {
      writeIndexArray(n("kids"), plan.kids,
                      "Per node by a table: how many values the attribute prints, then the child\n"
                      " * of every code none of its tests names, then the child of each code; 0: none.");
    }
    if (plan.any(kList)) {
      writeIndexArray(n("named"), plan.named, "Per node by a list: the codes its tests name, then 0.");
      writeIndexArray(n("chosen"), plan.chosen,
                      "Per node by a list: the child of each of those codes, then the child of\n"
                      " * every other code; 0: none.");
    }
  }

  // How the cold walk finds a node's children: for the nodes the walk's
  // arrays list, from those, in the order printed; for the others, from a
  // table of their children.
  void writeFamilies() {
    const KnownPlan& plan = known_;
    if (plan.anyImplied(kBelow) || plan.anyImplied(kAtMost)) {
      std::vector<std::size_t> bits((plan.numeric() + 7) / 8, 0);
      for (std::size_t i = 0; i < plan.numeric(); ++i) bits[i / 8] |= plan.orders[i] << (i % 8);
      writeIndexArray(n("orders"), bits,
                      "Per numeric inner node, a bit each (reference 1 the lowest of the first byte):\n"
                      " * 1 where its child below the threshold is printed first.");
    }
    bool listed = false;
    for (std::size_t g = 0; g < kGroups; ++g) listed = listed || plan.anyListed(static_cast<KnownGroup>(g));
    if (!listed) return;
    writeIndexArray(n("families"), plan.families,
                    "Per inner node whose children the walk's arrays do not list, in the order of\n"
                    " * the references: where its children start in " + n("family") + ", then the end.");
    writeIndexArray(n("family"), plan.family, "Those nodes' children, in the order printed.");
  }

  // NAME_sibling: the children of an inner node one after another.
  void writeSibling() {
    const KnownPlan& plan = known_;
    if (!anyTest()) return;
    const std::string I = index_;
    const std::string link = n("links") + "[v - " + number(plan.numeric() + 1) + "]";
    const auto range = [](std::size_t first, std::size_t last) {
      if (first == last) return "v == " + number(first);
      return first == 1 ? "v <= " + number(last) : "(v >= " + number(first) + " && v <= " + number(last) + ")";
    };
    out_ += "\n/* The child of inner node v after the *at before it, in the order printed;\n"
            " * 0 after the last. *at (0 for the first) goes on. */\n"
            "static inline " + I + " " + n("sibling") + "(size_t v, size_t *at) {\n";
    std::vector<std::string> numeric;
    for (const KnownGroup g : {kBelow, kAtMost}) {
      if (plan.anyImplied(g)) numeric.push_back(range(plan.start(g), plan.implied[g]));
    }
    if (!numeric.empty()) {
      out_ += "    if (" + numeric[0] + (numeric.size() > 1 ? " || " + numeric[1] : "") + ") {\n"
              "        const size_t j = (*at)++;\n"
              "        const unsigned below_first = (" + n("orders") + "[(v - 1) >> 3] >> ((v - 1) & 7u)) & 1u;\n"
              "        if (j > 1) return 0;\n"
              "        return (j == 0) == (below_first != 0) ? " + n("below") + "[v - 1] : " + n("above") + "[v - 1];\n"
              "    }\n";
    }
    if (plan.anyImplied(kTable)) {
      out_ += "    if (" + range(plan.start(kTable), plan.implied[kTable]) + ") {\n"
              "        const size_t k = " + link + ";\n"
              "        size_t code = *at;\n"
              "        while (++code <= " + n("kids") + "[k] && " + n("kids") + "[k + 1 + code] == 0) {\n"
              "        }\n"
              "        *at = code;\n"
              "        return code <= " + n("kids") + "[k] ? " + n("kids") + "[k + 1 + code] : 0;\n"
              "    }\n";
    }
    if (plan.anyImplied(kList)) {
      out_ += "    if (" + range(plan.start(kList), plan.implied[kList]) + ") {\n"
              "        const size_t j = " + link + " + (*at)++;\n"
              "        return " + n("named") + "[j] != 0 ? " + n("chosen") + "[j] : 0;\n"
              "    }\n";
    }
    std::vector<std::size_t> listedGroups;
    for (std::size_t g = 0; g < kGroups; ++g) {
      if (plan.anyListed(static_cast<KnownGroup>(g))) listedGroups.push_back(g);
    }
    if (listedGroups.empty()) {
      out_ += "    return 0;\n}\n";
      return;
    }
    out_ += "    {\n        size_t f;\n";
    for (std::size_t i = 0; i < listedGroups.size(); ++i) {
      const std::size_t g = listedGroups[i];
      const std::string set = "f = v - " + number(plan.familyOffset(g)) + ";\n";
      if (i + 1 == listedGroups.size()) {
        out_ += std::string(i == 0 ? "        " : "        else ") + set;
      } else {
        out_ += std::string(i == 0 ? "        if" : "        else if") + " (v <= " + number(plan.ends[g]) + ") " + set;
      }
    }
    out_ += "        if (" + n("families") + "[f] + *at >= " + n("families") + "[f + 1]) return 0;\n"
            "        return " + n("family") + "[" + n("families") + "[f] + (*at)++];\n"
            "    }\n"
            "}\n";
  }

  // The comment's lines on the groups of references of inner nodes.
  std::string groupText() const {
    const std::string what[kGroups] = {
        "to " + n("below") + " when value < threshold, else to " + n("above"),
        "to " + n("below") + " when value <= threshold, else to " + n("above"),
        "to the child of the value's code in " + n("kids"), "to the child of the value's code found in " + n("named"),
        "by the node's tests one after another"};
    std::string text;
    std::size_t start = 1;
    for (std::size_t g = 0; g < kGroups; ++g) {
      if (!known_.any(static_cast<KnownGroup>(g))) continue;
      text += " * " + number(start) + ".." + number(known_.ends[g]) + " go on " + what[g] + ";\n";
      start = known_.ends[g] + 1;
    }
    return text;
  }

  // NAME_walk: the leaf a row reaches with every value on its way known.
  void writeKnownWalk() {
    const KnownPlan& plan = known_;
    const bool tolerance = walkTakesTolerance();
    const std::string toleranceParameter = tolerance ? ", double tolerance" : "";
    if (plan.any(kTests)) {
      const bool numeric = anyAttribute(true);
      const bool nominal = anyAttribute(false);
      out_ += "\n/* The child of node v that a row takes, as " + n("branch") + " finds it; 0 when a\n"
              " * value one of its tests reads is missing. */\n"
              "static inline size_t " + n("pick") + "(const struct " + n("input") + " *in, size_t v" +
              toleranceParameter + ") {\n"
              "    " + index_ + " c;\n"
              "    size_t at = 0;\n"
              "    for (c = " + n("sibling") + "(v, &at); c != 0; c = " + n("sibling") + "(v, &at)) {\n"
              "        const " + index_ + " a = (" + index_ + ")(" + n("nodes") + "[c].attribute - 1);\n"
              "        if (" + n("nodes") + "[c].test == 7) continue;\n";
      if (numeric && nominal) {
        out_ += "        if (" + n("attributes") + "[a].numeric ? " + n("missing") + "(" + readNumber("a") + ") : " + readCode("a") +
                " == 0) return 0;\n";
      } else if (numeric) {
        out_ += "        if (" + n("missing") + "(" + readNumber("a") + ")) return 0;\n";
      } else {
        out_ += "        if (" + readCode("a") + " == 0) return 0;\n";
      }
      out_ += "    }\n"
              "    return " + n("branch") + "(in, (" + index_ + ")v, " + (tolerance ? "tolerance" : "0.0") + ");\n"
              "}\n";
    }
    out_ += "\n/* The leaf a row reaches from node v with every value on its way known, or\n"
            " * the inner node where it stops: at the first value missing, or known and\n"
            " * taken by no branch. */\n"
            "static inline size_t " + n("walk") + "(const struct " + n("input") + " *in, size_t v" +
            toleranceParameter + ") {\n";
    if (plan.inner == 0) {
      out_ += "    (void)in;\n    return v;\n}\n";
      return;
    }
    out_ += "    for (;;) {\n"
            "        if (" + isLeaf("v") + ") return v;\n";
    // Each group but the last is told by its last reference.
    std::size_t last = kGroups;
    while (!plan.any(static_cast<KnownGroup>(last - 1))) --last;
    const auto open = [&](KnownGroup g) {
      return g + 1 == last ? std::string("        {\n") : "        if (v <= " + number(plan.ends[g]) + ") {\n";
    };
    const std::string t = numberOf(n("thresholds"), plan.thresholds, "v - 1");
    const std::string value = "*(const double *)((const char *)in + " + n("tested") + "[v - 1])";
    const std::string code = "*(const int *)((const char *)in + " + n("tested") + "[v - 1])";
    const std::string link = n("links") + "[v - " + number(plan.numeric() + 1) + "]";
    if (plan.any(kBelow)) {
      out_ += open(kBelow) +
              "            const double x = " + value + ";\n"
              "            if (" + n("missing") + "(x)) return v;\n"
              "            v = x < " + t + " ? " + n("below") + "[v - 1] : " + n("above") + "[v - 1];\n"
              "            continue;\n"
              "        }\n";
    }
    if (plan.any(kAtMost)) {
      out_ += open(kAtMost) +
              "            const double x = " + value + ";\n"
              "            if (" + n("missing") + "(x)) return v;\n"
              "            v = x <= " + t + (plan.tolerant ? " || x - " + t + " < tolerance" : "") + " ? " + n("below") +
              "[v - 1] : " + n("above") + "[v - 1];\n"
              "            continue;\n"
              "        }\n";
    }
    if (plan.any(kTable)) {
      out_ += open(kTable) +
              "            const size_t k = " + link + ";\n"
              "            const int code = " + code + ";\n"
              "            const unsigned u = (unsigned)code;\n"
              "            size_t c;\n"
              "            if (code == 0) return v;\n"
              "            c = " + n("kids") + "[k + 1 + (u <= " + n("kids") + "[k] ? u : 0u)];\n"
              "            if (c == 0) return v;\n"
              "            v = c;\n"
              "            continue;\n"
              "        }\n";
    }
    if (plan.any(kList)) {
      out_ += open(kList) +
              "            const int code = " + code + ";\n"
              "            const unsigned u = (unsigned)code;\n"
              "            size_t j = " + link + ";\n"
              "            if (code == 0) return v;\n"
              "            while (" + n("named") + "[j] != 0 && " + n("named") + "[j] != u) ++j;\n"
              "            if (" + n("chosen") + "[j] == 0) return v;\n"
              "            v = " + n("chosen") + "[j];\n"
              "            continue;\n"
              "        }\n";
    }
    if (plan.any(kTests)) {
      out_ += open(kTests) +
              "            const size_t c = " + n("pick") + "(in, v" + (tolerance ? ", tolerance" : "") + ");\n"
              "            if (c == 0) return v;\n"
              "            v = c;\n"
              "        }\n";
    }
    out_ += "    }\n}\n";
  }

  // What a member's walk is given: its root and tolerance, from the member
  // table in an ensemble, written out for one tree.
  std::string walkOf(const std::string& member) const {
    const bool tolerance = walkTakesTolerance();
    if (model_.members.size() == 1) {
      return n("walk") + "(in, " + number(root(0)) + (tolerance ? ", " + doubleText(model_.members[0].splitTolerance) : "") + ")";
    }
    return n("walk") + "(in, " + n("members") + "[" + member + "].root" + (tolerance ? ", " + n("members") + "[" + member + "].tolerance" : "") + ")";
  }
  std::string refusedOf(const std::string& member) const {
    if (membersThat(MissingValues::RowRefused) == 0) return "0";
    if (model_.members.size() == 1) return n("incomplete") + "(in)";
    return "(" + n("members") + "[" + member + "].whole && " + n("incomplete") + "(in))";
  }

  // " || " and whether tree m refuses the row, where a tree may.
  std::string orRefused() const {
    return membersThat(MissingValues::RowRefused) == 0 ? "" : " || " + refusedOf(model_.members.size() == 1 ? "0" : "m");
  }

  void writeKnownClassFunction() {
    const std::string K = k();
    const std::string members = number(model_.members.size());
    const std::string head = "\n/* The class code of *in as " + n("classify") + " gives it where every value on the\n"
                             " * row's way (through every tree) is known; 0 at the first one missing. */\n"
                             "static inline int " + n("classify_known") + "(const struct " + n("input") + " *in) {\n";
    if (model_.combination == Combination::Single) {
      out_ += head +
              "    const size_t v = " + walkOf("0") + ";\n"
              "    if (!(" + isLeaf("v") + ")" + orRefused() + ") return 0;\n"
              "    return (int)" + n("answers") + "[" + leafOf("v") + "];\n"
              "}\n";
      return;
    }
    if (model_.combination == Combination::Vote && model_.members.size() == 1) {
      // The first largest of the leaf's distribution; 0 when none is above 0.
      out_ += head +
              "    const size_t v = " + walkOf("0") + ";\n"
              "    double best_part;\n"
              "    int best = 0;\n"
              "    int k;\n"
              "    if (!(" + isLeaf("v") + ")" + orRefused() + ") return 0;\n"
              "    best_part = " + n("portion") + "(" + leafOf("v") + ", 0);\n"
              "    for (k = 1; k < " + K + "; ++k) {\n"
              "        const double part = " + n("portion") + "(" + leafOf("v") + ", k);\n"
              "        if (part > best_part) {\n"
              "            best = k;\n"
              "            best_part = part;\n"
              "        }\n"
              "    }\n"
              "    return best_part > 0 ? best + 1 : 0;\n"
              "}\n";
      return;
    }
    if (model_.combination == Combination::Vote) {
      out_ += "\n/* The class tree m votes for *in (0: none); -1 at a missing value on its way. */\n"
              "static inline int " + n("ballot") + "(const struct " + n("input") + " *in, size_t m) {\n"
              "    const size_t v = " + walkOf("m") + ";\n"
              "    if (!(" + isLeaf("v") + ")) return -1;\n"
              "    if (" + refusedOf("m") + ") return 0;\n"
              "    return (int)" + n("answers") + "[" + leafOf("v") + "];\n"
              "}\n";
      // The arithmetic of NAME_distribution and NAME_classify, step for step.
      out_ += head +
              "    double sums[" + K + "];\n"
              "    double probability[" + K + "];\n"
              "    double largest;\n"
              "    double total = 0;\n"
              "    size_t m;\n"
              "    int best = 0;\n"
              "    int k;\n"
              "    for (k = 0; k < " + K + "; ++k) sums[k] = 0;\n"
              "    for (m = 0; m < " + members + "; ++m) {\n"
              "        const int c = " + n("ballot") + "(in, m);\n"
              "        if (c < 0) return 0;\n"
              "        sums[c == 0 ? 0 : c - 1] += " + n("members") + "[m].weight;\n"
              "    }\n"
              "    largest = sums[0];\n"
              "    for (k = 1; k < " + K + "; ++k) {\n"
              "        if (sums[k] > largest) largest = sums[k];\n"
              "    }\n"
              "    for (k = 0; k < " + K + "; ++k) {\n"
              "        probability[k] = exp(sums[k] - largest);\n"
              "        total += probability[k];\n"
              "    }\n"
              "    for (k = 0; k < " + K + "; ++k) probability[k] /= total;\n"
              "    for (k = 1; k < " + K + "; ++k) {\n"
              "        if (probability[k] > probability[best]) best = k;\n"
              "    }\n"
              "    return probability[best] > 0 ? best + 1 : 0;\n"
              "}\n";
      return;
    }
    // Mean: the members' distributions summed in order, then divided by the
    // total, as NAME_distribution does.
    out_ += head +
            "    double probability[" + K + "];\n"
            "    double total = 0;\n"
            "    size_t m;\n"
            "    int best = 0;\n"
            "    int k;\n"
            "    for (k = 0; k < " + K + "; ++k) probability[k] = 0;\n"
            "    for (m = 0; m < " + members + "; ++m) {\n"
            "        const size_t v = " + walkOf("m") + ";\n"
            "        const int refused = " + refusedOf("m") + ";\n"
            "        if (!(" + isLeaf("v") + ")) return 0;\n"
            "        for (k = 0; k < " + K + "; ++k) probability[k] += refused ? 0 : " + n("portion") + "(" + leafOf("v") + ", k);\n"
            "    }\n"
            "    for (k = 0; k < " + K + "; ++k) total += probability[k];\n"
            "    for (k = 0; k < " + K + "; ++k) probability[k] = fabs(total) < 1e-6 ? 0 : probability[k] / total;\n"
            "    for (k = 1; k < " + K + "; ++k) {\n"
            "        if (probability[k] > probability[best]) best = k;\n"
            "    }\n"
            "    return probability[best] > 0 ? best + 1 : 0;\n"
            "}\n";
  }

  void writeKnownNumberFunctions() {
    const std::string value = leafNumber("v");
    out_ += "\n/* The number tree m gives *in with every value on its way known; NAN at the\n"
            " * first one missing. */\n"
            "static inline double " + n("guess") + "(const struct " + n("input") + " *in, size_t m) {\n"
            "    const size_t v = " + walkOf("m") + ";\n";
    if (model_.members.size() == 1) out_ += "    (void)m;\n";
    out_ += "    if (!(" + isLeaf("v") + ")" + orRefused() + ") return " + n("nan") + "();\n"
            "    return " + value + ";\n"
            "}\n";
    const std::string members = number(model_.members.size());
    out_ += "\n/* The number " + n("predict") + " gives *in where every value on the row's way\n"
            " * (through every tree) is known; NAN at the first one missing. */\n"
            "static inline double " + n("predict_known") + "(const struct " + n("input") + " *in) {\n";
    out_ += numberCombination(n("guess"), "size_t");
  }

  // NAME_classify_row, NAME_distribution_row or NAME_predict_row: a row of
  // numbers, the data set's columns in order, made a struct NAME_input.
  void writeRowEntries() {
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
)c", {{"p", p_}});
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
)c", {{"p", p_}});
    } else {
      appendFilled(out_, R"c(
/* The number for the row row[0..$p$_column_count - 1] (see $p$_from_row); NAN for none. */
static inline double $p$_predict_row(const double *row) {
    struct $p$_input in;
    $p$_from_row(&in, row);
    return $p$_predict(&in);
}
)c", {{"p", p_}});
    }
  }

  const Model& model_;
  std::string_view source_;
  HeaderNames names_;
  std::string p_;
  Layout layout_;
  std::string index_;
  std::vector<std::string> chunks_;  // the text before out_
  std::string out_;
  std::vector<std::string> classConstants_;
  std::vector<std::string> members_;
  std::vector<std::vector<std::string>> valueConstants_;
  KnownPlan known_;
  bool widenWritten_ = false;
  bool rowEntries_ = false;  // the entry points of a row of numbers
  ColdPlan cold_;
  std::vector<std::string> rowComments_;  // where set, a comment for each row of the next array
};

}  // namespace

std::vector<std::string> writeModelHeaderPieces(const printout::Model& model, std::string_view prefix,
                                                std::string_view sourceName) {
  if (const std::string problem = prefixProblem(prefix); !problem.empty()) throw std::invalid_argument(problem);
  printout::checkModel(model);
  return Writer(model, prefix, sourceName).write();
}

std::string writeModelHeader(const printout::Model& model, std::string_view prefix, std::string_view sourceName) {
  const std::vector<std::string> pieces = writeModelHeaderPieces(model, prefix, sourceName);
  std::size_t size = 0;
  for (const std::string& piece : pieces) size += piece.size();
  std::string header;
  header.reserve(size);
  for (const std::string& piece : pieces) header += piece;
  return header;
}

}  // namespace quorvane::classifier
