// The model-tree reader and the ensemble reader, on the samples and on small
// damaged copies of them. Expected numbers are the printed ones, or worked by
// hand from them where the reader does arithmetic (branch shares, the members
// a boosted ensemble uses).

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "printout/lines.h"
#include "printout/model.h"
#include "printout/model_builder.h"
#include "printout/readers.h"
#include "tests/samples.h"

namespace {

using quorvane::printout::Combination;
using quorvane::printout::Diagnostic;
using quorvane::printout::InputError;
using quorvane::printout::Lines;
using quorvane::printout::LinearModel;
using quorvane::printout::MissingValues;
using quorvane::printout::Model;
using quorvane::printout::ModelBuilder;
using quorvane::printout::Node;
using quorvane::printout::ReadOptions;
using quorvane::printout::Term;
using NodeTest = quorvane::printout::Test;
using quorvane::printout::Tree;

using quorvane::testing::sample;

// The final newline ends the last line and starts no new one, so "a\nb\n" gives two lines. Blank
// lines in between are kept as empty strings, which keeps index i at printed line i + 1.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every line gets a newline, the last one too, even where the text that was split had none.
// Splitting and joining therefore changes no line number.
std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

/// `text` with its line `number` (from 1) replaced.
std::string withLine(const std::string& text, std::size_t number, const std::string& replacement) {
  // Exactly one line is swapped, so every other line keeps its number and a case can name the line
  // where the error is due. An empty replacement leaves a blank line rather than removing it.
  std::vector<std::string> lines = splitLines(text);
  // `at` throws for a number past the end, and for 0, where the subtraction wraps to the largest
  // size. A mistyped number thus stops the test instead of passing undamaged text to the reader.
  lines.at(number - 1) = replacement;
  return joinLines(lines);
}

/// The first `count` lines of `text`.
std::string firstLines(const std::string& text, std::size_t count) {
  std::vector<std::string> lines = splitLines(text);
  // Cuts the tail off. A count above the number of lines would instead pad the text with blank
  // lines, so counts must stay within the sample.
  lines.resize(count);
  return joinLines(lines);
}

/// The index of the first line that starts with `prefix` (0 when none).
std::size_t lineStarting(const Lines& lines, std::string_view prefix) {
  // A line shorter than the prefix yields a shorter piece, which compares unequal, so no length
  // check is needed. The result 0 stands both for a match on the first line and for no match,
  // which suits callers that want to start at the top when there is no title.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].substr(0, prefix.size()) == prefix) return i;
  }
  return 0;
}

struct ModelTreeRead {
  Model model;
  Tree tree;
  std::size_t at = 0;  // where the reader stopped
};

/// Reads the model tree whose title (or first line) starts `text`'s first
/// line that starts with "M5 ", or line 1.
ModelTreeRead readModelTreeText(const std::string& text) {
  const Lines lines(text);
  ModelTreeRead read;
  // The builder works on `read.model`, so the attributes met while reading end up in the struct
  // that is returned.
  ModelBuilder builder(read.model);
  read.at = lineStarting(lines, "M5 ");
  // `read.at` goes in as the line to start from and comes back as the line after the last one the
  // reader took.
  read.tree = quorvane::printout::readModelTree(lines, read.at, ReadOptions{}, builder);
  return read;
}

// Turns a refusal into a value the tests can compare: the diagnostic when the reader throws
// InputError, nothing when it accepts the text. An exception of another type passes through and
// fails the running test.
std::optional<Diagnostic> modelTreeError(const std::string& text) {
  try {
    readModelTreeText(text);
  } catch (const InputError& error) {
    return error.diagnostic();
  }
  return std::nullopt;
}

// Needs no tree of its own, unlike the model-tree result, because an ensemble's trees lie in
// `model.members`.
struct EnsembleRead {
  Model model;
  std::size_t title = 0;  // index of the line startsEnsemble took
  std::size_t at = 0;
};

EnsembleRead readEnsembleText(const std::string& text, const ReadOptions& options = ReadOptions{}) {
  const Lines lines(text);
  EnsembleRead read;
  while (read.title < lines.size() && !quorvane::printout::startsEnsemble(lines, read.title)) ++read.title;
  // A fatal ASSERT_LT cannot stand here, as those macros return without a value and this function
  // returns one. The check only records the failure.
  EXPECT_LT(read.title, lines.size()) << "no ensemble title";
  ModelBuilder builder(read.model);
  // readEnsemble moves `at` forward, so the title's index is kept in a separate field.
  read.at = read.title;
  quorvane::printout::readEnsemble(lines, read.at, options, builder);
  return read;
}

// The ensemble counterpart of modelTreeError: no value means that the reader accepted the text.
// The options are passed on so that a case can be read with settings that the text itself does not
// carry.
std::optional<Diagnostic> ensembleError(const std::string& text, const ReadOptions& options = ReadOptions{}) {
  try {
    readEnsembleText(text, options);
  } catch (const InputError& error) {
    return error.diagnostic();
  }
  return std::nullopt;
}

// Looks an attribute up by name so that the tests need not depend on the order in which the reader
// met the attributes. An unknown name records a failure, and the index 0 returned then only lets
// the caller go on.
std::size_t attributeNamed(const Model& model, const std::string& name) {
  for (std::size_t a = 0; a < model.attributes.size(); ++a) {
    if (model.attributes[a].name == name) return a;
  }
  ADD_FAILURE() << "no attribute " << name;
  return 0;
}

