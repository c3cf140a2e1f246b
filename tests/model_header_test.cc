// The header written from a model built by hand, compiled as C99 and as C++
// and run on rows whose answers are worked out by hand from the model's
// numbers. Each expected number is the learner's arithmetic on those numbers
// (shares, path weights, sums in the order the learner sums them), spelled out
// beside its case and computed here in doubles as the comment says.

#include "classifier/model_header_writer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "classifier/identifiers.h"
#include "printout/model.h"
#include "printout/model_reader.h"
#include "tests/header_warnings.h"
#include "tests/process.h"
#include "tests/temp_dir.h"
#include "tests/vote_shares.h"

namespace quorvane::classifier {
namespace {

using printout::Attribute;
using printout::Combination;
using printout::LinearModel;
using printout::MissingValues;
using printout::Model;
using printout::Node;
using printout::Term;
using printout::TextStore;
// Inside a TEST, `Test` is the test's base class: the model's tests go by
// another name.
using Split = printout::Test;
using printout::Tree;
using quorvane::testing::RunResult;
using quorvane::testing::runCaptured;
using quorvane::testing::shellQuote;
using quorvane::testing::TempDir;
using quorvane::testing::voteShares;

// ---------------------------------------------------------------------------
// Models by hand: a tree is its nodes in pre-order, each with its depth.

struct Line {
  std::size_t depth;
  Node node;
};

Tree treeOf(const std::vector<Line>& lines, MissingValues missing = MissingValues::Spread) {
  Tree tree;
  tree.missing = missing;
  std::vector<std::size_t> open;  // the nodes whose subtrees are open
  const auto close = [&](std::size_t end) {
    tree.nodes[open.back()].end = end;
    tree.nodes[open.back()].leaf = end == open.back() + 1;
    open.pop_back();
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    while (!open.empty() && lines[open.back()].depth >= lines[i].depth) close(i);
    tree.nodes.push_back(lines[i].node);
    tree.nodes.back().line = i + 1;
    open.push_back(i);
  }
  while (!open.empty()) close(lines.size());
  return tree;
}

Node root() { return Node(); }

// The printed lines of the nodes made here, kept for the whole test run.
std::string_view kept(std::string_view printed) {
  static TextStore texts;
  return texts.keep(printed);
}

Node numberTest(std::size_t attribute, Split test, double number, double weight, std::string_view printed = "") {
  Node node;
  node.attribute = attribute;
  node.test = test;
  node.number = number;
  node.weight = weight;
  node.printed = kept(printed);
  return node;
}

Node codeTest(std::size_t attribute, Split test, std::vector<std::size_t> codes, double weight,
              std::string_view printed = "") {
  Node node;
  node.attribute = attribute;
  node.test = test;
  node.values = std::move(codes);
  node.weight = weight;
  node.printed = kept(printed);
  return node;
}

Node missingTest(std::size_t attribute) {
  Node node;
  node.attribute = attribute;
  node.test = Split::Missing;
  return node;
}

Node classLeaf(Node node, std::vector<double> distribution, std::size_t classCode, std::vector<double> scores = {}) {
  node.distribution = std::move(distribution);
  node.classCode = classCode;
  node.classScores() = std::move(scores);
  return node;
}

Node numberLeaf(Node node, double value) {
  node.value = value;
  return node;
}

Node modelLeaf(Node node, std::size_t linearModel) {
  node.linearModel = linearModel;
  return node;
}

Attribute numeric(std::string name) { return {std::move(name), true, {}, false}; }
Attribute nominal(std::string name, std::vector<std::string> values, bool otherValues = false) {
  return {std::move(name), false, std::move(values), otherValues};
}

Model classModel(std::vector<Attribute> attributes, std::vector<std::string> classes, std::vector<Tree> members,
                 Combination combination = Combination::Single) {
  Model model;
  model.kind = "a tree built by hand";
  model.attributes = std::move(attributes);
  model.classes = std::move(classes);
  model.members = std::move(members);
  model.combination = combination;
  return model;
}

Model numberModel(std::vector<Attribute> attributes, std::vector<Tree> members,
                  Combination combination = Combination::Single) {
  Model model = classModel(std::move(attributes), {}, std::move(members), combination);
  model.predictsNumber = true;
  return model;
}

// ---------------------------------------------------------------------------
// Compiling and running.

struct Compiler {
  const char* name;
  const char* command;  // followed by " -o PROGRAM SOURCES"
};

const Compiler kC99 = {"C99", "gcc -std=c99 -O2 " QUORVANE_HEADER_C_WARNINGS};
const Compiler kCxx = {"C++", "g++ -x c++ -O2 -Wall -Wextra -Wpedantic -Werror"};
const Compiler kCompilers[] = {kC99, kCxx};

std::string cString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\' || c == '?') out += '\\';
    out += c;
  }
  return out + "\"";
}

// One row: the attributes set, in order, as text.
using Row = std::vector<std::pair<std::string, std::string>>;

// A program that sets each row and prints, a line a row: what each NAME_set
// returned, then the class code, its name and the distribution (%.17g, "nan"
// for any NaN), or the number predicted.
std::string driverSource(const std::string& prefix, const std::vector<Row>& rows, bool number) {
  std::string source = "#include <math.h>\n#include <stdio.h>\n#include \"" + prefix + ".h\"\n\n"
                       "static void show(double x) {\n"
                       "    if (isnan(x)) printf(\" nan\"); else printf(\" %.17g\", x);\n"
                       "}\n\nint main(void) {\n"
                       "    struct " + prefix + "_input in;\n";
  if (!number) source += "    double p[" + prefix + "_class_count];\n    int k;\n";
  for (const Row& row : rows) {
    source += "    " + prefix + "_clear(&in);\n";
    for (const auto& [attribute, value] : row) {
      source += "    printf(\"%d\", " + prefix + "_set(&in, " + cString(attribute) + ", " + cString(value) + "));\n";
    }
    if (number) {
      source += "    show(" + prefix + "_predict(&in));\n";
    } else {
      source += "    printf(\" %d %s\", " + prefix + "_classify(&in), " + prefix + "_class_name(" + prefix +
                "_classify(&in)));\n"
                "    " + prefix + "_distribution(&in, p);\n"
                "    for (k = 0; k < " + prefix + "_class_count; ++k) show(p[k]);\n";
    }
    source += "    printf(\"\\n\");\n";
  }
  return source + "    return 0;\n}\n";
}

// Compiles `sources` in `dir` with `compiler` (and `extra` options) and runs
// the program; its output, or a failure in `failure`.
std::string compileAndRun(const TempDir& dir, const Compiler& compiler, const std::string& sources,
                          std::string& failure, const std::string& extra = "") {
  const std::string in = "cd " + shellQuote(dir.path().string()) + " && ";
  const RunResult built = runCaptured(in + compiler.command + " " + extra + " -o program " + sources + " -lm");
  if (built.status != 0) {
    failure = std::string("does not compile as ") + compiler.name + ":\n" + built.out + built.err;
    return "";
  }
  const RunResult ran = runCaptured(in + "./program");
  if (ran.status != 0) failure = std::string("the ") + compiler.name + " program failed:\n" + ran.err;
  return ran.out;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

std::string shown(double x) {
  if (std::isnan(x)) return " nan";
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, " %.17g", x);
  return buffer;
}

// What the driver prints for a row of a model of classes.
std::string classAnswer(const std::string& sets, int code, const std::vector<std::string>& classes,
                        const std::vector<double>& distribution) {
  std::string line = sets + " " + std::to_string(code) + " " + (code >= 1 ? classes[static_cast<std::size_t>(code) - 1] : "");
  for (const double d : distribution) line += shown(d);
  return line;
}

std::string numberAnswer(const std::string& sets, double value) { return sets + shown(value); }

// Writes the header of `model` as tree.h, runs the rows through it in C and
// in C++, and compares every line with `expected`.
void expectAnswers(const Model& model, const std::vector<Row>& rows, const std::vector<std::string>& expected) {
  ASSERT_EQ(rows.size(), expected.size());
  TempDir dir;
  dir.write("tree.h", writeModelHeader(model, "tree", "hand.txt"));
  dir.write("main.c", driverSource("tree", rows, model.predictsNumber));
  for (const Compiler& compiler : kCompilers) {
    SCOPED_TRACE(compiler.name);
    std::string failure;
    const std::vector<std::string> got = linesOf(compileAndRun(dir, compiler, "main.c", failure));
    ASSERT_EQ(failure, "") << dir.read("tree.h");
    ASSERT_EQ(got.size(), rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
      SCOPED_TRACE("row " + std::to_string(r + 1));
      EXPECT_EQ(got[r], expected[r]);
    }
  }
}

// ---------------------------------------------------------------------------
// Missing values, tests and leaves in one tree of classes.

// outlook (sunny, overcast, rainy) and humidity; classes yes, no.
Tree weatherTree(MissingValues missing) {
  return treeOf({{0, root()},
                 {1, codeTest(0, Split::In, {1}, 5, "outlook = sunny")},
                 {2, classLeaf(numberTest(1, Split::LessEqual, 75, 2, "|   humidity <= 75: yes (2.0)"), {0.9, 0.1}, 1)},
                 {2, classLeaf(numberTest(1, Split::Greater, 75, 3, "|   humidity > 75: no (3.0)"), {0.2, 0.8}, 2)},
                 {1, classLeaf(codeTest(0, Split::In, {2}, 4, "outlook = overcast: yes (4.0)"), {0.8, 0.2}, 1)},
                 {1, classLeaf(codeTest(0, Split::In, {3}, 5, "outlook = rainy: no (5.0)"), {0.4, 0.6}, 2)}},
                missing);
}

Model weatherModel(MissingValues missing) {
  return classModel({nominal("outlook", {"sunny", "overcast", "rainy"}), numeric("humidity")}, {"yes", "no"},
                    {weatherTree(missing)});
}

const std::vector<Row> kWeatherRows = {
    {{"outlook", "sunny"}, {"humidity", "70"}},   // one leaf
    {{"outlook", "sunny"}, {"humidity", "?"}},    // missing below sunny
    {{"outlook", "?"}, {"humidity", "?"}},        // missing at the root and below
    {{"outlook", "rainy"}, {"humidity", "?"}},    // missing, but not on the way
    {{"outlook", "cloudy"}, {"humidity", "80"}},  // no such value: missing
};

