// Compiles the headers quorvane-classifier writes from pruned-tree printouts,
// as C99 and as C++, and checks every answer of NAME_set, NAME_classify,
// NAME_distribution, NAME_class_count and NAME_class_name against the
// interpreter in tests/classifier_interpreter.h, which reads the printout on
// its own.
//
// The program under test is the built quorvane-classifier, or the one named
// by --classifier=PATH.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/classifier_invariants.h"
#include "tests/classifier_interpreter.h"
#include "tests/check_summary.h"
#include "tests/header_warnings.h"
#include "tests/process.h"
#include "tests/temp_dir.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::runCaptured;
using testing::RunResult;
using testing::runShell;
using testing::shellQuote;
using testing::TempDir;
using testing::interpreter::Model;

std::string gClassifier = QUORVANE_CLASSIFIER_BINARY;

std::string fixture(const std::string& name) {
  return TempDir::readFile(std::string(QUORVANE_PRINTOUT_FIXTURES) + "/" + name);
}

// A printout of tests/fixtures/samples, the learners' own: `folder/name`.
std::string sample(const std::string& name) {
  return TempDir::readFile(std::string(QUORVANE_PRINTOUT_FIXTURES) + "/../samples/" + name);
}

// One NAME_set call: the attribute and the text, as the driver passes them.
using Call = std::pair<std::string, std::string>;
using Row = std::vector<Call>;  // after NAME_clear, in order

// `bytes` as a C string literal: printable ASCII as it is, save `\`, `"` and
// `?` (trigraphs); every other byte as a three-digit octal escape.
std::string cString(const std::string& bytes) {
  std::string literal = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"' || c == '?') {
      literal += '\\';
      literal += c;
    } else if (byte >= 0x20 && byte < 0x7f) {
      literal += c;
    } else {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", byte);
      literal += octal;
    }
  }
  return literal + "\"";
}

std::string describe(const Row& row) {
  std::string text;
  for (const auto& [attribute, value] : row) text += (text.empty() ? "" : ", ") + attribute + "=" + cString(value);
  return text.empty() ? "(nothing set)" : text;
}

// What the header must answer for `row`: a digit per call, the class code.
struct Expected {
  std::string sets;
  testing::interpreter::Answer answer;
};

Expected expect(const Model& model, const Row& row) {
  testing::interpreter::Input input;
  Expected expected;
  for (const auto& [attribute, value] : row) expected.sets += static_cast<char>('0' + model.set(input, attribute, value));
  expected.answer = model.classify(input);
  return expected;
}

// A C program (also C++) that includes `header` and prints "count N" for
// NAME_class_count, for each code from -1 to classes + 1 "name CODE NAME";
// then, for each row, the result of each NAME_set call as a digit, a space,
// the code NAME_classify gives and its NAME_class_name, and on a line of its
// own "d" and what NAME_distribution gives each class.
std::string driverSource(const std::string& prefix, const std::string& header, const std::vector<Row>& rows,
                         std::size_t classes, const std::string& locale = "") {
  std::string source = "#include <locale.h>\n#include <stdio.h>\n#include <string.h>\n#include \"" + header +
                       "\"\n\nstatic const char *const calls[] = {\n";
  for (const Row& row : rows) {
    for (const auto& [attribute, value] : row) source += cString(attribute) + ", " + cString(value) + ", ";
    source += "0,\n";
  }
  source += "0};\n\nint main(void) {\n  struct " + prefix + "_input in;\n  double probability[" + prefix +
            "_class_count];\n  size_t i = 0;\n  int code;\n  int k;\n";
  if (!locale.empty()) {
    // A locale whose decimal point is not '.', for NAME_set to read numbers in.
    source += "  if (!setlocale(LC_ALL, " + cString(locale) +
              ") || strcmp(localeconv()->decimal_point, \".\") == 0) return 3;\n";
  }
  source += "  printf(\"count %d\\n\", (int)" + prefix + "_class_count);\n";
  source += "  for (code = -1; code <= " +
            std::to_string(classes + 1) + "; ++code) printf(\"name %d %s\\n\", code, " + prefix +
            "_class_name(code));\n  for (code = 0; code < " + std::to_string(rows.size()) + "; ++code) {\n    " +
            prefix + "_clear(&in);\n    for (; calls[i]; i += 2) putchar('0' + " + prefix +
            "_set(&in, calls[i], calls[i + 1]));\n    ++i;\n    {\n      const int answer = " + prefix +
            "_classify(&in);\n      printf(\" %d %s\\n\", answer, " + prefix +
            "_class_name(answer));\n    }\n    " + prefix + "_distribution(&in, probability);\n    putchar('d');\n" +
            "    for (k = 0; k < (int)" + prefix + "_class_count; ++k) printf(\" %.17g\", probability[k]);\n" +
            "    putchar('\\n');\n  }\n  return 0;\n}\n";
  return source;
}

// Whether the header's line "d P1 P2 ..." gives each class what `expected`
// does. The header adds the same products in the same order as the
// interpreter, but the sums of weights under a node may be added in another
// order: a few units in the last place apart, no more.
bool sameDistribution(const std::string& line, const std::vector<double>& expected) {
  std::istringstream numbers(line);
  std::string word;
  if (!(numbers >> word) || word != "d") return false;
  for (const double want : expected) {
    if (!(numbers >> word)) return false;
    std::replace(word.begin(), word.end(), ',', '.');  // printed in a locale of a decimal comma
    const double got = std::strtod(word.c_str(), nullptr);
    if (!(std::fabs(got - want) <= 1e-12)) return false;
  }
  return !(numbers >> word);
}

struct Compiler {
  const char* name;
  const char* command;  // followed by " -o PROGRAM SOURCE"
};

// Optimisation enables warnings of its own: C with it, C++ without.
const Compiler kC99 = {"C99", "cc -std=c99 -O2 " QUORVANE_HEADER_C_WARNINGS};
const Compiler kCxx = {"C++", "c++ -x c++ -Wall -Wextra -Wpedantic -Werror"};
const Compiler kClangC99 = {"clang C99", "clang -std=c99 -O2 " QUORVANE_HEADER_C_WARNINGS};
const Compiler kClangCxx = {"clang C++", "clang++ -x c++ -Wall -Wextra -Wpedantic -Werror"};