// Translates value names into the codes that nodes and terms store. The codes follow the order of
// `values`, so comparing the result with a term's list also checks the order in which the reader
// stored it.
std::vector<std::size_t> codesOf(const Model& model, std::size_t attribute, const std::vector<std::string>& values) {
  std::vector<std::size_t> codes;
  for (const std::string& value : values) {
    const std::vector<std::string>& known = model.attributes[attribute].values;
    // Codes count from 1, which leaves 0 free to mean "not found". The first known value has code
    // 1 and the twelfth has code 12.
    std::size_t code = 0;
    for (std::size_t v = 0; v < known.size(); ++v) {
      if (known[v] == value) code = v + 1;
    }
    EXPECT_NE(code, 0U) << value;
    codes.push_back(code);
  }
  return codes;
}

// Checks a term on a plain numeric attribute. An empty value list is what sets it apart from an
// indicator term such as `vendor=amdahl`, whose list holds the codes of the values it stands for.
void expectTerm(const Model& model, const Term& term, double coefficient, const std::string& attribute) {
  EXPECT_DOUBLE_EQ(term.coefficient, coefficient) << attribute;
  // The term holds only an index, so the name is looked up in the model that was read together
  // with it. An index out of range throws instead of reading past the end.
  EXPECT_EQ(model.attributes.at(term.attribute).name, attribute);
  EXPECT_TRUE(term.values.empty()) << attribute;
}

// ---------------------------------------------------------------- model trees

TEST(ModelTreeReader, ReadsTheTestsLeavesAndModelsOfASmoothedTree) {
  const ModelTreeRead read = readModelTreeText(sample("number/cpu.m5.txt"));
  const Model& model = read.model;
  const std::vector<Node>& nodes = read.tree.nodes;
  EXPECT_TRUE(model.predictsNumber);
  EXPECT_EQ(read.tree.missing, MissingValues::Unanswered);
  EXPECT_EQ(read.at, 63U);  // the line after `Number of Rules : 5` (line 63)

  // The root (no line) and the eight printed lines, in pre-order.
  ASSERT_EQ(nodes.size(), 9U);
  EXPECT_FALSE(nodes[0].leaf);
  EXPECT_EQ(nodes[0].end, 9U);
  struct Expected {
    std::size_t line;
    const char* attribute;
    NodeTest test;
    double number;
    bool leaf;
    std::size_t linearModel;
    std::size_t end;
  };
  const Expected expected[] = {
      {5, "CHMIN", NodeTest::LessEqual, 7.5, true, 1, 2},     {6, "CHMIN", NodeTest::Greater, 7.5, false, 0, 9},
      {7, "MMAX", NodeTest::LessEqual, 28000, false, 0, 8},   {8, "MMAX", NodeTest::LessEqual, 13240, false, 0, 7},
      {9, "CACH", NodeTest::LessEqual, 81.5, true, 2, 6},     {10, "CACH", NodeTest::Greater, 81.5, true, 3, 7},
      {11, "MMAX", NodeTest::Greater, 13240, true, 4, 8},     {12, "MMAX", NodeTest::Greater, 28000, true, 5, 9},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE("node " + std::to_string(i + 1));
    const Node& node = nodes[i + 1];
    EXPECT_EQ(node.line, expected[i].line);
    EXPECT_EQ(model.attributes.at(node.attribute).name, expected[i].attribute);
    EXPECT_EQ(node.test, expected[i].test);
    EXPECT_DOUBLE_EQ(node.number, expected[i].number);
    EXPECT_EQ(node.leaf, expected[i].leaf);
    EXPECT_EQ(node.linearModel, expected[i].linearModel);
    EXPECT_EQ(node.end, expected[i].end);
  }
  EXPECT_EQ(nodes[1].printed, "CHMIN <= 7.5 : LM1 (165/12.903%)");

  // Weights from the leaves' N: 165 of 165+6+4+11+23 = 209 go left at the
  // root; below MMAX <= 28000, 6+4 = 10 of 6+4+11 = 21.
  EXPECT_DOUBLE_EQ(nodes[1].weight, 165.0);
  EXPECT_DOUBLE_EQ(nodes[2].weight, 44.0);
  EXPECT_DOUBLE_EQ(nodes[4].weight, 10.0);
  EXPECT_DOUBLE_EQ(nodes[5].weight, 6.0);

  ASSERT_EQ(read.tree.linearModels.size(), 5U);
  const LinearModel& first = read.tree.linearModels[0];
  EXPECT_EQ(first.number, 1U);
  EXPECT_EQ(first.line, 14U);
  EXPECT_DOUBLE_EQ(first.intercept, 11.0971);
  ASSERT_EQ(first.terms.size(), 5U);
  expectTerm(model, first.terms[0], -0.0055, "MYCT");
  expectTerm(model, first.terms[1], 0.0013, "MMIN");
  expectTerm(model, first.terms[4], 0.4015, "CHMAX");
  // `- 2.4503 * CHMIN` and the intercept `- 51.8474`: the sign printed apart.
  expectTerm(model, read.tree.linearModels[1].terms[4], -2.4503, "CHMIN");
  EXPECT_DOUBLE_EQ(read.tree.linearModels[4].intercept, -51.8474);
  for (const auto& attribute : model.attributes) EXPECT_TRUE(attribute.numeric) << attribute.name;
}