TEST(ModelHeaderTest, SpreadSumsTheLeavesPartsWhereUnansweredOrRefusedGivesNone) {
  const std::vector<std::string> classes = {"yes", "no"};
  // Shares: humidity 2/(2+3), 3/(2+3); outlook 5/14, 4/14, 5/14. A leaf's
  // part is (path weight) * distribution; a node sums its children's in
  // order.
  const double low = 2.0 / 5, high = 3.0 / 5;
  const double sunny = 5.0 / 14, overcast = 4.0 / 14, rainy = 5.0 / 14;
  const std::vector<double> belowSunny = {low * 0.9 + high * 0.2, low * 0.1 + high * 0.8};  // 0.48, 0.52
  // ((sunny*low)*0.9 + (sunny*high)*0.2) + overcast*0.8 + rainy*0.4 = 7.6/14 for yes.
  const std::vector<double> everywhere = {
      ((sunny * low) * 0.9 + (sunny * high) * 0.2) + overcast * 0.8 + rainy * 0.4,
      ((sunny * low) * 0.1 + (sunny * high) * 0.8) + overcast * 0.2 + rainy * 0.6};
  // Outlook missing, humidity 80 known: the sunny branch's part goes to > 75
  // alone: sunny*0.2 + overcast*0.8 + rainy*0.4 = 5.2/14 for yes.
  const std::vector<double> humid = {sunny * 0.2 + overcast * 0.8 + rainy * 0.4,
                                     sunny * 0.8 + overcast * 0.2 + rainy * 0.6};
  expectAnswers(weatherModel(MissingValues::Spread), kWeatherRows,
                {classAnswer("11", 1, classes, {0.9, 0.1}), classAnswer("11", 2, classes, belowSunny),
                 classAnswer("11", 1, classes, everywhere), classAnswer("11", 2, classes, {0.4, 0.6}),
                 classAnswer("01", 2, classes, humid)});
  // No answer wherever a missing value meets a test: class 0, all 0.
  expectAnswers(weatherModel(MissingValues::Unanswered), kWeatherRows,
                {classAnswer("11", 1, classes, {0.9, 0.1}), classAnswer("11", 0, classes, {0, 0}),
                 classAnswer("11", 0, classes, {0, 0}), classAnswer("11", 2, classes, {0.4, 0.6}),
                 classAnswer("01", 0, classes, {0, 0})});
  // No answer for a row with any value missing, even off its way: the rainy
  // row's humidity is never tested, and still refuses the row.
  expectAnswers(weatherModel(MissingValues::RowRefused), kWeatherRows,
                {classAnswer("11", 1, classes, {0.9, 0.1}), classAnswer("11", 0, classes, {0, 0}),
                 classAnswer("11", 0, classes, {0, 0}), classAnswer("11", 0, classes, {0, 0}),
                 classAnswer("01", 0, classes, {0, 0})});
}

// The header holds the nodes' weights and the leaves' distributions in the
// fewest bytes that read back exactly: whole numbers (the few large ones
// apart), tenths, ratios, floats, doubles. Forms read by a division are for
// models that divide anyway (here an average of one tree) or large enough
// to pay for the division's code; a small single tree keeps its shares.
// Each case makes one form a table's (checked in the header) and answers a
// row missing everything, whose distribution goes through every weight and
// every leaf, to the last bit.
TEST(ModelHeaderTest, WeightsAndDistributionsReadBackExactlyInEveryForm) {
  struct Case {
    const char* what;
    std::vector<double> weights;             // sunny, overcast, rainy, <= 75, > 75
    std::vector<std::vector<double>> leaves;  // <= 75, > 75, overcast, rainy
    const char* weightTable;
    const char* partTable;
  };
  const double tiny = std::ldexp(1.0, -17);  // a float, and no ratio of 16-bit parts
  const std::vector<Case> cases = {
      {"whole weights, parts as ratios", {5, 4, 5, 2, 3}, {{2.0 / 3, 1.0 / 3}, {5.0 / 7, 2.0 / 7}, {24.0 / 29, 5.0 / 29}, {0.4, 0.6}},
       "uint8_t tree_weights[", "uint8_t tree_denominators["},
      {"weights in tenths, parts as floats", {5.5, 4.1, 5, 2.5, 3}, {{1 - tiny, tiny}, {0.5, 0.5}, {1, 0}, {0.25, 0.75}},
       "uint8_t tree_weights[", "float tree_portions["},
      {"a large whole weight apart, parts as doubles", {70000, 4, 5, 2, 3},
       {{0.1 + 0.2, 0.7}, {0.2, 0.8}, {0.8, 0.2}, {0.4, 0.6}}, "uint32_t tree_heft[", "double tree_portions["},
      {"large whole weights", {70000, 80000, 90000, 2, 3}, {{0.9, 0.1}, {0.2, 0.8}, {0.8, 0.2}, {0.4, 0.6}},
       "uint32_t tree_weights[", "Each times 10."},
      {"weights of no short form, parts in tenths", {0.1 + 0.2, 4, 5, 2, 3}, {{0.9, 0.1}, {0.2, 0.8}, {0.8, 0.2}, {0.4, 0.6}},
       "double tree_weights[", "Each times 10."},
      {"weights as ratios", {1.0 / 3, 4, 5, 2, 3}, {{0.9, 0.1}, {0.2, 0.8}, {0.8, 0.2}, {0.4, 0.6}},
       "uint8_t tree_divisors[", "Each times 10."},
      {"children of no weight share equally", {5, 4, 5, 0, 0}, {{1, 0}, {0, 1}, {1, 0}, {0, 1}},
       "uint8_t tree_weights[", "uint8_t tree_portions["},
  };
  const std::vector<std::string> classes = {"yes", "no"};
  const std::vector<Attribute> attributes = {nominal("outlook", {"sunny", "overcast", "rainy"}), numeric("humidity")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<double>& w = c.weights;
    const Tree tree = treeOf({{0, root()},
                              {1, codeTest(0, Split::In, {1}, w[0], "outlook = sunny")},
                              {2, classLeaf(numberTest(1, Split::LessEqual, 75, w[3]), c.leaves[0], 1)},
                              {2, classLeaf(numberTest(1, Split::Greater, 75, w[4]), c.leaves[1], 2)},
                              {1, classLeaf(codeTest(0, Split::In, {2}, w[1]), c.leaves[2], 1)},
                              {1, classLeaf(codeTest(0, Split::In, {3}, w[2]), c.leaves[3], 2)}});
    const Model model = classModel(attributes, classes, {tree}, Combination::Mean);
    const std::string header = writeModelHeader(model, "tree", "hand.txt");
    EXPECT_NE(header.find(c.weightTable), std::string::npos) << header;
    EXPECT_NE(header.find(c.partTable), std::string::npos) << header;
    const std::string single = writeModelHeader(classModel(attributes, classes, {tree}), "tree", "hand.txt");
    EXPECT_NE(single.find(" tree_shares["), std::string::npos) << single;
    EXPECT_EQ(single.find(" tree_weights["), std::string::npos) << single;
    // Each share is its weight over its siblings' (1 / their count when those
    // weigh nothing); each leaf gives its path weight times its part; the
    // average of one tree is its distribution over its sum.
    const double outlook = w[0] + w[1] + w[2];
    const double humidity = w[3] + w[4];
    const double low = humidity != 0 ? w[3] / humidity : 0.5, high = humidity != 0 ? w[4] / humidity : 0.5;
    std::vector<double> everywhere;
    for (std::size_t k = 0; k < 2; ++k) {
      const double sunny = w[0] / outlook;
      everywhere.push_back(((sunny * low) * c.leaves[0][k] + (sunny * high) * c.leaves[1][k]) +
                           (w[1] / outlook) * c.leaves[2][k] + (w[2] / outlook) * c.leaves[3][k]);
    }
    const double total = everywhere[0] + everywhere[1];
    const std::vector<double> mean = {everywhere[0] / total, everywhere[1] / total};
    const double leafTotal = c.leaves[0][0] + c.leaves[0][1];
    const std::vector<double> leaf = {c.leaves[0][0] / leafTotal, c.leaves[0][1] / leafTotal};
    expectAnswers(model, {{{"outlook", "?"}, {"humidity", "?"}}, {{"outlook", "sunny"}, {"humidity", "70"}}},
                  {classAnswer("11", mean[1] > mean[0] ? 2 : 1, classes, mean),
                   classAnswer("11", leaf[1] > leaf[0] ? 2 : 1, classes, leaf)});
  }
}

TEST(ModelHeaderTest, AMissingChildTakesMissingValuesAlone) {
  // A stump: <= 20, > 20, and a branch for a missing value, which is taken
  // alone (no spreading, whatever the shares).
  const Model model = classModel(
      {numeric("temperature")}, {"hot", "cold"},
      {treeOf({{0, root()},
               {1, classLeaf(numberTest(0, Split::LessEqual, 20, 1, "temperature <= 20.0 : cold"), {0.1, 0.9}, 2)},
               {1, classLeaf(numberTest(0, Split::Greater, 20, 1, "temperature > 20.0 : hot"), {0.7, 0.3}, 1)},
               {1, classLeaf(missingTest(0), {0.6, 0.4}, 1)}})});
  const std::vector<std::string> classes = {"hot", "cold"};
  expectAnswers(model, {{{"temperature", "15"}}, {{"temperature", "25"}}, {{"temperature", "?"}}, {{"temperature", "warm"}}},
                {classAnswer("1", 2, classes, {0.1, 0.9}), classAnswer("1", 1, classes, {0.7, 0.3}),
                 classAnswer("1", 1, classes, {0.6, 0.4}), classAnswer("0", 1, classes, {0.6, 0.4})});
}

TEST(ModelHeaderTest, ValueSetsAndTheirComplementWithOtherValues) {
  // colour (red, green, blue; any other text is a value: it has a test for
  // every value not named), size (small, large; no other values).
  const Model model = classModel(
      {nominal("colour", {"red", "green", "blue"}, true), nominal("size", {"small", "large"})}, {"a", "b", "c"},
      {treeOf({{0, root()},
               {1, classLeaf(codeTest(0, Split::In, {1, 2}, 6, "colour=(red)|(green): a"), {0.5, 0.25, 0.25}, 1)},
               {1, codeTest(0, Split::NotIn, {1, 2}, 2, "colour!=(red)|(green)")},
               {2, classLeaf(codeTest(1, Split::In, {1}, 1, "size=(small): b"), {0, 1, 0}, 2)},
               {2, classLeaf(codeTest(1, Split::In, {2}, 3, "size=(large): c"), {0, 0.25, 0.75}, 3)}})});
  const std::vector<std::string> classes = {"a", "b", "c"};
  // purple, medium: size missing below the complement: shares 1/4, 3/4:
  // a 0, b 0.25*1 + 0.75*0.25, c 0.25*0 + 0.75*0.75.
  const double small = 1.0 / 4, large = 3.0 / 4;
  // colour missing: shares 6/8, 2/8; size small known below: a 0.75*0.5,
  // b 0.75*0.25 + 0.25*1, c 0.75*0.25 + 0.25*0.
  const double set = 6.0 / 8, complement = 2.0 / 8;
  expectAnswers(model,
                {{{"colour", "red"}, {"size", "small"}},
                 {{"colour", "blue"}, {"size", "large"}},
                 {{"colour", "purple"}, {"size", "small"}},
                 {{"colour", "purple"}, {"size", "medium"}},
                 {{"colour", "?"}, {"size", "small"}}},
                {classAnswer("11", 1, classes, {0.5, 0.25, 0.25}), classAnswer("11", 3, classes, {0, 0.25, 0.75}),
                 classAnswer("11", 2, classes, {0, 1, 0}),
                 classAnswer("10", 3, classes, {small * 0 + large * 0, small * 1 + large * 0.25, small * 0 + large * 0.75}),
                 classAnswer("11", 2, classes,
                             {set * 0.5 + complement * 0, set * 0.25 + complement * 1, set * 0.25 + complement * 0})});
}

TEST(ModelHeaderTest, SplitToleranceWidensLessEqual) {
  // x <= 2.45 holds for x - 2.45 < the tolerance as well; x > 2.45 where
  // that does not hold.
  auto model = [](double tolerance) {
    Tree tree = treeOf({{0, root()},
                        {1, classLeaf(numberTest(0, Split::LessEqual, 2.45, 1, "x <= 2.45"), {1, 0}, 1)},
                        {1, classLeaf(numberTest(0, Split::Greater, 2.45, 1, "x > 2.45"), {0, 1}, 2)}});
    tree.splitTolerance = tolerance;
    return classModel({numeric("x")}, {"low", "high"}, {tree});
  };
  const std::vector<std::string> classes = {"low", "high"};
  const std::vector<Row> rows = {{{"x", "2.44"}}, {{"x", "2.45"}}, {{"x", "2.4505"}}, {{"x", "2.452"}}};
  // 2.4505 - 2.45 = 0.0005 < 0.001; 2.452 - 2.45 = 0.002 is not.
  expectAnswers(model(0.001), rows,
                {classAnswer("1", 1, classes, {1, 0}), classAnswer("1", 1, classes, {1, 0}),
                 classAnswer("1", 1, classes, {1, 0}), classAnswer("1", 2, classes, {0, 1})});
  expectAnswers(model(0), rows,
                {classAnswer("1", 1, classes, {1, 0}), classAnswer("1", 1, classes, {1, 0}),
                 classAnswer("1", 2, classes, {0, 1}), classAnswer("1", 2, classes, {0, 1})});
}