struct CheckOptions {
  std::string prefix = "tree";
  std::vector<Compiler> compilers = {kC99, kCxx};
  std::string locale;       // set in the driver before any call, when not empty
  std::string environment;  // shell assignments for the driver's run
};

struct Check {
  std::string failure;       // why the check could not run; empty when it ran
  std::size_t compared = 0;  // answers compared
  std::vector<std::string> disagreements;
};

std::ptrdiff_t countOf(const std::string& text, const std::string& part) {
  std::ptrdiff_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Writes the header of `printout` with the program, compiles a driver that
// runs `rows` through it and compares every answer with the interpreter's.
Check checkPrintout(const std::string& printout, const std::vector<Row>& rows, const CheckOptions& options = {}) {
  Check check;
  const Model model(printout);
  if (!model.error().empty()) {
    check.failure = "the interpreter cannot read the printout: " + model.error();
    return check;
  }
  TempDir dir;
  dir.write("tree.txt", printout);
  const std::string in = "cd " + shellQuote(dir.path().string()) + " && ";
  const std::string header = options.prefix + ".h";
  const RunResult made = runCaptured(in + shellQuote(gClassifier) + " --name " + options.prefix + " -o " + header + " tree.txt");
  // Warnings of what the printout cannot fix may come; nothing else may.
  const bool onlyWarnings = made.err.find(": error:") == std::string::npos &&
                            std::count(made.err.begin(), made.err.end(), '\n') ==
                                countOf(made.err, ": warning: ");
  if (made.status != 0 || !onlyWarnings || !made.out.empty()) {
    check.failure = "quorvane-classifier exited " + std::to_string(made.status) + ":\n" + made.err + made.out;
    return check;
  }
  if (const std::string wrong = checkClassifierHeader(dir.read(header), options.prefix); !wrong.empty()) {
    check.failure = "the header is not of the form every header has: " + wrong;
    return check;
  }
  dir.write("check.c", driverSource(options.prefix, header, rows, model.classes().size(), options.locale));

  std::vector<Expected> expected;
  for (const Row& row : rows) expected.push_back(expect(model, row));
  for (const Compiler& compiler : options.compilers) {
    const RunResult built = runCaptured(in + compiler.command + " -o check check.c -lm");
    if (built.status != 0) {
      check.failure = std::string("the header does not compile as ") + compiler.name + ":\n" + built.out + built.err;
      return check;
    }
    const RunResult ran = runCaptured(in + options.environment + " ./check");
    if (ran.status != 0) {
      check.failure = std::string("the ") + compiler.name + " program failed:\n" + ran.err;
      return check;
    }
    std::istringstream answers(ran.out);
    std::string line;
    std::getline(answers, line);
    const std::string count = "count " + std::to_string(model.classes().size());
    ++check.compared;
    if (line != count) check.disagreements.push_back(std::string(compiler.name) + ": '" + line + "' where '" + count + "'");
    for (int code = -1; code <= static_cast<int>(model.classes().size()) + 1; ++code) {
      std::getline(answers, line);
      const std::string want = "name " + std::to_string(code) + " " + model.className(code);
      ++check.compared;
      if (line != want) check.disagreements.push_back(std::string(compiler.name) + ": '" + line + "' where '" + want + "'");
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (!std::getline(answers, line)) line = "<no answer>";
      const Expected& e = expected[r];
      const std::string want = e.sets + " " + std::to_string(e.answer.code) + " " + model.className(e.answer.code);
      std::string distribution;
      if (!std::getline(answers, distribution)) distribution = "<no distribution>";
      check.compared += 2;
      if (line == want && sameDistribution(distribution, e.answer.distribution)) continue;
      std::string shares;
      for (const double share : e.answer.distribution) shares += " " + std::to_string(share);
      check.disagreements.push_back(std::string(compiler.name) + ": " + describe(rows[r]) + ": header says '" + line +
                                    "', " + distribution + "; the tree says '" + want + "', d" + shares);
    }
  }
  return check;
}

std::string summary(const Check& check) { return testing::summarizeCheck(check.failure, check.disagreements); }

// Returns how many answers were compared.
std::size_t expectAgreement(const std::string& printout, const std::vector<Row>& rows, const CheckOptions& options = {}) {
  const Check check = checkPrintout(printout, rows, options);
  EXPECT_TRUE(check.failure.empty() && check.disagreements.empty())
      << summary(check) << "printout:\n" << printout.substr(0, 4000);
  EXPECT_GT(check.compared, rows.size());
  return check.compared;
}

// Texts to set a numeric attribute to: each split as printed, in another
// notation, and the closest doubles on either side; beyond the smallest and
// the largest split.
std::vector<std::string> numericTexts(const std::vector<std::string>& splits) {
  std::vector<std::string> texts;
  double low = 0, high = 0;
  for (std::size_t i = 0; i < splits.size(); ++i) {
    const double split = std::strtod(splits[i].c_str(), nullptr);
    low = i == 0 ? split : std::min(low, split);
    high = i == 0 ? split : std::max(high, split);
    char text[64];
    texts.push_back(splits[i]);
    for (const double x : {std::nextafter(split, -INFINITY), std::nextafter(split, INFINITY)}) {
      std::snprintf(text, sizeof text, "%.17g", x);
      texts.push_back(text);
    }
    std::snprintf(text, sizeof text, "%.17e", split);
    texts.push_back(text);
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", low - 1);
  texts.push_back(text);
  std::snprintf(text, sizeof text, "%.17g", high + 1);
  texts.push_back(text);
  return texts;
}

// What a row may do with one attribute: nothing (nullopt) or set it to a text.
std::vector<std::optional<std::string>> choices(const Model& model, const std::string& attribute) {
  std::vector<std::optional<std::string>> options{std::nullopt, std::string("?")};
  if (model.isNumeric(attribute)) {
    for (const std::string& text : numericTexts(model.splits(attribute))) options.push_back(text);
  } else {
    for (const std::string& value : model.values(attribute)) options.push_back(value);
    options.push_back(std::string("no such value"));
  }
  return options;
}

// Rows for `model`: every combination of every attribute's choices when
// there are at most `limit`; else each choice of each attribute with the
// others drawn at random, and random rows up to `limit`. Then rows that set
// an attribute twice, set one the tree lacks, and give a numeric attribute
// texts that are no C number.
std::vector<Row> rowsFor(const Model& model, std::size_t limit = 3000, unsigned seed = 1) {
  std::vector<std::vector<std::optional<std::string>>> options;
  std::size_t combinations = 1;
  for (const std::string& attribute : model.attributes()) {
    options.push_back(choices(model, attribute));
    combinations = std::min(combinations * options.back().size(), limit + 1);
  }
  const std::vector<std::string>& attributes = model.attributes();
  auto row = [&](const std::vector<std::size_t>& pick) {
    Row r;
    for (std::size_t a = 0; a < attributes.size(); ++a) {
      if (options[a][pick[a]]) r.emplace_back(attributes[a], *options[a][pick[a]]);
    }
    return r;
  };
  std::vector<Row> rows;
  std::vector<std::size_t> pick(attributes.size(), 0);
  if (combinations <= limit) {
    for (std::size_t n = 0; n < combinations; ++n) {
      rows.push_back(row(pick));
      for (std::size_t a = 0; a < pick.size() && ++pick[a] == options[a].size(); ++a) pick[a] = 0;
    }
  } else {
    std::mt19937 random(seed);
    auto draw = [&] {
      for (std::size_t a = 0; a < pick.size(); ++a) pick[a] = random() % options[a].size();
    };
    for (std::size_t a = 0; a < attributes.size(); ++a) {
      for (std::size_t choice = 0; choice < options[a].size(); ++choice) {
        draw();
        pick[a] = choice;
        rows.push_back(row(pick));
      }
    }
    while (rows.size() < limit) {
      draw();
      rows.push_back(row(pick));
    }
  }
  rows.push_back({{"no such attribute", "x"}});
  for (std::size_t a = 0; a < attributes.size(); ++a) {
    const std::string first = *options[a][2];
    // A later call replaces an earlier one; a text that is no value leaves it missing.
    rows.push_back({{attributes[a], first}, {attributes[a], "?"}});
    rows.push_back({{attributes[a], first}, {attributes[a], "no such value"}});
    rows.push_back({{attributes[a], "?"}, {attributes[a], first}});
    if (model.isNumeric(attributes[a])) {
      for (const char* text : {"", "abc", "1.5x", "0x10", "inf", "nan", "1e", "--1", "1e+", "+", " 1", "1 "}) {
        rows.push_back({{attributes[a], first}, {attributes[a], text}});
      }
      for (const char* text : {"+1.5", "-2E+3", "1.", ".5", "-.5e1", "0.", "."}) rows.push_back({{attributes[a], text}});
    } else {
      // Case and spaces count: a value is matched byte for byte.
      std::string shouted = first;
      for (char& c : shouted) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
      rows.push_back({{attributes[a], shouted}});
      rows.push_back({{attributes[a], first + " "}});
      rows.push_back({{attributes[a], ""}});
    }
  }
  return rows;
}

const char* const kFixtures[] = {
    "nominal.txt",      "numeric.txt",          "number_forms.txt",         "mixed.txt",
    "single_leaf.txt",  "bracketed_iris.txt",   "empty_leaf.txt",           "tie_matrix_order.txt",
    "matrix_three_classes.txt", "matrix_lacks_class.txt", "odd_names.txt", "spaced_values.txt",
    "full_printout.txt",
};

// Printouts no fixture file shows: held-out counts on every leaf, a tree of
// no weight at all.
const char kHeldOutChanges[] =
    "checking = low\n"
    "|   duration < 22.5 : good (20/5) [9/4]\n"
    "|   duration >= 22.5 : bad (2/0) [3/3]\n"
    "checking = high : good (30/3) [14/0]\n"
    "checking = none : bad (6/1) [2/0]\n";
const char kNoWeight[] = "colour = red: stop (0.0)\ncolour = green: go (0.0)\n";

class FixtureTest : public ::testing::TestWithParam<const char*> {};

TEST_P(FixtureTest, HeaderAnswersAsTheTreeOnEveryRow) {
  const std::string printout = fixture(GetParam());
  const Model model(printout);
  ASSERT_EQ(model.error(), "");
  const std::vector<Row> rows = rowsFor(model);
  std::cout << "[          ] " << expectAgreement(printout, rows) << " answers compared, as C and as C++\n";
}

std::string fixtureName(const ::testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  name = name.substr(name.rfind('/') + 1);
  name = name.substr(0, name.find(".txt"));
  std::replace(name.begin(), name.end(), '-', '_');
  std::replace(name.begin(), name.end(), '.', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Printouts, FixtureTest, ::testing::ValuesIn(kFixtures), fixtureName);

// The learners' own printouts of the two layouts the interpreter reads.
const char* const kSamples[] = {
    "single/labor.pruned.txt",  "single/labor.prunedb.txt", "single/iris.prunedb.txt",
    "single/weather.nominal.prunedb.txt", "single/labor.errtree.txt", "single/labor.rnd.txt",
};

class SampleTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SampleTest, HeaderAnswersAsTheTreeOnEveryRow) {
  const std::string printout = sample(GetParam());
  const Model model(printout);
  ASSERT_EQ(model.error(), "");
  std::cout << "[          ] " << expectAgreement(printout, rowsFor(model)) << " answers compared, as C and as C++\n";
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleTest, ::testing::ValuesIn(kSamples), fixtureName);

TEST(FixtureTest, LiteralPrintoutsAgreeOnEveryRow) {
  for (const char* printout : {kHeldOutChanges, kNoWeight}) {
    SCOPED_TRACE(printout);
    const Model model(printout);
    ASSERT_EQ(model.error(), "");
    expectAgreement(printout, rowsFor(model));
  }
}

// Fixtures of forms no learner prints: refused at a line, and nothing
// written. Their cases live on in kHeldOutChanges and kNoWeight; a gap
// between two numeric tests has no printout at all.
TEST(FixtureTest, FixturesOfNoLearnersLayoutAreRefusedAtTheirLine) {
  const struct {
    const char* fixture;
    const char* line;  // where the error is
    const char* why;
  } cases[] = {
      {"bracketed_changes.txt", "4", "held-out counts '[14]' without their errors"},
      {"empty_tree.txt", "2", "a held-out leaf in a pruned tree"},
      {"numeric_gap.txt", "2", "'<= 1' and '> 2': the split prints one number on both lines"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + ": " + c.why);
    TempDir dir;
    dir.write("tree.txt", fixture(c.fixture));
    const RunResult made =
        runCaptured("cd " + shellQuote(dir.path().string()) + " && " + shellQuote(gClassifier) + " -o tree.h tree.txt");
    EXPECT_EQ(made.status, 1);
    EXPECT_EQ(made.err.rfind(std::string("tree.txt:") + c.line + ":", 0), 0u) << made.err;
    EXPECT_EQ(std::count(made.err.begin(), made.err.end(), '\n'), 1) << made.err;
    EXPECT_FALSE(fs::exists(dir.path() / "tree.h"));
  }
}

// What each printout is there to show, answered by hand from its numbers: the
// interpreter must give these, and so must the header. A distribution, where
// given, is what NAME_distribution gives, in class-code order (the matrix's
// order, then first appearance).
TEST(FixtureTest, KnownAnswers) {
  struct Case {
    std::string name;
    std::string printout;
    Row row;
    const char* expected;
    std::vector<double> distribution;  // empty: not worked out
    const char* why;
  };
  const std::string nominal = fixture("nominal.txt");
  const std::string numeric = fixture("numeric.txt");
  const std::string emptyLeaf = fixture("empty_leaf.txt");
  const std::string full = fixture("full_printout.txt");
  const std::string odd = fixture("odd_names.txt");
  const std::string spaced = fixture("spaced_values.txt");
  const std::string binary = sample("single/weather.nominal.prunedb.txt");
  const Case cases[] = {
      // nominal.txt: classes no, yes; outlook weighs sunny 5, overcast 4, rainy 5.
      {"nominal", nominal, {{"outlook", "overcast"}}, "yes", {0, 1}, "a leaf"},
      {"nominal", nominal, {{"outlook", "sunny"}, {"humidity", "normal"}}, "yes", {0.5, 0.5},
       "one leaf reached: its printed class, though (2.0/1.0) gives each class one"},
      {"nominal", nominal, {{"outlook", "sunny"}}, "no", {0.8, 0.2},
       "humidity missing: 3/5 of high's no, 2/5 of normal's half and half"},
      {"nominal", nominal, {}, "yes", {6.0 / 14, 8.0 / 14},
       "all missing: no 5/14 * 0.8 + 5/14 * 2/5, yes the rest"},
      // numeric.txt: three classes, so a leaf's errors go to no class.
      {"numeric", numeric, {{"petalwidth", "0.6"}}, "Iris-setosa", {1, 0, 0}, "<= holds at the split"},
      {"numeric", numeric, {{"petalwidth", "1.6"}, {"petallength", "5"}}, "Iris-versicolor", {1.0 / 6, 2.0 / 3, 1.0 / 6},
       "three levels down to (3.0/1.0), its 1 error split between the other two classes"},
      {"numeric", numeric, {{"petalwidth", "1.6"}}, "Iris-versicolor",
       {1.0 / 36, 48.0 / 54 * (47.0 / 48) + 6.0 / 54 * (2.0 / 3), 1.0 / 36},
       "petallength missing: W 48 and 3 + 3 share it"},
      {"number_forms", fixture("number_forms.txt"), {{"x", "-0.25"}}, "low", {1, 0, 0}, "a negative split"},
      {"number_forms", fixture("number_forms.txt"), {{"x", "0"}, {"y", "1e-4"}, {"z", "3"}}, "mid", {0, 1, 0},
       "an exponent at the split"},
      {"mixed", fixture("mixed.txt"), {{"outlook", "rainy"}, {"windy", "TRUE"}, {"temperature", "71.6"}}, "yes", {1, 0},
       "numeric below nominal"},
      {"single_leaf", fixture("single_leaf.txt"), {}, "yes", {4.0 / 9},
       "the one leaf; its one class gets (9 - 5) / 9, the errors no class"},
      // The held-out layout: the brackets count in what a leaf gives.
      {"bracketed_iris", fixture("bracketed_iris.txt"), {{"petallength", "2.45"}, {"petalwidth", "1"}},
       "Iris-versicolor", {1.5 / 45, (29.0 + 13) / 45, 1.5 / 45}, ">= holds at the split; (30/1) [15/2]"},
      {"held-out changes", kHeldOutChanges, {{"checking", "low"}, {"duration", "30"}}, "good", {3.0 / 5, 2.0 / 5},
       "bad (2/0) [3/3]: the held-out errors outweigh it, good 0 + 3 of 5"},
      {"held-out changes", kHeldOutChanges, {{"checking", "none"}}, "bad", {1.0 / 8, 7.0 / 8}, "bad (6/1) [2/0]"},
      {"held-out changes", kHeldOutChanges, {{"checking", "low"}}, "good",
       {20.0 / 22 * (20.0 / 29) + 2.0 / 22 * (3.0 / 5), 20.0 / 22 * (9.0 / 29) + 2.0 / 22 * (2.0 / 5)},
       "duration missing: shared by W 20 and 2, the held-out counts left out"},
      // empty_leaf.txt: classes no, yes; the tree holds no 3, yes 6.
      {"empty_leaf", emptyLeaf, {{"outlook", "sunny"}, {"humidity", "low"}}, "yes", {0.6, 0.4},
       "an empty leaf reached: its printed class, and its node's distribution, no 3 and yes 2"},
      {"empty_leaf", emptyLeaf, {{"outlook", "rainy"}}, "no", {1.0 / 3, 2.0 / 3},
       "an empty leaf under the root: the whole tree's distribution"},
      {"empty_leaf", emptyLeaf, {{"outlook", "foggy"}, {"windy", "TRUE"}}, "no", {1.0 / 3, 2.0 / 3},
       "a node of no weight: the distribution of the one above it"},
      {"empty_leaf", emptyLeaf, {{"outlook", "foggy"}}, "yes", {1.0 / 3, 2.0 / 3},
       "windy missing at a node of no weight: equal shares, and the sums decide"},
      {"no weight", kNoWeight, {{"colour", "green"}}, "go", {0, 1}, "nothing anywhere: the printed class alone"},
      {"no weight", kNoWeight, {}, "stop", {0.5, 0.5}, "no weight: equal shares, and the tie goes to the first class"},
      {"tie_matrix_order", fixture("tie_matrix_order.txt"), {{"windy", "FALSE"}, {"outlook", "sunny"}}, "no", {0.5, 0.5},
       "one leaf reached: its printed no, though (2.0/1.0) ties and the matrix lists yes first"},
      {"tie_matrix_order", fixture("tie_matrix_order.txt"), {{"windy", "FALSE"}}, "yes", {0.75, 0.25},
       "outlook missing: half of (2.0/1.0), half of rainy's yes"},
      {"matrix_three_classes", fixture("matrix_three_classes.txt"), {{"petalwidth", "1"}}, "Iris-versicolor",
       {0.015, 0.5, 0.485}, "halves of (50.0/1.0) and (50.0/2.0); errors split between the two other classes"},
      {"matrix_lacks_class", fixture("matrix_lacks_class.txt"), {}, "go", {1.0 / 3, 1.0 / 3, 1.0 / 3},
       "three equal thirds: go is first in the matrix"},
      {"matrix_lacks_class", fixture("matrix_lacks_class.txt"), {{"colour", "amber"}}, "wait", {0, 0, 1},
       "a class the matrix lacks comes after its classes"},
      {"odd_names", odd, {{"node-caps", "yes"}, {"deg-malig", "2"}, {"2nd", "<3"}}, "if", {}, "a value '<3', a class 'if'"},
      {"odd_names", odd, {{"node-caps", "no"}, {"int", "what?\?="}}, "no-recurrence-events", {}, "a trigraph in a value"},
      {"odd_names", odd, {{"node-caps", "no"}, {"int", "a-b"}}, "say\"hi\"", {}, "a quote in a class"},
      {"odd_names", odd, {{"node-caps", "no"}, {"int", "a_b"}}, "back\\slash", {}, "a backslash in a class"},
      {"odd_names", odd, {{"node-caps", "no"}, {"int", "caf\xc3\xa9"}, {"if", "'(2.45-4.75]'"}}, "int", {},
       "bytes above 0x7f in a value"},
      // spaced_values.txt: classes stay home, go out.
      {"spaced_values", spaced, {{"sky", "a: b"}, {"label", "x: y"}}, "go out", {0, 1}, "colons in values"},
      {"spaced_values", spaced, {{"sky", "partly cloudy"}, {"wind speed", "low "}}, "go out", {0, 1},
       "spaces in names; a value ends where ': ' begins, its space kept"},
      {"spaced_values", spaced, {{"sky", "partly cloudy"}, {"wind speed", "low"}}, "go out", {0.4, 0.6},
       "'low' is no value of the tree: missing, so 2/5 and 3/5"},
      // full_printout.txt: the matrix gives yes, no.
      {"full_printout", full, {{"outlook", "rainy"}}, "yes", {0.5, 0.5}, "a tie; the matrix lists yes first, the tree no"},
      {"full_printout", full, {{"outlook", "sunny"}, {"humidity", "75.000001"}}, "yes", {1, 0},
       "<= 75 holds within 1e-6 above the split"},
      {"full_printout", full, {{"outlook", "sunny"}, {"humidity", "75.0000011"}}, "no", {0, 1},
       "more than 1e-6 above the split"},
      // Binary nominal splits: classes yes, no.
      {"binary splits", binary, {{"outlook", "foggy"}, {"humidity", "high"}}, "no", {0.2, 0.8},
       "a value the tree never prints takes the != branch; (5.0/1.0)"},
      {"binary splits", binary, {{"outlook", "sunny"}, {"humidity", "low"}}, "yes", {0.8, 0.2}, "!= high"},
      {"binary splits", binary, {{"outlook", "sunny"}}, "yes", {0.5, 0.5},
       "humidity missing: halves of no 4/5 and yes 4/5, a tie for the first class"},
      {"binary splits", binary, {}, "yes", {9.0 / 14, 5.0 / 14}, "all missing: overcast 4/14, the rest half and half"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + ": " + describe(c.row) + ": " + c.why);
    const Model model(c.printout);
    ASSERT_EQ(model.error(), "");
    const testing::interpreter::Answer answer = expect(model, c.row).answer;
    EXPECT_EQ(model.className(answer.code), c.expected);
    if (!c.distribution.empty()) {
      ASSERT_EQ(answer.distribution.size(), c.distribution.size());
      for (std::size_t k = 0; k < c.distribution.size(); ++k) EXPECT_NEAR(answer.distribution[k], c.distribution[k], 1e-12) << k;
    }
    expectAgreement(c.printout, {c.row});
  }
}

// A random printout, as the learner would print it, of the pruned layout or
// the spaced one. Nominal attributes n0..n3 with their values (binary splits
// `= v` / `!= v` among them in the pruned layout), numeric ones x0..x2 split on
// multiples of 0.25 (or, in some, the odd names above); leaves with (w),
// (w/e), or in the spaced layout (w/e) and perhaps [hw/he] on every leaf;
// some empty; sometimes a confusion matrix that orders the classes its own
// way.
enum class Kind { Nominal, Numeric, Mixed };

// Names as data has them, for printouts with odd names: ones that map to
// the same identifier, keywords, names of the header's own parts, bytes to
// escape in strings and comments.
const char* const kOddAttributes[] = {"node-caps", "node_caps", "node caps", "class"};
const char* const kOddNumeric[] = {"deg-malig", "2nd", "int"};
const char* const kOddValues[] = {"a-b", "a_b", "a b", "'(-inf-2.45]'", "if", "name", "yes", "*/", "/*", "what?\?/",
                                  "\\", "say\"hi\"", "caf\xc3\xa9", "x//y"};
const char* const kOddClasses[] = {"c-0", "c_0", "*/ if", "say?\?=\"hi\"", "yes"};

std::string randomPrintout(std::mt19937& random, Kind kind) {
  auto chance = [&](double p) { return std::bernoulli_distribution(p)(random); };
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const bool odd = chance(0.3);
  auto className = [&](int c) { return odd ? std::string(kOddClasses[c]) : "c" + std::to_string(c); };
  auto nominalName = [&](int a) { return odd ? std::string(kOddAttributes[a]) : "n" + std::to_string(a); };
  auto numericName = [&](int a) { return odd ? std::string(kOddNumeric[a]) : "x" + std::to_string(a); };
  auto valueName = [&](int a, int v) {
    return odd ? std::string(kOddValues[static_cast<std::size_t>(a * 5 + v) % std::size(kOddValues)])
               : "v" + std::to_string(v);
  };
  // The pruned layout (`: ` leaves, <= > = !=), or the spaced one (` : `
  // leaves, < >= =) with held-out counts on every leaf or on none.
  const bool spaced = chance(0.4);
  const bool heldOut = spaced && chance(0.7);
  const char* colon = spaced ? " : " : ": ";
  const int classCount = pick(2, 4);
  std::vector<int> valueCounts;
  for (int i = 0; i < 4; ++i) valueCounts.push_back(pick(2, 4));
  std::vector<std::string> usedClasses;
  const int maxDepth = pick(1, 6);
  int leaves = 0;
  int nodes = 1;  // the root, printed as no line

  auto number = [&](bool integral) {
    if (integral) return std::to_string(pick(0, 20));
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", pick(0, 200) / 10.0);
    return std::string(text);
  };
  auto leaf = [&]() {
    ++leaves;
    const std::string name = className(pick(0, classCount - 1));
    if (std::find(usedClasses.begin(), usedClasses.end(), name) == usedClasses.end()) usedClasses.push_back(name);
    std::string text = name + " (";
    if (chance(0.1)) return text + (spaced ? std::string("0/0)") + (heldOut ? " [0/0]" : "") : "0.0)");
    const std::string w = number(spaced);
    const double wv = std::strtod(w.c_str(), nullptr);
    if (spaced || chance(0.5)) {
      char e[32];
      const double errors = std::floor(wv * pick(0, 10) / 10.0);
      std::snprintf(e, sizeof e, spaced ? "%.0f" : "%.1f", errors);
      text += w + "/" + e;
    } else {
      text += w;
    }
    text += ")";
    if (heldOut) {
      const int hw = pick(0, 12);
      text += " [" + std::to_string(hw) + "/" + std::to_string(pick(0, hw)) + "]";
    }
    return text;
  };

  std::string tree;
  auto grow = [&](auto& self, int depth) -> void {
    std::string markers;
    for (int level = 0; level < depth; ++level) markers += "|   ";
    const bool numeric = kind == Kind::Numeric || (kind == Kind::Mixed && chance(0.5));
    std::vector<std::string> tests;
    if (numeric) {
      const std::string attribute = numericName(pick(0, 2));
      char split[32];
      std::snprintf(split, sizeof split, "%g", pick(-8, 8) * 0.25);
      tests = {attribute + (spaced ? " < " : " <= ") + split, attribute + (spaced ? " >= " : " > ") + split};
    } else if (!spaced && chance(0.3)) {
      // A binary split: the value, then every other value.
      const int attribute = pick(0, 3);
      const std::string value = valueName(attribute, pick(0, valueCounts[static_cast<std::size_t>(attribute)] - 1));
      tests = {nominalName(attribute) + " = " + value, nominalName(attribute) + " != " + value};
    } else {
      const int attribute = pick(0, 3);
      std::vector<int> values;
      for (int v = 0; v < valueCounts[static_cast<std::size_t>(attribute)]; ++v) {
        if (chance(0.85)) values.push_back(v);  // some values without a branch
      }
      if (values.empty()) values.push_back(pick(0, valueCounts[static_cast<std::size_t>(attribute)] - 1));
      std::shuffle(values.begin(), values.end(), random);
      for (const int v : values) tests.push_back(nominalName(attribute) + " = " + valueName(attribute, v));
    }
    for (const std::string& test : tests) {
      ++nodes;
      if (depth + 1 >= maxDepth || chance(0.4)) {
        tree += markers + test + colon + leaf() + "\n";
      } else {
        tree += markers + test + "\n";
        self(self, depth + 1);
      }
    }
  };
  grow(grow, 0);

  std::string printout;
  const bool whole = chance(0.5);
  if (whole) printout += spaced ? "fast tree\n==========\n\n" : "pruned tree\n------------------\n\n";
  printout += tree;
  // The totals, after a blank line: the leaves and the nodes, the root
  // among them.
  if (whole && !spaced) printout += "\nNumber of Leaves  : \t" + std::to_string(leaves) + "\n";
  if (whole) printout += "\nSize of the tree : " + std::string(spaced ? "" : "\t") + std::to_string(nodes) + "\n";
  if (chance(0.5)) {
    // The matrix: the classes in an order of its own, sometimes with a class
    // no leaf has, sometimes without one that a leaf has.
    std::vector<std::string> declared = usedClasses;
    if (chance(0.3)) declared.push_back(className(4));
    std::shuffle(declared.begin(), declared.end(), random);
    if (declared.size() > 1 && chance(0.2)) declared.pop_back();
    printout += "\n=== Confusion Matrix ===\n\n ";
    for (std::size_t k = 0; k < declared.size(); ++k) printout += std::string(" ") + static_cast<char>('a' + k);
    printout += "   <-- classified as\n";
    for (std::size_t k = 0; k < declared.size(); ++k) {
      for (std::size_t j = 0; j < declared.size(); ++j) printout += j == k ? " 5" : " 0";
      printout += std::string(" | ") + static_cast<char>('a' + k) + " = " + declared[k] + "\n";
    }
  }
  if (chance(0.1)) {
    std::string crlf;
    for (const char c : printout) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    printout = crlf;
  }
  return printout;
}

struct RandomBlock {
  Kind kind;
  int block;
};

void PrintTo(const RandomBlock& b, std::ostream* out) {
  const char* kinds[] = {"nominal", "numeric", "mixed"};
  *out << kinds[static_cast<int>(b.kind)] << " block " << b.block;
}

class RandomPrintoutTest : public ::testing::TestWithParam<RandomBlock> {};

TEST_P(RandomPrintoutTest, AgreesWithTheInterpreter) {
  const int seedsPerBlock = 8;
  const RandomBlock b = GetParam();
  const int first = static_cast<int>(b.kind) * 1000 + b.block * seedsPerBlock;
  std::size_t compared = 0;
  for (int seed = first; seed < first + seedsPerBlock; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    const std::string printout = randomPrintout(random, b.kind);
    const Model model(printout);
    ASSERT_EQ(model.error(), "") << printout;
    compared += expectAgreement(printout, rowsFor(model, 400, static_cast<unsigned>(seed)));
  }
  std::cout << "[          ] " << compared << " answers compared, as C and as C++, on " << seedsPerBlock
            << " printouts\n";
}

std::string blockName(const ::testing::TestParamInfo<RandomBlock>& info) {
  const char* kinds[] = {"Nominal", "Numeric", "Mixed"};
  return kinds[static_cast<int>(info.param.kind)] + std::to_string(info.param.block);
}

// 3 kinds, 3 blocks of 8 seeds each: 72 printouts, run in parallel by CTest.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomPrintoutTest,
                         ::testing::Values(RandomBlock{Kind::Nominal, 0}, RandomBlock{Kind::Nominal, 1},
                                           RandomBlock{Kind::Nominal, 2}, RandomBlock{Kind::Numeric, 0},
                                           RandomBlock{Kind::Numeric, 1}, RandomBlock{Kind::Numeric, 2},
                                           RandomBlock{Kind::Mixed, 0}, RandomBlock{Kind::Mixed, 1},
                                           RandomBlock{Kind::Mixed, 2}),
                         blockName);

// NAME_set reads a number alike whatever the program's locale: here one
// whose decimal point is a comma, made for the test with localedef.
TEST(LocaleTest, NumbersAreReadAlikeInALocaleWithADecimalComma) {
  TempDir locales;
  const RunResult made = runCaptured("localedef -i de_DE -f UTF-8 " + shellQuote(locales.file("de_DE.UTF-8")));
  if (made.status > 1 || !fs::exists(locales.file("de_DE.UTF-8"))) {
    GTEST_SKIP() << "localedef cannot make de_DE.UTF-8 here:\n" << made.err;
  }
  CheckOptions options;
  options.locale = "de_DE.UTF-8";
  options.environment = "LOCPATH=" + shellQuote(locales.path().string());
  for (const char* name : {"numeric.txt", "number_forms.txt", "mixed.txt"}) {
    SCOPED_TRACE(name);
    const std::string printout = fixture(name);
    const Model model(printout);
    std::vector<Row> rows = rowsFor(model);
    for (const std::string& attribute : model.attributes()) {
      if (!model.isNumeric(attribute)) continue;
      rows.push_back({{attribute, "1,5"}});  // the locale's form is no C number
      // Longer than any buffer a reader might keep on its stack.
      rows.push_back({{attribute, "0." + std::string(100, '0') + "15e+101"}});
      rows.push_back({{attribute, "-" + std::string(100, '1') + ".5e-99"}});
    }
    expectAgreement(printout, rows, options);
  }
}

const std::vector<Compiler> kEveryCompiler = {kC99, kCxx, kClangC99, kClangCxx};

TEST(LargeTreeTest, FlatTreeOfTwentyThousandSiblings) {
  const int siblings = 20000;
  std::string printout;
  for (int i = 0; i < siblings; ++i) {
    printout += "a = v" + std::to_string(i) + ": c" + std::to_string(i % 7) + " (" + std::to_string(1 + i % 3) + ".0)\n";
  }
  std::vector<Row> rows{{}, {{"a", "?"}}, {{"a", "v"}}};
  for (int i = 0; i < siblings; ++i) rows.push_back({{"a", "v" + std::to_string(i)}});
  CheckOptions options;
  options.compilers = kEveryCompiler;
  expectAgreement(printout, rows, options);
}

// The tables may pick narrower index types for smaller trees: the last tree
// whose nodes (the root and its leaves) fit in 16 bits, and the first that
// does not.
TEST(LargeTreeTest, FlatTreesAroundSixteenBitNodeIndices) {
  for (const int siblings : {65534, 65535}) {
    SCOPED_TRACE(std::to_string(siblings) + " siblings");
    std::string printout;
    for (int i = 0; i < siblings; ++i) {
      printout += "a = v" + std::to_string(i) + ": c" + std::to_string(i % 5) + " (" + std::to_string(1 + i % 3) + ".0)\n";
    }
    std::vector<Row> rows{{}, {{"a", "?"}}};
    for (int i = 0; i < siblings; i += (i > siblings - 10 ? 1 : 97)) rows.push_back({{"a", "v" + std::to_string(i)}});
    CheckOptions options;
    options.compilers = {kC99};
    expectAgreement(printout, rows, options);
  }
}

// The benchmark's printout, smaller: a title and statistics around a whole
// tree of ten classes, 64 nominal and 16 numeric attributes; with more than
// 2^15 nodes, so that a writer that splits its tables into blocks of 2^14
// rows has several. And the bench's trees of one kind of test, of 1,073
// nodes: every numeric node's children from the walk's arrays, pairs of
// leaves among them; lists of codes; the leaves' weights apart from the
// inner nodes'; the rows of classes no leaf names shared among the others.
TEST(LargeTreeTest, BenchmarkPrintouts) {
  for (const char* arguments : {"--nodes 40001 7", "--nodes 1073 1 numeric", "--nodes 1073 1 nominal"}) {
    SCOPED_TRACE(arguments);
    const RunResult generated = runCaptured(shellQuote(QUORVANE_GENERATE_PRINTOUT) + " " + arguments);
    ASSERT_EQ(generated.status, 0) << generated.err;
    const Model model(generated.out);
    ASSERT_EQ(model.error(), "");
    ASSERT_EQ(model.classes().size(), 10u);
    // Rows that set a third of the attributes, or nine in ten, each to one of
    // its choices.
    std::mt19937 random(7);
    std::vector<Row> rows;
    for (int r = 0; r < 500; ++r) {
      Row row;
      for (const std::string& attribute : model.attributes()) {
        if (random() % 30 >= (r % 2 == 0 ? 10u : 27u)) continue;
        const auto options = choices(model, attribute);
        if (const auto& choice = options[random() % options.size()]) row.emplace_back(attribute, *choice);
      }
      rows.push_back(row);
    }
    CheckOptions options;
    options.compilers = {kC99};
    expectAgreement(generated.out, rows, options);
  }
}

TEST(LargeTreeTest, ChainOfAThousandLevels) {
  // Level i tests a<i>: "stop" ends in a leaf, "go" leads deeper; every
  // third level tests a number instead.
  const int depth = 1000;
  std::string printout;
  std::string markers;
  auto attribute = [](int i) { return (i % 3 == 2 ? "x" : "a") + std::to_string(i); };
  for (int i = 0; i < depth; ++i) {
    const std::string leaf = ": c" + std::to_string(i % 5) + " (" + std::to_string(1 + i % 4) + ".0)\n";
    const std::string last = i + 1 == depth ? ": end (1.0)\n" : "\n";
    if (i % 3 == 2) {
      printout += markers + attribute(i) + " <= 0.5" + leaf;
      printout += markers + attribute(i) + " > 0.5" + last;
    } else {
      printout += markers + attribute(i) + " = stop" + leaf;
      printout += markers + attribute(i) + " = go" + last;
    }
    markers += "|   ";
  }
  // Rows that go k levels down, then stop there, leave the rest missing, or
  // stop at the bottom.
  std::vector<Row> rows;
  for (int k = 0; k <= depth; k += (k < 20 || k > depth - 20) ? 1 : 37) {
    for (int end = 0; end < 2; ++end) {
      Row row;
      for (int i = 0; i < k; ++i) row.emplace_back(attribute(i), i % 3 == 2 ? "1" : "go");
      if (end == 0 && k < depth) row.emplace_back(attribute(k), k % 3 == 2 ? "0.5" : "stop");
      rows.push_back(row);
    }
  }
  CheckOptions options;
  options.compilers = kEveryCompiler;
  expectAgreement(printout, rows, options);
}

// Two classifiers in one program: two headers of different names in one
// translation unit, and both in each of two translation units linked
// together, as C and as C++.
TEST(TwoClassifiersTest, InOneFileAndInTwoTranslationUnits) {
  const Model weather(fixture("nominal.txt"));
  const Model iris(fixture("numeric.txt"));
  TempDir dir;
  dir.write("weather.txt", fixture("nominal.txt"));
  dir.write("iris.txt", fixture("numeric.txt"));
  const std::string in = "cd " + shellQuote(dir.path().string()) + " && ";
  for (const char* name : {"weather", "iris"}) {
    const RunResult made = runCaptured(in + shellQuote(gClassifier) + " -o " + name + ".h " + name + ".txt");
    ASSERT_EQ(made.status, 0) << made.err;
  }
  const std::string useBoth =
      "#include <stdio.h>\n#include \"weather.h\"\n#include \"iris.h\"\n"
      "static const char *weather_of(const char *outlook, const char *humidity) {\n"
      "  struct weather_input in;\n  weather_clear(&in);\n"
      "  weather_set(&in, \"outlook\", outlook);\n  weather_set(&in, \"humidity\", humidity);\n"
      "  return weather_class_name(weather_classify(&in));\n}\n"
      "static const char *iris_of(const char *width, const char *length) {\n"
      "  struct iris_input in;\n  iris_clear(&in);\n"
      "  iris_set(&in, \"petalwidth\", width);\n  iris_set(&in, \"petallength\", length);\n"
      "  return iris_class_name(iris_classify(&in));\n}\n";
  const std::string main =
      "int main(void) {\n"
      "  printf(\"%s %s %s\\n\", weather_of(\"sunny\", \"high\"), weather_of(\"rainy\", \"?\"), other_weather(\"?\", \"?\"));\n"
      "  printf(\"%s %s %s\\n\", iris_of(\"0.5\", \"1\"), iris_of(\"1.6\", \"5\"), other_iris(\"2\", \"?\"));\n"
      "  printf(\"%d %d\\n\", (int)weather_class_count, (int)iris_class_count);\n"
      "  return 0;\n}\n";
  const std::string declarations =
      "const char *other_weather(const char *outlook, const char *humidity);\n"
      "const char *other_iris(const char *width, const char *length);\n";
  // The same calls, the last of each line through a function beside them or
  // in the other translation unit.
  dir.write("one.c", useBoth +
                         "static const char *other_weather(const char *o, const char *h) { return weather_of(o, h); }\n"
                         "static const char *other_iris(const char *w, const char *l) { return iris_of(w, l); }\n" +
                         main);
  dir.write("first.c", useBoth + declarations + main);
  dir.write("second.c", useBoth + declarations +
                            "const char *other_weather(const char *o, const char *h) { return weather_of(o, h); }\n"
                            "const char *other_iris(const char *w, const char *l) { return iris_of(w, l); }\n");

  // What the interpreter answers for the same calls.
  auto answer = [](const Model& model, const Row& row) {
    testing::interpreter::Input input;
    for (const auto& [attribute, value] : row) model.set(input, attribute, value);
    return model.className(model.classify(input).code);
  };
  const std::string expected =
      answer(weather, {{"outlook", "sunny"}, {"humidity", "high"}}) + " " +
      answer(weather, {{"outlook", "rainy"}, {"humidity", "?"}}) + " " +
      answer(weather, {{"outlook", "?"}, {"humidity", "?"}}) + "\n" +
      answer(iris, {{"petalwidth", "0.5"}, {"petallength", "1"}}) + " " +
      answer(iris, {{"petalwidth", "1.6"}, {"petallength", "5"}}) + " " +
      answer(iris, {{"petalwidth", "2"}, {"petallength", "?"}}) + "\n" + std::to_string(weather.classes().size()) +
      " " + std::to_string(iris.classes().size()) + "\n";
  ASSERT_EQ(expected, "no yes yes\nIris-setosa Iris-versicolor Iris-virginica\n2 3\n");

  for (const Compiler& compiler : {kC99, kCxx}) {
    for (const char* sources : {"one.c", "first.c second.c"}) {
      SCOPED_TRACE(std::string(compiler.name) + ": " + sources);
      std::string build = std::string(compiler.command) + " -o both";
      if (std::string(sources) == "one.c") {
        build += " one.c";
      } else {
        // Each translation unit compiled on its own, then linked.
        build = std::string(compiler.command) + " -c first.c && " + compiler.command + " -c second.c && " +
                (std::string(compiler.name) == "C++" ? "c++" : "cc") + " -o both first.o second.o";
      }
      const RunResult built = runCaptured(in + build + " -lm");
      ASSERT_EQ(built.status, 0) << built.out << built.err;
      const RunResult ran = runCaptured(in + "./both");
      EXPECT_EQ(ran.status, 0);
      EXPECT_EQ(ran.out, expected);
    }
  }
}

}  // namespace
}  // namespace quorvane

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  quorvane::gClassifier = quorvane::testing::programOption(argc, argv, "classifier", quorvane::gClassifier);
  return RUN_ALL_TESTS();
}