TEST(ModelTreeReader, ReadsUnsmoothedModelsAndModelsOfAnInterceptAlone) {
  const ModelTreeRead unsmoothed = readModelTreeText(sample("number/cpu.m5U.txt"));
  const std::vector<LinearModel>& models = unsmoothed.tree.linearModels;
  ASSERT_EQ(models.size(), 5U);
  EXPECT_TRUE(models[1].terms.empty());  // `+ 54.6667` alone
  EXPECT_DOUBLE_EQ(models[1].intercept, 54.6667);
  // Three terms where the smoothed models above have five: the number of terms differs between
  // models and must come from the printed lines.
  ASSERT_EQ(models[4].terms.size(), 3U);
  // A positive first coefficient prints no sign: `0.0298 * MMIN`.
  expectTerm(unsmoothed.model, models[4].terms[0], 0.0298, "MMIN");
  expectTerm(unsmoothed.model, models[4].terms[1], -2.9359, "CHMIN");
  EXPECT_DOUBLE_EQ(models[4].intercept, -65.7785);

  // The regression-tree form: ten leaves, each a model of its intercept.
  const ModelTreeRead regression = readModelTreeText(sample("number/cpu.m5R.txt"));
  ASSERT_EQ(regression.tree.linearModels.size(), 10U);
  // Index 5 is LM6, since the models are numbered from 1.
  EXPECT_DOUBLE_EQ(regression.tree.linearModels[5].intercept, 192.2838);
  std::size_t leaves = 0;
  for (const Node& node : regression.tree.nodes) {
    if (!node.leaf) continue;
    // Counted before the comparison so that the first leaf is expected to name model 1. Inner
    // nodes were skipped above and take no number.
    ++leaves;
    EXPECT_EQ(node.linearModel, leaves) << node.printed;  // LM1..LM10 in order
  }
  EXPECT_EQ(leaves, 10U);
}

TEST(ModelTreeReader, ReadsIndicatorTermsOfANominalAttribute) {
  const ModelTreeRead read = readModelTreeText(sample("number/cpu.with.vendor.m5.txt"));
  const Model& model = read.model;
  const std::size_t vendor = attributeNamed(model, "vendor");
  // The printout does not declare the attribute's kind; it follows from the use in `vendor=...`
  // terms.
  EXPECT_FALSE(model.attributes[vendor].numeric);
  EXPECT_TRUE(model.attributes[vendor].otherValues);  // a valid vendor may be in no list
  // The values are known only from the indicator lists. The longest list names twelve, and its
  // first, honeywell, gets code 1.
  ASSERT_EQ(model.attributes[vendor].values.size(), 12U);
  EXPECT_EQ(model.attributes[vendor].values[0], "honeywell");

  ASSERT_EQ(read.tree.linearModels.size(), 2U);
  for (const LinearModel& lm : read.tree.linearModels) {
    SCOPED_TRACE("LM" + std::to_string(lm.number));
    ASSERT_EQ(lm.terms.size(), 9U);
    // The first three terms are all indicators on the same attribute, and each must stay a term of
    // its own. Their lists are nested, so for adviser in LM1 the first two apply and the third
    // does not: -2.0542 + 5.4303 = 3.3761.
    for (std::size_t t = 0; t < 3; ++t) EXPECT_EQ(lm.terms[t].attribute, vendor);
    EXPECT_EQ(lm.terms[0].values,
              codesOf(model, vendor,
                      {"honeywell", "ipl", "ibm", "cdc", "ncr", "basf", "gould", "siemens", "nas", "adviser", "sperry",
                       "amdahl"}));
    EXPECT_EQ(lm.terms[1].values, codesOf(model, vendor, {"adviser", "sperry", "amdahl"}));
    EXPECT_EQ(lm.terms[2].values, codesOf(model, vendor, {"amdahl"}));
    // The first numeric term comes right after the three indicators. The two models print
    // different coefficients for it, so the expected number is chosen by model.
    expectTerm(model, lm.terms[3], lm.number == 1 ? 0.0064 : 0.012, "MYCT");
  }
  EXPECT_DOUBLE_EQ(read.tree.linearModels[0].terms[0].coefficient, -2.0542);
  EXPECT_DOUBLE_EQ(read.tree.linearModels[0].terms[1].coefficient, 5.4303);
  EXPECT_DOUBLE_EQ(read.tree.linearModels[1].terms[2].coefficient, -58.0762);
  EXPECT_DOUBLE_EQ(read.tree.linearModels[1].intercept, -107.243);
}

// A split on an indicator, a leaf that prints a number, a one-leaf tree, a
// tree cut out without its title.
constexpr char kIndicatorSplit[] =
    "M5 pruned model tree:\n"
    "(using smoothed linear models)\n"
    "\n"
    "vendor=adviser,sperry,amdahl <= 0.5 : LM1 (150/10%)\n"
    "vendor=adviser,sperry,amdahl >  0.5 : LM2 (59/20%)\n"
    "\n"
    "LM num: 1\n"
    "class = \n"
    "\t0.5 * MMAX \n"
    "\t+ 3\n"
    "\n"
    "LM num: 2\n"
    "class = \n"
    "\t-1.25 * vendor=amdahl \n"
    "\t- 2\n"
    "\n"
    "Number of Rules : 2\n";

