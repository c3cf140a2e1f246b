// The header's constants, its input structure and its tables.

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "classifier/c_text.h"
#include "classifier/header_writer.h"

namespace quorvane::classifier::header_text {

void HeaderWriter::writeEnum(const std::vector<std::string>& names, const std::vector<std::string>& printed) {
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

void HeaderWriter::writeConstants() {
  if (rowEntries_) {
    appendFilled(out_, R"c(
/* The number of the data set's columns, the class's included: the cells of a
 * row of $row_entry$. */
enum { $p$_column_count = $model_columns$ };
)c",
                 {{"row_entry", n(classes() ? "classify_row" : "predict_row")},
                  {"p", p_},
                  {"model_columns", number(model_.columns.size())}});
  }
  if (classes()) {
    appendFilled(out_, R"c(
/* The number of classes. */
enum { $p$_class_count = $classes$ };
)c",
                 {{"classes", k()}, {"p", p_}});
    appendFilled(out_, R"c(
/* Class codes, in class-code order (the order the data declares the classes,
 * which breaks ties; else the order the printout names them). */
)c",
                 {});
    writeEnum(classConstants_, model_.classes);
  }
  for (std::size_t a = 0; a < model_.attributes.size(); ++a) {
    const Attribute& attribute = model_.attributes[a];
    if (attribute.numeric) continue;
    out_ += "\n/* Codes of ";
    appendCommentText(out_, attribute.name);
    out_ += " (member " + members_[a] + "; 0: missing";
    if (attribute.otherValues)
      out_ += "; " + number(attribute.values.size() + 1) + ": any other text " + n("set") + " is given";
    out_ += "). */\n";
    if (attribute.values.empty()) {
      out_ += "/* (no value printed) */\n";
    } else {
      writeEnum(valueConstants_[a], attribute.values);
    }
  }
}