TEST(ModelHeaderTest, TieMarginKeepsTheFirstClassAgainstASmallerLead) {
  // x missing: shares 1/2, 1/2; a = 0.5*0.5 + 0.5*0.4999995 and
  // b = 0.5*0.5 + 0.5*0.5000005: b leads by 5e-7.
  auto model = [](double margin, std::vector<double> second) {
    Tree tree = treeOf({{0, root()},
                        {1, classLeaf(numberTest(0, Split::LessEqual, 5, 1), {0.5, 0.5}, 1)},
                        {1, classLeaf(numberTest(0, Split::Greater, 5, 1), second, 2)}});
    tree.tieMargin = margin;
    return classModel({numeric("x")}, {"a", "b"}, {tree});
  };
  const std::vector<std::string> classes = {"a", "b"};
  const std::vector<double> sums = {0.5 * 0.5 + 0.5 * 0.4999995, 0.5 * 0.5 + 0.5 * 0.5000005};
  // A lead of 5e-7 is not more than 1e-6: a stays; with no margin b wins.
  expectAnswers(model(1e-6, {0.4999995, 0.5000005}), {{{"x", "?"}}}, {classAnswer("1", 1, classes, sums)});
  expectAnswers(model(0, {0.4999995, 0.5000005}), {{{"x", "?"}}}, {classAnswer("1", 2, classes, sums)});
  // A tie (0.5*0.5 + 0.5*0 each): the first.
  expectAnswers(model(0, {0, 0}), {{{"x", "?"}}}, {classAnswer("1", 1, classes, {0.5 * 0.5 + 0.5 * 0, 0.5 * 0.5 + 0.5 * 0})});
  // Leaves of no class: with no margin, the first largest as the learner
  // decides from a distribution, none when no class gets anything; with a
  // margin, the first class stands until another exceeds it.
  Model empty = model(0, {0, 0});
  empty.members[0].nodes[1].distribution = {0, 0};
  empty.members[0].nodes[1].classCode = 0;
  empty.members[0].nodes[2].classCode = 0;
  expectAnswers(empty, {{{"x", "?"}}, {{"x", "1"}}},
                {classAnswer("1", 0, classes, {0, 0}), classAnswer("1", 0, classes, {0, 0})});
  empty.members[0].tieMargin = 1e-6;
  expectAnswers(empty, {{{"x", "?"}}}, {classAnswer("1", 1, classes, {0, 0})});
}

TEST(ModelHeaderTest, ClassScoresDecideInPlaceOfLaplaceDistributions) {
  // Leaves 1 and 2 give smoothed distributions that favour b and scores
  // (unsmoothed) that favour a; leaf 3 has no scores: its distribution
  // counts in their place.
  const Model model = classModel(
      {numeric("x"), numeric("y")}, {"a", "b"},
      {treeOf({{0, root()},
               {1, numberTest(0, Split::LessEqual, 10, 4, "x <= 10")},
               {2, classLeaf(numberTest(1, Split::LessEqual, 5, 1, "|   y <= 5: a (1.0)"), {0.45, 0.55}, 1, {0.6, 0.4})},
               {2, classLeaf(numberTest(1, Split::Greater, 5, 3, "|   y > 5: a (3.0)"), {0.45, 0.55}, 1, {0.55, 0.45})},
               {1, classLeaf(numberTest(0, Split::Greater, 10, 1, "x > 10: b (1.0)"), {0.2, 0.8}, 2)}})});
  const std::vector<std::string> classes = {"a", "b"};
  // Shares: x 4/5, 1/5; y 1/4, 3/4. Path weights of leaves 1, 2, 3: 0.8*0.25,
  // 0.8*0.75, 0.2.
  const double x = 4.0 / 5, xHigh = 1.0 / 5, y = 1.0 / 4, yHigh = 3.0 / 4;
  // x = 3, y missing: distribution a 0.2*0.45 + ... below x <= 10 alone
  // (path weights 0.25, 0.75); scores a 0.25*0.6 + 0.75*0.55 = 0.5625 beat
  // b 0.25*0.4 + 0.75*0.45 = 0.4375.
  const std::vector<double> belowX = {y * 0.45 + yHigh * 0.45, y * 0.55 + yHigh * 0.55};
  // Both missing: scores a (0.2*0.6 + 0.6*0.55) + 0.2*0.2 = 0.49 against b
  // (0.2*0.4 + 0.6*0.45) + 0.2*0.8 = 0.51: b.
  const std::vector<double> both = {((x * y) * 0.45 + (x * yHigh) * 0.45) + xHigh * 0.2,
                                    ((x * y) * 0.55 + (x * yHigh) * 0.55) + xHigh * 0.8};
  expectAnswers(model, {{{"x", "3"}, {"y", "2"}}, {{"x", "3"}, {"y", "?"}}, {{"x", "?"}, {"y", "?"}}},
                {classAnswer("11", 1, classes, {0.45, 0.55}), classAnswer("11", 1, classes, belowX),
                 classAnswer("11", 2, classes, both)});
}

// ---------------------------------------------------------------------------
// Ensembles.

// A tree on x: <= 5 gives `low`, > 5 gives `high`, shares 1/2 each.
Tree xTree(std::vector<double> low, std::size_t lowCode, std::vector<double> high, std::size_t highCode,
           MissingValues missing = MissingValues::Spread) {
  return treeOf({{0, root()},
                 {1, classLeaf(numberTest(0, Split::LessEqual, 5, 1), std::move(low), lowCode)},
                 {1, classLeaf(numberTest(0, Split::Greater, 5, 1), std::move(high), highCode)}},
                missing);
}

TEST(ModelHeaderTest, MeanSumsTheMembersThenDividesByTheTotal) {
  const std::vector<std::string> classes = {"a", "b"};
  // Member 1 spreads on x (a leaf of almost nothing for x <= 5); member 2
  // gives no answer on y missing.
  Model model = classModel({numeric("x"), numeric("y")}, classes,
                           {xTree({4e-7, 0}, 1, {0.3, 0.7}, 2),
                            treeOf({{0, root()},
                                    {1, classLeaf(numberTest(1, Split::LessEqual, 1, 1), {0.2, 0.8}, 2)},
                                    {1, classLeaf(numberTest(1, Split::Greater, 1, 1), {0.6, 0.4}, 1)}},
                                   MissingValues::Unanswered)},
                           Combination::Mean);
  // x = 7, y = 0: sums 0.3 + 0.2, 0.7 + 0.8; divided by their total.
  const double a1 = 0.3 + 0.2, b1 = 0.7 + 0.8;
  // x missing, y = 3: member 1 gives 0.5*4e-7 + 0.5*0.3, 0.5*0 + 0.5*0.7.
  const double a2 = (0.5 * 4e-7 + 0.5 * 0.3) + 0.6, b2 = (0.5 * 0 + 0.5 * 0.7) + 0.4;
  // x = 3, y missing: 4e-7 in all, within 1e-6 of 0: all 0, no class.
  expectAnswers(model, {{{"x", "7"}, {"y", "0"}}, {{"x", "?"}, {"y", "3"}}, {{"x", "3"}, {"y", "?"}}},
                {classAnswer("11", 2, classes, {a1 / (a1 + b1), b1 / (a1 + b1)}),
                 classAnswer("11", 1, classes, {a2 / (a2 + b2), b2 / (a2 + b2)}),
                 classAnswer("11", 0, classes, {0, 0})});
}

TEST(ModelHeaderTest, VoteIsASoftmaxOfTheWeightsOfEachMembersClass) {
  const std::vector<std::string> classes = {"a", "b", "c"};
  // Member 1 (weight 1.5): a for x <= 5, b above; member 2 (0.8) and 3
  // (0.6): b, c. Member 3 gives no answer on a missing x and so votes for
  // the first class (the learner turns "no class" into the first).
  Model model = classModel({numeric("x"), numeric("y")}, classes,
                           {xTree({0.9, 0.1, 0}, 1, {0.2, 0.8, 0}, 2),
                            treeOf({{0, root()},
                                    {1, classLeaf(numberTest(1, Split::LessEqual, 1, 1), {0, 1, 0}, 2)},
                                    {1, classLeaf(numberTest(1, Split::Greater, 1, 1), {0, 0, 1}, 3)}}),
                            xTree({0, 0.7, 0.3}, 2, {0, 0.1, 0.9}, 3, MissingValues::Unanswered)},
                           Combination::Vote);
  model.weights = {1.5, 0.8, 0.6};
  // x = 3, y = 0: votes a 1.5, b 0.8 + 0.6: exp(0) / (exp(0) + exp(-0.1)) for
  // a = 0.525, where a division would give 1.5 / 2.9 = 0.517.
  const std::vector<double> first = voteShares({1.5, 0.8 + 0.6, 0});
  ASSERT_NE(first[0], 1.5 / 2.9);
  // x = 7, y = 2: b 1.5, c 0.8 + 0.6. x missing, y = 2: member 1 decides
  // from its sums 0.5*0.9 + 0.5*0.2 = 0.55 against 0.45: a; member 3 no
  // class: a; member 2 c: a 1.5 + 0.6, c 0.8.
  expectAnswers(model, {{{"x", "3"}, {"y", "0"}}, {{"x", "7"}, {"y", "2"}}, {{"x", "?"}, {"y", "2"}}},
                {classAnswer("11", 1, classes, first), classAnswer("11", 2, classes, voteShares({0, 1.5, 0.8 + 0.6})),
                 classAnswer("11", 1, classes, voteShares({1.5 + 0.6, 0, 0.8}))});

  // One member alone: its own distribution, and the class its first
  // largest (its leaf names a, its distribution favours b).
  Model one = classModel({numeric("x")}, {"a", "b"}, {xTree({0.45, 0.55}, 1, {0.2, 0.8}, 2)}, Combination::Vote);
  one.weights = {2.5};
  expectAnswers(one, {{{"x", "3"}}}, {classAnswer("1", 2, {"a", "b"}, {0.45, 0.55})});
}

// ---------------------------------------------------------------------------
// Numbers.

TEST(ModelHeaderTest, ARegressionTreeSpreadsItsNumbers) {
  // CHMIN < 7.5 (weight 110) with colour r (60) / g (50) below; CHMIN >= 7.5
  // (99).
  const Model model = numberModel(
      {numeric("CHMIN"), nominal("colour", {"r", "g"})},
      {treeOf({{0, root()},
               {1, numberTest(0, Split::Less, 7.5, 110, "CHMIN < 7.5")},
               {2, numberLeaf(codeTest(1, Split::In, {1}, 60, "|   colour = r : 50.48 (60/1.2) [30/2.5]"), 50.48)},
               {2, numberLeaf(codeTest(1, Split::In, {2}, 50, "|   colour = g : 30.5 (50/1.1) [25/2]"), 30.5)},
               {1, numberLeaf(numberTest(0, Split::GreaterEqual, 7.5, 99, "CHMIN >= 7.5 : 105.62 (99/3) [50/4]"), 105.62)}})});
  const double r = 60.0 / 110, g = 50.0 / 110, low = 110.0 / 209, high = 99.0 / 209;
  expectAnswers(model,
                {{{"CHMIN", "7"}, {"colour", "r"}},
                 {{"CHMIN", "7.5"}, {"colour", "g"}},
                 {{"CHMIN", "7"}, {"colour", "?"}},
                 {{"CHMIN", "?"}, {"colour", "?"}},
                 {{"CHMIN", "seven"}, {"colour", "b"}}},
                {numberAnswer("11", 50.48), numberAnswer("11", 105.62), numberAnswer("11", r * 50.48 + g * 30.5),
                 numberAnswer("11", ((low * r) * 50.48 + (low * g) * 30.5) + high * 105.62),
                 numberAnswer("00", ((low * r) * 50.48 + (low * g) * 30.5) + high * 105.62)});
}