TEST(ModelTreeReader, ReadsASplitOnAnIndicatorAsAValueSet) {
  const ModelTreeRead read = readModelTreeText(kIndicatorSplit);
  const Model& model = read.model;
  const std::vector<Node>& nodes = read.tree.nodes;
  ASSERT_EQ(nodes.size(), 3U);
  const std::size_t vendor = attributeNamed(model, "vendor");
  const std::vector<std::size_t> set = codesOf(model, vendor, {"adviser", "sperry", "amdahl"});
  // `<= 0.5` takes the indicator's 0s: a vendor not in the set.
  EXPECT_EQ(nodes[1].attribute, vendor);
  EXPECT_EQ(nodes[1].test, NodeTest::NotIn);
  EXPECT_EQ(nodes[1].values, set);
  EXPECT_EQ(nodes[2].test, NodeTest::In);
  EXPECT_EQ(nodes[2].values, set);
  EXPECT_TRUE(model.attributes[vendor].otherValues);
  EXPECT_DOUBLE_EQ(nodes[1].weight, 150.0);  // 150 of 150 + 59
  EXPECT_EQ(nodes[1].linearModel, 1U);
  EXPECT_EQ(nodes[2].linearModel, 2U);
  const Term& term = read.tree.linearModels[1].terms.at(0);
  EXPECT_DOUBLE_EQ(term.coefficient, -1.25);
  EXPECT_EQ(term.values, codesOf(model, vendor, {"amdahl"}));
  EXPECT_DOUBLE_EQ(read.tree.linearModels[1].intercept, -2);
}

TEST(ModelTreeReader, ReadsNumberLeavesOneLeafTreesAndTreesCutOut) {
  const ModelTreeRead numbers = readModelTreeText(
      "M5 pruned regression tree:\n"
      "\n"
      "CHMIN <= 7.5 : 33.14 (28/7.705%)\n"
      "CHMIN >  7.5 : 192.28 (21/53.261%)\n"
      "\n"
      "Number of Rules : 2\n");
  ASSERT_EQ(numbers.tree.nodes.size(), 3U);
  EXPECT_TRUE(numbers.tree.linearModels.empty());
  EXPECT_DOUBLE_EQ(numbers.tree.nodes[1].value, 33.14);
  EXPECT_EQ(numbers.tree.nodes[1].linearModel, 0U);
  EXPECT_DOUBLE_EQ(numbers.tree.nodes[2].value, 192.28);
  EXPECT_DOUBLE_EQ(numbers.tree.nodes[2].weight, 21.0);

  const ModelTreeRead oneLeaf = readModelTreeText(
      "M5 pruned model tree:\n"
      "(using smoothed linear models)\n"
      "LM1 (763/78.936%)\n"
      "\n"
      "LM num: 1\n"
      "class = \n"
      "\t+ 105.62\n"
      "\n"
      "Number of Rules : 1\n");
  ASSERT_EQ(oneLeaf.tree.nodes.size(), 1U);
  EXPECT_TRUE(oneLeaf.tree.nodes[0].leaf);
  EXPECT_EQ(oneLeaf.tree.nodes[0].line, 3U);
  EXPECT_EQ(oneLeaf.tree.nodes[0].linearModel, 1U);
  EXPECT_DOUBLE_EQ(oneLeaf.tree.linearModels[0].intercept, 105.62);

  // Without its title the reader starts at the tree's first line.
  const std::string whole = sample("number/cpu.m5.txt");
  const ModelTreeRead cut = readModelTreeText(whole.substr(whole.find("CHMIN <= 7.5")));
  EXPECT_EQ(cut.tree.nodes.size(), 9U);
  EXPECT_EQ(cut.tree.linearModels.size(), 5U);
  EXPECT_EQ(cut.tree.nodes[1].line, 1U);
}