void HeaderWriter::writeInput() {
  appendFilled(out_, R"c(
/* One row: a value code (0: missing) per nominal attribute, a number (NAN:
 * missing) per numeric one. */
struct $p$_input {
)c",
               {{"p", p_}});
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

void HeaderWriter::writeNames(const std::string& table, const std::string& what,
                              const std::vector<const std::string*>& names) {
  appendFilled(out_, R"c(
/* $what$ */
static const char *const $table$[] = {
)c",
               {{"what", what}, {"table", table}});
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

void HeaderWriter::writeAttributeTables() {
  const std::size_t attributes = model_.attributes.size();
  std::vector<const std::string*> names;
  std::vector<const std::string*> values;
  for (const Attribute& a : model_.attributes) {
    names.push_back(&a.name);
    for (const std::string& v : a.values) values.push_back(&v);
  }
  writeNames(n("names"), "The attributes' names, as printed.", names);
  if (anyAttribute(false))
    writeNames(n("values"), "The nominal attributes' values, as printed, one attribute's after another's.", values);
  if (classes()) {
    std::vector<const std::string*> classNames;
    for (const std::string& c : model_.classes) classNames.push_back(&c);
    writeNames(n("classes"), "The classes' names, as printed.", classNames);
  }
  appendFilled(out_, R"c(
/* Per attribute: where it lies in struct $p$_input, whether it is a
 * number, whether any other text is a value (see $p$_set), and where its
 * values lie in $p$_values and how many there are. */
static const struct $p$_attribute {
    size_t offset;
    int numeric;
    int other;
    $index$ values;
    $index$ count;
} $p$_attributes[$rows$] = {
)c",
               {{"p", p_}, {"index", index_}, {"rows", number(std::max<std::size_t>(attributes, 1))}});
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

void HeaderWriter::writeNodeTable() {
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
  nodeComments_ = true;
  nodeCommentRows_ = refs;
  nodeCommentsFrom_ = 0;
  const std::string nodes = "Per node (by reference, 0 none; the leaves from " + number(known_.inner + 1) + "): ";
  if (cold_.divide) {
    writeWeights(nodes);
  } else {
    writeStoredNumbers(n("shares"), n("divisors"), cold_.weightStore, cold_.shares,
                       nodes +
                           "the part of a row whose value is\n"
                           " * missing at the parent that comes here: its weight / the siblings' weights.\n"
                           " * The comment is its printed line.");
  }
  nodeComments_ = false;
  const std::string testText =
      "1: the code is one of the codes; 2: it is known and none of them;\n"
      " * 3: value <= its number; 4: >; 5: <; 6: >=; 7: the value is missing; 0: none.";
  if (tests) {
    appendFilled(out_, R"c(
/* Per node: the test that leads to it. Test $test_text$ */
struct $p$_node {
    $index$ codes;     /* of a test on value codes: where they start in $p$_codes */
    $index$ count;     /* and how many */
    $index$ attribute; /* 1 + the attribute the test reads; 0: none */
    unsigned char test;
};
static const struct $p$_node $p$_nodes[$refs$] = {
    {0, 0, 0, 0},)c",
                 {{"test_text", testText}, {"p", p_}, {"index", index_}, {"refs", number(refs)}});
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

std::vector<std::string_view> HeaderWriter::printedLines(std::size_t count) const {
  std::vector<std::string_view> lines(count);
  for (std::size_t r = 0; r < layout_.nodes.size(); ++r) {
    if (r + 32 < layout_.nodes.size()) prefetch(&layout_.nodes[r + 32].node->printed);
    const std::size_t v = known_.refs[r];
    if (v < count) lines[v] = layout_.nodes[r].node->printed;
  }
  return lines;
}

void HeaderWriter::writeWeights(const std::string& nodes) {
  const std::string shared =
      "which shares a row\n"
      " * whose value is missing at the parent among the children: a child's weight\n"
      " * / the sum of theirs. The comment is its printed line.";
  if (!cold_.leafWeightsApart) {
    writeStoredNumbers(n("weights"), n("divisors"), cold_.weightStore, cold_.weights, nodes + "its weight, " + shared);
    return;
  }
  const auto leafStart = cold_.weights.begin() + static_cast<std::ptrdiff_t>(known_.inner + 1);
  const std::vector<double> inner(cold_.weights.begin(), leafStart);
  const std::vector<double> leaves(leafStart, cold_.weights.end());
  nodeCommentRows_ = inner.size();
  writeStoredNumbers(n("weights"), n("divisors"), cold_.weightStore, inner,
                     "Per inner node (by reference, 0 none; the leaves' in " + n("masses") + "): its weight,\n * " +
                         shared);
  nodeCommentRows_ = leaves.size();
  nodeCommentsFrom_ = known_.inner + 1;
  writeStoredNumbers(n("masses"), "", cold_.leafWeightStore, leaves,
                     "Per leaf (reference - " + firstLeaf() + "): its weight, as " + n("weights") +
                         " holds an inner node's.");
  nodeCommentsFrom_ = 0;
  appendFilled(out_, R"c(
/* The weight of the node of reference v. */
static inline double $p$_weight(size_t v) {
    return v > $inner$ ? $leaf$ : $node$;
}
)c",
               {{"p", p_},
                {"inner", number(known_.inner)},
                {"leaf", storedOf(n("masses"), "", cold_.leafWeightStore, leaves, "v - " + firstLeaf())},
                {"node", storedOf(n("weights"), n("divisors"), cold_.weightStore, inner, "v")}});
}

void HeaderWriter::writeCodeTable() {
  if (!testsInTable() && layout_.codes.empty()) return;
  writeHotArray(index_, n("codes"), layout_.codes,
                "The value codes of the tests on codes and of the linear models' indicators.",
                [](char* at, std::size_t code) { return formatNumber(at, code); });
}

void HeaderWriter::endNodeRow(const Node& node, bool root, bool last) {
  out_ += last ? "}" : "},";
  if (!node.printed.empty() || root) {
    out_ += last ? "  " : " ";
    appendComment(out_, node.printed.empty() ? std::string_view("the root") : std::string_view(node.printed));
  }
  out_ += '\n';
}

void HeaderWriter::writeLeafTables() {
  if (model_.predictsNumber) {
    writeNumberArray(n("outcomes"), known_.outcomes, "Per leaf: its printed number (0 where it names a linear model).");
    if (!layout_.models.empty()) {
      writeIndexArray(n("linked"), known_.linked, "Per leaf: 1 + its linear model in " + n("models") + "; 0: none.");
    }
    return;
  }
  const std::vector<PlanEntry>& starts = cold_.starts;
  const std::vector<PlanEntry>& kinds = cold_.kinds;
  const std::vector<double>& portions = cold_.portions;
  if (answersPacked()) {
    std::vector<std::size_t> packed((known_.answers.size() + 1) / 2, 0);
    for (std::size_t l = 0; l < known_.answers.size(); ++l) packed[l / 2] |= known_.answers[l] << (l % 2 * 4);
    writeIndexArray(n("answers"), packed,
                    "Per leaf, two to a byte (leaf 0 in the low four bits of the first): the class\n"
                    " * of a row that reaches it alone (0: none).");
    appendFilled(out_, R"c(
/* The class of a row that reaches leaf l (0..) alone (0: none). */
static inline int $p$_class_of(size_t l) {
    return ($p$_answers[l >> 1] >> (l & 1u ? 4 : 0)) & 15;
}
)c",
                 {{"p", p_}});
  } else {
    writeIndexArray(n("answers"), known_.answers, "Per leaf: the class of a row that reaches it alone (0: none).");
  }
  if (cold_.partsPerLeaf == 0) {
    writeIndexArray(n("starts"), starts,
                    "Per leaf, and one after the last: where its distribution starts in\n"
                    " * " +
                        n("kinds") + " and " + n("portions") +
                        ", the classes it gives more than 0 (what a\n"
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
                     cold_.restShared      ? "Per leaf: what its distribution gives its class; each other class gets an\n"
                                             " * equal share of the rest (what a row that reaches the leaf alone gets)."
                     : cold_.ownClassParts ? "Per leaf: what its distribution gives its class, and no other (what a\n"
                                             " * row that reaches the leaf alone gets)."
                                           : "What the class gets.");
  if (layout_.scored.empty()) return;
  std::vector<std::size_t> scored;
  for (const LeafRow& leaf : layout_.leaves) scored.push_back(leaf.scores);
  writeIndexArray(n("scored"), scored, "Per leaf: 1 + its row in " + n("scores") + "; 0: none.");
  appendFilled(out_, R"c(
/* The class scores of the leaves that have them: what decides the class in
 * place of the distribution, where a row reaches several leaves. */
static const double $p$_scores[$layout_scored$][$classes$] = {
)c",
               {{"p", p_}, {"layout_scored", number(layout_.scored.size())}, {"classes", k()}});
  for (std::size_t r = 0; r < layout_.scored.size(); ++r) {
    const std::vector<double>& d = layout_.scored[r]->classScores();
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

void HeaderWriter::writeStoredNumbers(const std::string& name, const std::string& below, const NumberStore& store,
                                      const std::vector<double>& numbers, const std::string& what) {
  switch (store.form) {
    case NumberStore::Wholes:
      writeIndexArray(name, store.numerators,
                      store.divisor == 1 ? what : what + " Each times " + doubleText(store.divisor) + ".");
      return;
    case NumberStore::OverOthers:
      writeIndexArray(name, store.numerators, what + " Each over its leaf's weight in " + n("weights") + ".");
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
                    [](char* at, std::size_t v) { return formatNumber(at, v); });
      writeIndexArray(n("heavy"), store.escaped, "The rows of " + name + " of 65535 and above.");
      writeIndexArray(n("heft"), store.escapes, "Their numbers.");
      appendFilled(out_, R"c(
/* Row r of $name$. */
static inline double $p$_heaviness(size_t r) {
    size_t i = 0;
    if ($name$[r] != 65535) return (double)$name$[r]$divided$;
    while ($p$_heavy[i] != r) ++i;
    return (double)$p$_heft[i]$divided$;
}
)c",
                   {{"name", name}, {"p", p_}, {"divided", divided}});
      return;
    }
    default:
      writeNumberArray(name, numbers, what);
  }
}

std::string HeaderWriter::storedOf(const std::string& name, const std::string& below, const NumberStore& store,
                                   const std::vector<double>& numbers, const std::string& row) const {
  switch (store.form) {
    case NumberStore::Wholes:
      return store.divisor == 1 ? "(double)" + name + "[" + row + "]"
                                : "(double)" + name + "[" + row + "] / " + doubleText(store.divisor);
    case NumberStore::Ratios:
      return "(double)" + name + "[" + row + "] / (double)" + below + "[" + row + "]";
    case NumberStore::Escaped:
      return n("heaviness") + "(" + row + ")";
    case NumberStore::OverOthers:
      throw std::logic_error("a table over another's numbers is read where that other is known");
    default:
      return numberOf(name, numbers, row);
  }
}

void HeaderWriter::writeLinearModelTables() {
  if (layout_.models.empty()) return;
  appendFilled(out_, R"c(
/* The linear models: intercept plus the sum of the terms, each the
 * coefficient times the attribute's number, or times 1 when a nominal
 * attribute's code is one of the codes and 0 when it is another known one. */
static const struct $p$_term {
    double coefficient;
    $index$ attribute; /* 1 + the attribute */
    $index$ codes;     /* of an indicator: where its codes start in $p$_codes */
    $index$ count;     /* and how many (0: a number) */
} $p$_terms[$rows$] = {
)c",
               {{"p", p_}, {"index", index_}, {"rows", number(std::max<std::size_t>(layout_.terms.size(), 1))}});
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
  appendFilled(out_, R"c(static const struct $p$_model {
    double intercept;
    $index$ terms; /* where its terms start in $p$_terms */
    $index$ count; /* and how many */
} $p$_models[$layout_models$] = {
)c",
               {{"p", p_}, {"index", index_}, {"layout_models", number(layout_.models.size())}});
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

void HeaderWriter::writeMemberTable() {
  const std::size_t members = model_.members.size();
  appendFilled(out_, R"c(
/* Per tree: its tie margin, split tolerance and vote weight, its root's
 * reference, and 1 when a row whose value is missing goes down every branch
 * (0: no answer). */
static const struct $p$_member {
    double tie_margin;
    double tolerance;
    double weight;
    $index$ root;
    int spread;
    int whole;
} $p$_members[$members$] = {
)c",
               {{"p", p_}, {"index", index_}, {"members", number(members)}});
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

void HeaderWriter::writeNumberArray(const std::string& name, const std::vector<double>& values,
                                    const std::string& what) {
  const bool single = fitsFloat(values);
  if (single && !widenWritten_) writeWiden();
  writeHotArray(single ? "float" : "double", name, values, what, [](char* at, double v) { return formatDouble(at, v); });
}

void HeaderWriter::writeWiden() {
  widenWritten_ = true;
  appendFilled(out_, R"c(
/* The double a float holds (0 or of full precision): from its bits where
 * doubles are done in software, so that no conversion routine is linked. */
static inline double $p$_widen(float f) {
#if defined(__arm__) && !(defined(__ARM_FP) && (__ARM_FP & 8))
    uint32_t b;
    uint64_t d;
    double x;
    memcpy(&b, &f, sizeof b);
    d = (uint64_t)(b & 0x80000000u) << 32;
    if ((b & 0x7fffffffu) != 0) d |= ((uint64_t)(b & 0x7fffffffu) << 29) + ((uint64_t)896 << 52);
    memcpy(&x, &d, sizeof x);
    return x;
#else
    return (double)f;
#endif
}
)c",
               {{"p", p_}});
}

void HeaderWriter::writeKnownTables() {
  const KnownPlan& plan = known_;
  if (plan.inner == 0) return;
  // Where the value lies in the row, not the attribute's number: one load
  // fewer on every level.
  std::string groups = groupText();
  groups.replace(groups.size() - 2, 1, ".");
  // A member is a double or an int: 8 bytes a member hold the row where
  // doubles take 8 bytes or fewer, and a compile error stops the header
  // where they would not fit.
  const std::size_t stride = testedStride();
  const std::string offsetType = narrowType((8 * model_.attributes.size() + 8) / stride);
  const std::string largest = offsetType == "uint8_t" ? "255" : offsetType == "uint16_t" ? "65535" : "4294967295";
  if (stride == 1) {
    appendFilled(out_, R"c(
/* Where a member of struct $p$_input lies fits in $offset_type$. */
typedef char $p$_fits[sizeof(struct $p$_input) <= $largest$u ? 1 : -1];
)c",
                 {{"p", p_}, {"offset_type", offsetType}, {"largest", largest}});
  } else {
    appendFilled(out_, R"c(
/* Where a member of struct $p$_input lies, over the size of an int, fits in
 * $offset_type$: a double takes a multiple of an int's bytes, so every member
 * lies at a multiple of an int's size. */
typedef char $p$_fits[sizeof(double) % sizeof(int) == 0 && sizeof(struct $p$_input) <= sizeof(int) * $largest$u ? 1 : -1];
)c",
                 {{"p", p_}, {"offset_type", offsetType}, {"largest", largest}});
  }
  appendFilled(out_, R"c(
/* Per inner node (references 1..$inner$; those above are the leaves): where
 * the value its tests read lies in struct $p$_input$over$. References
$groups$ */
static const $offset_type$ $p$_tested[$tested$] = {)c",
               {{"inner", number(plan.inner)},
                {"p", p_},
                {"over", stride == 1 ? "" : ", over the size of an int"},
                {"groups", groups},
                {"offset_type", offsetType},
                {"tested", number(plan.tested.size())}});
  // Each attribute's entry made once: a node's is a copy of its attribute's.
  std::vector<std::string> offsets(model_.attributes.size());
  for (std::size_t a = 0; a < offsets.size(); ++a) {
    offsets[a] = "offsetof(struct " + n("input") + ", " + members_[a] + ")" + (stride != 1 ? " / sizeof(int)" : "");
  }
  for (std::size_t i = 0; i < plan.tested.size(); ++i) {
    out_ += i % 4 == 0 ? "\n    " : " ";
    out_ += offsets[plan.tested[i]];
    if (i + 1 < plan.tested.size()) out_ += ',';
    if (i % 4 == 3) flushIfLarge();
  }
  out_ += "\n};\n";
  if (plan.numeric() > 0) {
    writeNumberArray(n("thresholds"), plan.thresholds, "Per numeric inner node: the threshold.");
    writeIndexArray(n("below"), plan.below, "Per numeric inner node: the child of a value below the threshold.");
    if (!plan.above.empty()) {
      const bool pairs = plan.anyPaired(kBelow) || plan.anyPaired(kAtMost);
      writeIndexArray(n("above"), plan.above,
                      pairs ? "Per numeric inner node but the pairs: the child of the others (a pair's is the leaf\n"
                              " * after its child below)."
                            : "Per numeric inner node: the child of the others.");
    }
  }
  if (plan.any(kTable) || plan.any(kList) || plan.any(kRun)) {
    writeIndexArray(n("links"), plan.links,
                    "Per inner node by a table, list or run of codes: where its codes' children\n"
                    " * start in " +
                        n("kids") + " or " + n("named") + ".");
  }
  if (plan.any(kTable)) {
    writeIndexArray(n("kids"), plan.kids,
                    "Per node by a table: how many values the attribute prints, then the child\n"
                    " * of every code none of its tests names, then the child of each code; 0: none.");
  }
  if (plan.any(kList) || plan.any(kRun)) {
    writeIndexArray(n("named"), plan.named, "Per node by a list or a run: the codes its tests name, then 0.");
  }
  if (plan.any(kRun)) {
    writeIndexArray(n("firsts"), plan.firsts,
                    "Per node by a run: its first child, a leaf; the child of its j-th code in\n"
                    " * " + n("named") + " is the j-th leaf after it.");
  }
  if (plan.any(kList)) {
    writeIndexArray(n("chosen"), plan.chosen,
                    "Per node by a list: the child of each of those codes, then the child of\n"
                    " * every other code; 0: none.");
  }
}

void HeaderWriter::writeFamilies() {
  const KnownPlan& plan = known_;
  if ((plan.anyImplied(kBelow) || plan.anyImplied(kAtMost)) && anyAboveFirst()) {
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
                  " * the references: where its children start in " +
                      n("family") + ", then the end.");
  writeIndexArray(n("family"), plan.family, "Those nodes' children, in the order printed.");
}

std::string HeaderWriter::groupText() const {
  const std::string what[kGroups] = {"to " + n("below") + " when value < threshold, else to " + n("above"),
                                     "to " + n("below") + " when value <= threshold, else to " + n("above"),
                                     "to the child of the value's code in " + n("kids"),
                                     "to the child of the value's code found in " + n("named"),
                                     "to the leaf of the value's code found in " + n("named") + ", from " + n("firsts"),
                                     "by the node's tests one after another"};
  std::string text;
  std::size_t start = 1;
  for (std::size_t g = 0; g < kGroups; ++g) {
    const KnownGroup group = static_cast<KnownGroup>(g);
    if (!known_.any(group)) continue;
    if ((group == kBelow || group == kAtMost) && known_.anyPaired(group)) {
      text += " * " + number(start) + ".." + number(known_.pairs[g]) + " go on " + what[g].substr(0, what[g].find(", else")) +
              ", else to the leaf after that one;\n";
      start = known_.pairs[g] + 1;
      if (!known_.anyUnpaired(group)) continue;
    }
    text += " * " + number(start) + ".." + number(known_.ends[g]) + " go on " + what[g] + ";\n";
    start = known_.ends[g] + 1;
  }
  return text;
}

}  // namespace quorvane::classifier::header_text