TEST(ModelHeaderTest, LinearModelsWithIndicatorsAndNanForAMissingValue) {
  // vendor (adviser, sperry, amdahl; a value printed nowhere is known, with
  // every indicator 0), MMAX. Split on the indicator vendor=adviser,sperry
  // <= 0.5, then on MMAX; a missing value gives no number.
  Model model = numberModel({nominal("vendor", {"adviser", "sperry", "amdahl"}, true), numeric("MMAX")},
                            {treeOf({{0, root()},
                                     {1, codeTest(0, Split::NotIn, {1, 2}, 0, "vendor=adviser,sperry <= 0.5 :")},
                                     {2, modelLeaf(numberTest(1, Split::LessEqual, 14000, 0, "|   MMAX <= 14000 : LM1 (50/10%)"), 1)},
                                     {2, modelLeaf(numberTest(1, Split::Greater, 14000, 0, "|   MMAX >  14000 : LM2 (20/12%)"), 2)},
                                     {1, modelLeaf(codeTest(0, Split::In, {1, 2}, 0, "vendor=adviser,sperry >  0.5 : LM1 (9/5%)"), 1)}},
                                    MissingValues::Unanswered)});
  LinearModel lm1;
  lm1.number = 1;
  lm1.intercept = 10;
  lm1.terms = {Term{0.01, 1, {}}, Term{5, 0, {1, 2}}};
  LinearModel lm2;
  lm2.number = 2;
  lm2.intercept = -3.5;
  lm2.terms = {Term{0.002, 1, {}}, Term{-2.25, 0, {3}}};
  model.members[0].linearModels = {lm1, lm2};
  // Terms in order, then the intercept: 0.01*8000 + 5*1 + 10 = 95 for
  // sperry; 0.01*8000 + 5*0 + 10 = 90 for amdahl and for a value printed
  // nowhere; 0.002*20000 - 2.25*1 - 3.5 = 34.25.
  expectAnswers(model,
                {{{"vendor", "sperry"}, {"MMAX", "8000"}},
                 {{"vendor", "amdahl"}, {"MMAX", "8000"}},
                 {{"vendor", "honeywell"}, {"MMAX", "8000"}},
                 {{"vendor", "amdahl"}, {"MMAX", "20000"}},
                 {{"vendor", "honeywell"}, {"MMAX", "20000"}},
                 {{"vendor", "?"}, {"MMAX", "8000"}},
                 {{"vendor", "sperry"}, {"MMAX", "?"}},
                 {{"vendor", "amdahl"}, {"MMAX", "?"}}},
                {numberAnswer("11", (0.01 * 8000 + 5 * 1.0) + 10), numberAnswer("11", (0.01 * 8000 + 5 * 0.0) + 10),
                 numberAnswer("11", (0.01 * 8000 + 5 * 0.0) + 10), numberAnswer("11", (0.002 * 20000 + -2.25 * 1.0) + -3.5),
                 numberAnswer("11", (0.002 * 20000 + -2.25 * 0.0) + -3.5), numberAnswer("11", NAN),
                 numberAnswer("11", NAN), numberAnswer("11", NAN)});
}

TEST(ModelHeaderTest, MeanAndAdditiveCombineNumbers) {
  auto xNumbers = [](double low, double high, double lowWeight, double highWeight) {
    return treeOf({{0, root()},
                   {1, numberLeaf(numberTest(0, Split::LessEqual, 5, lowWeight), low)},
                   {1, numberLeaf(numberTest(0, Split::Greater, 5, highWeight), high)}});
  };
  Tree lone = treeOf({{0, numberLeaf(root(), 0.2)}});
  lone.nodes[0].printed = ": 0.2 (10/1)";
  // The mean: the sum over the members' count. x missing in member 1:
  // shares 1/4, 3/4: 0.25*2 + 0.75*4 = 3.5.
  expectAnswers(numberModel({numeric("x")}, {xNumbers(2, 4, 1, 3), lone}, Combination::Mean),
                {{{"x", "3"}}, {{"x", "?"}}},
                {numberAnswer("1", (2 + 0.2) / 2), numberAnswer("1", ((1.0 / 4) * 2 + (3.0 / 4) * 4 + 0.2) / 2)});

  // Additive: the constant, then each member's number times the shrinkage
  // added in turn, as the learner adds them: (0.1 + 0.2) + 0.3 is
  // 0.6000000000000001, where 0.1 + (0.2 + 0.3) would be 0.6.
  Tree third = treeOf({{0, numberLeaf(root(), 0.3)}});
  Model additive = numberModel({}, {lone, third}, Combination::Additive);
  additive.constant = 0.1;
  additive.shrinkage = 1;
  expectAnswers(additive, {{{"x", "3"}}}, {numberAnswer("0", (0.1 + 0.2 * 1.0) + 0.3 * 1.0)});
  Model shrunk = numberModel({numeric("x")}, {xNumbers(2, 4, 1, 3), lone}, Combination::Additive);
  shrunk.constant = 10;
  shrunk.shrinkage = 0.5;
  // x = 7: (10 + 4*0.5) + 0.2*0.5; x missing: (10 + 3.5*0.5) + 0.2*0.5.
  expectAnswers(shrunk, {{{"x", "7"}}, {{"x", "?"}}},
                {numberAnswer("1", (10 + 4 * 0.5) + 0.2 * 0.5),
                 numberAnswer("1", (10 + ((1.0 / 4) * 2 + (3.0 / 4) * 4) * 0.5) + 0.2 * 0.5)});
}

TEST(ModelHeaderTest, ATreeOfOneLeafReadsNoAttribute) {
  Tree leaf = treeOf({{0, classLeaf(root(), {0.25, 0.75}, 2)}});
  leaf.nodes[0].printed = ": no (4.0/1.0)";
  expectAnswers(classModel({}, {"yes", "no"}, {leaf}), {{{"outlook", "sunny"}}},
                {classAnswer("0", 2, {"yes", "no"}, {0.25, 0.75})});
}

// ---------------------------------------------------------------------------
// The entry points for rows whose values on the way are known.

// A program that sets each row and prints, a line a row, the full entry
// point's answer and the known one's (class codes, or numbers as %.17g).
std::string knownDriverSource(const std::vector<Row>& rows, bool number) {
  std::string source = "#include <math.h>\n#include <stdio.h>\n#include \"tree.h\"\n\n";
  if (number) {
    source += "static void show(double x) {\n"
              "    if (isnan(x)) printf(\" nan\"); else printf(\" %.17g\", x);\n"
              "}\n\n";
  }
  source += "int main(void) {\n    struct tree_input in;\n";
  for (const Row& row : rows) {
    source += "    tree_clear(&in);\n";
    for (const auto& [attribute, value] : row) {
      source += "    (void)tree_set(&in, " + cString(attribute) + ", " + cString(value) + ");\n";
    }
    source += number ? "    show(tree_predict(&in));\n    show(tree_predict_known(&in));\n"
                     : "    printf(\" %d %d\", tree_classify(&in), tree_classify_known(&in));\n";
    source += "    printf(\"\\n\");\n";
  }
  return source + "    return 0;\n}\n";
}

// Runs the rows through both entry points in C and in C++: the known one
// must give `known` (worked by hand: the class or number where every value
// on the row's way is known, 0 or NAN otherwise), and where that is an
// answer, exactly what the full one gives.
void expectKnownAnswers(const Model& model, const std::vector<Row>& rows, const std::vector<std::string>& known) {
  ASSERT_EQ(rows.size(), known.size());
  TempDir dir;
  dir.write("tree.h", writeModelHeader(model, "tree", "hand.txt"));
  dir.write("main.c", knownDriverSource(rows, model.predictsNumber));
  for (const Compiler& compiler : kCompilers) {
    SCOPED_TRACE(compiler.name);
    std::string failure;
    const std::vector<std::string> got = linesOf(compileAndRun(dir, compiler, "main.c", failure));
    ASSERT_EQ(failure, "") << dir.read("tree.h");
    ASSERT_EQ(got.size(), rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
      SCOPED_TRACE("row " + std::to_string(r + 1));
      const std::size_t split = got[r].rfind(' ');
      ASSERT_NE(split, std::string::npos);
      const std::string full = got[r].substr(0, split), mine = got[r].substr(split);
      EXPECT_EQ(mine, known[r]);
      if (known[r] != " 0" && known[r] != " nan") {
        EXPECT_EQ(mine, full);
      }
    }
  }
}

TEST(ModelHeaderTest, KnownEntryPointAnswersRowsKnownOnTheirWayAndNoneElse) {
  // The weather tree: rainy with humidity missing is known on its way (no);
  // sunny with humidity missing, outlook missing, or a text that is no
  // value stop at the missing value, whatever the full answer spreads.
  std::vector<Row> rows = kWeatherRows;
  rows.push_back({{"outlook", "overcast"}, {"humidity", "80"}});
  rows.push_back({{"outlook", "sunny"}, {"humidity", "75"}});
  for (const MissingValues missing : {MissingValues::Spread, MissingValues::Unanswered}) {
    SCOPED_TRACE(static_cast<int>(missing));
    expectKnownAnswers(weatherModel(missing), rows, {" 1", " 0", " 0", " 2", " 0", " 1", " 1"});
  }
  // Refused: the rainy row too, for its missing humidity off the way.
  expectKnownAnswers(weatherModel(MissingValues::RowRefused), rows, {" 1", " 0", " 0", " 0", " 0", " 1", " 1"});

  // A stump with a branch for a missing value: a missing value stops the
  // walk, where the full answer takes that branch (hot).
  const Model stump = classModel(
      {numeric("temperature")}, {"hot", "cold"},
      {treeOf({{0, root()},
               {1, classLeaf(numberTest(0, Split::Greater, 20, 1, "temperature > 20.0 : hot"), {0.7, 0.3}, 1)},
               {1, classLeaf(numberTest(0, Split::LessEqual, 20, 1, "temperature <= 20.0 : cold"), {0.1, 0.9}, 2)},
               {1, classLeaf(missingTest(0), {0.6, 0.4}, 1)}})});
  expectKnownAnswers(stump, {{{"temperature", "15"}}, {{"temperature", "20"}}, {{"temperature", "25"}}, {{"temperature", "?"}}},
                     {" 2", " 2", " 1", " 0"});

  // Value sets and their complement, codes of other text included: purple
  // takes the complement, then size; medium is no value of size.
  const Model sets = classModel(
      {nominal("colour", {"red", "green", "blue"}, true), nominal("size", {"small", "large"})}, {"a", "b", "c"},
      {treeOf({{0, root()},
               {1, classLeaf(codeTest(0, Split::In, {1, 2}, 6), {0.5, 0.25, 0.25}, 1)},
               {1, codeTest(0, Split::NotIn, {1, 2}, 2)},
               {2, classLeaf(codeTest(1, Split::In, {1}, 1), {0, 1, 0}, 2)},
               {2, classLeaf(codeTest(1, Split::In, {2}, 3), {0, 0.25, 0.75}, 3)}})});
  expectKnownAnswers(sets,
                     {{{"colour", "green"}, {"size", "?"}}, {{"colour", "blue"}, {"size", "large"}},
                      {{"colour", "purple"}, {"size", "small"}}, {{"colour", "purple"}, {"size", "medium"}},
                      {{"colour", "?"}, {"size", "small"}}},
                     {" 1", " 3", " 2", " 0", " 0"});

  // One value against the rest of many (a list of the codes named, not a
  // table of every code): v3 gives b, every other value (printed or not) a.
  const Model many = classModel(
      {nominal("v", {"v1", "v2", "v3", "v4", "v5", "v6"}, true)}, {"a", "b"},
      {treeOf({{0, root()},
               {1, classLeaf(codeTest(0, Split::NotIn, {3}, 5), {0.9, 0.1}, 1)},
               {1, classLeaf(codeTest(0, Split::In, {3}, 1), {0.2, 0.8}, 2)}})});
  expectKnownAnswers(many, {{{"v", "v3"}}, {{"v", "v6"}}, {{"v", "v1"}}, {{"v", "v9"}}, {{"v", "?"}}},
                     {" 2", " 1", " 1", " 1", " 0"});

  // Split tolerance: 2.4505 - 2.45 < 0.001 stays low.
  Tree tolerant = treeOf({{0, root()},
                          {1, classLeaf(numberTest(0, Split::LessEqual, 2.45, 1), {1, 0}, 1)},
                          {1, classLeaf(numberTest(0, Split::Greater, 2.45, 1), {0, 1}, 2)}});
  tolerant.splitTolerance = 0.001;
  expectKnownAnswers(classModel({numeric("x")}, {"low", "high"}, {tolerant}),
                     {{{"x", "2.4505"}}, {{"x", "2.452"}}}, {" 1", " 2"});
}