TEST(ModelTreeReader, RefusesDamagedTreesAtTheirLine) {
  const std::string m5 = sample("number/cpu.m5.txt");
  struct Case {
    const char* what;
    std::string text;
    std::size_t line;
    std::size_t column;
    const char* message;  // a part of it
  };
  const Case cases[] = {
      {"one space after '>'", withLine(m5, 6, "CHMIN > 7.5 : "), 6, 1, "two spaces"},
      {"'>' repeats another test", withLine(m5, 11, "|   |   MMAX >  13241 : LM4 (11/24.185%)"), 11, 9,
       "does not repeat"},
      {"'>' before '<='", withLine(m5, 5, "CHMIN >  7.5 : LM1 (165/12.903%)"), 5, 7, "'<=' branch"},
      {"another '<=' where '>' is due", withLine(m5, 12, "|   MMAX <= 30000 : LM5 (23/48.302%)"), 12, 10,
       "not another '<='"},
      {"no '>' branch", withLine(m5, 12, ""), 12, 1, "line 7 has no '>' branch"},
      {"a third branch", withLine(m5, 13, "|   MMAX >  28000 : LM5 (23/48.302%)"), 13, 5, "third branch"},
      {"a test without branches", withLine(m5, 11, "|   |   MMAX >  13240 : "), 11, 1, "no line one level deeper"},
      {"a leaf with lines below it", withLine(m5, 7, "|   MMAX <= 28000 : LM9 (21/1%)"), 8, 9, "below a leaf"},
      {"a level jumps", withLine(m5, 9, "|   |   |   |   CACH <= 81.5 : LM2 (6/18.551%)"), 9, 13, "level jumps"},
      {"a test below a leaf", withLine(m5, 6, "|   CHMIN >  7.5 : "), 6, 5, "below a leaf"},
      {"a leaf that names no model", withLine(m5, 5, "CHMIN <= 7.5 : LX1 (165/12.903%)"), 5, 16, "not a number"},
      {"a leaf names an unprinted model", withLine(m5, 12, "|   MMAX >  28000 : LM6 (23/48.302%)"), 12, 21,
       "LM6, which is not printed"},
      {"a printed model named by no leaf", withLine(m5, 12, "|   MMAX >  28000 : LM4 (23/48.302%)"), 53, 1,
       "linear model 5 is named by no leaf"},
      {"a model printed twice", withLine(m5, 53, "LM num: 4"), 53, 9, "printed twice"},
      {"the rule count differs", withLine(m5, 63, "Number of Rules : 6"), 63, 19, "5 leaves"},
      {"no rule count", withLine(m5, 63, "Number of Leaves : 5"), 63, 1, "Number of Rules"},
      {"a later term without '+ '", withLine(m5, 17, "\t0.0013 * MMIN "), 17, 2, "'+ ' or '- '"},
      {"a sign twice", withLine(m5, 17, "\t+ -0.0013 * MMIN "), 17, 4, "sign twice"},
      {"a model without intercept", withLine(m5, 21, ""), 21, 1, "without its intercept"},
      {"a term after the intercept", withLine(m5, 22, "\t+ 1 * MMIN "), 22, 1, "blank line after the intercept"},
      {"another target", withLine(m5, 24, "performance = "), 24, 1, "beside models of 'class'"},
      {"no target", withLine(m5, 24, "class"), 24, 1, "TARGET ="},
      {"a coefficient that is no number", withLine(m5, 18, "\t+ 0.0O29 * MMAX "), 18, 4, "not a number"},
      {"the printout ends after the tree", firstLines(m5, 13), 13, 1, "before its linear models"},
      // The end of the input is reported after its last line's last byte
      // that is not a trailing blank.
      {"the printout ends inside a model", firstLines(m5, 18), 18, 17, "inside linear model 1"},
      {"the printout ends inside the tree", firstLines(m5, 8), 8, 24, "ends inside the model tree"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<Diagnostic> error = modelTreeError(c.text);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->line, c.line) << error->message;
    EXPECT_EQ(error->column, c.column) << error->message;
    EXPECT_NE(error->message.find(c.message), std::string::npos) << error->message;
  }
}

