// The self-test end to end: quorvane-classifier writes the header and its
// self-test from a printout, the data set and the learner's predictions
// (tests/fixtures/checks), the program is compiled as C99 and as C++, at
// -O2 and -Ofast, and run; and the inputs that do not fit are refused at
// their line with nothing written.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/process.h"
#include "tests/temp_dir.h"

namespace quorvane::testing {
namespace {

std::string fixture(const std::string& name) { return std::string(QUORVANE_CHECK_FIXTURES) + "/" + name; }

std::string in(const TempDir& dir) { return "cd " + shellQuote(dir.path().string()) + " && "; }

std::string classifier() { return shellQuote(QUORVANE_CLASSIFIER_BINARY); }

struct Compiler {
  const char* name;
  const char* command;  // followed by " -I. -o PROGRAM check.c -lm"
};

std::vector<Compiler> compilers() {
  std::vector<Compiler> all = {
      {"gcc C99 -O2", "gcc -std=c99 -O2 -Wall -Wextra -Wpedantic -Werror"},
      {"gcc C99 -Ofast", "gcc -std=c99 -Ofast -Wall -Wextra -Wpedantic -Werror"},
      {"g++ C++ -O2", "g++ -x c++ -O2 -Wall -Wextra -Wpedantic -Werror"},
  };
  if (runShell("command -v clang >/dev/null 2>&1") == 0) {
    all.push_back({"clang C99 -Ofast", "clang -std=c99 -Ofast -Wall -Wextra -Wpedantic -Werror"});
  }
  return all;
}

// Writes NAME.h and check.c into `dir`; the program's run (expected to
// succeed).
void writeCheck(const TempDir& dir, const std::string& name, const std::string& printout, const std::string& arguments,
                const std::string& headerArguments = "") {
  const RunResult header = runCaptured(in(dir) + classifier() + " --name " + name + " " + headerArguments + " -o " +
                                       name + ".h " + shellQuote(fixture(printout)));
  ASSERT_EQ(header.status, 0) << header.err;
  const RunResult check = runCaptured(in(dir) + classifier() + " --name " + name + " " + arguments + " -o check.c " +
                                      shellQuote(fixture(printout)));
  ASSERT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.err, "");
}

// Builds check.c in `dir` with `compiler` and runs it.
RunResult buildAndRun(const TempDir& dir, const Compiler& compiler) {
  const RunResult built = runCaptured(in(dir) + compiler.command + " -I. -o check check.c -lm");
  EXPECT_EQ(built.status, 0) << compiler.name << ":\n" << built.err;
  return runCaptured(in(dir) + "./check");
}

TEST(CheckTest, SamplesAgreeWithTheLearnersPredictionsBuiltEveryWay) {
  struct Case {
    const char* name;
    const char* printout;
    std::string arguments;
    std::vector<std::string> lines;  // lines the summary must hold
  };
  const Case cases[] = {
      {"iris", "iris.pruned.txt",
       "--check " + shellQuote(fixture("iris.arff")) + " --predictions " + shellQuote(fixture("iris.pred-dist.txt")),
       {"rows checked: 150", "classes: 150 of 150 agree",
        // A leaf's errors are of no class the pruned tree names: where they
        // are, the header's shares of the other classes are estimates.
        "distributions: 53 of 150 within 0.0005 (the printed 3 decimals)",
        "distributions: 97 more where only the estimated shares of a leaf's errors differ (of no class the "
        "printout names): the printout does not fix them",
        "150 of 150 agree"}},
      {"iris", "iris.pruned.txt",
       "--check " + shellQuote(fixture("iris.arff")) + " --predictions " + shellQuote(fixture("iris.pred.txt")),
       {"classes: 150 of 150 agree",
        "probabilities of the predicted class: 150 of 150 within 0.0005 (the printed 3 decimals)",
        "150 of 150 agree"}},
      // CSV as the learner exports it, values quoted with '.
      {"credit", "credit-g.pruned.txt",
       "--check " + shellQuote(fixture("credit-g.csv")) + " --predictions " +
           shellQuote(fixture("credit-g.pred-dist.txt")),
       {"classes: 1000 of 1000 agree", "distributions: 1000 of 1000 within 0.0005 (the printed 3 decimals)",
        "1000 of 1000 agree"}},
      // The model tree's coefficients are printed with 4 decimals: no row is
      // within the printed 3 decimals of the learner's number, every row
      // within that rounding, and the report says so.
      {"cpu", "cpu.m5.txt",
       "--check " + shellQuote(fixture("cpu.arff")) + " --predictions " + shellQuote(fixture("cpu.pred.txt")),
       {"numbers: 0 of 209 within 0.0005 (the printed 3 decimals)",
        "numbers: 209 more within the printout's own rounding of its numbers (coefficients with 4): only that "
        "rounding explains their difference",
        "209 of 209 agree"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const TempDir dir;
    writeCheck(dir, c.name, c.printout, c.arguments);
    for (const Compiler& compiler : compilers()) {
      SCOPED_TRACE(compiler.name);
      const RunResult ran = buildAndRun(dir, compiler);
      EXPECT_EQ(ran.status, 0) << ran.out;
      for (const std::string& line : c.lines) EXPECT_NE(ran.out.find(line + "\n"), std::string::npos) << line << "\n" << ran.out;
    }
  }
}

// The other tree families against the learner's answers: every row the
// printout fixes agrees, within the printed 3 decimals or within the
// printout's own rounding of its values, coefficients or priors (counted
// apart); a row with a value missing where the printout cannot place it is
// answered none and counted apart.
TEST(CheckTest, OtherTreeFamiliesAgreeWithTheLearnersPredictions) {
  const std::string labor = "--data " + shellQuote(fixture("labor.arff"));
  const auto against = [](const std::string& data, const std::string& predictions) {
    return "--check " + shellQuote(fixture(data)) + " --predictions " + shellQuote(fixture(predictions));
  };
  struct Case {
    const char* name;
    const char* printout;
    std::string arguments;
    std::string headerArguments;
    std::vector<std::string> lines;  // lines the summary must hold
  };
  const Case cases[] = {
      // Two classes; the values printed with 3 decimals. Without --data: the
      // values are set by their text.
      {"alt", "labor.alt.txt", against("labor.arff", "labor.alt.pred-dist.txt"), "",
       {"classes: 57 of 57 agree", "distributions: 46 of 57 within 0.0005 (the printed 3 decimals)",
        "distributions: 11 more within the printout's own rounding of its values, coefficients or priors: only that "
        "rounding explains their difference",
        "57 of 57 agree"}},
      // One value a class.
      {"logitalt", "iris.logitalt.txt", against("iris.arff", "iris.logitalt.pred-dist.txt"), "",
       {"classes: 150 of 150 agree", "distributions: 150 of 150 within 0.0005 (the printed 3 decimals)",
        "150 of 150 agree"}},
      // Two leaves of printed priors (2 decimals); rows missing the first
      // split's value.
      {"bayes", "labor.bayestree.txt", labor + " " + against("labor.arff", "labor.bayestree.pred-dist.txt"), labor,
       {"classes: 50 of 57 agree", "distributions: 48 of 57 within 0.0005 (the printed 3 decimals)",
        "distributions: 2 more within the printout's own rounding of its values, coefficients or priors: only that "
        "rounding explains their difference",
        "no answer: 7 rows where the printout does not fix the answer (the header answers none there, as it "
        "documents)",
        "50 of 50 agree"}},
      // Coefficients with 2 decimals; the data set tells that the bare term
      // [longterm-disability-assistance] is a two-valued attribute's index.
      {"logistic", "labor.logistic.txt", labor + " " + against("labor.arff", "labor.logistic.pred-dist.txt"), labor,
       {"classes: 9 of 57 agree", "distributions: 3 of 57 within 0.0005 (the printed 3 decimals)",
        "distributions: 6 more within the printout's own rounding of its values, coefficients or priors: only that "
        "rounding explains their difference",
        "no answer: 48 rows where the printout does not fix the answer (the header answers none there, as it "
        "documents)",
        "9 of 9 agree"}},
      // A functional tree of one leaf: its logistic model as a logistic
      // model tree's.
      {"functional", "labor.functional.txt", labor + " " + against("labor.arff", "labor.functional.pred-dist.txt"), labor,
       {"classes: 5 of 57 agree", "distributions: 4 of 57 within 0.0005 (the printed 3 decimals)",
        "distributions: 1 more within the printout's own rounding of its values, coefficients or priors: only that "
        "rounding explains their difference",
        "no answer: 52 rows where the printout does not fix the answer (the header answers none there, as it "
        "documents)",
        "5 of 5 agree"}},
      // Written by hand: a functional tree's constructed splits and leaf of
      // one class; row 3 answered 0.01 away, within its leaf's coefficients'
      // rounding, row 4 missing a term of the root's model.
      {"functional_iris", "../printouts/functional_iris.txt",
       against("functional_iris.arff", "functional_iris.pred-dist.txt"), "",
       {"classes: 3 of 4 agree", "distributions: 2 of 4 within 0.0005 (the printed 3 decimals)",
        "distributions: 1 more within the printout's own rounding of its values, coefficients or priors: only that "
        "rounding explains their difference",
        "no answer: 1 rows where the printout does not fix the answer (the header answers none there, as it "
        "documents)",
        "3 of 3 agree"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printout);
    const TempDir dir;
    writeCheck(dir, c.name, c.printout, c.arguments, c.headerArguments);
    for (const Compiler& compiler : compilers()) {
      SCOPED_TRACE(compiler.name);
      const RunResult ran = buildAndRun(dir, compiler);
      EXPECT_EQ(ran.status, 0) << ran.out;
      for (const std::string& line : c.lines) EXPECT_NE(ran.out.find(line + "\n"), std::string::npos) << line << "\n" << ran.out;
    }
  }
}

// The rule models of tests/fixtures/samples/rules against the learner's
// answers on the data sets they were trained on: every row the printout
// fixes agrees, and the rows it does not (a missing value where the learner
// shares a row among branches the printout does not weigh) are answered none
// and counted apart.
TEST(CheckTest, RuleModelsAgreeWithTheLearnersPredictions) {
  struct Case {
    const char* sample;  // under tests/fixtures/samples/rules, and the name of its predictions
    const char* data;
    std::vector<std::string> lines;  // lines the summary must hold
  };
  const Case cases[] = {
      // Three classes: the last rule's 4 errors are of no class the list names.
      {"iris.ripper", "iris.arff",
       {"classes: 150 of 150 agree",
        "distributions: 54 more where only the estimated shares of a leaf's errors differ (of no class the "
        "printout names): the printout does not fix them",
        "150 of 150 agree"}},
      {"labor.ripper", "labor.arff", {"distributions: 57 of 57 within 0.0005 (the printed 3 decimals)", "57 of 57 agree"}},
      {"iris.partial", "iris.arff", {"classes: 150 of 150 agree", "150 of 150 agree"}},
      {"labor.partial", "labor.arff",
       {"distributions: 34 of 57 within 0.0005 (the printed 3 decimals)",
        "no answer: 23 rows where the printout does not fix the answer (the header answers none there, as it "
        "documents)",
        "34 of 34 agree"}},
      {"labor.onerule", "labor.arff", {"distributions: 57 of 57 within 0.0005 (the printed 3 decimals)", "57 of 57 agree"}},
      {"weather.numeric.onerule", "weather.numeric.arff", {"14 of 14 agree"}},
      {"iris.rippledown", "iris.arff", {"distributions: 150 of 150 within 0.0005 (the printed 3 decimals)", "150 of 150 agree"}},
      {"vote.conj", "vote.arff", {"distributions: 435 of 435 within 0.0005 (the printed 3 decimals)", "435 of 435 agree"}},
      {"contact-lenses.prism", "contact-lenses.arff", {"24 of 24 agree"}},
      // A decision table prints its entries' classes, not their distributions.
      {"labor.dtable", "labor.arff",
       {"classes: 57 of 57 agree",
        "distributions: 57 more where the printout only bounds them (the learner gives the class the largest "
        "share, the header all of it)",
        "57 of 57 agree"}},
      // Coefficients printed with 4 decimals, as the model tree's.
      {"cpu.m5rules", "cpu.arff",
       {"numbers: 204 more within the printout's own rounding of its numbers (coefficients with 4): only that "
        "rounding explains their difference",
        "209 of 209 agree"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    const TempDir dir;
    const std::string printout = std::string(QUORVANE_SAMPLES) + "/rules/" + c.sample + ".txt";
    const std::string arguments = "--check " + shellQuote(fixture(c.data)) + " --predictions " +
                                  shellQuote(fixture(std::string(c.sample) + ".pred-dist.txt"));
    const RunResult header = runCaptured(in(dir) + classifier() + " --name rules -o rules.h " + shellQuote(printout));
    ASSERT_EQ(header.status, 0) << header.err;
    const RunResult check =
        runCaptured(in(dir) + classifier() + " --name rules " + arguments + " -o check.c " + shellQuote(printout));
    ASSERT_EQ(check.status, 0) << check.err;
    for (const Compiler& compiler : compilers()) {
      SCOPED_TRACE(compiler.name);
      const RunResult ran = buildAndRun(dir, compiler);
      EXPECT_EQ(ran.status, 0) << ran.out;
      for (const std::string& line : c.lines) EXPECT_NE(ran.out.find(line + "\n"), std::string::npos) << line << "\n" << ran.out;
    }
  }
}

// One prediction changed to another class: the program names the row, with
// both answers, and fails.
TEST(CheckTest, AnEditedPredictionFailsNamingItsRow) {
  const TempDir dir;
  std::string predictions = TempDir::readFile(fixture("iris.pred.txt"));
  const std::string row = "    20 1:Iris-set 1:Iris-set       1 \n";
  ASSERT_NE(predictions.find(row), std::string::npos);
  predictions.replace(predictions.find(row), row.size(), "    20 1:Iris-set 2:Iris-ver   +   1 \n");
  dir.write("edited.txt", predictions);
  writeCheck(dir, "iris", "iris.pruned.txt",
             "--check " + shellQuote(fixture("iris.arff")) + " --predictions edited.txt");
  for (const Compiler& compiler : compilers()) {
    SCOPED_TRACE(compiler.name);
    const RunResult ran = buildAndRun(dir, compiler);
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.out.find("row 20 (line 92): the learner gives Iris-versicolor (1.000), the header Iris-setosa "
                           "(0.000 for the learner's class)\n"),
              std::string::npos)
        << ran.out;
    EXPECT_NE(ran.out.find("classes: 149 of 150 agree\n"), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("149 of 150 agree\n"), std::string::npos) << ran.out;
  }
}

// Without predictions the data set's class column is what the rows must
// get, and the summary says it is an accuracy report.
TEST(CheckTest, WithoutPredictionsTheClassColumnIsExpected) {
  const TempDir dir;
  writeCheck(dir, "iris", "iris.pruned.txt", "--check " + shellQuote(fixture("iris.arff")));
  const RunResult ran = buildAndRun(dir, compilers()[0]);
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out,
            "row 71 (line 143): the data set has Iris-versicolor, the header Iris-virginica\n"
            "row 107 (line 179): the data set has Iris-virginica, the header Iris-versicolor\n"
            "row 130 (line 202): the data set has Iris-virginica, the header Iris-versicolor\n"
            "accuracy report of iris.h: the expected answers are the data set's class column, not the learner's "
            "predictions\n"
            "rows checked: 150\n"
            "classes: 147 of 150 agree\n"
            "147 of 150 agree\n");
}

// The rounding of a logistic model's coefficients bounds only a learner's
// distributions: an accuracy report has none to compare, and its program
// holds no table of that rounding (which it would not read).
TEST(CheckTest, WithoutPredictionsAModelOfRoundedCoefficientsBuildsClean) {
  const TempDir dir;
  const std::string labor = "--data " + shellQuote(fixture("labor.arff"));
  writeCheck(dir, "logistic", "labor.logistic.txt", labor + " --check " + shellQuote(fixture("labor.arff")), labor);
  for (const Compiler& compiler : compilers()) {
    SCOPED_TRACE(compiler.name);
    const RunResult ran = buildAndRun(dir, compiler);
    EXPECT_NE(ran.out.find("accuracy report of logistic.h"), std::string::npos) << ran.out;
  }
}

TEST(CheckTest, InputsThatDoNotFitAreRefusedAtTheirLineAndNothingIsWritten) {
  const std::string iris = TempDir::readFile(fixture("iris.arff"));
  const std::string predictions = TempDir::readFile(fixture("iris.pred-dist.txt"));
  const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    const char* name;
    std::string data;
    std::string predictions;  // empty: none
    std::string error;
  };
  const Case cases[] = {
      {"a row of the wrong number of values", replaced(iris, "5.1,3.5,1.4,0.2,Iris-setosa", "5.1,3.5,1.4,0.2"),
       "", "data.arff:73:16: error: the row ends after 4 of 5 values\n"},
      {"a value the data does not declare", replaced(iris, "4.9,3.0,1.4,0.2,Iris-setosa", "4.9,3.0,1.4,0.2,Iris-set"),
       "", "data.arff:74:17: error: 'Iris-set' is not a value of attribute 'class'\n"},
      {"fewer predictions than rows", iris, replaced(predictions, "   150 3:Iris-vir 3:Iris-vir       0,0.022,*0.978 \n", ""),
       "pred.txt:154:1: error: 149 rows of predictions for the 150 rows of the data set\n"},
      {"predictions of another data set", replaced(iris, "5.1,3.5,1.4,0.2,Iris-setosa", "5.1,3.5,1.4,0.2,Iris-virginica"),
       predictions,
       "pred.txt:6:1: error: row 1 is of class 'Iris-setosa' here and 'Iris-virginica' in the data set: are these "
       "the predictions of another data set?\n"},
      {"predictions of numbers for a model of classes", iris, TempDir::readFile(fixture("cpu.pred.txt")),
       "pred.txt:6:1: error: predictions of numbers, and the model predicts classes\n"},
      {"a row of no class without predictions", replaced(iris, "4.9,3.0,1.4,0.2,Iris-setosa", "4.9,3.0,1.4,0.2,?"),
       "", "data.arff:74:1: error: a row of no class, which only predictions can check\n"},
      {"a data set of numbers for a model of classes", TempDir::readFile(fixture("cpu.arff")), "",
       "data.arff:16:1: error: the class column 'class' holds numbers, and the model predicts classes\n"},
      {"a data set without an attribute of the model", replaced(iris, "@ATTRIBUTE petalwidth", "@ATTRIBUTE petal_width"),
       "", "data.arff:1:1: error: the printout's attribute 'petalwidth' is no column of the data set\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    dir.write("data.arff", c.data);
    std::string arguments = "--check data.arff";
    if (!c.predictions.empty()) arguments += " --predictions pred.txt";
    if (!c.predictions.empty()) dir.write("pred.txt", c.predictions);
    const RunResult ran = runCaptured(in(dir) + classifier() + " " + arguments + " -o check.c " +
                                      shellQuote(fixture("iris.pruned.txt")));
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, c.error);
    EXPECT_EQ(ran.out, "");
    EXPECT_FALSE(std::filesystem::exists(dir.file("check.c")));
  }
}

// A row of 300 numbers of 17 bytes is past the 4095 bytes of a string
// literal C99 compilers must take: -Wpedantic refuses such a literal, so
// the row is held in pieces.
TEST(CheckTest, WideRowsCompileUnderPedanticWarnings) {
  constexpr int kColumns = 300;
  std::string tree = "pruned tree\n------------------\n\n";
  std::string data = "@relation wide\n";
  std::string bars;
  for (int k = 1; k <= kColumns; ++k) {
    const std::string name = "n" + std::to_string(k);
    tree += bars + name + " <= 0.5: x (1.0)\n" + bars + name + " > 0.5" + (k == kColumns ? ": y (1.0)\n" : "\n");
    bars += "|   ";
    data += "@attribute " + name + " numeric\n";
  }
  tree += "\nNumber of Leaves  : \t" + std::to_string(kColumns + 1) + "\n\nSize of the tree : \t" +
          std::to_string(2 * kColumns + 1) + "\n";
  data += "@attribute class {x, y}\n@data\n";
  // Every row goes right down the tree but the last, which stops at n300.
  for (int row = 0; row < 3; ++row) {
    for (int k = 1; k <= kColumns; ++k) data += k == kColumns && row == 2 ? "0.250000000000001," : "0.750000000000001,";
    data += row == 2 ? "x\n" : "y\n";
  }
  const TempDir dir;
  dir.write("wide.txt", tree);
  dir.write("wide.arff", data);
  const RunResult header = runCaptured(in(dir) + classifier() + " -o wide.h wide.txt");
  ASSERT_EQ(header.status, 0) << header.err;
  const RunResult check = runCaptured(in(dir) + classifier() + " --check wide.arff -o check.c wide.txt");
  ASSERT_EQ(check.status, 0) << check.err;
  const RunResult ran = buildAndRun(dir, compilers()[0]);
  EXPECT_EQ(ran.status, 0) << ran.out;
  EXPECT_NE(ran.out.find("\n3 of 3 agree\n"), std::string::npos) << ran.out;
}

// -o naming the data set or the predictions would overwrite what the
// program is made from.
TEST(CheckTest, TheProgramReplacesNeitherTheDataNorThePredictions) {
  const TempDir dir;
  const std::string data = TempDir::readFile(fixture("iris.arff"));
  const std::string predictions = TempDir::readFile(fixture("iris.pred.txt"));
  dir.write("iris.arff", data);
  dir.write("iris.pred", predictions);
  for (const char* output : {"iris.arff", "iris.pred"}) {
    SCOPED_TRACE(output);
    const RunResult ran = runCaptured(in(dir) + classifier() + " --check iris.arff --predictions iris.pred -o " +
                                      output + " " + shellQuote(fixture("iris.pruned.txt")));
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "quorvane-classifier: cannot write " + std::string(output) + ": it is " +
                           (output == std::string("iris.arff") ? "the data set" : "the predictions") + "\n");
  }
  EXPECT_EQ(dir.read("iris.arff"), data);
  EXPECT_EQ(dir.read("iris.pred"), predictions);
}

// --predictions means nothing without --check, and --dot writes another
// thing: usage errors, before anything is read.
TEST(CheckTest, OptionsThatDoNotGoTogetherAreUsageErrors) {
  const struct {
    std::string arguments;
    std::string error;
  } cases[] = {
      {"--predictions p.txt", "quorvane-classifier: option '--predictions' needs '--check DATA'\n"},
      {"--dot --check d.arff", "quorvane-classifier: options '--dot' and '--check' write different things: give one\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const RunResult ran = runCaptured(classifier() + " " + c.arguments + " " + shellQuote(fixture("iris.pruned.txt")));
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.err, c.error + "Try 'quorvane-classifier --help' for more information.\n");
    EXPECT_EQ(ran.out, "");
  }
}

}  // namespace
}  // namespace quorvane::testing