TEST(ModelHeaderTest, KnownEntryPointOfEnsemblesNeedsEveryMembersWayKnown) {
  const std::vector<std::string> two = {"a", "b"};
  // Mean (as MeanSumsTheMembersThenDividesByTheTotal): x = 7, y = 0 gives
  // b (0.5 against 1.5); x = 3, y = 5: a 4e-7 + 0.6 against 0 + 0.4; a
  // missing x or y is on a member's way.
  const Model mean = classModel({numeric("x"), numeric("y")}, two,
                                {xTree({4e-7, 0}, 1, {0.3, 0.7}, 2),
                                 treeOf({{0, root()},
                                         {1, classLeaf(numberTest(1, Split::LessEqual, 1, 1), {0.2, 0.8}, 2)},
                                         {1, classLeaf(numberTest(1, Split::Greater, 1, 1), {0.6, 0.4}, 1)}},
                                        MissingValues::Unanswered)},
                                Combination::Mean);
  expectKnownAnswers(mean,
                     {{{"x", "7"}, {"y", "0"}}, {{"x", "3"}, {"y", "5"}}, {{"x", "?"}, {"y", "3"}}, {{"x", "3"}, {"y", "?"}}},
                     {" 2", " 1", " 0", " 0"});
  // Vote (as VoteIsASoftmaxOfTheWeightsOfEachMembersClass): x = 3, y = 0: a
  // 1.5 against b 0.8 + 0.6; x = 7, y = 2: b 1.5 against c 1.4; x missing
  // is on the way of members 1 and 3.
  Model vote = classModel({numeric("x"), numeric("y")}, {"a", "b", "c"},
                          {xTree({0.9, 0.1, 0}, 1, {0.2, 0.8, 0}, 2),
                           treeOf({{0, root()},
                                   {1, classLeaf(numberTest(1, Split::LessEqual, 1, 1), {0, 1, 0}, 2)},
                                   {1, classLeaf(numberTest(1, Split::Greater, 1, 1), {0, 0, 1}, 3)}}),
                           xTree({0, 0.7, 0.3}, 2, {0, 0.1, 0.9}, 3, MissingValues::RowRefused)},
                          Combination::Vote);
  vote.weights = {1.5, 0.8, 0.6};
  // (Member 3 refuses a row with any value missing; every such row here
  // has a missing value on some member's way.)
  expectKnownAnswers(vote, {{{"x", "3"}, {"y", "0"}}, {{"x", "7"}, {"y", "2"}}, {{"x", "?"}, {"y", "2"}}},
                     {" 1", " 2", " 0"});
  // One member alone: the first largest of its leaf's distribution (b).
  Model one = classModel({numeric("x")}, two, {xTree({0.45, 0.55}, 1, {0.2, 0.8}, 2)}, Combination::Vote);
  one.weights = {2.5};
  expectKnownAnswers(one, {{{"x", "3"}}, {{"x", "?"}}}, {" 2", " 0"});
}

TEST(ModelHeaderTest, KnownEntryPointOfNumbers) {
  // CHMIN < 7.5 then colour, as ARegressionTreeSpreadsItsNumbers: 50.48 for
  // 7 and r, 105.62 for 7.5 whatever the colour; NAN where CHMIN, or below
  // 7.5 the colour, is missing.
  const Model model = numberModel(
      {numeric("CHMIN"), nominal("colour", {"r", "g"})},
      {treeOf({{0, root()},
               {1, numberTest(0, Split::Less, 7.5, 110)},
               {2, numberLeaf(codeTest(1, Split::In, {1}, 60), 50.48)},
               {2, numberLeaf(codeTest(1, Split::In, {2}, 50), 30.5)},
               {1, numberLeaf(numberTest(0, Split::GreaterEqual, 7.5, 99), 105.62)}})});
  expectKnownAnswers(model,
                     {{{"CHMIN", "7"}, {"colour", "r"}}, {{"CHMIN", "7.5"}, {"colour", "?"}},
                      {{"CHMIN", "1e-300"}, {"colour", "g"}}, {{"CHMIN", "7"}, {"colour", "?"}}, {{"CHMIN", "?"}, {"colour", "r"}}},
                     {shown(50.48), shown(105.62), shown(30.5), " nan", " nan"});

  // A linear model at a leaf: 0.01*8000 + 5*1 + 10 = 95 for sperry; its
  // term of a missing MMAX gives NAN, as the full answer.
  Model linear = numberModel({nominal("vendor", {"adviser", "sperry", "amdahl"}, true), numeric("MMAX")},
                             {treeOf({{0, root()},
                                      {1, codeTest(0, Split::NotIn, {1, 2}, 0)},
                                      {2, numberLeaf(numberTest(1, Split::LessEqual, 14000, 0), 1.25)},
                                      {2, numberLeaf(numberTest(1, Split::Greater, 14000, 0), 2.5)},
                                      {1, modelLeaf(codeTest(0, Split::In, {1, 2}, 0), 1)}})});
  LinearModel lm1;
  lm1.number = 1;
  lm1.intercept = 10;
  lm1.terms = {Term{0.01, 1, {}}, Term{5, 0, {1, 2}}};
  linear.members[0].linearModels = {lm1};
  expectKnownAnswers(linear,
                     {{{"vendor", "sperry"}, {"MMAX", "8000"}}, {{"vendor", "honeywell"}, {"MMAX", "20000"}},
                      {{"vendor", "amdahl"}, {"MMAX", "3"}}, {{"vendor", "sperry"}, {"MMAX", "?"}}},
                     {shown((0.01 * 8000 + 5 * 1.0) + 10), shown(2.5), shown(1.25), " nan"});

  // The mean of two members and the additive sum: any member's way with a
  // missing value gives NAN. x = 3: (2 + 0.2) / 2; (10 + 2*0.5) + 0.2*0.5.
  Tree lone = treeOf({{0, numberLeaf(root(), 0.2)}});
  const Tree x = treeOf({{0, root()},
                         {1, numberLeaf(numberTest(0, Split::LessEqual, 5, 1), 2)},
                         {1, numberLeaf(numberTest(0, Split::Greater, 5, 3), 4)}});
  expectKnownAnswers(numberModel({numeric("x")}, {x, lone}, Combination::Mean), {{{"x", "3"}}, {{"x", "?"}}},
                     {shown((2 + 0.2) / 2), " nan"});
  Model additive = numberModel({numeric("x")}, {x, lone}, Combination::Additive);
  additive.constant = 10;
  additive.shrinkage = 0.5;
  expectKnownAnswers(additive, {{{"x", "3"}}, {{"x", "?"}}}, {shown((10 + 2 * 0.5) + 0.2 * 0.5), " nan"});
}