TEST(ModelTreeReader, RefusesIndicatorSplitsThatPartNothingAndLeavesOfBothKinds) {
  const std::string text = kIndicatorSplit;
  struct Case {
    const char* what;
    std::string text;
    std::size_t line;
    const char* message;
  };
  const Case cases[] = {
      {"an indicator split at 1.5",
       withLine(withLine(text, 4, "vendor=adviser <= 1.5 : LM1 (150/10%)"), 5, "vendor=adviser >  1.5 : LM2 (59/20%)"),
       4, "does not part"},
      {"an indicator without attribute",
       withLine(withLine(text, 4, "=adviser <= 0.5 : LM1 (150/10%)"), 5, "=adviser >  0.5 : LM2 (59/20%)"), 4,
       "names no attribute"},
      {"an indicator with an empty value", withLine(text, 14, "\t-1.25 * vendor=amdahl,, "), 14, "empty value"},
      {"a numeric split on the indicator's attribute",
       withLine(withLine(text, 4, "vendor <= 0.5 : LM1 (150/10%)"), 5, "vendor >  0.5 : LM2 (59/20%)"), 14,
       "nominal test on numeric attribute 'vendor'"},
      {"leaves of both kinds", withLine(text, 5, "vendor=adviser,sperry,amdahl >  0.5 : 7.5 (59/20%)"), 5,
       "both kinds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<Diagnostic> error = modelTreeError(c.text);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->line, c.line) << error->message;
    EXPECT_NE(error->message.find(c.message), std::string::npos) << error->message;
  }
}

// ------------------------------------------------------------------ ensembles

TEST(EnsembleReader, TellsEnsembleTitlesByTheirFixedLines) {
  // The first three titles end in a blank, which belongs to the line as it is compared. The false
  // rows are the title of a single tree, a line that mentions many trees without being such a
  // title, and an empty line.
  const struct {
    const char* line;
    bool ensemble;
  } cases[] = {
      {"All the base classifiers: ", true},
      {"Decorate base classifiers: ", true},
      {"Boosted: Base classifiers and their weights: ", true},
      {"Boosted: No boosting possible, one classifier used!", true},
      {"Additive Regression", true},
      {"PrunedTree pruned tree", false},
      {"Random forest of 100 trees, each constructed while considering 3 random features.", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const Lines lines(c.line);
    EXPECT_EQ(quorvane::printout::startsEnsemble(lines, 0), c.ensemble);
  }
}

TEST(EnsembleReader, AveragesEveryMemberOfBaggedAndDiverseEnsembles) {
  const struct {
    const char* sample;
    std::size_t members;
    // 0 means that the size is not checked for this sample.
    std::size_t firstMemberNodes;  // the first member's `Size of the tree`
    bool number;
  } cases[] = {
      {"ensemble/iris.bag-pruned-3.txt", 3, 7, false},
      {"ensemble/iris.bag-pruned-10-oob.txt", 10, 7, false},
      {"ensemble/iris.dec-pruned.txt", 10, 9, false},
      {"ensemble/iris.bag-stump-3.txt", 3, 4, false},  // a stump: root and three branches
      {"ensemble/iris.rc-rnd-3.txt", 3, 0, false},
      {"ensemble/labor.bag-errtree-3.txt", 3, 0, false},
      {"number/cpu.bag.txt", 10, 25, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sample);
    const EnsembleRead read = readEnsembleText(sample(c.sample));
    EXPECT_EQ(read.model.combination, Combination::Mean);
    EXPECT_EQ(read.model.members.size(), c.members);
    // The members of a mean count equally, so no weights are stored; an empty list is not a list
    // of zeros.
    EXPECT_TRUE(read.model.weights.empty());
    EXPECT_EQ(read.model.predictsNumber, c.number);
    EXPECT_FALSE(read.model.kind.empty());
    // The member count above is checked without stopping the test, so this guard keeps the lookup
    // of the first member from running on an empty list.
    if (c.firstMemberNodes != 0 && !read.model.members.empty()) {
      EXPECT_EQ(read.model.members[0].nodes.size(), c.firstMemberNodes);
    }
  }
}

TEST(EnsembleReader, ReadsBoostedMembersWithTheirWeights) {
  const EnsembleRead three = readEnsembleText(sample("ensemble/iris.ada-pruned-3.txt"));
  EXPECT_EQ(three.model.combination, Combination::Vote);
  EXPECT_EQ(three.model.members.size(), 3U);
  // Exact equality is right here: the weights are decimals read from text, not computed, and stand
  // in the order of the members.
  EXPECT_EQ(three.model.weights, (std::vector<double>{3.89, 4.06, 5.26}));
  EXPECT_EQ(three.model.members[1].nodes.size(), 11U);  // its `Size of the tree : 11`
  EXPECT_EQ(three.at, 71U);  // the line after `Number of performed Iterations: 3` (line 71)

  const EnsembleRead ten = readEnsembleText(sample("ensemble/labor.ada-stump-10.txt"));
  EXPECT_EQ(ten.model.combination, Combination::Vote);
  // Fatal because index 9 is read below. The weights are checked at both ends and in between, so a
  // shifted list would show.
  ASSERT_EQ(ten.model.weights.size(), 10U);
  EXPECT_DOUBLE_EQ(ten.model.weights[0], 1.67);
  EXPECT_DOUBLE_EQ(ten.model.weights[2], 1.51);
  EXPECT_DOUBLE_EQ(ten.model.weights[9], 1.12);
  EXPECT_EQ(ten.model.members.size(), 10U);
}

TEST(EnsembleReader, UsesOnlyTheMembersBeforeTheOneBeforeTheFirstUnbuilt) {
  // Members 0 to 4 are built, member 5 is the first unbuilt: u = 5, so the
  // first max(1, 5 - 1) = 4 members are used, with their printed weights.
  const EnsembleRead read = readEnsembleText(sample("ensemble/weather.numeric.mb-errtree-10.txt"));
  EXPECT_EQ(read.model.combination, Combination::Vote);
  EXPECT_EQ(read.model.members.size(), 4U);
  EXPECT_EQ(read.model.weights, (std::vector<double>{0.59, 0.96, 0.64, 0.15}));

  // Members 0 and 1 (to line 26), then the five unbuilt ones (from line 53):
  // u = 2 gives max(1, 2 - 1) = 1 member, which answers alone.
  std::vector<std::string> lines = splitLines(sample("ensemble/weather.numeric.mb-errtree-10.txt"));
  lines.erase(lines.begin() + 26, lines.begin() + 52);
  for (std::string& line : lines) {
    // The count must follow the cut, since the reader compares it with the members printed: 2
    // built + 5 unbuilt = 7. `rfind` with position 0 tests the start of the line only.
    if (line.rfind("Number of performed Iterations: ", 0) == 0) line = "Number of performed Iterations: 7";
  }
  const EnsembleRead single = readEnsembleText(joinLines(lines));
  EXPECT_EQ(single.model.combination, Combination::Single);
  EXPECT_EQ(single.model.members.size(), 1U);
  // The weight printed for the one remaining member is not kept, as a single member has nothing to
  // be weighed against.
  EXPECT_TRUE(single.model.weights.empty());
}

TEST(EnsembleReader, ReadsTheOneMemberOfABoostingThatStoppedAtOnce) {
  const EnsembleRead read = readEnsembleText(sample("ensemble/weather.nominal.ada-pruned-10.txt"));
  EXPECT_EQ(read.model.combination, Combination::Single);
  ASSERT_EQ(read.model.members.size(), 1U);
  EXPECT_EQ(read.model.members[0].nodes.size(), 8U);  // its `Size of the tree : 8`
  // As in the cut-down printout of the test above, a single member comes with an empty weight
  // list, so code that uses the model must not expect one weight per member here.
  EXPECT_TRUE(read.model.weights.empty());
}

TEST(EnsembleReader, TakesTheClassOrderFromWrappedMembersHeaders) {
  const std::string text = sample("ensemble/iris.rss-pruned-3.txt");
  const EnsembleRead plain = readEnsembleText(text);
  EXPECT_EQ(plain.model.members.size(), 3U);
  EXPECT_EQ(plain.model.combination, Combination::Mean);
  EXPECT_EQ(plain.model.classes, (std::vector<std::string>{"Iris-setosa", "Iris-versicolor", "Iris-virginica"}));

  // Declared in another order than first met (setosa first): the declared
  // order wins, and the leaves follow it.
  const std::string order = "@attribute class {Iris-virginica,Iris-versicolor,Iris-setosa}";
  const EnsembleRead reordered = readEnsembleText(withLine(withLine(withLine(text, 13, order), 43, order), 69, order));
  EXPECT_EQ(reordered.model.classes, (std::vector<std::string>{"Iris-virginica", "Iris-versicolor", "Iris-setosa"}));
  const Node& setosaLeaf = reordered.model.members.at(0).nodes.at(1);  // `petalwidth <= 0.6: Iris-setosa (50.0)`
  EXPECT_EQ(setosaLeaf.line, 22U);
  // Class codes count from 1 in the declared order, in which Iris-setosa is now third. With the
  // sample's own order it comes first.
  EXPECT_EQ(setosaLeaf.classCode, 3U);
}

TEST(EnsembleReader, ReadsAdditiveEnsemblesWithConstantAndShrinkage) {
  ReadOptions options;
  // The reader is given only the options and the text from the title on, so the shrinkage must
  // come in from outside.
  options.shrinkage = 0.5;  // as `-S 0.5` on the `Options:` line tells
  const EnsembleRead trees = readEnsembleText(sample("number/cpu.addrepS.txt"), options);
  EXPECT_EQ(trees.model.combination, Combination::Additive);
  EXPECT_TRUE(trees.model.predictsNumber);
  EXPECT_DOUBLE_EQ(trees.model.constant, 105.622009569378);
  EXPECT_DOUBLE_EQ(trees.model.shrinkage, 0.5);
  // Fatal, since the three members are looked at one by one. Their sizes differ, which shows that
  // each member's tree ends where the next begins.
  ASSERT_EQ(trees.model.members.size(), 3U);
  EXPECT_EQ(trees.model.members[0].nodes.size(), 15U);  // `Size of the tree : 15`
  EXPECT_EQ(trees.model.members[1].nodes.size(), 23U);
  EXPECT_EQ(trees.model.members[2].nodes.size(), 1U);  // ` : 0 (139/3336) [70/3945.11]`

  const EnsembleRead stumps = readEnsembleText(sample("number/cpu.addstump.txt"));
  EXPECT_EQ(stumps.model.combination, Combination::Additive);
  EXPECT_EQ(stumps.model.members.size(), 10U);
  // The default options were used here, so this is the value that applies when no shrinkage is
  // given.
  EXPECT_DOUBLE_EQ(stumps.model.shrinkage, 1);
  EXPECT_DOUBLE_EQ(stumps.model.constant, 105.622009569378);
}

/// The model part of a model-tree sample: from its title to its rule count.
std::string modelTreePart(const std::string& name) {
  const std::string text = sample(name);
  const std::size_t begin = text.find("M5 ");
  const std::size_t count = text.find("Number of Rules : ", begin);
  return text.substr(begin, text.find('\n', count) + 1 - begin);
}

TEST(EnsembleReader, ReadsModelTreesAsMembers) {
  const std::string text = "All the base classifiers: \n\n" + modelTreePart("number/cpu.m5.txt") + "\n\n" +
                           modelTreePart("number/cpu.m5U.txt") + "\n\n\nTime taken to build model: 0.01 seconds\n";
  const EnsembleRead read = readEnsembleText(text);
  EXPECT_EQ(read.model.combination, Combination::Mean);
  EXPECT_TRUE(read.model.predictsNumber);
  ASSERT_EQ(read.model.members.size(), 2U);
  // Each member numbers its models from LM1 again, so they are kept per tree: LM3 of the second
  // member must not be mistaken for LM3 of the first.
  EXPECT_EQ(read.model.members[0].linearModels.size(), 5U);
  EXPECT_DOUBLE_EQ(read.model.members[1].linearModels[2].intercept, 358.3562);  // the second's `LM num: 3`
  // 2 lines before the first member, its 62, 2 blank, the second's title and
  // its blank line: its tree starts at line 69.
  EXPECT_EQ(read.model.members[1].nodes[1].line, 69U);
  EXPECT_EQ(read.model.members[1].missing, MissingValues::Unanswered);
}

// Members whose tests are rotations of the data, a member no reader knows.
constexpr char kRotatedMember[] =
    "All the base classifiers: \n"
    "\n"
    "PrunedTree pruned tree\n"
    "------------------\n"
    "\n"
    "-0.608petallength_1-0.6petalwidth_0+0.521sepalwidth_2_0 <= -1.004534: Iris-setosa (50.0)\n"
    "-0.608petallength_1-0.6petalwidth_0+0.521sepalwidth_2_0 > -1.004534: Iris-virginica (100.0/50.0)\n"
    "\n"
    "Number of Leaves  : \t2\n"
    "\n"
    "Size of the tree : \t3\n"
    "\n"
    "\n"
    "Time taken to build model: 0.01 seconds\n";

TEST(EnsembleReader, RefusesWhatNoHeaderCanComputeAtItsLine) {
  const std::string bagged = sample("ensemble/iris.bag-pruned-3.txt");
  const std::string boosted = sample("ensemble/iris.ada-pruned-3.txt");
  const std::string additive = sample("number/cpu.addrepS.txt");
  const std::string wrapped = sample("ensemble/iris.rss-pruned-3.txt");
  const std::string decorate = sample("ensemble/iris.dec-pruned.txt");
  struct Case {
    const char* what;
    std::string text;
    std::size_t line;
    const char* message;  // a part of it
  };
  const Case cases[] = {
      {"members that test linear combinations", kRotatedMember, 6, "linear combinations"},
      {"an ensemble with no members", firstLines(bagged, 5) + "\n\nTime taken to build model: 0.01 seconds\n", 4,
       "no members"},
      {"an additive ensemble of no models", withLine(firstLines(additive, 13), 12, "0 models generated."), 4,
       "no members"},
      {"a member never built in an average", "All the base classifiers: \n\nNo classifier built\n", 3,
       "never built"},
      {"no member of a boosting built",
       "Boosted: Base classifiers and their weights: \n\nNo classifier built\n\nWeight: 0.0\n", 3, "no member"},
      {"a member's weight missing", withLine(boosted, 44, "Height: 4.06"), 44, "Weight: W"},
      {"a weight that is no number", withLine(boosted, 44, "Weight: 4,06"), 44, "not a number"},
      {"the iteration count differs", withLine(boosted, 71, "Number of performed Iterations: 4"), 71,
       "prints 3 members, but counts 4"},
      {"the member count differs", withLine(decorate, 626, "Number of classifier in the ensemble: 9"), 626,
       "prints 10 members, but counts 9"},
      {"a line after the trailer", withLine(boosted, 72, "petalwidth <= 0.6: Iris-setosa (50.0)"), 72,
       "after the ensemble"},
      {"fewer models than counted", withLine(additive, 12, "4 models generated."), 78, "'Model number 3'"},
      {"a model number out of order", withLine(additive, 37, "Model number 5"), 37, "'Model number 1'"},
      {"no constant", withLine(additive, 8, "ConstantModel says 105.622009569378"), 8, "predicts class value"},
      {"wrapped members that disagree on the class order",
       withLine(wrapped, 43, "@attribute class {Iris-virginica,Iris-setosa,Iris-versicolor}"), 43, "class order"},
      {"a wrapped member testing an undeclared attribute", withLine(wrapped, 12, "@attribute sepalwidth numeric"), 25,
       "'petallength', which its filtered header does not declare"},
      {"a wrapped member's header with no class", withLine(wrapped, 13, "@attribute class numeric"), 19,
       "holds its classes"},
      {"a filtered header without @data", withLine(wrapped, 15, "@dota"), 15, "@attribute or @data"},
      {"a wrapped member without 'Classifier Model'", withLine(wrapped, 18, "Classified Model"), 18,
       "Classifier Model"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // These cases run with default options. The column is not compared, only the line and a part
    // of the message.
    const std::optional<Diagnostic> error = ensembleError(c.text);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->line, c.line) << error->message;
    EXPECT_NE(error->message.find(c.message), std::string::npos) << error->message;
  }
}

TEST(EnsembleReader, RefusesMembersNoReaderKnowsAndMembersCutShort) {
  const std::string bagged = sample("ensemble/iris.bag-pruned-3.txt");
  const std::string boosted = sample("ensemble/iris.ada-pruned-3.txt");
  struct Case {
    const char* what;
    std::string text;
    // Both ends of the range are allowed. It is a range because the tests fix only that the fault
    // is found within the member, not at which of its lines.
    std::size_t first;  // the error is at a line of the member: first..last (an
    std::size_t last;   // input cut short may be reported just past its end)
  };
  const Case cases[] = {
      {"a member of an unknown kind",
       "All the base classifiers: \n\nSome learner of its own\nalpha beta gamma\n\nTime taken to build model: 0.01 "
       "seconds\n",
       3, 4},
      {"a second member cut inside its tree", firstLines(bagged, 26), 21, 27},
      {"a second member cut before its totals", firstLines(bagged, 28), 21, 29},
      {"a boosted member cut before its weight", firstLines(boosted, 41), 25, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<Diagnostic> error = ensembleError(c.text);
    ASSERT_TRUE(error.has_value());
    // The lower bound matters as much as the upper one: it shows that the members before the
    // damaged one were read without complaint.
    EXPECT_GE(error->line, c.first) << error->message;
    EXPECT_LE(error->line, c.last) << error->message;
  }
}

}  // namespace