// Rows with every value known for `model`: printed values (and, where an
// attribute takes them, text printed nowhere), and numbers at each
// threshold, a step of a double either side of it, within the split
// tolerance above it, and anywhere between.
std::vector<Row> knownRows(const Model& model, std::size_t count) {
  std::vector<std::vector<double>> near(model.attributes.size());
  for (const Tree& tree : model.members) {
    for (const Node& node : tree.nodes) {
      if (node.test == Split::In || node.test == Split::NotIn || node.test == Split::Missing || &node == &tree.nodes[0]) continue;
      const double t = node.number;
      const double widened = t + tree.splitTolerance;
      for (const double x : {t, std::nextafter(t, -HUGE_VAL), std::nextafter(t, HUGE_VAL), t + tree.splitTolerance / 2,
                             widened, std::nextafter(widened, -HUGE_VAL), std::nextafter(widened, HUGE_VAL), t - 1, t + 1}) {
        near[node.attribute].push_back(x);
      }
    }
  }
  std::mt19937_64 random(17);
  std::vector<Row> rows;
  for (std::size_t r = 0; r < count; ++r) {
    Row row;
    for (std::size_t a = 0; a < model.attributes.size(); ++a) {
      const Attribute& attribute = model.attributes[a];
      std::string value;
      if (!attribute.numeric) {
        const std::size_t pick = random() % (attribute.values.size() + (attribute.otherValues ? 1 : 0));
        value = pick < attribute.values.size() ? attribute.values[pick] : "printed nowhere";
        if (value == "?") continue;
      } else {
        const double x = near[a].empty() || random() % 4 == 0 ? static_cast<double>(random() % 20001) / 100 - 50
                                                               : near[a][random() % near[a].size()];
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.17g", x);
        value = buffer;
      }
      row.emplace_back(attribute.name, value);
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(ModelHeaderTest, KnownEntryPointAgreesWithTheFullOneOnEverySample) {
  // For every model the samples hold, rows with every value known: the two
  // entry points give one answer, bit for bit.
  std::size_t read = 0;
  for (const char* folder : {"single", "ensemble", "number", "rules"}) {
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(QUORVANE_SAMPLES) / folder)) {
      SCOPED_TRACE(entry.path().filename().string());
      std::ifstream file(entry.path(), std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      const printout::ReadResult result = printout::readModel(text);
      if (!result.errors.empty()) continue;  // a printout the readers refuse
      ++read;
      const std::vector<Row> rows = knownRows(result.model, 300);
      TempDir dir;
      dir.write("tree.h", writeModelHeader(result.model, "tree", "sample.txt"));
      dir.write("main.c", knownDriverSource(rows, result.model.predictsNumber));
      std::string failure;
      const std::vector<std::string> got = linesOf(compileAndRun(dir, kC99, "main.c", failure));
      ASSERT_EQ(failure, "");
      ASSERT_EQ(got.size(), rows.size());
      std::size_t answered = 0;
      for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::size_t split = got[r].rfind(' ');
        ASSERT_NE(split, std::string::npos);
        EXPECT_EQ(got[r].substr(split), got[r].substr(0, split)) << "row " << r + 1;
        if (got[r].substr(split) != " 0" && got[r].substr(split) != " nan") ++answered;
      }
      EXPECT_GT(answered, 0u);
    }
  }
  EXPECT_GT(read, 30u);
}

TEST(ModelHeaderTest, KnownEntryPointLinksNoTableOfMissingValues) {
  // A program that calls only tree_classify_known keeps none of the tables
  // the full answer reads (the siblings, the weights, the distributions),
  // and none of its functions.
  TempDir dir;
  dir.write("tree.h", writeModelHeader(weatherModel(MissingValues::Spread), "tree", "hand.txt"));
  dir.write("main.c", "#include \"tree.h\"\nint main(void) {\n    struct tree_input in;\n    tree_clear(&in);\n"
                      "    in.a1_outlook = 2;\n    return tree_classify_known(&in);\n}\n");
  const std::string in = "cd " + shellQuote(dir.path().string()) + " && ";
  const RunResult built = runCaptured(in + kC99.command + " -c -o main.o main.c && nm main.o");
  ASSERT_EQ(built.status, 0) << built.err;
  for (const char* cold : {"tree_next", "tree_weights", "tree_starts", "tree_kinds", "tree_portions", "tree_portion",
                           "tree_denominators", "tree_part", "tree_branch"}) {
    EXPECT_EQ(built.out.find(cold), std::string::npos) << cold << "\n" << built.out;
  }
  EXPECT_NE(built.out.find("tree_answers"), std::string::npos) << built.out;
  const RunResult ran = runCaptured(in + kC99.command + " -o program main.o -lm && ./program");
  EXPECT_EQ(ran.status, 1);  // overcast: yes
}

TEST(ModelHeaderTest, TheWalkAsksForTheRowsLinesWhereTheRowIsOfAKilobyteAtMost) {
  // A tree on the last of `count` nominal attributes of two values, a leaf
  // each: its value lies at the row's far end. A row of 8 bytes an attribute
  // at most is fetched at the walk's start where it is 1 KB or less (128
  // attributes), not where it may be more; either answers alike.
  for (const std::size_t count : {std::size_t{2}, std::size_t{128}, std::size_t{129}}) {
    SCOPED_TRACE(count);
    std::vector<Attribute> attributes;
    for (std::size_t a = 0; a < count; ++a) attributes.push_back(nominal("x" + std::to_string(a), {"no", "yes"}));
    const std::size_t last = count - 1;
    const std::string name = "x" + std::to_string(last);
    const Model model = classModel(attributes, {"off", "on"},
                                   {treeOf({{0, root()},
                                            {1, classLeaf(codeTest(last, Split::In, {1}, 1, name + " = no"), {1, 0}, 1)},
                                            {1, classLeaf(codeTest(last, Split::In, {2}, 1, name + " = yes"), {0, 1}, 2)}})});
    TempDir dir;
    const std::string header = writeModelHeader(model, "tree", "hand.txt");
    EXPECT_EQ(header.find("__builtin_prefetch") != std::string::npos, count <= 128);
    dir.write("tree.h", header);
    const std::string member = "in.a" + std::to_string(count) + "_" + name;
    dir.write("main.c", "#include <stdio.h>\n#include \"tree.h\"\nint main(void) {\n    struct tree_input in;\n"
                        "    tree_clear(&in);\n    " + member + " = 2;\n"
                        "    printf(\"%d %d \", tree_classify(&in), tree_classify_known(&in));\n"
                        "    " + member + " = 1;\n"
                        "    printf(\"%d %d \", tree_classify(&in), tree_classify_known(&in));\n"
                        "    " + member + " = 0;\n"
                        "    printf(\"%d\\n\", tree_classify_known(&in));\n    return 0;\n}\n");
    for (const Compiler& compiler : kCompilers) {
      SCOPED_TRACE(compiler.name);
      std::string failure;
      EXPECT_EQ(compileAndRun(dir, compiler, "main.c", failure), "2 2 1 1 0\n");
      EXPECT_EQ(failure, "");
    }
  }
}

// ---------------------------------------------------------------------------
// Names: many headers in one program.

// A tree on one nominal attribute, a leaf per value, each value's class the
// class of the same position (wrapping).
Model namedModel(const std::string& attribute, const std::vector<std::string>& values,
                 const std::vector<std::string>& classes) {
  std::vector<Line> lines = {{0, root()}};
  for (std::size_t v = 0; v < values.size(); ++v) {
    std::vector<double> d(classes.size(), 0.0);
    d[v % classes.size()] = 1;
    lines.push_back({1, classLeaf(codeTest(0, Split::In, {v + 1}, 1, attribute + " = " + values[v]), d, v % classes.size() + 1)});
  }
  return classModel({nominal(attribute, values)}, classes, {treeOf(lines)});
}

TEST(ModelHeaderTest, HeadersOfNestingPrefixesLiveInOneProgram) {
  // `tree` makes names from values and classes such as `set`, `input`,
  // `class`, `name` and `count`, which would be the fixed names of `tree_set`
  // and `tree_class` under a plain prefix_text scheme.
  struct Header {
    std::string prefix;
    Model model;
  };
  const std::vector<Header> headers = {
      {"tree", namedModel("set", {"input", "clear", "set", "class_name", "nodes"}, {"set", "class", "name", "count"})},
      {"tree_set", namedModel("input", {"set", "class", "x"}, {"input", "set"})},
      {"tree_class", namedModel("class", {"name", "count", "set"}, {"name", "count"})},
      {"tree_set_input", namedModel("class", {"count"}, {"set"})}};
  TempDir dir;
  std::string main = "#include <stdio.h>\n";
  for (const Header& h : headers) {
    dir.write(h.prefix + ".h", writeModelHeader(h.model, h.prefix, h.prefix + ".txt"));
    main += "#include \"" + h.prefix + ".h\"\n";
  }
  main += "\nint main(void) {\n";
  std::string expected;
  for (const Header& h : headers) {
    const Attribute& attribute = h.model.attributes[0];
    main += "    {\n        struct " + h.prefix + "_input in;\n";
    for (std::size_t v = 0; v < attribute.values.size(); ++v) {
      main += "        " + h.prefix + "_clear(&in);\n        " + h.prefix + "_set(&in, " + cString(attribute.name) + ", " +
              cString(attribute.values[v]) + ");\n        printf(\"%s \", " + h.prefix + "_class_name(" + h.prefix +
              "_classify(&in)));\n";
      expected += h.model.classes[v % h.model.classes.size()] + " ";
    }
    main += "        printf(\"%d\\n\", (int)" + h.prefix + "_class_count);\n    }\n";
    expected += std::to_string(h.model.classes.size()) + "\n";
  }
  // The constants of `tree` that name the values and classes above.
  main += "    printf(\"%d %d %d\\n\", tree_set_set_4, tree_class_set_4, tree_class_class_4);\n    return 0;\n}\n";
  expected += "3 1 2\n";
  dir.write("main.c", main);
  for (const Compiler& compiler : kCompilers) {
    SCOPED_TRACE(compiler.name);
    std::string failure;
    EXPECT_EQ(compileAndRun(dir, compiler, "main.c", failure), expected);
    EXPECT_EQ(failure, "");
  }
}

TEST(ModelHeaderTest, TwoModelsOfOnePrefixDoNotCompileTogether) {
  TempDir dir;
  dir.write("first.h", writeModelHeader(weatherModel(MissingValues::Spread), "model", "-"));
  dir.write("second.h", writeModelHeader(weatherModel(MissingValues::Unanswered), "model", "-"));
  dir.write("same.h", writeModelHeader(weatherModel(MissingValues::Spread), "model", "-"));
  const std::string use = "int main(void) {\n    struct model_input in;\n    model_clear(&in);\n"
                          "    return model_classify(&in) == 1 ? 0 : 1;\n}\n";
  dir.write("two.c", "#include \"first.h\"\n#include \"second.h\"\n" + use);
  // The same header twice (a copy of one model): one model, kept once.
  dir.write("twice.c", "#include \"first.h\"\n#include \"same.h\"\n#include \"first.h\"\n" + use);
  for (const Compiler& compiler : kCompilers) {
    SCOPED_TRACE(compiler.name);
    std::string failure;
    compileAndRun(dir, compiler, "two.c", failure);
    EXPECT_NE(failure.find("does not compile"), std::string::npos) << failure;
    failure.clear();
    compileAndRun(dir, compiler, "twice.c", failure);
    EXPECT_EQ(failure, "");
  }
}

TEST(ModelHeaderTest, AttributesNamedLikeStandardMacrosKeepTheirMembers) {
  // Each of these is a macro of a standard or system header; the program
  // includes them all before the header, with the GNU features on, and sets
  // the members by name and through their identifiers.
  const std::vector<std::string> names = {"SIZE_MAX", "LC_MESSAGES", "LITTLE_ENDIAN", "M_LN10", "errno", "EOF", "stdin"};
  std::vector<Attribute> attributes;
  std::vector<Line> lines = {{0, root()}};
  // Class k + 1 when attribute k is above 0.5, the attributes tested one
  // below the other; class 8 when none is.
  for (std::size_t a = 0; a < names.size(); ++a) {
    attributes.push_back(numeric(names[a]));
    std::vector<double> d(names.size() + 1, 0.0);
    d[a] = 1;
    lines.push_back({a + 1, classLeaf(numberTest(a, Split::Greater, 0.5, 1), d, a + 1)});
    lines.push_back({a + 1, numberTest(a, Split::LessEqual, 0.5, 1)});
  }
  std::vector<double> none(names.size() + 1, 0.0);
  none.back() = 1;
  lines.back().node = classLeaf(lines.back().node, none, names.size() + 1);
  std::vector<std::string> classes;
  for (std::size_t c = 0; c <= names.size(); ++c) classes.push_back("c" + std::to_string(c + 1));
  TempDir dir;
  dir.write("tree.h", writeModelHeader(classModel(attributes, classes, {treeOf(lines)}), "tree", "macros.txt"));
  std::string main =
      "#include <assert.h>\n#include <endian.h>\n#include <errno.h>\n#include <limits.h>\n#include <locale.h>\n"
      "#include <math.h>\n#include <stdint.h>\n#include <stdio.h>\n#include <stdlib.h>\n"
      "#if !defined(SIZE_MAX) || !defined(LC_MESSAGES) || !defined(LITTLE_ENDIAN) || !defined(M_LN10) || "
      "!defined(errno) || !defined(EOF) || !defined(stdin)\n#error the macros this program is about are not defined\n"
      "#endif\n#include \"tree.h\"\n\nint main(void) {\n    struct tree_input in;\n";
  std::string zero = "    tree_clear(&in);\n";
  for (const std::string& name : names) zero += "    tree_set(&in, \"" + name + "\", \"0\");\n";
  std::string expected;
  for (std::size_t a = 0; a < names.size(); ++a) {
    // By name through tree_set, then through the member's identifier; the
    // others 0.
    main += zero + "    tree_set(&in, \"" + names[a] + "\", \"1\");\n    printf(\"%d \", tree_classify(&in));\n" + zero +
            "    in.a" + std::to_string(a + 1) + "_" + names[a] + " = 1;\n    printf(\"%d \", tree_classify(&in));\n";
    expected += std::to_string(a + 1) + " " + std::to_string(a + 1) + " ";
  }
  // All 0: the last leaf. All missing: halves down both sides at every
  // level, class 1 getting 1/2, class 2 1/4, ...: the first largest.
  main += zero + "    printf(\"%d \", tree_classify(&in));\n    tree_clear(&in);\n"
          "    printf(\"%d\\n\", tree_classify(&in));\n    return 0;\n}\n";
  expected += std::to_string(names.size() + 1) + " 1\n";
  dir.write("main.c", main);
  for (const Compiler& compiler : kCompilers) {
    SCOPED_TRACE(compiler.name);
    std::string failure;
    EXPECT_EQ(compileAndRun(dir, compiler, "main.c", failure, "-D_GNU_SOURCE"), expected);
    EXPECT_EQ(failure, "") << dir.read("tree.h").substr(0, 3000);
  }
}

// ---------------------------------------------------------------------------
// The header's form: readable, its names all of the scheme, its size linear.

TEST(ModelHeaderTest, TheHeaderSaysWhatItIsAndShowsThePrintedLines) {
  Model model = weatherModel(MissingValues::Spread);
  model.kind = "a pruned tree of classes";
  const std::string header = writeModelHeader(model, "weather", "data/weather.txt");
  // The first comment, its lines joined.
  std::string first = header.substr(0, header.find("*/"));
  for (std::size_t at = first.find("\n * "); at != std::string::npos; at = first.find("\n * ", at)) first.replace(at, 4, " ");
  for (const char* part : {"made by quorvane-classifier ", "data/weather.txt: a pruned tree of classes.",
                           "struct weather_input", "weather_clear", "weather_set", "weather_class_count",
                           "weather_distribution", "weather_classify", "weather_class_name", "ends in _7",
                           "a1_outlook"}) {
    EXPECT_NE(first.find(part), std::string::npos) << part << "\n" << first;
  }
  // The version follows the program's name.
  const std::size_t version = first.find("quorvane-classifier ") + std::string("quorvane-classifier ").size();
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(first[version]))) << first;
  for (const Node& node : model.members[0].nodes) {
    if (!node.printed.empty()) {
      EXPECT_NE(header.find("/* " + std::string(node.printed) + " */"), std::string::npos) << node.printed;
    }
  }
  EXPECT_EQ(header.find("weather_predict"), std::string::npos);
  EXPECT_NE(header.find("enum {\n    weather_outlook_sunny_7 = 1,"), std::string::npos);
  // A number model's header has no class functions.
  const Model numbers = numberModel({numeric("x")}, {treeOf({{0, numberLeaf(root(), 3)}})});
  const std::string numberHeader = writeModelHeader(numbers, "cpu", "cpu.txt");
  EXPECT_NE(numberHeader.find("static inline double cpu_predict(const struct cpu_input *in)"), std::string::npos);
  for (const char* absent : {"cpu_classify", "cpu_class_name", "cpu_class_count", "cpu_distribution"}) {
    EXPECT_EQ(numberHeader.find(absent), std::string::npos) << absent;
  }
}

// What the printout could not fix is stated in the first comment, a caveat a
// line or a few; nothing when there is none. The stack the full entry point
// takes is stated too.
TEST(ModelHeaderTest, TheFirstCommentStatesTheCaveatsAndTheStack) {
  Model model = weatherModel(MissingValues::Spread);
  std::string header = writeModelHeader(model, "weather", "weather.txt");
  std::string first = header.substr(0, header.find("*/"));
  EXPECT_EQ(first.find("What this header assumes"), std::string::npos);
  for (std::size_t at = first.find("\n * "); at != std::string::npos; at = first.find("\n * ", at)) first.replace(at, 4, " ");
  EXPECT_NE(first.find("in a table of its own of 2 levels (the deepest inner node's depth, plus 1), 24 bytes a "
                       "level on Cortex-M: 48 bytes."),
            std::string::npos)
      << first;
  model.caveats = {"Numbers were printed with 2 decimals: thresholds between printed values are not known.",
                   "Options not shown in the printout are taken as their defaults."};
  header = writeModelHeader(model, "weather", "weather.txt");
  first = header.substr(0, header.find("*/"));
  EXPECT_NE(first.find(" *\n * What this header assumes:\n"
                       " * - Numbers were printed with 2 decimals: thresholds between printed values\n"
                       " *   are not known.\n"
                       " * - Options not shown in the printout are taken as their defaults.\n"),
            std::string::npos)
      << first;
}

// The weather model with the data set's columns known: humidity, outlook,
// windy (not used), play (the class).
Model weatherByColumns() {
  Model model = weatherModel(MissingValues::Spread);
  model.columns = {"humidity", "outlook", "windy", "play"};
  model.classColumn = 4;
  model.attributes[0].column = 2;
  model.attributes[0].valuesDeclared = true;
  model.attributes[1].column = 1;
  return model;
}

// Members are named by the data set's column where it is known, and a row of
// numbers in column order (a nominal value as its declared index, NAN
// missing, the class's cell ignored) answers as the same row set by name, in
// C and C++, at -O2 and -Ofast.
TEST(ModelHeaderTest, RowsOfNumbersInColumnOrderAnswerAsRowsSetByName) {
  const Model model = weatherByColumns();
  const std::string header = writeModelHeader(model, "tree", "hand.txt");
  EXPECT_NE(header.find("int    a2_outlook;"), std::string::npos);
  EXPECT_NE(header.find("double a1_humidity;"), std::string::npos);
  EXPECT_NE(header.find("tree_column_count = 4 };"), std::string::npos);
  // Rows as the data set holds them, and the same rows set by name.
  const char* rows[][4] = {
      {"70", "0", "1", "0"},        // sunny, humidity 70
      {"NAN", "0", "0", "1"},       // sunny, humidity missing
      {"80", "NAN", "0", "0"},      // outlook missing
      {"80", "tree_nan()", "0", "0"},
      {"80", "2", "NAN", "NAN"},    // rainy; the unused and class cells do not matter
      {"80", "3", "0", "0"},        // no declared value 3: missing
      {"80", "1.5", "0", "0"},      // no index: missing
  };
  const char* sets[][2] = {{"sunny", "70"}, {"sunny", "?"}, {"?", "80"}, {"?", "80"},
                           {"rainy", "80"}, {"?", "80"}, {"?", "80"}};
  std::string source = "#include <math.h>\n#include <stdio.h>\n#include <string.h>\n#include \"tree.h\"\n\nint main(void) {\n"
                       "    struct tree_input in;\n    double p[tree_class_count], q[tree_class_count];\n";
  for (std::size_t r = 0; r < std::size(rows); ++r) {
    source += std::string("    {\n        const double row[tree_column_count] = {") + rows[r][0] + ", " + rows[r][1] + ", " +
              rows[r][2] + ", " + rows[r][3] + "};\n"
              "        tree_clear(&in);\n"
              "        tree_set(&in, \"outlook\", \"" + sets[r][0] + "\");\n"
              "        tree_set(&in, \"humidity\", \"" + sets[r][1] + "\");\n"
              "        tree_distribution(&in, p);\n"
              "        tree_distribution_row(row, q);\n"
              "        printf(\"%d %d %d\\n\", tree_classify_row(row), tree_classify(&in), memcmp(p, q, sizeof p) == 0);\n"
              "    }\n";
  }
  source += "    return 0;\n}\n";
  TempDir dir;
  dir.write("tree.h", header);
  dir.write("main.c", source);
  const std::vector<std::string> expected = {"1 1 1", "2 2 1", "2 2 1", "2 2 1", "2 2 1", "2 2 1", "2 2 1"};
  const Compiler fast[] = {{"C99 -Ofast", "gcc -std=c99 -Ofast " QUORVANE_HEADER_C_WARNINGS},
                           {"C++ -Ofast", "g++ -x c++ -Ofast -Wall -Wextra -Wpedantic -Werror"}};
  for (const Compiler& compiler : {kC99, kCxx, fast[0], fast[1]}) {
    SCOPED_TRACE(compiler.name);
    std::string failure;
    EXPECT_EQ(linesOf(compileAndRun(dir, compiler, "main.c", failure)), expected);
    EXPECT_EQ(failure, "") << header;
  }
  // Without the columns, or without a nominal attribute's declared values,
  // no row entry point, and members numbered in the model's order.
  Model undeclared = weatherByColumns();
  undeclared.attributes[0].valuesDeclared = false;
  const std::string partial = writeModelHeader(undeclared, "tree", "hand.txt");
  EXPECT_EQ(partial.find("tree_classify_row"), std::string::npos);
  EXPECT_NE(partial.find("a2_outlook"), std::string::npos);
  Model halfKnown = weatherByColumns();
  halfKnown.attributes[1].column = 0;
  EXPECT_NE(writeModelHeader(halfKnown, "tree", "hand.txt").find("int    a1_outlook;"), std::string::npos)
      << "columns of only some attributes number no member";
  const std::string plain = writeModelHeader(weatherModel(MissingValues::Spread), "tree", "hand.txt");
  EXPECT_EQ(plain.find("tree_column_count"), std::string::npos);
  EXPECT_NE(plain.find("int    a1_outlook;"), std::string::npos);
}

// The identifiers in `header` that begin with `prefix` and '_', outside
// comments and string literals.
std::set<std::string> prefixedNames(const std::string& header, const std::string& prefix) {
  std::set<std::string> names;
  const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (std::size_t i = 0; i < header.size();) {
    if (header.compare(i, 2, "/*") == 0) {
      i = header.find("*/", i) + 2;
    } else if (header[i] == '"') {
      for (++i; header[i] != '"'; ++i) {
        if (header[i] == '\\') ++i;
      }
      ++i;
    } else if (word(header[i])) {
      std::size_t end = i;
      while (end < header.size() && word(header[end])) ++end;
      const std::string name = header.substr(i, end - i);
      if (name.rfind(prefix + "_", 0) == 0) names.insert(name);
      i = end;
    } else {
      ++i;
    }
  }
  return names;
}

TEST(ModelHeaderTest, EveryNameIsFixedMadeOrTheGuard) {
  Model model = namedModel("set", {"input", "a-b", "a_b", "?", "class_count"}, {"name", "count", "?"});
  const std::string header = writeModelHeader(model, "tree", "names.txt");
  std::set<std::string> fixed;
  for (const std::string_view tail : HeaderNames::fixedTails()) fixed.insert("tree_" + std::string(tail));
  std::size_t made = 0;
  std::size_t guards = 0;
  for (const std::string& name : prefixedNames(header, "tree")) {
    SCOPED_TRACE(name);
    if (name.back() == '_') {
      EXPECT_EQ(name.rfind("tree_header_", 0), 0u);
      ++guards;
    } else if (name.size() > 2 && name.compare(name.size() - 2, 2, "_4") == 0) {
      ++made;
    } else {
      EXPECT_EQ(fixed.count(name), 1u);
    }
  }
  EXPECT_EQ(guards, 1u);
  // The classes and the values, two of which make one name (a_b and a_b_2).
  EXPECT_EQ(made, 3u + 5u);
  EXPECT_NE(header.find("tree_set_a_b_4 = 2"), std::string::npos);
  EXPECT_NE(header.find("tree_set_a_b_2_4 = 3"), std::string::npos);
}

// The header of every rule model the samples hold declares only fixed names,
// names made from printed text, and its guard.
TEST(ModelHeaderTest, RuleModelsDeclareOnlyFixedAndMadeNames) {
  std::set<std::string> fixed;
  for (const std::string_view tail : HeaderNames::fixedTails()) fixed.insert("tree_" + std::string(tail));
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(QUORVANE_SAMPLES) / "rules")) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const printout::ReadResult result = printout::readModel(text);
    if (!result.errors.empty()) continue;  // a printout the readers refuse
    for (const std::string& name : prefixedNames(writeModelHeader(result.model, "tree", "rules.txt"), "tree")) {
      const bool made = name.size() > 2 && name.compare(name.size() - 2, 2, "_4") == 0;
      EXPECT_TRUE(fixed.count(name) == 1 || made || name.rfind("tree_header_", 0) == 0) << name;
    }
  }
}

// A rule's class is the first largest of its distribution: where (W/E)
// splits W in halves, the class declared first, whatever the rule prints.
TEST(ModelHeaderTest, ARuleListsTieGoesToTheClassDeclaredFirst) {
  const printout::ReadResult read = printout::readModel(
      "LIST rules:\n===========\n\n(wage <= 2.5) => class=good (4.0/2.0)\n => class=good (30.0/3.0)\n\n"
      "Number of Rules : 2\n\n=== Confusion Matrix ===\n\n  a  b   <-- classified as\n 18  2 |  a = bad\n"
      "  1 36 |  b = good\n");
  ASSERT_TRUE(read.errors.empty()) << read.errors[0].line << ": " << read.errors[0].message;
  const std::vector<std::string> classes = {"bad", "good"};
  expectAnswers(read.model, {{{"wage", "2"}}, {{"wage", "3"}}, {}},
                {classAnswer("1", 1, classes, {0.5, 0.5}), classAnswer("1", 2, classes, {0.1, 0.9}),
                 classAnswer("", 2, classes, {0.1, 0.9})});
}

// Ensembles of rule models: the mean of two rule lists' distributions, and
// a vote of two one-attribute rules with their weights.
TEST(ModelHeaderTest, RuleModelEnsemblesAverageAndVote) {
  const std::string matrix =
      "\n\nTime taken to build model: 0.01 seconds\n\n=== Confusion Matrix ===\n\n  a  b   <-- classified as\n"
      " 18  2 |  a = bad\n  1 36 |  b = good\n";
  const printout::ReadResult bagged = printout::readModel(
      "Options: -I 2 -W toolkit.learners.rules.List\n\nAll the base classifiers: \n\nLIST rules:\n===========\n\n"
      "(wage <= 2.5) => class=bad (15.0/2.0)\n => class=good (42.0/5.0)\n\nNumber of Rules : 2\n\n\n"
      "LIST rules:\n===========\n\n(holidays <= 10) => class=bad (20.0/4.0)\n => class=good (37.0/3.0)\n\n"
      "Number of Rules : 2\n" + matrix);
  ASSERT_TRUE(bagged.errors.empty()) << bagged.errors[0].line << ": " << bagged.errors[0].message;
  ASSERT_EQ(bagged.model.combination, Combination::Mean);
  const std::vector<std::string> classes = {"bad", "good"};
  // 13/15 of the first member's first rule, 3/37 of the second's last.
  const double bad = 13 / 15.0 + 3 / 37.0;
  const double good = 2 / 15.0 + 34 / 37.0;
  expectAnswers(bagged.model, {{{"wage", "2"}, {"holidays", "12"}}, {{"wage", "3"}, {"holidays", "12"}}},
                {classAnswer("11", 2, classes, {bad / (bad + good), good / (bad + good)}),
                 classAnswer("11", 2, classes, {(5 / 42.0 + 3 / 37.0) / 2, (37 / 42.0 + 34 / 37.0) / 2})});
  const printout::ReadResult boosted = printout::readModel(
      "Options: -I 2 -W toolkit.learners.rules.OneAttribute\n\nAdaBoostM1: Base classifiers and their weights: \n\n"
      "wage:\n\t< 2.9\t-> bad\n\t>= 2.9\t-> good\n\t?\t-> good\n(48/57 instances correct)\n\n\nWeight: 1.67\n\n"
      "holidays:\n\t< 10.5\t-> bad\n\t>= 10.5\t-> good\n(40/57 instances correct)\n\n\nWeight: 0.85\n\n"
      "Number of performed Iterations: 2\n" + matrix);
  ASSERT_TRUE(boosted.errors.empty()) << boosted.errors[0].line << ": " << boosted.errors[0].message;
  ASSERT_EQ(boosted.model.combination, Combination::Vote);
  // bad 1.67 against good 0.85: exp(0) and exp(0.85 - 1.67) over their sum.
  const double against = std::exp(0.85 - 1.67);
  // holidays missing, no `?` line: its first declared class, bad.
  expectAnswers(boosted.model, {{{"wage", "2"}, {"holidays", "12"}}, {{"wage", "3"}}},
                {classAnswer("11", 1, classes, {1 / (1 + against), against / (1 + against)}),
                 classAnswer("1", 2, classes, {against / (1 + against), 1 / (1 + against)})});
}

// An ensemble of `members` trees, each a chain of `depth` tests on x with a
// leaf beside each.
Model chainEnsemble(std::size_t members, std::size_t depth) {
  std::vector<Tree> trees;
  for (std::size_t m = 0; m < members; ++m) {
    std::vector<Line> lines = {{0, root()}};
    for (std::size_t d = 0; d < depth; ++d) {
      const double split = static_cast<double>(d);
      lines.push_back({d + 1, classLeaf(numberTest(0, Split::LessEqual, split, 1, "x <= " + std::to_string(d)), {0.75, 0.25}, 1)});
      lines.push_back({d + 1, numberTest(0, Split::Greater, split, 2, "x > " + std::to_string(d))});
    }
    lines.back().node = classLeaf(lines.back().node, {0.125, 0.875}, 2);
    trees.push_back(treeOf(lines));
  }
  return classModel({numeric("x")}, {"a", "b"}, trees, members > 1 ? Combination::Mean : Combination::Single);
}

TEST(ModelHeaderTest, SizeGrowsLinearlyWithTheNodes) {
  // Twice the members, or twice the depth: at most a little over twice the
  // bytes (the text that does not grow is a small part of each).
  const std::size_t members = writeModelHeader(chainEnsemble(100, 50), "big", "big.txt").size();
  const std::size_t moreMembers = writeModelHeader(chainEnsemble(200, 50), "big", "big.txt").size();
  EXPECT_LT(moreMembers, members * 21 / 10);
  const std::size_t deep = writeModelHeader(chainEnsemble(1, 5000), "big", "big.txt").size();
  const std::size_t deeper = writeModelHeader(chainEnsemble(1, 10000), "big", "big.txt").size();
  EXPECT_LT(deeper, deep * 21 / 10);
}

// A program that prints, after tree_clear, the class of each of `rows` (a
// row: the sets it makes, in order, each kept for the next rows).
std::string classesOfRows(const std::vector<Row>& rows, const std::string& more = "") {
  std::string main = "#include <stdio.h>\n#include \"tree.h\"\nint main(void) {\n"
                     "    struct tree_input in;\n    tree_clear(&in);\n";
  for (const Row& row : rows) {
    for (const auto& [attribute, value] : row) main += "    tree_set(&in, " + cString(attribute) + ", " + cString(value) + ");\n";
    main += "    printf(\"%d \", tree_classify(&in));\n";
  }
  return main + more + "    printf(\"\\n\");\n    return 0;\n}\n";
}

TEST(ModelHeaderTest, DeepAndWideTreesCompileAndAnswer) {
  // 1,000,000 siblings x <= i under the root, class b for odd i.
  Tree wide;
  wide.nodes.resize(1000001);
  wide.nodes[0].end = wide.nodes.size();
  for (std::size_t i = 1; i < wide.nodes.size(); ++i) {
    Node& node = wide.nodes[i];
    const bool odd = i % 2 == 1;
    node = classLeaf(numberTest(0, Split::LessEqual, static_cast<double>(i), 1), odd ? std::vector<double>{0, 1} : std::vector<double>{1, 0},
                     odd ? 2 : 1);
    node.end = i + 1;
    node.leaf = true;
  }
  // 2,500 values, a leaf each (classes a and b in turn): more constants than
  // one enum need hold.
  std::vector<std::string> values;
  for (std::size_t v = 0; v < 2500; ++v) values.push_back("value" + std::to_string(v));
  struct Case {
    const char* name;
    Model model;
    std::string main;
    std::string expected;
  };
  std::vector<Case> cases;
  // Deep: 10,000 levels. x missing: at each level 1/3 of the path weight goes
  // to a leaf of 0.75 for a, so a gets about 0.75 in all: a; x = -1: the
  // first leaf (a); x = 20000: the last (b).
  cases.push_back({"deep", chainEnsemble(1, 10000), classesOfRows({{}, {{"x", "-1"}}, {{"x", "20000"}}}), "1 1 2 \n"});
  // Wide: x = 1 takes child 1 (b), 999999.5 child 1000000 (a); 2000000 no
  // child: equal shares, a and b 0.5 each: the first largest, a.
  cases.push_back({"wide", classModel({numeric("x")}, {"a", "b"}, {wide}),
                   classesOfRows({{{"x", "1"}}, {{"x", "999999.5"}}, {{"x", "2000000"}}}), "2 1 1 \n"});
  cases.push_back({"many values", namedModel("v", values, {"a", "b"}),
                   classesOfRows({{{"v", "value0"}}, {{"v", "value2499"}}},
                                 "    printf(\"%d %d\", (int)tree_v_value1000_4, (int)tree_v_value2499_4);\n"),
                   "1 2 1001 2500\n"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("tree.h", writeModelHeader(c.model, "tree", "large.txt"));
    dir.write("main.c", c.main);
    std::string failure;
    const Compiler plain = {"C99", "gcc -std=c99 -O0 -Wall -Wextra -Wpedantic -Werror"};
    EXPECT_EQ(compileAndRun(dir, plain, "main.c", failure), c.expected);
    EXPECT_EQ(failure, "");
  }
}

// ---------------------------------------------------------------------------
// Models the writer refuses: each breaks the form printout/model.h gives.

TEST(ModelHeaderTest, ModelsOfABrokenFormAreRefused) {
  struct Case {
    const char* what;
    Model model;
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, auto change) {
    Model model = weatherModel(MissingValues::Spread);
    change(model);
    cases.push_back({what, model});
  };
  add("a distribution of the wrong size", [](Model& m) { m.members[0].nodes[2].distribution = {1}; });
  add("a value code out of range", [](Model& m) { m.members[0].nodes[1].values = {4}; });
  add("a numeric test on a nominal attribute", [](Model& m) { m.members[0].nodes[1].test = Split::Less; });
  add("codes on a numeric attribute", [](Model& m) { m.members[0].nodes[2].test = Split::In; });
  add("a class code out of range", [](Model& m) { m.members[0].nodes[2].classCode = 3; });
  add("an end outside the parent", [](Model& m) { m.members[0].nodes[2].end = 5; });
  add("a leaf with children", [](Model& m) { m.members[0].nodes[1].leaf = true; });
  add("no class", [](Model& m) { m.classes.clear(); });
  add("no member", [](Model& m) { m.members.clear(); });
  add("a vote without weights", [](Model& m) { m.combination = Combination::Vote; });
  add("a negative weight", [](Model& m) { m.members[0].nodes[4].weight = -1; });
  add("a NUL in a value", [](Model& m) { m.attributes[0].values[1] = std::string("over\0cast", 9); });
  add("a test number not finite", [](Model& m) { m.members[0].nodes[2].number = NAN; });
  add("a linear model out of range", [](Model& m) {
    m.predictsNumber = true;
    m.classes.clear();
    for (Node& node : m.members[0].nodes) node.distribution.clear();
    m.members[0].nodes[2].linearModel = 1;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(writeModelHeader(c.model, "tree", "broken.txt"), std::invalid_argument);
  }
  for (const char* prefix : {"_", "_tree", "__x", "tree_", "tr__ee", "9tree", "a-b", ""}) {
    SCOPED_TRACE(prefix);
    EXPECT_THROW(writeModelHeader(weatherModel(MissingValues::Spread), prefix, "p.txt"), std::invalid_argument);
  }
}

}  // namespace
}  // namespace quorvane::classifier
