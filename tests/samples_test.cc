// The learners' own printouts of tests/fixtures/samples, end to end through
// the built quorvane-classifier in a temporary directory:
// - each one it must read exits 0 with nothing on standard error but the
//   warnings of what its printout cannot fix, each at its line, and its
//   header compiles as C99 and as C++ and answers chosen rows as the learner
//   does: class, distribution or number, each worked out by hand from the
//   printed numbers in the comment beside the row (never copied from what
//   the program prints);
// - each one it must refuse exits 1 with one located error that names what
//   the printout is, prints nothing and writes no header;
// - a printout with a byte-order mark and CR LF, wrapped in the run
//   information of the GUI, or cut out alone answers as the plain one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/header_warnings.h"
#include "tests/process.h"
#include "tests/temp_dir.h"
#include "tests/vote_shares.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::runCaptured;
using testing::RunResult;
using testing::shellQuote;
using testing::TempDir;
using testing::voteShares;

// A class's share that the printout does not tell: a CART leaf `(M/R)` of
// three classes gives R to the classes other than its own together, and the
// printout does not say how R is split among them. Such a share must be at
// least 0, and the whole distribution at most 1.
const double kUntold = std::numeric_limits<double>::quiet_NaN();
const double kNan = std::numeric_limits<double>::quiet_NaN();

// Arithmetic on printed decimals is not exact in binary: a number made of
// products and sums of them is compared within this.
const double kDecimals = 1e-9;

// One NAME_set call, and whether NAME_set must take the text (1) or refuse
// it (0: not a value of the attribute, or an attribute the model does not
// read).
struct Set {
  std::string attribute;
  std::string value;
  bool taken = true;
};

Set refused(const std::string& attribute, const std::string& value) { return {attribute, value, false}; }

// A row: the NAME_set calls after NAME_clear, and what the learner answers.
struct Row {
  std::vector<Set> sets;
  std::string klass;                  // the class NAME_classify names; "" for none (code 0)
  std::vector<double> distribution;  // in class-code order; kUntold where the printout does not tell
  double number = 0;                  // NAME_predict of a model of a number; kNan for no answer
  double tolerance = 1e-12;
};

Row classRow(std::vector<Set> sets, std::string klass, std::vector<double> distribution, double tolerance = 1e-12) {
  return {std::move(sets), std::move(klass), std::move(distribution), 0, tolerance};
}

Row numberRow(std::vector<Set> sets, double number, double tolerance = 1e-12) {
  return {std::move(sets), "", {}, number, tolerance};
}

struct Sample {
  std::string name;                  // folder/file under the samples
  std::vector<std::string> classes;  // in class-code order; empty for a model of a number
  std::vector<Row> rows;
};

void PrintTo(const Sample& sample, std::ostream* out) { *out << sample.name; }

const std::vector<std::string> kIris = {"Iris-setosa", "Iris-versicolor", "Iris-virginica"};
const std::vector<std::string> kLabor = {"bad", "good"};
const std::vector<std::string> kWeather = {"yes", "no"};

// --- single trees -----------------------------------------------------------

// Three leaves (W/E) of two classes: the printed class gets (W - E) / W, the
// other E / W. A missing value goes down both branches with their shares of
// the weight: 15.27 against 10.77 + 30.96 = 41.73 at the root (57 in all),
// 10.77 against 30.96 below.
std::vector<Row> laborPrunedRows() {
  return {
      // <= 2.5: bad (15.27/2.27): bad 13 / 15.27, good 2.27 / 15.27.
      classRow({{"wage-increase-first-year", "2"}}, "bad", {13 / 15.27, 2.27 / 15.27}),
      // 2.5000005 - 2.5 is within the tolerance 1e-6 of `<=`: the same leaf.
      classRow({{"wage-increase-first-year", "2.5000005"}}, "bad", {13 / 15.27, 2.27 / 15.27}),
      // > 10: good (30.96/1.0): good 29.96 / 30.96.
      classRow({{"wage-increase-first-year", "3"}, {"statutory-holidays", "12"}}, "good", {1 / 30.96, 29.96 / 30.96}),
      // wage missing: 15.27/57 of the first leaf and 41.73/57 of the third:
      // bad 13/57 + 41.73/57 * 1/30.96 = 0.252 against good 0.748.
      classRow({{"wage-increase-first-year", "?"}, {"statutory-holidays", "11"}}, "good",
               {13 / 57.0 + 41.73 / 57 * (1 / 30.96), 2.27 / 57 + 41.73 / 57 * (29.96 / 30.96)}),
      // holidays missing: 10.77/41.73 and 30.96/41.73 of the leaves below:
      // bad (6 + 1) / 41.73, good (4.77 + 29.96) / 41.73.
      classRow({{"wage-increase-first-year", "3"}}, "good", {7 / 41.73, 34.73 / 41.73}),
  };
}

// Laplace leaves (-A): (n_c + 1) / (W + 2). The class is decided from the
// unsmoothed parts.
std::vector<Row> laborLaplaceRows() {
  return {
      // (15.27/2.27): bad (13 + 1) / (15.27 + 2), good (2.27 + 1) / 17.27.
      classRow({{"wage-increase-first-year", "2"}}, "bad", {14 / 17.27, 3.27 / 17.27}),
      // (30.96/1.0): bad (1 + 1) / 32.96, good (29.96 + 1) / 32.96.
      classRow({{"wage-increase-first-year", "3"}, {"statutory-holidays", "12"}}, "good", {2 / 32.96, 30.96 / 32.96}),
      // Both missing: the leaves' smoothed distributions with shares 15.27,
      // 10.77 and 30.96 of 57; unsmoothed bad (13 + 6 + 1) / 57 = 0.35 loses.
      classRow({}, "good",
               {15.27 / 57 * (14 / 17.27) + 10.77 / 57 * (7 / 12.77) + 30.96 / 57 * (2 / 32.96),
                15.27 / 57 * (3.27 / 17.27) + 10.77 / 57 * (5.77 / 12.77) + 30.96 / 57 * (30.96 / 32.96)}),
  };
}

// Binary splits (-B): `!= yes` takes "no", which the tree never prints.
std::vector<Row> laborBinaryRows() {
  return {
      // > 2.5, = yes, <= 10.0, <= 3.0: bad (2.0).
      classRow({{"wage-increase-first-year", "2.8"}, {"longterm-disability-assistance", "yes"}, {"statutory-holidays", "9"}},
               "bad", {1, 0}),
      // != yes, duration <= 2.0, hours > 39.0: bad (5.41/0.72).
      classRow({{"wage-increase-first-year", "4"},
                {"longterm-disability-assistance", "no"},
                {"duration", "1"},
                {"working-hours", "40"}},
               "bad", {4.69 / 5.41, 0.72 / 5.41}),
      // = yes, > 10.0: good (25.67).
      classRow({{"wage-increase-first-year", "4"}, {"longterm-disability-assistance", "yes"}, {"statutory-holidays", "11"}},
               "good", {0, 1}),
      // assistance missing: = yes weighs 2 + 3.99 + 25.67 = 31.66, != yes
      // 2.49 + 5.41 + 2.17 = 10.07 (41.73 in all); the first reaches good
      // (25.67), the second bad (5.41/0.72).
      classRow({{"wage-increase-first-year", "4"},
                {"longterm-disability-assistance", "?"},
                {"statutory-holidays", "11"},
                {"duration", "1"},
                {"working-hours", "45"}},
               "good", {10.07 / 41.73 * (4.69 / 5.41), 31.66 / 41.73 + 10.07 / 41.73 * (0.72 / 5.41)}),
  };
}

// The tree of iris.prunedb. With three classes the E of a leaf (W/E) cannot
// be placed: the printed class gets (W - E) / W and the others nothing.
std::vector<Row> irisPrunedRows() {
  return {
      classRow({{"petalwidth", "0.2"}}, "Iris-setosa", {1, 0, 0}),
      // <= 1.7, > 4.9, > 1.5: versicolor (3.0/1.0): 2/3, and the 1/3 of no
      // class named split between the two others.
      classRow({{"petalwidth", "1.6"}, {"petallength", "5.5"}}, "Iris-versicolor", {1 / 6.0, 2 / 3.0, 1 / 6.0}),
      // <= 1.5: virginica (3.0).
      classRow({{"petalwidth", "1.4"}, {"petallength", "5.5"}}, "Iris-virginica", {0, 0, 1}),
      // > 1.7: virginica (46.0/1.0): 45/46, 1/92 to each other class.
      classRow({{"petalwidth", "2"}}, "Iris-virginica", {1 / 92.0, 1 / 92.0, 45 / 46.0}),
      // petallength missing: versicolor (48.0/1.0) with 48/54 of the weight,
      // the subtree of 3 + 3 with 6/54, where 1.0 <= 1.5 reaches virginica
      // (3.0): versicolor 48/54 * 47/48 = 47/54, virginica 6/54 + 48/54 *
      // 1/96, setosa 48/54 * 1/96.
      classRow({{"petalwidth", "1.0"}}, "Iris-versicolor", {1 / 108.0, 47 / 54.0, 13 / 108.0}),
  };
}

// Binary nominal splits on weather: `!= overcast` takes sunny, which the tree
// never prints; `!= high` takes normal, also never printed.
std::vector<Row> weatherBinaryRows() {
  return {
      classRow({{"outlook", "overcast"}}, "yes", {1, 0}),
      // humidity = high: no (5.0/1.0): no 4/5, yes 1/5.
      classRow({{"outlook", "sunny"}, {"humidity", "high"}}, "no", {0.2, 0.8}),
      // humidity != high: yes (5.0/1.0).
      classRow({{"outlook", "rainy"}, {"humidity", "normal"}}, "yes", {0.8, 0.2}),
      // outlook missing: 4/14 overcast (yes), 10/14 the no leaf:
      // yes 4/14 + 10/14 * 0.2 = 6/14, no 10/14 * 0.8 = 8/14.
      classRow({{"humidity", "high"}}, "no", {6 / 14.0, 8 / 14.0}),
      // humidity missing: 5/10 of each leaf: 0.5 and 0.5, a tie that goes to
      // the first class.
      classRow({{"outlook", "sunny"}}, "yes", {0.5, 0.5}),
  };
}

// Grafted leaves. The grafted tests (one side a leaf `(A|C)`) below the
// split petallength > 4.9; a grafted leaf answers with C/D, the other side
// with its own A/B. A missing value at a grafted test is shared by the A
// weights, a (0.0|C) side counting 0.01; elsewhere by the sums of A below.
std::vector<Row> irisGraftRows() {
  return {
      classRow({{"petalwidth", "0.2"}}, "Iris-setosa", {1, 0, 0}),
      // > 4.9, <= 1.5, <= 1.35: versicolor (0.0|28.0): 28 of 28.
      classRow({{"petalwidth", "1.0"}, {"petallength", "5.0"}}, "Iris-versicolor", {0, 1, 0}),
      // <= 1.5, > 1.35, sepallength > 5.95: virginica (3.0), the other side.
      classRow({{"petalwidth", "1.4"}, {"petallength", "5.0"}, {"sepallength", "6.0"}}, "Iris-virginica", {0, 0, 1}),
      // > 1.5, <= 5.85, <= 7.25, sepalwidth > 2.65, > 3.05: virginica
      // (0.0|19.0/2.0): (19 - 2) / 19, the 2 of no class named split
      // between the two others.
      classRow({{"petalwidth", "1.6"}, {"petallength", "5.0"}, {"sepallength", "6.0"}, {"sepalwidth", "3.2"}},
               "Iris-virginica", {1 / 19.0, 1 / 19.0, 17 / 19.0}),
      // sepalwidth <= 3.05: versicolor (3.0/1.0), the other side: 2/3.
      classRow({{"petalwidth", "1.6"}, {"petallength", "5.0"}, {"sepallength", "6.0"}, {"sepalwidth", "2.9"}},
               "Iris-versicolor", {1 / 6.0, 2 / 3.0, 1 / 6.0}),
      // sepallength missing at the grafted test of (0.0|25.0) and (3.0):
      // shares 0.01 and 3 of 3.01.
      classRow({{"petalwidth", "1.4"}, {"petallength", "5.0"}}, "Iris-virginica", {0, 0.01 / 3.01, 3 / 3.01}),
      // petallength missing at the test it was grown with: (48.0/1.0) weighs
      // 48, the subtree the sum of its A, 3 + 3 = 6; there 1.0 reaches
      // versicolor (0.0|28.0): versicolor 48/54 * 47/48 + 6/54 = 53/54, the
      // others 48/54 * 1/96 each.
      classRow({{"petalwidth", "1.0"}}, "Iris-versicolor", {1 / 108.0, 53 / 54.0, 1 / 108.0}),
  };
}

// CART-style tree of iris: `<` strict; a leaf (M/R) gives M / (M + R) to its
// class and R / (M + R) to the two others together.
std::vector<Row> irisCartRows() {
  return {
      classRow({{"petallength", "1.4"}, {"petalwidth", "0.2"}}, "Iris-setosa", {1, 0, 0}),
      // 4.95 < 4.95 fails: >= 4.95, then 1.5 < 1.55: virginica(3.0/0.0).
      classRow({{"petallength", "4.95"}, {"petalwidth", "1.5"}}, "Iris-virginica", {0, 0, 1}),
      // 2.45 < 2.45 fails: < 1.75, < 4.95: versicolor(47.0/1.0): 47/48.
      classRow({{"petallength", "2.45"}, {"petalwidth", "1.0"}}, "Iris-versicolor", {kUntold, 47 / 48.0, kUntold}),
      // >= 4.95, >= 1.55: versicolor(2.0/1.0): 2/3.
      classRow({{"petallength", "5.5"}, {"petalwidth", "1.6"}}, "Iris-versicolor", {kUntold, 2 / 3.0, kUntold}),
      // 1.75 >= 1.75: virginica(45.0/1.0): 45/46.
      classRow({{"petallength", "3"}, {"petalwidth", "1.75"}}, "Iris-virginica", {kUntold, kUntold, 45 / 46.0}),
  };
}

// CART-style tree of labor: bad(13.0/2.26) and good(34.73/7.0).
std::vector<Row> laborCartRows() {
  return {
      classRow({{"wage-increase-first-year", "2"}}, "bad", {13 / 15.26, 2.26 / 15.26}),
      // 2.65 < 2.65 fails: good 34.73 / 41.73, bad 7 / 41.73.
      classRow({{"wage-increase-first-year", "2.65"}}, "good", {7 / 41.73, 34.73 / 41.73}),
      // Missing: shares of the M + R sums, 15.26 and 41.73 of 56.99:
      // bad (13 + 7) / 56.99, good (2.26 + 34.73) / 56.99.
      classRow({}, "good", {20 / 56.99, 36.99 / 56.99}),
  };
}

// Best-first tree with value sets: `!=(generous)`, `!=(tcf)` and `!=(yes)`
// take below_average, none and no, which it never prints.
std::vector<Row> laborBestFirstRows() {
  return {
      // < 2.65, >= 36.0: bad(12.0/1.13).
      classRow({{"wage-increase-first-year", "2"}, {"working-hours", "40"}}, "bad", {12 / 13.13, 1.13 / 13.13}),
      classRow({{"wage-increase-first-year", "3"},
                {"statutory-holidays", "9"},
                {"vacation", "below_average"},
                {"cost-of-living-adjustment", "none"},
                {"education-allowance", "no"}},
               "bad", {1, 0}),
      classRow({{"wage-increase-first-year", "3"}, {"statutory-holidays", "9"}, {"vacation", "generous"}}, "good", {0, 1}),
      // =(tcf): good(1.36/0.21).
      classRow({{"wage-increase-first-year", "3"},
                {"statutory-holidays", "9"},
                {"vacation", "average"},
                {"cost-of-living-adjustment", "tcf"}},
               "good", {0.21 / 1.57, 1.36 / 1.57}),
      // education missing: (0.18/0.04) weighs 0.22, (5.76/0.0) 5.76 of 5.98:
      // bad (0.04 + 5.76) / 5.98, good 0.18 / 5.98.
      classRow({{"wage-increase-first-year", "3"},
                {"statutory-holidays", "9"},
                {"vacation", "average"},
                {"cost-of-living-adjustment", "none"}},
               "bad", {5.8 / 5.98, 0.18 / 5.98}),
      // wage missing: < 2.65 weighs 2.14 + 13.13 = 15.27, >= 2.65
      // 3.23 + 1.57 + 0.22 + 5.76 + 30.96 = 41.74 (57.01 in all); hours 30
      // reaches good(1.14/1.0), holidays 11 good(29.96/1.0).
      classRow({{"working-hours", "30"}, {"statutory-holidays", "11"}}, "good",
               {15.27 / 57.01 * (1 / 2.14) + 41.74 / 57.01 * (1 / 30.96),
                15.27 / 57.01 * (1.14 / 2.14) + 41.74 / 57.01 * (29.96 / 30.96)}),
  };
}

// ID3 on contact lenses: leaves without counts give their class 1. The
// learner refuses any row with a missing value: class 0, all 0.
std::vector<Row> contactLensesRows() {
  const auto row = [](const char* age, const char* prescription, const char* astigmatism, const char* tears) {
    return std::vector<Set>{
        {"age", age}, {"spectacle-prescrip", prescription}, {"astigmatism", astigmatism}, {"tear-prod-rate", tears}};
  };
  return {
      classRow(row("young", "myope", "no", "reduced"), "none", {0, 0, 1}),
      classRow(row("presbyopic", "hypermetrope", "no", "normal"), "soft", {1, 0, 0}),
      classRow(row("young", "hypermetrope", "yes", "normal"), "hard", {0, 1, 0}),
      // Missing at a test on the way.
      classRow(row("young", "myope", "?", "normal"), "", {0, 0, 0}),
      // Missing off the way (reduced is a leaf): still a row the learner refuses.
      classRow(row("?", "myope", "no", "reduced"), "", {0, 0, 0}),
  };
}

// ID3 on discretized iris: the values hold their quotes; `: null` is a leaf
// of no class.
std::vector<Row> irisId3Rows() {
  const auto row = [](const char* width, const char* length, const char* sepalLength, const char* sepalWidth) {
    return std::vector<Set>{
        {"petalwidth", width}, {"petallength", length}, {"sepallength", sepalLength}, {"sepalwidth", sepalWidth}};
  };
  std::vector<Set> notAValue = row("'(0.8-1.75]'", "'(4.75-inf)'", "'(5.55-6.15]'", "'(-inf-2.95]'");
  notAValue[0] = refused("petalwidth", "'(0.8-1.7]'");
  return {
      classRow(row("'(-inf-0.8]'", "'(-inf-2.45]'", "'(-inf-5.55]'", "'(2.95-3.35]'"), "Iris-setosa", {1, 0, 0}),
      classRow(row("'(0.8-1.75]'", "'(-inf-2.45]'", "'(-inf-5.55]'", "'(2.95-3.35]'"), "", {0, 0, 0}),
      classRow(row("'(0.8-1.75]'", "'(4.75-inf)'", "'(5.55-6.15]'", "'(-inf-2.95]'"), "Iris-virginica", {0, 0, 1}),
      classRow(row("'(1.75-inf)'", "'(4.75-inf)'", "?", "'(-inf-2.95]'"), "", {0, 0, 0}),
      // A text that is no value of the attribute: refused, the value missing.
      classRow(notAValue, "", {0, 0, 0}),
  };
}

// Error-pruned tree of classes: a held-out count [HW/HE] adds HW - HE to the
// printed class and HE to the other; shares of a missing value count W alone.
std::vector<Row> laborErrorTreeRows() {
  return {
      // bad (9.82/0.82) [4.32/0.32]: bad 9 + 4 = 13, good 0.82 + 0.32 = 1.14.
      classRow({{"wage-increase-first-year", "2"}, {"working-hours", "40"}}, "bad", {13 / 14.14, 1.14 / 14.14}),
      // good (3/0) [2.25/1]: good 3 + 1.25 = 4.25, bad 1.
      classRow({{"wage-increase-first-year", "5"}, {"statutory-holidays", "9"}}, "good", {1 / 5.25, 4.25 / 5.25}),
      // good (19.5/0) [10.43/1]: good 19.5 + 9.43 = 28.93, bad 1.
      classRow({{"wage-increase-first-year", "3"}, {"statutory-holidays", "12"}}, "good", {1 / 29.93, 28.93 / 29.93}),
      // holidays missing: < 10.5 weighs 3.5 + 3 = 6.5 of 26, where 3 < 4.25
      // reaches bad (3.5/0.5) [1/0] (bad 4, good 0.5); >= 10.5 19.5 of 26.
      classRow({{"wage-increase-first-year", "3"}}, "good",
               {6.5 / 26 * (4 / 4.5) + 19.5 / 26 * (1 / 29.93), 6.5 / 26 * (0.5 / 4.5) + 19.5 / 26 * (28.93 / 29.93)}),
  };
}

// Random tree: leaves (W/E), two classes.
std::vector<Row> laborRandomTreeRows() {
  return {
      classRow({{"wage-increase-first-year", "2"}, {"education-allowance", "no"}, {"contribution-to-health-plan", "full"}},
               "bad", {1, 0}),
      // good (0.18/0.05): good 0.13 / 0.18.
      classRow({{"wage-increase-first-year", "2"}, {"education-allowance", "no"}, {"contribution-to-health-plan", "half"}},
               "good", {0.05 / 0.18, 0.13 / 0.18}),
      classRow({{"wage-increase-first-year", "3"}, {"vacation", "average"}, {"contribution-to-dental-plan", "half"}}, "good",
               {0, 1}),
      // >= 32.5, < 39: bad (1.15/0.15).
      classRow({{"wage-increase-first-year", "3"},
                {"vacation", "below_average"},
                {"statutory-holidays", "9"},
                {"education-allowance", "no"},
                {"working-hours", "35"}},
               "bad", {1 / 1.15, 0.15 / 1.15}),
      // adjustment missing: none weighs 1.79 + 0 + 1.66 = 3.45 (pension none:
      // bad (1.79/0)), tcf 1.76 (bad 0.95, good 0.81), tc 0.69 (bad 0.67,
      // good 0.02), 5.9 in all.
      classRow({{"wage-increase-first-year", "2"},
                {"education-allowance", "yes"},
                {"working-hours", "40"},
                {"pension", "none"}},
               "bad", {5.07 / 5.9, 0.83 / 5.9}),
  };
}

// --- trees of a number ------------------------------------------------------

// Regression tree: the leaf's value; a missing value mixes the branches by
// their shares of the growing weight W.
std::vector<Row> cpuRegressionRows() {
  return {
      numberRow({{"MMAX", "4000"}, {"CHMIN", "1"}}, 50.48),
      numberRow({{"MMAX", "64000"}}, 961.25),
      // < 48000, >= 7.5, < 12000, < 68, < 56, >= 18485.
      numberRow({{"MMAX", "20000"}, {"CHMIN", "8"}, {"MMIN", "4000"}, {"MYCT", "50"}, {"CACH", "30"}}, 205.22),
      // MYCT missing below MMIN >= 12000: (2 * 446.5 + 2 * 510) / 4.
      numberRow({{"MMAX", "32000"}, {"CHMIN", "16"}, {"MMIN", "16000"}}, (2 * 446.5 + 2 * 510) / 4, kDecimals),
      // MMAX missing: < 48000 weighs 110 + 2 + 7 + 9 + 5 + 2 + 2 = 137 of 139
      // (CHMIN 1: 50.48), >= 48000 2 (961.25).
      numberRow({{"CHMIN", "1"}}, (137 * 50.48 + 2 * 961.25) / 139, kDecimals),
  };
}

// Model tree: the leaf's linear model as printed; NAN where a missing value
// reaches a split or a term.
std::vector<Row> cpuModelTreeRows() {
  return {
      // CHMIN <= 7.5: LM1.
      numberRow({{"CHMIN", "4"}, {"MYCT", "125"}, {"MMIN", "256"}, {"MMAX", "6000"}, {"CACH", "16"}, {"CHMAX", "8"}},
                -0.0055 * 125 + 0.0013 * 256 + 0.0029 * 6000 + 0.8007 * 16 + 0.4015 * 8 + 11.0971, kDecimals),
      // > 7.5, <= 28000, <= 13240, > 81.5: LM3.
      numberRow({{"CHMIN", "8"}, {"MMAX", "8000"}, {"CACH", "100"}, {"MYCT", "50"}, {"MMIN", "2000"}, {"CHMAX", "16"}},
                -1.1057 * 50 + 0.0086 * 2000 + 0.0031 * 8000 + 0.7995 * 100 - 2.4503 * 8 + 1.1597 * 16 + 83.0016,
                kDecimals),
      // > 13240: LM4.
      numberRow({{"CHMIN", "8"}, {"MMAX", "20000"}, {"CACH", "30"}, {"MYCT", "50"}, {"MMIN", "4000"}, {"CHMAX", "16"}},
                -0.8813 * 50 + 0.0086 * 4000 + 0.0031 * 20000 + 0.6547 * 30 - 2.3561 * 8 + 1.1597 * 16 + 82.5725,
                kDecimals),
      // > 28000: LM5.
      numberRow({{"CHMIN", "8"}, {"MMAX", "32000"}, {"MYCT", "29"}, {"MMIN", "8000"}, {"CACH", "32"}, {"CHMAX", "32"}},
                -0.4882 * 29 + 0.0218 * 8000 + 0.003 * 32000 + 0.3865 * 32 - 1.3252 * 8 + 3.3671 * 32 - 51.8474,
                kDecimals),
      // Missing at the first split.
      numberRow({{"MYCT", "125"}, {"MMIN", "256"}, {"MMAX", "6000"}, {"CACH", "16"}, {"CHMAX", "8"}}, kNan),
      // CACH missing, a term of LM1.
      numberRow({{"CHMIN", "4"}, {"MYCT", "125"}, {"MMIN", "256"}, {"MMAX", "6000"}, {"CHMAX", "8"}}, kNan),
  };
}

// Unsmoothed model tree: several models read few attributes, and a missing
// value that no split or term of the leaf reached reads changes nothing.
std::vector<Row> cpuUnsmoothedRows() {
  return {
      // LM2: 54.6667 alone.
      numberRow({{"CHMIN", "8"}, {"MMAX", "8000"}, {"CACH", "50"}}, 54.6667),
      // LM3: -1.6611 * MYCT + 358.3562.
      numberRow({{"CHMIN", "8"}, {"MMAX", "8000"}, {"CACH", "100"}, {"MYCT", "50"}}, -1.6611 * 50 + 358.3562, kDecimals),
      numberRow({{"CHMIN", "8"}, {"MMAX", "8000"}, {"CACH", "100"}}, kNan),
      // LM4: 182.9091.
      numberRow({{"CHMIN", "8"}, {"MMAX", "20000"}}, 182.9091),
      // LM5, its first term without a sign: 0.0298 * MMIN - 2.9359 * CHMIN
      // + 4.9823 * CHMAX - 65.7785.
      numberRow({{"CHMIN", "8"}, {"MMAX", "32000"}, {"MMIN", "8000"}, {"CHMAX", "32"}},
                0.0298 * 8000 - 2.9359 * 8 + 4.9823 * 32 - 65.7785, kDecimals),
      // LM1: MMIN is none of its terms.
      numberRow({{"CHMIN", "1"}, {"MYCT", "125"}, {"MMAX", "6000"}, {"CACH", "16"}, {"CHMAX", "8"}},
                -0.0105 * 125 + 0.0027 * 6000 + 0.8162 * 16 + 0.3053 * 8 + 17.2037, kDecimals),
  };
}

// Regression tree of the model-tree learner: constant models.
std::vector<Row> cpuModelRegressionRows() {
  return {
      numberRow({{"CHMIN", "1"}, {"MMAX", "2000"}}, 33.1423),
      // 6100 <= 6100, 6100 > 2500: LM2.
      numberRow({{"CHMIN", "1"}, {"MMAX", "6100"}}, 39.2596),
      numberRow({{"CHMIN", "1"}, {"MMAX", "8000"}, {"CACH", "0"}}, 53.0392),
      // > 7.5, > 28000, CHMAX > 58, MYCT <= 40: LM9.
      numberRow({{"CHMIN", "16"}, {"MMAX", "64000"}, {"CHMAX", "64"}, {"MYCT", "30"}}, 366.2654),
      numberRow({{"CHMIN", "16"}, {"MMAX", "20000"}}, 192.2838),
      // CHMAX missing at a split.
      numberRow({{"CHMIN", "16"}, {"MMAX", "64000"}, {"MYCT", "30"}}, kNan),
  };
}

// Model tree with indicator terms on vendor: vendor=V1,V2,... is 1 for one
// of the listed values, else 0; dec is in no list, a known value with every
// indicator 0.
std::vector<Row> cpuVendorRows() {
  const auto lm1 = [](const char* vendor) {
    return std::vector<Set>{{"vendor", vendor}, {"MYCT", "100"}, {"MMIN", "1000"}, {"MMAX", "8000"},
                            {"CACH", "10"},     {"CHMIN", "2"},  {"CHMAX", "6"}};
  };
  // LM1's numeric terms and intercept for that row.
  const double numeric =
      0.0064 * 100 + 0.0016 * 1000 + 0.0034 * 8000 + 0.5524 * 10 + 1.1411 * 2 + 0.0945 * 6 + 4.1463;
  return {
      // amdahl is in all three lists.
      numberRow(lm1("amdahl"), -2.0542 + 5.4303 - 5.7791 + numeric, kDecimals),
      // ibm in the first alone.
      numberRow(lm1("ibm"), -2.0542 + numeric, kDecimals),
      numberRow(lm1("dec"), numeric, kDecimals),
      numberRow(lm1("?"), kNan),
      // MMAX > 14000: LM2; sperry in the first two lists.
      numberRow({{"vendor", "sperry"},
                 {"MYCT", "50"},
                 {"MMIN", "8000"},
                 {"MMAX", "32000"},
                 {"CACH", "64"},
                 {"CHMIN", "8"},
                 {"CHMAX", "32"}},
                -57.3649 + 46.1469 + 0.012 * 50 + 0.0162 * 8000 + 0.0086 * 32000 + 0.8332 * 64 - 1.2665 * 8 +
                    1.2741 * 32 - 107.243,
                kDecimals),
  };
}

// --- ensembles --------------------------------------------------------------

// Bagging of three pruned trees: the members' distributions summed, then
// divided by the sum, 3: each leaf's share of no class named is split among
// its other classes, so that every member's distribution sums to 1.
std::vector<Row> irisBaggingRows() {
  return {
      classRow({{"petalwidth", "0.2"}, {"petallength", "1.4"}}, "Iris-setosa", {1, 0, 0}),
      // versicolor (53.0), (40.0/1.0) and (45.0): (1 + 39/40 + 1) / 3 =
      // 0.991667 as the learner gives, not 1.
      classRow({{"petalwidth", "1.3"}, {"petallength", "4.0"}, {"sepalwidth", "2.8"}}, "Iris-versicolor",
               {1 / 240.0, (1 + 39 / 40.0 + 1) / 3, 1 / 240.0}),
      // virginica (45.0) and (51.0/2.0), the third versicolor (4.0):
      // virginica (1 + 49/51) / 3, versicolor (1/51 + 1) / 3.
      classRow({{"petalwidth", "1.65"}, {"petallength", "5.5"}, {"sepalwidth", "3.0"}}, "Iris-virginica",
               {1 / 153.0, (1 / 51.0 + 1) / 3, (1 + 49 / 51.0) / 3}),
      // virginica (4.0/1.0) 0.75, versicolor (40.0/1.0) 0.975, virginica
      // (10.0/1.0) 0.9, each with its rest split between the other two.
      classRow({{"petalwidth", "1.5"}, {"petallength", "5.5"}}, "Iris-virginica",
               {(1 / 8.0 + 1 / 80.0 + 1 / 20.0) / 3, (1 / 8.0 + 0.975 + 1 / 20.0) / 3, (0.75 + 1 / 80.0 + 0.9) / 3}),
      // petalwidth missing, petallength 4.0: the first tree [48, 57, 45]/150
      // (48 | 53 + 4 + 45 at the root, 57 | 45 below), the second 59/150
      // setosa, 40/150 of [1/80, 39/40, 1/80] and 51/150 of [1/51, 1/51,
      // 49/51], the third [42, 108 * 0.9, 108 * 0.1]/150 (45 | 3 + 2 below
      // 4.8, sepalwidth 3.0: virginica); summed [150.5, 194.2, 105.3]/150,
      // divided by 3.
      classRow({{"petallength", "4.0"}, {"sepalwidth", "3.0"}}, "Iris-versicolor",
               {150.5 / 450, 194.2 / 450, 105.3 / 450}),
  };
}

// Bagging of ten trees with an out-of-bag line.
std::vector<Row> irisBaggingTenRows() {
  // Members 1 to 10: virginica 1, 49/51, versicolor 1, virginica 47/48,
  // versicolor 1, virginica 1, versicolor 6/7, virginica 1, 3/4, 49/52.
  // Each leaf's rest is split between its two other classes.
  const double others = 1 / 51.0 + 1 / 96.0 + 1 / 8.0 + 3 / 104.0;  // of the virginica leaves
  const double versicolor = 1 + 1 + 6 / 7.0 + others;
  const double virginica = 1 + 49 / 51.0 + 47 / 48.0 + 1 + 1 + 3 / 4.0 + 49 / 52.0 + 1 / 14.0;
  return {
      classRow({{"petalwidth", "0.2"}, {"petallength", "1.4"}}, "Iris-setosa", {1, 0, 0}),
      classRow({{"petalwidth", "1.65"}, {"petallength", "5.0"}, {"sepalwidth", "3.0"}, {"sepallength", "6.0"}},
               "Iris-virginica", {(others + 1 / 14.0) / 10, versicolor / 10, virginica / 10}),
  };
}

// Bagging of three stumps: their printed distributions summed.
std::vector<Row> irisBaggedStumpRows() {
  const double a1 = 0.5294117647058824, b1 = 0.47058823529411764;  // the first's > 2.45
  const double a2 = 0.45054945054945056, b2 = 0.5494505494505495;  // the second's > 2.35
  return {
      classRow({{"petallength", "1.0"}}, "Iris-setosa", {1, 0, 0}),
      // 2.4 is above the second's 2.35 alone.
      classRow({{"petallength", "2.4"}}, "Iris-setosa", {2 / (2 + a2 + b2), a2 / (2 + a2 + b2), b2 / (2 + a2 + b2)}),
      // Two stumps predict versicolor, but the mean is virginica: 1.52 > 1.48.
      classRow({{"petallength", "5"}}, "Iris-virginica",
               {0, (a1 + a2 + 0.5) / (a1 + b1 + a2 + b2 + 1), (b1 + b2 + 0.5) / (a1 + b1 + a2 + b2 + 1)}),
      // Missing: the third blocks, summing to 3.
      classRow({}, "Iris-virginica",
               {(0.32 + 0.3933333333333333 + 0.28) / 3, (0.36 + 0.2733333333333333 + 0.36) / 3,
                (0.32 + 0.3333333333333333 + 0.36) / 3}),
  };
}

// Random committee of three random trees, leaves all pure.
std::vector<Row> irisCommitteeRows() {
  return {
      classRow({{"petallength", "1.0"}}, "Iris-setosa", {1, 0, 0}),
      // The first: sepallength >= 6.95, virginica; the second petallength
      // < 5.45 and the third < 5.05: versicolor.
      classRow({{"petallength", "5.0"}, {"petalwidth", "1.6"}, {"sepallength", "7.0"}, {"sepalwidth", "3.0"}},
               "Iris-versicolor", {0, 2 / 3.0, 1 / 3.0}),
      // sepallength missing: the first 2 | 1 of versicolor and virginica; the
      // second does not read it; the third is versicolor on both sides:
      // [0, 2/3 + 2, 1/3] / 3.
      classRow({{"petallength", "5.0"}, {"petalwidth", "1.6"}, {"sepalwidth", "3.0"}}, "Iris-versicolor",
               {0, 8 / 9.0, 1 / 9.0}),
  };
}

// Random subspaces: each member wrapped in a filter, with its own header.
std::vector<Row> irisSubspaceRows() {
  return {
      // setosa (50.0), (50.0) and (47.0/1.0): the mean, (2 + 46/47) / 3.
      classRow({{"petalwidth", "0.2"}, {"petallength", "1.4"}, {"sepallength", "5.1"}, {"sepalwidth", "3.5"}},
               "Iris-setosa", {(2 + 46 / 47.0) / 3, 1 / 282.0, 1 / 282.0}),
      // versicolor (48.0/1.0), (45.0/1.0) and (37.0/12.0).
      classRow({{"petalwidth", "1.4"}, {"petallength", "4.5"}, {"sepallength", "6.0"}, {"sepalwidth", "2.9"}},
               "Iris-versicolor",
               {(1 / 96.0 + 1 / 90.0 + 6 / 37.0) / 3, (47 / 48.0 + 44 / 45.0 + 25 / 37.0) / 3,
                (1 / 96.0 + 1 / 90.0 + 6 / 37.0) / 3}),
      // versicolor (3.0/1.0) 2/3, virginica (55.0/6.0) 49/55 and
      // (49.0/14.0) 35/49.
      classRow({{"petalwidth", "1.6"}, {"petallength", "5.0"}, {"sepallength", "6.5"}, {"sepalwidth", "3.0"}},
               "Iris-virginica",
               {(1 / 6.0 + 3 / 55.0 + 1 / 7.0) / 3, (2 / 3.0 + 3 / 55.0 + 1 / 7.0) / 3,
                (1 / 6.0 + 49 / 55.0 + 35 / 49.0) / 3}),
      // sepalwidth missing in the third: 12 | 47 of versicolor (12.0/2.0) and
      // setosa (47.0/1.0): [47, 10.5, 1.5]/59; with two setosa 1s, of 3.
      classRow({{"petalwidth", "0.3"}, {"petallength", "1.5"}, {"sepallength", "5.0"}}, "Iris-setosa",
               {(2 + 47 / 59.0) / 3, 10.5 / 59 / 3, 1.5 / 59 / 3}),
  };
}

// Diverse ensemble of ten pruned trees: the mean, as bagging.
std::vector<Row> irisDiverseRows() {
  // Each member's leaf for the second row, in order: versicolor (3.0/1.0),
  // (2.0), virginica (20.0/9.0), (2.0), versicolor (7.0/1.0), virginica
  // (33.0/13.0), (6.0/1.0), versicolor (4.0/1.0), (103.0/30.0), (2.0).
  // Each leaf's rest split between its two other classes.
  const double versicolor = 2 / 3.0 + 1 + 6 / 7.0 + 3 / 4.0 + 73 / 103.0 + 1 + 9 / 40.0 + 13 / 66.0 + 1 / 12.0;
  const double virginica = 11 / 20.0 + 1 + 20 / 33.0 + 5 / 6.0 + 1 / 6.0 + 1 / 14.0 + 1 / 8.0 + 15 / 103.0;
  const double setosa = 1 / 6.0 + 9 / 40.0 + 1 / 14.0 + 13 / 66.0 + 1 / 12.0 + 1 / 8.0 + 15 / 103.0;
  return {
      // Every member reaches a setosa leaf, several (W/E) with E > 0.
      classRow({{"petalwidth", "0.2"}, {"petallength", "1.4"}, {"sepallength", "5.1"}, {"sepalwidth", "3.5"}},
               "Iris-setosa", {kUntold, kUntold, kUntold}),
      classRow({{"petalwidth", "1.6"}, {"petallength", "5.0"}, {"sepallength", "6.0"}, {"sepalwidth", "3.0"}},
               "Iris-versicolor", {setosa / 10, versicolor / 10, virginica / 10}),
  };
}

// Bagging of three error-pruned trees of labor (held-out counts added to
// the leaves, as for a single one).
std::vector<Row> laborBaggedErrorTreeRows() {
  return {
      // bad (11.3/1.3) [4/0]: 14 | 1.3; (9/1) [5/1]: 12 | 2; (14/1)
      // [9.37/1.37]: 21 | 2.37.
      classRow({{"wage-increase-first-year", "2"}}, "bad",
               {(14 / 15.3 + 12 / 14.0 + 21 / 23.37) / 3, (1.3 / 15.3 + 2 / 14.0 + 2.37 / 23.37) / 3}),
      // The second reaches good (22.79/1) [11.57/0]: 1 | 33.36.
      classRow({{"wage-increase-first-year", "2.8"}, {"statutory-holidays", "12"}, {"contribution-to-health-plan", "none"}},
               "bad", {(14 / 15.3 + 1 / 34.36 + 21 / 23.37) / 3, (1.3 / 15.3 + 33.36 / 34.36 + 2.37 / 23.37) / 3}),
      classRow({{"wage-increase-first-year", "3"}, {"statutory-holidays", "12"}, {"contribution-to-health-plan", "half"}},
               "good", {(1 / 34.36) / 3, (2 + 33.36 / 34.36) / 3}),
      // holidays missing: the first 6.23 | 20.47 of 26.7 (hours 40: bad
      // (2.38/0.38) [3/1], 4 | 1.38), the second 6.21 | 22.79 of 29
      // (generous: good), the third good.
      classRow({{"wage-increase-first-year", "3"},
                {"working-hours", "40"},
                {"vacation", "generous"},
                {"contribution-to-health-plan", "full"}},
               "good",
               {(6.23 / 26.7 * (4 / 5.38) + 22.79 / 29 * (1 / 34.36)) / 3,
                (6.23 / 26.7 * (1.38 / 5.38) + 20.47 / 26.7 + 6.21 / 29 + 22.79 / 29 * (33.36 / 34.36) + 1) / 3}),
  };
}

// Boosting of three pruned trees, weights 3.89, 4.06 and 5.26: the softmax
// of the sums of the weights of the members voting each class.
std::vector<Row> irisBoostingRows() {
  const double setosa = 1 / (1 + 2 * std::exp(-13.21));
  const double rest = std::exp(-13.21) / (1 + 2 * std::exp(-13.21));
  return {
      // All vote setosa: S = [13.21, 0, 0].
      classRow({{"petalwidth", "0.2"}, {"petallength", "1.4"}, {"sepallength", "5.1"}, {"sepalwidth", "3.5"}},
               "Iris-setosa", {setosa, rest, rest}),
      // versicolor (3.0/1.0), virginica (45.92/0.51), versicolor
      // (18.63/0.26): S = [0, 9.15, 4.06]; a division would give 0.69.
      classRow({{"petalwidth", "1.6"}, {"petallength", "5.2"}, {"sepallength", "6.0"}, {"sepalwidth", "3.0"}},
               "Iris-versicolor",
               {std::exp(-9.15) / (std::exp(-9.15) + 1 + std::exp(-5.09)),
                1 / (std::exp(-9.15) + 1 + std::exp(-5.09)),
                std::exp(-5.09) / (std::exp(-9.15) + 1 + std::exp(-5.09))}),
      // virginica (46.0/1.0), (2.55), versicolor (13.75): S = [0, 5.26, 7.95].
      classRow({{"petalwidth", "1.8"}, {"petallength", "4.9"}, {"sepallength", "6.0"}, {"sepalwidth", "3.2"}},
               "Iris-virginica",
               {std::exp(-7.95) / (std::exp(-7.95) + std::exp(-2.69) + 1),
                std::exp(-2.69) / (std::exp(-7.95) + std::exp(-2.69) + 1),
                1 / (std::exp(-7.95) + std::exp(-2.69) + 1)}),
      // petallength missing: each member decides from its summed parts, all
      // versicolor (the first 47/54 against 6/54, the second 0.61 against
      // 0.36, the third 0.68 against 0.31): S = [0, 13.21, 0].
      classRow({{"petalwidth", "1.0"}, {"sepallength", "5.5"}, {"sepalwidth", "3.0"}}, "Iris-versicolor",
               {rest, setosa, rest}),
  };
}

// Boosting of ten stumps of labor.
std::vector<Row> laborBoostedStumpRows() {
  return {
      // All missing: the third branches vote bad with 1.16 + 0.92 = 2.08 and
      // good with the other eight, 11.58.
      classRow({}, "good", {std::exp(-9.5) / (1 + std::exp(-9.5)), 1 / (1 + std::exp(-9.5))}),
      // good from 1.21 + 0.92 = 2.13, bad from the others, 11.53.
      classRow({{"pension", "none"},
                {"wage-increase-first-year", "2.5"},
                {"statutory-holidays", "10"},
                {"longterm-disability-assistance", "yes"},
                {"working-hours", "40"},
                {"education-allowance", "yes"}},
               "bad", {1 / (1 + std::exp(-9.4)), std::exp(-9.4) / (1 + std::exp(-9.4))}),
      // good from 1.67 + 1.49 + 1.51 + 1.43 = 6.10, bad from 7.56; a division
      // would give bad 0.55, the softmax 1 / (1 + e^-1.46) = 0.81.
      classRow({{"pension", "empl_contr"},
                {"wage-increase-first-year", "3.5"},
                {"statutory-holidays", "11"},
                {"longterm-disability-assistance", "no"},
                {"working-hours", "35"},
                {"education-allowance", "no"}},
               "bad", {1 / (1 + std::exp(-1.46)), std::exp(-1.46) / (1 + std::exp(-1.46))}),
  };
}

// Boosting with no boosting possible: the one member's own distribution.
std::vector<Row> weatherOneMemberRows() {
  return {
      classRow({{"outlook", "sunny"}, {"humidity", "high"}}, "no", {0, 1}),
      classRow({{"outlook", "overcast"}}, "yes", {1, 0}),
      // windy missing: TRUE (2.0) no, FALSE (3.0) yes.
      classRow({{"outlook", "rainy"}}, "yes", {3 / 5.0, 2 / 5.0}),
      // outlook missing: 5, 4, 5 of 14 reaching no, yes, yes.
      classRow({{"humidity", "high"}, {"windy", "FALSE"}}, "yes", {9 / 14.0, 5 / 14.0}),
  };
}

// Boosting of error-pruned trees, five built, then unbuilt members: the
// first unbuilt at position 5, so the first max(1, 5 - 1) = 4 members vote,
// with weights 0.59 (yes), 0.96 (by outlook), 0.64 (yes), 0.15 (no).
std::vector<Row> weatherUnbuiltRows() {
  return {
      // sunny: no. S = [1.23, 1.11]; a division would give yes 0.526.
      classRow({{"outlook", "sunny"}}, "yes", {1 / (1 + std::exp(-0.12)), std::exp(-0.12) / (1 + std::exp(-0.12))}),
      // overcast: yes. S = [2.19, 0.15].
      classRow({{"outlook", "overcast"}}, "yes", {1 / (1 + std::exp(-2.04)), std::exp(-2.04) / (1 + std::exp(-2.04))}),
      // outlook missing in the second: its leaves with held-out counts,
      // sunny no 4.2 | yes 1.56 of 5.76, overcast yes, rainy no 2.8 | yes
      // 2.33 of 5.13, shares 3.58, 1.56, 3.73 of 8.87: yes 0.476, no 0.524,
      // so it votes no as for sunny.
      classRow({}, "yes", {1 / (1 + std::exp(-0.12)), std::exp(-0.12) / (1 + std::exp(-0.12))}),
  };
}

// Bagging of ten regression trees: the mean.
std::vector<Row> cpuBaggingRows() {
  return {
      // 333.06, 332.38, 1144 (MMIN >= 24000), 359.96, 946.83, 389.17, 915,
      // 1089.75 (CACH >= 56), 1024.17 and the one leaf 88.75.
      numberRow({{"MMAX", "64000"}, {"MMIN", "32000"}, {"CACH", "128"}, {"CHMIN", "16"}, {"CHMAX", "64"}, {"MYCT", "25"}},
                (333.06 + 332.38 + 1144 + 359.96 + 946.83 + 389.17 + 915 + 1089.75 + 1024.17 + 88.75) / 10, kDecimals),
      // 15.4, 9.33, 11.44, 15.43, 18.18, 22.2, 7.4, 21.67, 43.06, 88.75.
      numberRow({{"MMAX", "1000"}, {"MMIN", "256"}, {"CACH", "0"}, {"CHMIN", "1"}, {"CHMAX", "2"}, {"MYCT", "800"}},
                (15.4 + 9.33 + 11.44 + 15.43 + 18.18 + 22.2 + 7.4 + 21.67 + 43.06 + 88.75) / 10, kDecimals),
  };
}

// Additive regression of ten stumps, no -S: shrinkage 1.
std::vector<Row> cpuAdditiveStumpRows() {
  const double constant = 105.622009569378;
  return {
      // The stumps' `is missing` numbers, each within 1e-12 of 0.
      numberRow({}, constant, kDecimals),
      numberRow({{"MMAX", "64000"}, {"CACH", "256"}, {"MMIN", "16000"}},
                constant + 855.6279904306284 + 178.74114870180873 + 125.80166556584507 - 237.1260242592977 +
                    40.06883997196465 + 61.71308044405875 - 42.97914233784829 + 17.16387468798789 -
                    90.81268519562927 + 109.37816226227957,
                kDecimals),
      numberRow({{"MMAX", "4000"}, {"CACH", "0"}, {"MMIN", "1000"}},
                constant - 16.695180301085458 - 31.129076459303935 - 9.03191445088104 + 4.626849253839943 -
                    13.613131528936623 - 2.456242007723765 + 7.4851315307488795 - 12.98108169679757 +
                    1.7719548330854458 - 1.0567938382828945,
                kDecimals),
  };
}

// Additive regression of three regression trees with -S 0.5.
std::vector<Row> cpuAdditiveShrunkRows() {
  const double constant = 105.622009569378;
  return {
      // 855.63, 427.81, 0.
      numberRow({{"MMAX", "64000"}}, constant + 0.5 * (855.63 + 427.81 + 0), kDecimals),
      // -55.14 (CHMIN < 7.5), -25.51 (>= 2500, CACH >= 8.5), 0.
      numberRow({{"MMAX", "4000"}, {"CHMIN", "1"}, {"CACH", "10"}, {"MYCT", "100"}, {"CHMAX", "8"}},
                constant + 0.5 * (-55.14 - 25.51 + 0), kDecimals),
      // MMAX missing: the first 137 | 2 of 139 (-55.14 | 855.63), the second
      // 121 | 18 of 139 (CACH 30: 13.57 | 16 * 119.04 + 2 * 427.81 over 18).
      numberRow({{"CHMIN", "1"}, {"CACH", "30"}},
                constant + 0.5 * ((137 * -55.14 + 2 * 855.63) / 139 + (121 * 13.57 + 16 * 119.04 + 2 * 427.81) / 139),
                kDecimals),
  };
}

// --- the other tree families ------------------------------------------------

// Softmax of class sums: exp(s[k]) over the sum of exp(s[j]).
std::vector<double> softmax(const std::vector<double>& sums) {
  double total = 0;
  for (const double v : sums) total += std::exp(v);
  std::vector<double> out;
  for (const double v : sums) out.push_back(std::exp(v) / total);
  return out;
}

// Two classes, one value a node: P(democrat) = 1/(1+e^s). A missing value
// skips its splitter and every node under it.
std::vector<Row> voteAlternatingRows() {
  const auto two = [](double s) { return std::vector<double>{1 / (1 + std::exp(s)), 1 / (1 + std::exp(-s))}; };
  return {
      // Everything missing: the root alone.
      classRow({}, "democrat", two(-0.231), kDecimals),
      // (1) = n, then (10) education-spending missing: skipped.
      classRow({{"physician-fee-freeze", "n"}}, "democrat", two(-0.231 - 2.009), kDecimals),
      // (1) = y and (4) immigration = y; (3) = y and its (7) = y, (8) = y;
      // (2) = y; (5) = n.
      classRow({{"physician-fee-freeze", "y"}, {"immigration", "y"}, {"adoption-of-the-budget-resolution", "y"},
                {"anti-satellite-test-ban", "y"}, {"synfuels-corporation-cutback", "y"}, {"education-spending", "n"}},
               "republican", two(-0.231 + 1.417 + 1.14 - 0.984 - 0.907 + 0.043 + 0.998 - 0.605), kDecimals),
  };
}

// One value a class: the sums made probabilities by exp.
std::vector<Row> irisAlternatingRows() {
  return {
      // (1) < 0.8; (3) on petallength missing: skipped.
      classRow({{"petalwidth", "0.5"}}, "Iris-setosa", softmax({2, -1, -1}), kDecimals),
      // (1) >= 0.8 with (2) < 1.75 and (10) < 4.45; (3) < 4.95 with (4) >= 2.45
      // and (6) < 1.65; (5) on sepallength missing.
      classRow({{"petalwidth", "1.0"}, {"petallength", "3"}}, "Iris-versicolor",
               softmax({-1 - 0.584 - 0.443 + 0.355 - 0.539 - 0.433, 0.5 + 1.39 + 1.055 + 0.256 + 0.572 + 1.23,
                        0.5 - 0.805 - 0.612 - 0.611 - 0.033 - 0.797}),
               kDecimals),
      // `< 0.8` is strict: 0.8 goes to `>= 0.8` (and (2) < 1.75).
      classRow({{"petalwidth", "0.8"}}, "Iris-versicolor", softmax({-1 - 0.584, 0.5 + 1.39, 0.5 - 0.805}), kDecimals),
  };
}

// The logistic model of one leaf: F per class, exp(F) normalised; a missing
// value in a term: no answer.
std::vector<Row> irisLogisticRows() {
  return {
      classRow({{"sepallength", "5"}, {"sepalwidth", "3"}, {"petallength", "1.5"}, {"petalwidth", "0.2"}},
               "Iris-setosa",
               softmax({29.99 - 9.96 * 1.5 - 5.71 * 0.2, -6.15 + 1.67 * 5 + 0.82 * 3 - 0.74 * 1.5 - 1.28 * 0.2,
                        -34.94 - 0.4 * 5 - 3.76 * 3 + 6.27 * 1.5 + 10.89 * 0.2}),
               kDecimals),
      classRow({{"sepallength", "6"}, {"sepalwidth", "3"}, {"petallength", "5"}, {"petalwidth", "2"}},
               "Iris-virginica",
               softmax({29.99 - 9.96 * 5 - 5.71 * 2, -6.15 + 1.67 * 6 + 0.82 * 3 - 0.74 * 5 - 1.28 * 2,
                        -34.94 - 0.4 * 6 - 3.76 * 3 + 6.27 * 5 + 10.89 * 2}),
               kDecimals),
      // Class 0 does not read sepallength, the others do: no answer.
      classRow({{"sepalwidth", "3"}, {"petallength", "1.5"}, {"petalwidth", "0.2"}}, "", {0, 0, 0}),
  };
}

std::vector<Row> irisFunctionalRows() {
  return {
      classRow({{"sepallength", "5"}, {"sepalwidth", "3"}, {"petallength", "1.5"}, {"petalwidth", "0.2"}},
               "Iris-setosa",
               softmax({23.67 - 7.42 * 1.5 - 5.71 * 0.2, -5.82 + 1.67 * 5 + 0.11 * 3 - 0.4 * 1.5 - 1.28 * 0.2,
                        -31.02 - 0.4 * 5 - 3.32 * 3 + 5.56 * 1.5 + 9.9 * 0.2}),
               kDecimals),
      classRow({{"petalwidth", "?"}}, "", {0, 0, 0}),
  };
}

// Leaf 5 (sepalwidth in (2.95, 3.35]): priors (n_c + 1) / (57 + 3) with n_c
// = 18, 15, 24 (a total less its labels' Laplace 1s), times count / total
// per attribute of known value.
std::vector<Row> irisBayesRows() {
  const auto normalised = [](std::vector<double> p) {
    double sum = 0;
    for (const double v : p) sum += v;
    for (double& v : p) v /= sum;
    return p;
  };
  return {
      classRow({{"sepalwidth", "3.0"}, {"sepallength", "5.0"}, {"petallength", "1.4"}, {"petalwidth", "0.2"}},
               "Iris-setosa",
               normalised({19.0 / 60 * (19.0 / 20) * (19.0 / 21) * (19.0 / 21), 16.0 / 60 * (1.0 / 17) * (1.0 / 18) * (1.0 / 18),
                           25.0 / 60 * (1.0 / 26) * (1.0 / 27) * (1.0 / 27)}),
               kDecimals),
      // petallength missing at the leaf: skipped; 5.05 < 5.1 in '(5.05-inf)'.
      classRow({{"sepalwidth", "3.0"}, {"sepallength", "6"}, {"petalwidth", "1.8"}}, "Iris-virginica",
               normalised({19.0 / 60 * (1.0 / 20) * (1.0 / 21), 16.0 / 60 * (16.0 / 17) * (2.0 / 18),
                           25.0 / 60 * (25.0 / 26) * (24.0 / 27)}),
               kDecimals),
      // sepalwidth missing at the first split: no answer.
      classRow({{"sepallength", "5.0"}}, "", {0, 0, 0}),
  };
}

// --- rule models ------------------------------------------------------------

// A rule list: the first rule whose conditions all hold, exact compares, a
// missing value holding no condition. (W/E) gives (W - E) / W to the rule's
// class; with three classes the E of no class named is split equally.
std::vector<Row> irisRuleListRows() {
  const std::vector<double> last = {2 / 54.0, 2 / 54.0, 50 / 54.0};  // => virginica (54.0/4.0)
  return {
      classRow({{"petallength", "4"}, {"petalwidth", "1.3"}}, "Iris-versicolor", {0, 1, 0}),
      // `<= 4.9` and `<= 1.6` hold at the split points themselves.
      classRow({{"petallength", "4.9"}, {"petalwidth", "1.6"}}, "Iris-versicolor", {0, 1, 0}),
      // 4.9000001 is past 4.9: no tolerance.
      classRow({{"petallength", "4.9000001"}, {"petalwidth", "1.6"}}, "Iris-virginica", last),
      classRow({{"petallength", "1.5"}}, "Iris-setosa", {1, 0, 0}),
      // petallength missing holds neither its rule's conditions: the last rule.
      classRow({{"petalwidth", "1"}}, "Iris-virginica", last),
  };
}

std::vector<Row> laborRuleListRows() {
  return {
      // (wage <= 2.5) => bad (15.0/2.0).
      classRow({{"wage-increase-first-year", "2"}}, "bad", {13 / 15.0, 2 / 15.0}),
      // (holidays <= 10) and (wage <= 4) => bad (5.0/0.0).
      classRow({{"wage-increase-first-year", "3"}, {"statutory-holidays", "10"}}, "bad", {1, 0}),
      classRow({{"wage-increase-first-year", "3"}, {"statutory-holidays", "12"}, {"longterm-disability-assistance", "no"}},
               "bad", {1, 0}),
      // "yes", which no rule prints, is a value that fails `= no`.
      classRow({{"wage-increase-first-year", "3"}, {"statutory-holidays", "12"}, {"longterm-disability-assistance", "yes"}},
               "good", {0, 1}),
      // wage missing fails the first two rules, assistance missing the third.
      classRow({{"statutory-holidays", "9"}}, "good", {0, 1}),
  };
}

// A decision list of partial trees: `<=` with the tolerance 1e-6; a missing
// value at a condition of a rule reached gives no answer, unless a known
// value fails that rule.
std::vector<Row> irisDecisionListRows() {
  const std::vector<double> second = {1 / 96.0, 47 / 48.0, 1 / 96.0};    // versicolor (48.0/1.0)
  const std::vector<double> last = {3 / 104.0, 3 / 104.0, 49 / 52.0};  // : virginica (52.0/3.0)
  return {
      classRow({{"petalwidth", "0.2"}}, "Iris-setosa", {1, 0, 0}),
      classRow({{"petalwidth", "0.6000005"}}, "Iris-setosa", {1, 0, 0}),
      // 1.1e-6 above: past the tolerance.
      classRow({{"petalwidth", "0.6000011"}, {"petallength", "4"}}, "Iris-versicolor", second),
      classRow({{"petalwidth", "1.5"}, {"petallength", "4.5"}}, "Iris-versicolor", second),
      classRow({{"petalwidth", "1.5"}, {"petallength", "5.5"}}, "Iris-virginica", last),
      classRow({{"petallength", "4.5"}}, "", {0, 0, 0}),
      classRow({{"petalwidth", "1.0"}}, "", {0, 0, 0}),
      // 2.0 fails `petalwidth <= 1.7`: the missing petallength is not read.
      classRow({{"petalwidth", "2.0"}}, "Iris-virginica", last),
  };
}

std::vector<Row> laborDecisionListRows() {
  const std::vector<double> second = {17.82 / 19.4, 1.58 / 19.4};  // bad (19.4/1.58)
  return {
      classRow({{"wage-increase-first-year", "3"}, {"longterm-disability-assistance", "yes"}, {"statutory-holidays", "11"}},
               "good", {0, 1}),
      classRow({{"wage-increase-first-year", "3"}, {"longterm-disability-assistance", "no"}, {"working-hours", "38"}},
               "bad", second, kDecimals),
      // : good (11.93/2.18).
      classRow({{"wage-increase-first-year", "5"}, {"longterm-disability-assistance", "no"}, {"working-hours", "38"}},
               "good", {2.18 / 11.93, 9.75 / 11.93}, kDecimals),
      // The known 9 fails the first rule before its missing assistance counts.
      classRow({{"wage-increase-first-year", "3"}, {"statutory-holidays", "9"}, {"working-hours", "38"}}, "bad", second,
               kDecimals),
      classRow({{"wage-increase-first-year", "3"}, {"statutory-holidays", "11"}, {"working-hours", "38"}}, "", {0, 0}),
  };
}

// Model rules: the first rule whose conditions hold, its linear model (the
// terms summed, then the intercept); a missing value at a condition reached
// or in the model's terms gives no answer.
std::vector<Row> cpuModelRulesRows() {
  return {
      // CHMIN <= 7.5: rule 1.
      numberRow({{"CHMIN", "4"}, {"MYCT", "100"}, {"MMIN", "1000"}, {"MMAX", "8000"}, {"CACH", "16"}, {"CHMAX", "8"}},
                -0.0055 * 100 + 0.0013 * 1000 + 0.0029 * 8000 + 0.8007 * 16 + 0.4015 * 8 + 11.0971, kDecimals),
      // MMAX > 28000: rule 2.
      numberRow({{"CHMIN", "8"}, {"MYCT", "50"}, {"MMIN", "8000"}, {"MMAX", "32000"}, {"CACH", "64"}, {"CHMAX", "32"}},
                -0.6714 * 50 + 0.024 * 8000 + 0.0021 * 32000 + 0.3036 * 64 - 1.777 * 8 + 4.0173 * 32 - 50.4061, kDecimals),
      // MMAX > 13240: rule 3.
      numberRow({{"CHMIN", "8"}, {"MYCT", "50"}, {"MMAX", "16000"}, {"CACH", "64"}},
                -0.8397 * 50 + 0.5876 * 64 - 5.4159 * 8 + 241.7485, kDecimals),
      // CACH <= 81.5: rule 4; past it the last rule.
      numberRow({{"CHMIN", "8"}, {"MYCT", "100"}, {"MMAX", "8000"}, {"CACH", "32"}}, -0.7741 * 100 + 0.6994 * 32 + 109.7579,
                kDecimals),
      numberRow({{"CHMIN", "8"}, {"MYCT", "20"}, {"MMAX", "8000"}, {"CACH", "100"}}, -1.6611 * 20 + 358.3562, kDecimals),
      numberRow({{"MYCT", "20"}}, kNan),
      numberRow({{"CHMIN", "4"}, {"MYCT", "100"}, {"MMIN", "1000"}, {"MMAX", "8000"}, {"CHMAX", "8"}}, kNan),
  };
}

std::vector<Sample> samples() {
  const std::vector<Row> laborPruned = laborPrunedRows();
  const std::vector<Row> irisGraft = irisGraftRows();
  const std::vector<Row> irisCart = irisCartRows();
  const std::vector<Row> laborCart = laborCartRows();
  return {
      {"single/labor.pruned.txt", kLabor, laborPruned},
      {"more/vote.alt.txt", {"democrat", "republican"}, voteAlternatingRows()},
      {"more/iris.logitalt.txt", kIris, irisAlternatingRows()},
      // The root's 0.297 alone: P(bad) = 1/(1+e^0.297).
      {"more/labor.alt.txt", kLabor, {classRow({}, "good", {1 / (1 + std::exp(0.297)), 1 / (1 + std::exp(-0.297))}, kDecimals)}},
      // The root's 0,0 alone: a tie, to the class declared first.
      {"more/weather.nominal.logitalt.txt", kWeather, {classRow({}, "yes", {0.5, 0.5})}},
      {"more/iris.logistic.txt", kIris, irisLogisticRows()},
      {"more/iris.functional.txt", kIris, irisFunctionalRows()},
      {"more/labor.logistic.txt", kLabor, {classRow({{"working-hours", "38"}}, "", {0, 0})}},
      {"more/labor.functional.txt", kLabor, {classRow({}, "", {0, 0})}},
      {"more/iris.bayestree.txt", kIris, irisBayesRows()},
      // statutory-holidays missing at the first split: no answer.
      {"more/labor.bayestree.txt", kLabor, {classRow({{"working-hours", "38"}}, "", {0, 0})}},
      {"single/labor.pruneda.txt", kLabor, laborLaplaceRows()},
      {"single/labor.prunedb.txt", kLabor, laborBinaryRows()},
      {"single/iris.prunedb.txt", kIris, irisPrunedRows()},
      {"single/weather.nominal.prunedb.txt", kWeather, weatherBinaryRows()},
      // A grafted tree with no graft answers as the pruned one.
      {"single/labor.graft.txt", kLabor, laborPruned},
      {"single/iris.graft.txt", kIris, irisGraft},
      {"single/iris.graft.bomcrlf.txt", kIris, irisGraft},
      {"single/iris.cart.txt", kIris, irisCart},
      // No confusion matrix: classes in order of first appearance, the same.
      {"single/iris.cart.cut.txt", kIris, irisCart},
      {"single/iris.cart.cuttitle.txt", kIris, irisCart},
      {"single/labor.cart.txt", kLabor, laborCart},
      {"single/labor.cart.explorer.txt", kLabor, laborCart},
      {"single/labor.bf.txt", kLabor, laborBestFirstRows()},
      {"single/contact-lenses.id3.txt", {"soft", "hard", "none"}, contactLensesRows()},
      {"single/iris.disc.id3.txt", kIris, irisId3Rows()},
      {"single/iris.stump.txt", kIris,
       {
           classRow({{"petallength", "1.0"}}, "Iris-setosa", {1, 0, 0}),
           classRow({{"petallength", "2.45"}}, "Iris-setosa", {1, 0, 0}),
           // The printed 0.5 | 0.5: the first, versicolor, as printed.
           classRow({{"petallength", "5"}}, "Iris-versicolor", {0, 0.5, 0.5}),
           classRow({}, "Iris-setosa", {0.3333333333333333, 0.3333333333333333, 0.3333333333333333}),
       }},
      {"single/labor.stump.txt", kLabor,
       {
           classRow({{"pension", "none"}}, "bad", {1, 0}),
           // != none takes a value the stump never prints.
           classRow({{"pension", "ret_allw"}}, "good", {0.4375, 0.5625}),
           classRow({}, "good", {0.06666666666666667, 0.9333333333333333}),
       }},
      {"single/labor.errtree.txt", kLabor, laborErrorTreeRows()},
      {"single/labor.rnd.txt", kLabor, laborRandomTreeRows()},

      {"number/cpu.errtree.txt", {}, cpuRegressionRows()},
      {"number/cpu.errtreeLeaf.txt", {}, {numberRow({}, 105.62), numberRow({refused("MMAX", "100")}, 105.62)}},
      // Read, not refused: the printed number whatever the row.
      {"number/cpu.constant.txt", {}, {numberRow({}, 105.622009569378), numberRow({refused("MMAX", "100")}, 105.622009569378)}},
      {"number/labor.wage1.errtree.txt", {},
       {
           numberRow({{"wage-increase-second-year", "3"}}, 2.51),
           numberRow({{"wage-increase-second-year", "3.25"}}, 4.37),
           // Missing: 11.56 and 25.44 of 37.
           numberRow({}, (11.56 * 2.51 + 25.44 * 4.37) / 37, kDecimals),
       }},
      {"number/labor.wage1.stump.txt", {},
       {
           numberRow({{"wage-increase-second-year", "3.25"}}, 2.2857142857142856),
           numberRow({{"wage-increase-second-year", "4"}}, 4.55),
           numberRow({}, 3.54),
       }},
      {"number/cpu.m5.txt", {}, cpuModelTreeRows()},
      {"number/cpu.m5U.txt", {}, cpuUnsmoothedRows()},
      {"number/cpu.m5R.txt", {}, cpuModelRegressionRows()},
      {"number/cpu.with.vendor.m5.txt", {}, cpuVendorRows()},
      {"number/cpu.bag.txt", {}, cpuBaggingRows()},
      {"number/cpu.addstump.txt", {}, cpuAdditiveStumpRows()},
      {"number/cpu.addrepS.txt", {}, cpuAdditiveShrunkRows()},

      {"ensemble/iris.bag-pruned-3.txt", kIris, irisBaggingRows()},
      {"ensemble/iris.bag-pruned-10-oob.txt", kIris, irisBaggingTenRows()},
      {"ensemble/iris.bag-stump-3.txt", kIris, irisBaggedStumpRows()},
      {"ensemble/iris.rc-rnd-3.txt", kIris, irisCommitteeRows()},
      {"ensemble/iris.rss-pruned-3.txt", kIris, irisSubspaceRows()},
      {"ensemble/iris.dec-pruned.txt", kIris, irisDiverseRows()},
      {"ensemble/labor.bag-errtree-3.txt", kLabor, laborBaggedErrorTreeRows()},
      {"ensemble/iris.ada-pruned-3.txt", kIris, irisBoostingRows()},
      {"ensemble/labor.ada-stump-10.txt", kLabor, laborBoostedStumpRows()},
      {"ensemble/weather.nominal.ada-pruned-10.txt", kWeather, weatherOneMemberRows()},
      {"ensemble/weather.numeric.mb-errtree-10.txt", kWeather, weatherUnbuiltRows()},

      {"rules/cpu.m5rules.txt", {}, cpuModelRulesRows()},
      {"rules/iris.ripper.txt", kIris, irisRuleListRows()},
      {"rules/labor.ripper.txt", kLabor, laborRuleListRows()},
      {"rules/iris.partial.txt", kIris, irisDecisionListRows()},
      {"rules/labor.partial.txt", kLabor, laborDecisionListRows()},
      // One attribute's intervals: `< 2.9` first, `>= 2.9` last, `?` for missing.
      {"rules/labor.onerule.txt", kLabor,
       {
           classRow({{"wage-increase-first-year", "2"}}, "bad", {1, 0}),
           classRow({{"wage-increase-first-year", "2.9"}}, "good", {0, 1}),
           classRow({}, "good", {0, 1}),
       }},
      // Its values; no `?` line: a missing value gets the first declared class.
      {"rules/weather.numeric.onerule.txt", kWeather,
       {
           classRow({{"outlook", "sunny"}}, "no", {0, 1}),
           classRow({{"outlook", "overcast"}}, "yes", {1, 0}),
           classRow({refused("outlook", "foggy")}, "yes", {1, 0}),
       }},
      // The default, its exception `petallength > 2.45` and that one's own;
      // `>` with the tolerance 1e-6; a missing value covers no exception.
      {"rules/iris.rippledown.txt", kIris,
       {
           classRow({{"petallength", "1.4"}}, "Iris-setosa", {1, 0, 0}),
           classRow({{"petallength", "2.4500005"}}, "Iris-setosa", {1, 0, 0}),
           classRow({{"petallength", "4"}, {"petalwidth", "1.3"}}, "Iris-versicolor", {0, 1, 0}),
           classRow({{"petallength", "5"}, {"petalwidth", "2"}}, "Iris-virginica", {0, 0, 1}),
           classRow({{"petallength", "5"}}, "Iris-versicolor", {0, 1, 0}),
           classRow({{"petalwidth", "2"}}, "Iris-setosa", {1, 0, 0}),
       }},
      // A decision table: the entry whose cells all match, an interval
      // (a-b] holding a < x <= b and `?` only a missing value; the entry's
      // class gets all (the learner's share is not printed); no entry: the
      // confusion matrix's row sums, 20 and 37 of 57.
      {"rules/labor.dtable.txt", kLabor,
       {
           classRow({{"wage-increase-first-year", "2"}}, "bad", {1, 0}),
           classRow({{"wage-increase-first-year", "2.65"}, {"longterm-disability-assistance", "no"}}, "bad", {1, 0}),
           classRow({{"wage-increase-first-year", "2.66"}, {"longterm-disability-assistance", "yes"}}, "good", {0, 1}),
           classRow({{"wage-increase-first-year", "3"}, {"longterm-disability-assistance", "no"}}, "bad", {1, 0}),
           classRow({{"longterm-disability-assistance", "yes"}}, "bad", {1, 0}),
           classRow({{"longterm-disability-assistance", "no"}}, "good", {20 / 57.0, 37 / 57.0}),
       }},
      // Covered by the rule, or not (a missing value is not).
      {"rules/vote.conj.txt", {"democrat", "republican"},
       {
           classRow({{"physician-fee-freeze", "y"}}, "republican", {0.059829, 0.940171}),
           classRow({{"physician-fee-freeze", "n"}}, "democrat", {0.988439, 0.011561}),
           classRow({}, "democrat", {0.988439, 0.011561}),
       }},
      // The first rule that holds. Without the data set the first declared
      // value, which the learner reads for a missing one, is unknown: a rule
      // reached that tests a missing value gives no answer.
      {"rules/contact-lenses.prism.txt", {"soft", "hard", "none"},
       {
           classRow({{"astigmatism", "no"}, {"tear-prod-rate", "normal"}, {"spectacle-prescrip", "hypermetrope"}}, "soft",
                    {1, 0, 0}),
           classRow({{"age", "young"}, {"spectacle-prescrip", "myope"}, {"astigmatism", "no"}, {"tear-prod-rate", "reduced"}},
                    "none", {0, 0, 1}),
           classRow({{"tear-prod-rate", "normal"}, {"spectacle-prescrip", "hypermetrope"}}, "", {0, 0, 0}),
           // A value no rule names holds none: no rule, no class.
           classRow({{"age", "old"}, {"spectacle-prescrip", "myope"}, {"astigmatism", "no"}, {"tear-prod-rate", "normal"}},
                    "", {0, 0, 0}),
       }},
  };
}

// more/iris.bayestree.txt and a tree of one naive-Bayes leaf on petallength
// (counts over 53 a class, equal priors), averaged and voted (weights 2.05,
// 1.2): the first's answers are those worked out for it alone.
std::vector<Row> irisBayesEnsembleRows(bool vote) {
  const std::vector<Row> alone = irisBayesRows();
  const std::vector<Set> setosa = alone[0].sets;     // petallength 1.4: the second gives (51, 1, 1) / 53
  const std::vector<Set> virginica = alone[1].sets;  // petallength missing: the second gives its priors
  const auto mean = [](std::vector<double> a, const std::vector<double>& b) {
    for (std::size_t k = 0; k < a.size(); ++k) a[k] = (a[k] + b[k]) / 2;
    return a;
  };
  if (vote) {
    return {
        // Both vote setosa.
        classRow(setosa, "Iris-setosa", voteShares({3.25, 0, 0}), kDecimals),
        // virginica 2.05 against the second's tie of equal priors, to setosa.
        classRow(virginica, "Iris-virginica", voteShares({1.2, 0, 2.05}), kDecimals),
        classRow({{"sepallength", "5.0"}}, "", {0, 0, 0}),
    };
  }
  return {
      classRow(setosa, "Iris-setosa", mean(alone[0].distribution, {51 / 53.0, 1 / 53.0, 1 / 53.0}), kDecimals),
      classRow(virginica, "Iris-virginica", mean(alone[1].distribution, {1 / 3.0, 1 / 3.0, 1 / 3.0}), kDecimals),
      // sepalwidth missing at the first's split: no answer, whatever the second's.
      classRow({{"sepallength", "5.0"}, {"petallength", "1.4"}}, "", {0, 0, 0}),
  };
}

// The bag of two functional trees: the first's F(bad) on every term known,
// the second's path by P(good) = 1/(1+e^-w) and duration.
std::vector<Row> laborFunctionalBagRows() {
  const auto two = [](double f) { return std::vector<double>{1 / (1 + std::exp(-2 * f)), 1 / (1 + std::exp(2 * f))}; };
  const auto mean = [](std::vector<double> a, const std::vector<double>& b) {
    for (std::size_t k = 0; k < a.size(); ++k) a[k] = (a[k] + b[k]) / 2;
    return a;
  };
  std::vector<Set> known = {{"wage-increase-first-year", "2"}, {"wage-increase-second-year", "3"},
                            {"cost-of-living-adjustment", "none"}, {"working-hours", "38"},
                            {"pension", "none"}, {"education-allowance", "0"},
                            {"statutory-holidays", "11"}, {"longterm-disability-assistance", "1"},
                            {"contribution-to-dental-plan", "half"}, {"contribution-to-health-plan", "full"}};
  const double first = -4.25 - 0.69 * 2 - 0.77 * 3 + 0.29 * 38 + 1.61 - 0.28 * 11 + 2.18;
  std::vector<Set> leaf = known;
  leaf.push_back({"duration", "2"});
  std::vector<Set> oneClass = known;
  oneClass.push_back({"duration", "3"});
  std::vector<Set> noHours = leaf;
  noHours.erase(noHours.begin() + 3);
  return {
      // The second member's leaf FT_2 with pension none: F(bad) = 1.77.
      classRow(leaf, "bad", mean(two(first), two(1.77)), kDecimals),
      // Its leaf of class 1: (0.99949 + 0) / 2 against (0.00051 + 1) / 2.
      classRow(oneClass, "good", mean(two(first), {0, 1}), kDecimals),
      // duration missing at the second's split; working-hours in the first's terms.
      classRow(known, "", {0, 0}),
      classRow(noHours, "", {0, 0}),
  };
}

// Printouts written by hand in the functional tree's layout, as no learner's
// sample shows a split on a constructed value or a leaf of one class: the
// path is worked out here, the probabilities from the printed models.
std::vector<Sample> handWritten() {
  const auto two = [](double f) { return std::vector<double>{1 / (1 + std::exp(-2 * f)), 1 / (1 + std::exp(2 * f))}; };
  return {
      // N0#1 is P(Iris-setosa) by FT_N0#1, N1#2 P(Iris-versicolor) by FT_N1#2.
      {"../printouts/functional_iris.txt", kIris,
       {
           // F = (11.398, 2.004, -32.66): P(setosa) 0.9999 > 0.5, leaf FT_3.
           classRow({{"sepallength", "5"}, {"sepalwidth", "3"}, {"petallength", "1.5"}, {"petalwidth", "0.2"}},
                    "Iris-setosa", softmax({5.1 - 1.2 * 1.5, -1.3 + 0.25 * 3, -3.8}), kDecimals),
           // P(setosa) 2e-8, then F = (-3.1, 0.7, 0.3): P(versicolor) 0.59 >
           // 0.5, the leaf of class 1.
           classRow({{"sepallength", "6"}, {"sepalwidth", "2.8"}, {"petallength", "4.5"}, {"petalwidth", "1.4"}},
                    "Iris-versicolor", {0, 1, 0}),
           // P(setosa) 4e-16, then F = (-3.1, -0.8, 0.7): P(versicolor) 0.18,
           // leaf FT_2.
           classRow({{"sepallength", "6.5"}, {"sepalwidth", "3"}, {"petallength", "5.5"}, {"petalwidth", "2.0"}},
                    "Iris-virginica", softmax({-2.5, 1.2 - 0.8 * 2.0, -0.7 + 0.3 * 5.5 + 0.9 * 2.0}), kDecimals),
           // sepalwidth, a term of FT_N0#1, missing at the root's split.
           classRow({{"sepallength", "6"}, {"petallength", "4.5"}, {"petalwidth", "1.4"}}, "", {0, 0, 0}),
       }},
      // N1#1 is P(good) by FT_N1#1: 1 / (1 + e^-w), w the first year's rise.
      {"../printouts/functional_labor.txt", kLabor,
       {
           // P(good) 0.5000005, within 1e-6 of 0.5: `<=`, the leaf of class 0.
           classRow({{"wage-increase-first-year", "0.000002"}}, "bad", {1, 0}),
           // P(good) 0.5000025: `>`, then duration missing at its split.
           classRow({{"wage-increase-first-year", "0.00001"}}, "", {0, 0}),
           // Leaf FT_2: F = (0.52 + 1.25, -0.52 - 1.25) with pension none,
           // (0.52, -0.52) with another value.
           classRow({{"wage-increase-first-year", "2"}, {"duration", "2"}, {"pension", "none"}}, "bad", two(1.77),
                    kDecimals),
           classRow({{"wage-increase-first-year", "2"}, {"duration", "2"}, {"pension", "empl_contr"}}, "bad", two(0.52),
                    kDecimals),
           classRow({{"wage-increase-first-year", "2"}, {"duration", "2"}}, "", {0, 0}),
           classRow({{"wage-increase-first-year", "2"}, {"duration", "3"}}, "good", {0, 1}),
           // P(good) 0.27: the leaf of class 0, whatever is missing below.
           classRow({{"wage-increase-first-year", "-1"}}, "bad", {1, 0}),
           classRow({}, "", {0, 0}),
       }},
      // The mean of the functional tree of more/labor.functional.txt (one
      // leaf, F(bad) = -F(good)) and that of functional_labor.txt; a member
      // of no answer gives the ensemble none.
      {"../printouts/ensemble_functional_bag.txt", kLabor, laborFunctionalBagRows()},
      // A vote of labor.alt.txt (weight 1.67) and a tree of one splitter
      // (0.85): each votes the sign of its sum s (P(good) = 1/(1+e^-s)).
      {"../printouts/ensemble_bayes_bag.txt", kIris, irisBayesEnsembleRows(false)},
      {"../printouts/ensemble_bayes_boost.txt", kIris, irisBayesEnsembleRows(true)},
      {"../printouts/ensemble_alternating_boost.txt", kLabor,
       {
           // s = 0.297 (good) and -0.2 (bad): votes (0.85, 1.67).
           classRow({}, "good", {std::exp(0.85 - 1.67) / (1 + std::exp(0.85 - 1.67)), 1 / (1 + std::exp(0.85 - 1.67))},
                    kDecimals),
           // s = 0.297 - 0.907 - 0.057 and -0.2 - 0.6: both bad.
           classRow({{"wage-increase-first-year", "2"}}, "bad",
                    {1 / (1 + std::exp(-2.52)), std::exp(-2.52) / (1 + std::exp(-2.52))}, kDecimals),
           // s = 0.297 + 0.517 - 0.057 and -0.2 + 0.9: both good.
           classRow({{"wage-increase-first-year", "4"}}, "good",
                    {std::exp(-2.52) / (1 + std::exp(-2.52)), 1 / (1 + std::exp(-2.52))}, kDecimals),
       }},
  };
}

// --- running ----------------------------------------------------------------

std::string samplePath(const std::string& name) { return std::string(QUORVANE_SAMPLES) + "/" + name; }

// `text` as a C string literal (the rows' texts are printable ASCII).
std::string literal(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '\\' || c == '"' || c == '?') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// A program (C99 and C++) that prints, for a model of classes, "count N"
// and "name NAME" for each code from 1; then for each row "set" and what
// each NAME_set call returned, and either "predict X" or "class CODE NAME"
// and "d" with the distribution.
std::string driverSource(const std::vector<Row>& rows, bool number) {
  std::string source = "#include <stdio.h>\n#include \"sample.h\"\n\nstatic const char *const calls[] = {\n";
  for (const Row& row : rows) {
    source += "   ";
    for (const Set& set : row.sets) source += " " + literal(set.attribute) + ", " + literal(set.value) + ",";
    source += " 0,\n";
  }
  source += "};\n\nint main(void) {\n  struct sample_input in;\n  size_t i = 0;\n  int row;\n";
  if (!number) {
    source +=
        "  double p[sample_class_count];\n  int k;\n"
        "  printf(\"count %d\\n\", (int)sample_class_count);\n"
        "  for (k = 1; k <= (int)sample_class_count; ++k) printf(\"name %s\\n\", sample_class_name(k));\n";
  }
  source += "  for (row = 0; row < " + std::to_string(rows.size()) +
            "; ++row) {\n"
            "    sample_clear(&in);\n"
            "    printf(\"set\");\n"
            "    for (; calls[i]; i += 2) printf(\" %d\", sample_set(&in, calls[i], calls[i + 1]));\n"
            "    ++i;\n"
            "    printf(\"\\n\");\n";
  if (number) {
    source += "    printf(\"predict %.17g\\n\", sample_predict(&in));\n";
  } else {
    source +=
        "    k = sample_classify(&in);\n"
        "    printf(\"class %d %s\\n\", k, sample_class_name(k));\n"
        "    sample_distribution(&in, p);\n"
        "    printf(\"d\");\n"
        "    for (k = 0; k < (int)sample_class_count; ++k) printf(\" %.17g\", p[k]);\n"
        "    printf(\"\\n\");\n";
  }
  return source + "  }\n  return 0;\n}\n";
}

struct Compiler {
  const char* name;
  const char* command;  // followed by " -o PROGRAM SOURCE -lm"
};

const Compiler kCompilers[] = {
    {"C99", "gcc -std=c99 " QUORVANE_HEADER_C_WARNINGS},
    {"C++", "g++ -x c++ -Wall -Wextra -Wpedantic -Werror"},
};

std::string in(const TempDir& dir) { return "cd " + shellQuote(dir.path().string()) + " && "; }

// A warning a sample must give: at its line, with a word of its message.
struct Warned {
  std::size_t line;
  std::string says;
};

// What each sample cannot fix and must warn of; a sample not here must
// warn of nothing. Each warning is the one of its kind at its first line.
std::vector<Warned> expectedWarnings(const std::string& name) {
  // The options cut away with the rest of the output (no `Options:` line).
  const Warned laplace{2, "no options"};
  static const std::vector<std::pair<std::string, std::vector<Warned>>> table = {
      {"single/labor.pruned.txt", {laplace, {5, "counts are printed with 2 decimals"}}},
      {"single/labor.pruneda.txt", {{7, "counts are printed with 2 decimals"}}},
      {"single/labor.prunedb.txt", {{7, "counts are printed with 2 decimals"}}},
      // `(W/E)` leaves of three classes: E is of no class named.
      {"single/iris.prunedb.txt", {{10, "misclassified rows"}}},
      {"single/labor.graft.txt", {laplace, {5, "counts are printed with 2 decimals"}}},
      {"single/iris.graft.txt", {laplace, {8, "misclassified rows"}, {11, "split points are printed with at most 2 decimals"}}},
      {"single/iris.graft.bomcrlf.txt", {laplace, {8, "misclassified rows"}, {11, "split points are printed with at most 2 decimals"}}},
      // Cut out without the confusion matrix that declares the classes.
      {"single/iris.cart.cut.txt", {{1, "no class order"}, {1, "split points are printed with at most 2 decimals"}}},
      {"single/iris.cart.cuttitle.txt", {{1, "no class order"}, {3, "split points are printed with at most 2 decimals"}}},
      {"single/labor.cart.txt", {{4, "split points are printed with at most 2 decimals"}, {4, "counts are printed with 2 decimals"}}},
      {"single/labor.cart.explorer.txt", {{30, "split points are printed with at most 2 decimals"}, {30, "counts are printed with 2 decimals"}}},
      {"single/labor.bf.txt", {{4, "split points are printed with at most 2 decimals"}, {5, "counts are printed with 2 decimals"}}},
      {"single/labor.errtree.txt", {{9, "counts are printed with 2 decimals"}, {13, "split points are printed with at most 2 decimals"}}},
      {"single/labor.rnd.txt", {{8, "split points are printed with at most 2 decimals"}, {10, "counts are printed with 2 decimals"}}},
      {"number/cpu.errtree.txt", {{7, "values are printed with 2 decimals"}}},
      {"number/cpu.errtreeLeaf.txt", {{7, "values are printed with 2 decimals"}}},
      {"number/labor.wage1.errtree.txt", {{6, "split points are printed with at most 2 decimals"}, {6, "values are printed with 2 decimals"}}},
      {"number/cpu.m5.txt", {{16, "coefficients are printed with 4 decimals"}}},
      {"number/cpu.m5U.txt", {{17, "coefficients are printed with 4 decimals"}}},
      {"number/cpu.m5R.txt", {{28, "coefficients are printed with 4 decimals"}}},
      {"number/cpu.with.vendor.m5.txt", {{10, "coefficients are printed with 4 decimals"}}},
      {"number/cpu.bag.txt", {{15, "values are printed with 2 decimals"}}},
      {"number/cpu.addrepS.txt", {{21, "values are printed with 2 decimals"}}},
      {"single/iris.cart.txt", {{4, "split points are printed with at most 2 decimals"}}},
      {"ensemble/iris.rc-rnd-3.txt", {{10, "split points are printed with at most 2 decimals"}}},
      {"ensemble/iris.bag-pruned-3.txt", {{13, "misclassified rows"}}},
      {"ensemble/iris.bag-pruned-10-oob.txt", {{13, "misclassified rows"}}},
      {"ensemble/iris.rss-pruned-3.txt", {{25, "misclassified rows"}}},
      {"ensemble/iris.dec-pruned.txt", {{12, "misclassified rows"}}},
      {"ensemble/labor.bag-errtree-3.txt", {{13, "counts are printed with 2 decimals"}, {23, "split points are printed with at most 2 decimals"}}},
      {"ensemble/iris.ada-pruned-3.txt", {{12, "misclassified rows"}, {28, "counts are printed with 2 decimals"}}},
      {"ensemble/weather.numeric.mb-errtree-10.txt", {{19, "counts are printed with 2 decimals"}}},
      {"more/iris.bayestree.txt", {{5, "split points are printed with at most 2 decimals"}}},
      {"more/labor.bayestree.txt", {{186, "priors are not what its counts give"}}},
      {"more/vote.alt.txt", {{4, "prediction values are printed with at most 3 decimals"}}},
      {"more/weather.nominal.logitalt.txt", {{5, "prediction values are printed with at most 3 decimals"}}},
      {"more/iris.logitalt.txt",
       {{6, "prediction values are printed with at most 3 decimals"}, {7, "split points are printed with at most 2 decimals"}}},
      {"more/labor.alt.txt",
       {{4, "prediction values are printed with at most 3 decimals"}, {17, "split points are printed with at most 2 decimals"}}},
      {"more/iris.logistic.txt", {{11, "coefficients are printed with at most 2 decimals"}, {12, "is a number, or the value index"}}},
      {"more/iris.functional.txt", {{11, "coefficients are printed with at most 2 decimals"}, {12, "is a number, or the value index"}}},
      {"more/labor.logistic.txt", {{11, "coefficients are printed with at most 2 decimals"}, {12, "is a number, or the value index"}}},
      {"more/labor.functional.txt", {{11, "coefficients are printed with at most 2 decimals"}, {12, "is a number, or the value index"}}},
      {"rules/cpu.m5rules.txt", {{12, "coefficients are printed with 4 decimals"}}},
      {"rules/iris.ripper.txt", {{7, "misclassified rows"}}},
      {"rules/iris.partial.txt", {{7, "misclassified rows"}}},
      {"rules/labor.partial.txt", {{5, "counts are printed with 2 decimals"}}},
      {"rules/labor.dtable.txt", {{22, "prints no entry's class distribution"}}},
      {"rules/iris.rippledown.txt", {{6, "split points are printed with at most 2 decimals"}}},
      {"rules/vote.conj.txt", {{11, "class distributions are printed with 6 decimals"}}},
      {"../printouts/functional_iris.txt",
       {{14, "coefficients are printed with at most 2 decimals"}, {15, "is a number, or the value index"}}},
      {"../printouts/functional_labor.txt",
       {{18, "is a number, or the value index"}, {22, "coefficients are printed with at most 2 decimals"}}},
      {"../printouts/ensemble_functional_bag.txt",
       {{15, "coefficients are printed with at most 2 decimals"}, {16, "is a number, or the value index"}}},
      {"../printouts/ensemble_bayes_bag.txt", {{9, "split points are printed with at most 2 decimals"}}},
      {"../printouts/ensemble_bayes_boost.txt", {{9, "split points are printed with at most 2 decimals"}}},
      {"../printouts/ensemble_alternating_boost.txt",
       {{8, "prediction values are printed with at most 3 decimals"}, {21, "split points are printed with at most 2 decimals"}}},
  };
  for (const auto& [sample, warnings] : table) {
    if (sample == name) return warnings;
  }
  return {};
}

// Writes the header of the sample `name` into `dir` as sample.h; empty, or
// what went wrong: the program must exit 0, print nothing on standard output
// and on standard error exactly the sample's warnings.
std::string writeHeader(const TempDir& dir, const std::string& name) {
  const std::string file = fs::path(name).filename().string();
  dir.write(file, TempDir::readFile(samplePath(name)));
  const RunResult made =
      runCaptured(in(dir) + shellQuote(QUORVANE_CLASSIFIER_BINARY) + " --name sample -o sample.h " + shellQuote(file));
  std::istringstream err(made.err);
  std::string line;
  bool expected = true;
  for (const Warned& warned : expectedWarnings(name)) {
    const std::string located = file + ":" + std::to_string(warned.line) + ":1: warning: ";
    expected = expected && std::getline(err, line) && line.rfind(located, 0) == 0 &&
               line.find(warned.says) != std::string::npos;
  }
  expected = expected && !std::getline(err, line);
  if (made.status != 0 || !expected || !made.out.empty()) {
    return "quorvane-classifier exited " + std::to_string(made.status) + "\nstandard error:\n" + made.err +
           "standard output:\n" + made.out;
  }
  return "";
}

// Compiles the driver of `rows` against the header in `dir` and runs it: its
// output in `out`, or what went wrong.
std::string runDriver(const TempDir& dir, const std::vector<Row>& rows, bool number, const Compiler& compiler,
                      std::string& out) {
  dir.write("check.c", driverSource(rows, number));
  const RunResult built = runCaptured(in(dir) + compiler.command + " -o check check.c -lm");
  if (built.status != 0) return std::string("the header does not compile as ") + compiler.name + ":\n" + built.out + built.err;
  const RunResult ran = runCaptured(in(dir) + "./check");
  if (ran.status != 0) return "the program built as " + std::string(compiler.name) + " exited " + std::to_string(ran.status);
  out = ran.out;
  return "";
}

std::string describe(const std::vector<Set>& sets) {
  std::string text;
  for (const Set& set : sets) text += (text.empty() ? "" : ", ") + set.attribute + "=" + set.value;
  return text.empty() ? "(nothing set)" : text;
}

// The numbers after the first word of `line`.
std::vector<double> numbersAfterWord(const std::string& line) {
  std::istringstream words(line);
  std::string word;
  words >> word;
  std::vector<double> numbers;
  while (words >> word) numbers.push_back(std::strtod(word.c_str(), nullptr));
  return numbers;
}

// Checks what the driver printed against the sample's classes and rows.
void checkAnswers(const Sample& sample, const std::string& out) {
  std::istringstream lines(out);
  std::string line;
  const bool number = sample.classes.empty();
  if (!number) {
    std::getline(lines, line);
    EXPECT_EQ(line, "count " + std::to_string(sample.classes.size()));
    for (const std::string& name : sample.classes) {
      std::getline(lines, line);
      EXPECT_EQ(line, "name " + name) << "the classes in code order";
    }
  }
  for (const Row& row : sample.rows) {
    SCOPED_TRACE(describe(row.sets));
    std::string taken = "set";
    for (const Set& set : row.sets) taken += set.taken ? " 1" : " 0";
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, taken) << "what NAME_set returned";
    ASSERT_TRUE(std::getline(lines, line));
    if (number) {
      const std::vector<double> got = numbersAfterWord(line);
      ASSERT_EQ(got.size(), 1u) << line;
      if (std::isnan(row.number)) {
        EXPECT_TRUE(std::isnan(got[0])) << "NAME_predict gave " << got[0] << ", not NAN";
      } else {
        EXPECT_NEAR(got[0], row.number, row.tolerance);
      }
      continue;
    }
    std::size_t code = 0;
    for (std::size_t k = 0; k < sample.classes.size(); ++k) {
      if (sample.classes[k] == row.klass) code = k + 1;
    }
    EXPECT_EQ(line, "class " + std::to_string(code) + " " + row.klass);
    ASSERT_TRUE(std::getline(lines, line));
    const std::vector<double> got = numbersAfterWord(line);
    ASSERT_EQ(got.size(), row.distribution.size()) << line;
    double total = 0;
    for (std::size_t k = 0; k < got.size(); ++k) {
      SCOPED_TRACE("class " + sample.classes[k]);
      if (std::isnan(row.distribution[k])) {
        EXPECT_GE(got[k], -row.tolerance) << "a share the printout does not tell is still at least 0";
      } else {
        EXPECT_NEAR(got[k], row.distribution[k], row.tolerance);
      }
      total += got[k];
    }
    if (row.klass.empty()) {
      EXPECT_LE(total, 1 + row.tolerance) << "the distribution sums to more than 1";
    } else {
      EXPECT_NEAR(total, 1, 1e-9) << "the distribution of a row given a class sums to 1";
    }
  }
  EXPECT_FALSE(std::getline(lines, line)) << "more output than rows: " << line;
}

std::string testName(const std::string& name) {
  std::string id = name.substr(0, name.rfind(".txt"));
  for (char& c : id) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return id;
}

class SampleAnswers : public ::testing::TestWithParam<Sample> {};

// The header of each sample the program must read, compiled as C99 and as
// C++, answers the rows as the learner does.
TEST_P(SampleAnswers, AsTheLearner) {
  const Sample& sample = GetParam();
  const TempDir dir;
  const std::string wrong = writeHeader(dir, sample.name);
  ASSERT_EQ(wrong, "");
  for (const Compiler& compiler : kCompilers) {
    SCOPED_TRACE(compiler.name);
    std::string out;
    const std::string failure = runDriver(dir, sample.rows, sample.classes.empty(), compiler, out);
    ASSERT_EQ(failure, "");
    checkAnswers(sample, out);
  }
}

// Each header compiles clean as C++ under the warnings of the strictest
// users found, old-style casts among them, with g++ and clang++ (as C, the
// answers above are compiled under them).
TEST_P(SampleAnswers, CleanAsCxxUnderStricterWarnings) {
  const Sample& sample = GetParam();
  const TempDir dir;
  ASSERT_EQ(writeHeader(dir, sample.name), "");
  dir.write("use.cc", std::string("#include \"sample.h\"\n\nint main() {\n    sample_input in;\n    sample_clear(&in);\n") +
                          (sample.classes.empty() ? "    return sample_predict(&in) > 0 ? 1 : 0;\n"
                                                  : "    return sample_classify(&in);\n") +
                          "}\n");
  for (const char* compile : {"g++ -O2 " QUORVANE_HEADER_CXX_WARNINGS " " QUORVANE_HEADER_GXX_WARNINGS,
                              "clang++ -O2 " QUORVANE_HEADER_CXX_WARNINGS}) {
    SCOPED_TRACE(compile);
    const RunResult built = runCaptured(in(dir) + std::string(compile) + " -c -o use.o use.cc");
    EXPECT_EQ(built.status, 0) << built.out << built.err;
    EXPECT_EQ(built.err, "");
  }
}

// Built as embedded programs often are, with -Ofast (every number taken as
// finite, so isnan may fold to 0; sums reassociated), by gcc and clang as C
// and as C++, each header answers every row, missing values and all, to the
// bit as it does at -O2.
TEST_P(SampleAnswers, AlikeAtOfast) {
  const Sample& sample = GetParam();
  const TempDir dir;
  ASSERT_EQ(writeHeader(dir, sample.name), "");
  const Compiler plain = {"C99 -O2", "gcc -std=c99 -O2 " QUORVANE_HEADER_C_WARNINGS};
  std::string expected;
  ASSERT_EQ(runDriver(dir, sample.rows, sample.classes.empty(), plain, expected), "");
  const Compiler fast[] = {
      {"C99 -Ofast", "gcc -std=c99 -Ofast " QUORVANE_HEADER_C_WARNINGS},
      {"C++ -Ofast", "g++ -x c++ -Ofast -Wall -Wextra -Wpedantic -Werror"},
      {"clang C99 -Ofast", "clang -std=c99 -Ofast " QUORVANE_HEADER_C_WARNINGS},
  };
  for (const Compiler& compiler : fast) {
    SCOPED_TRACE(compiler.name);
    std::string out;
    ASSERT_EQ(runDriver(dir, sample.rows, sample.classes.empty(), compiler, out), "");
    EXPECT_EQ(out, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleAnswers, ::testing::ValuesIn(samples()),
                         [](const ::testing::TestParamInfo<Sample>& each) { return testName(each.param.name); });
INSTANTIATE_TEST_SUITE_P(HandWritten, SampleAnswers, ::testing::ValuesIn(handWritten()),
                         [](const ::testing::TestParamInfo<Sample>& each) {
                           return testName(fs::path(each.param.name).filename().string());
                         });

// --- refusals ---------------------------------------------------------------

struct Refusal {
  std::string name;  // folder/file under the samples
  std::size_t line;
  std::size_t column;
  std::string names;  // a word of the message that says what the printout is
};

std::vector<Refusal> refusals() {
  return {
      // `Random forest of 100 trees, ...`, then no tree.
      {"refuse/iris.forest.txt", 2, 1, "none of its trees"},
      // Wrapped in a filter that changes the values: at the filter's name,
      // alone and as an ensemble's member.
      {"refuse/iris.center-pruned.txt", 4, 95, "filter 'toolkit.filters.unsupervised.attribute.Center'"},
      {"refuse/iris.bag-center-pruned.txt", 6, 95, "filter 'toolkit.filters.unsupervised.attribute.Center'"},
      // Rule models, by kind, at the first line that shows the kind.
  };
}

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class SampleRefusals : public ::testing::TestWithParam<Refusal> {};

// Exit 1, one line `FILE:LINE:COLUMN: error: MESSAGE` naming what the
// printout is, nothing on standard output, no header written or changed.
TEST_P(SampleRefusals, AtTheLineThatShowsIt) {
  const Refusal& refusal = GetParam();
  const TempDir dir;
  const std::string file = fs::path(refusal.name).filename().string();
  dir.write(file, TempDir::readFile(samplePath(refusal.name)));
  const std::string program = in(dir) + shellQuote(QUORVANE_CLASSIFIER_BINARY) + " ";
  const std::string located = file + ":" + std::to_string(refusal.line) + ":" + std::to_string(refusal.column) + ": error: ";

  RunResult result = runCaptured(program + shellQuote(file));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err.rfind(located, 0), 0u) << result.err;
  EXPECT_NE(result.err.find(refusal.names), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;

  result = runCaptured(program + "-o new.h " + shellQuote(file));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_FALSE(fs::exists(dir.path() / "new.h"));

  const std::string old = "/* a header from before */\n";
  dir.write("old.h", old);
  result = runCaptured(program + "-o old.h " + shellQuote(file));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(dir.read("old.h"), old);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2)
      << "only the printout and the old header";
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleRefusals, ::testing::ValuesIn(refusals()),
                         [](const ::testing::TestParamInfo<Refusal>& each) { return testName(each.param.name); });

// --- the same printout, otherwise framed ---------------------------------------

// The other tree families: NAME_classify_known answers as NAME_classify
// where every value its answer reads is known, and 0 at a missing one (a
// reached splitter's, a naive-Bayes leaf's attribute), where NAME_classify
// skips the splitter or the attribute.
TEST(OtherFamilySamples, ClassifyKnownIsClassifyWhereEveryValueReadIsKnown) {
  struct Case {
    const char* sample;
    std::vector<Set> sets;
    int classify;
    int known;
  };
  const Case cases[] = {
      // (1) = n reaches (10) on education-spending: missing.
      {"more/vote.alt.txt", {{"physician-fee-freeze", "n"}}, 1, 0},
      {"more/vote.alt.txt",
       {{"physician-fee-freeze", "n"}, {"education-spending", "n"}, {"synfuels-corporation-cutback", "y"},
        {"adoption-of-the-budget-resolution", "n"}},
       1, 1},
      // Leaf 5: petallength missing is skipped, or no answer.
      {"more/iris.bayestree.txt", {{"sepalwidth", "3.0"}, {"sepallength", "6"}, {"petalwidth", "1.8"}}, 3, 0},
      {"more/iris.bayestree.txt",
       {{"sepalwidth", "3.0"}, {"sepallength", "6"}, {"petalwidth", "1.8"}, {"petallength", "5.5"}}, 3, 3},
      {"more/iris.logistic.txt",
       {{"sepallength", "5"}, {"sepalwidth", "3"}, {"petallength", "1.5"}, {"petalwidth", "0.2"}}, 1, 1},
      // Ensembles: a value missing that any member reads.
      {"../printouts/ensemble_alternating_boost.txt", {}, 2, 0},
      {"../printouts/ensemble_bayes_boost.txt", {{"sepalwidth", "3.0"}, {"sepallength", "6"}, {"petalwidth", "1.8"}}, 3, 0},
      {"../printouts/ensemble_bayes_boost.txt",
       {{"sepalwidth", "3.0"}, {"sepallength", "5.0"}, {"petallength", "1.4"}, {"petalwidth", "0.2"}}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    const TempDir dir;
    ASSERT_EQ(writeHeader(dir, c.sample), "");
    std::string program = "#include <stdio.h>\n#include \"sample.h\"\nint main(void) {\n  struct sample_input in;\n"
                          "  sample_clear(&in);\n";
    for (const Set& set : c.sets) {
      program += "  if (!sample_set(&in, \"" + set.attribute + "\", \"" + set.value + "\")) return 1;\n";
    }
    program += "  printf(\"%d %d\\n\", sample_classify(&in), sample_classify_known(&in));\n  return 0;\n}\n";
    dir.write("known.c", program);
    const RunResult built = runCaptured(in(dir) + kCompilers[0].command + " -o known known.c -lm");
    ASSERT_EQ(built.status, 0) << built.err;
    const RunResult ran = runCaptured(in(dir) + "./known");
    ASSERT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, std::to_string(c.classify) + " " + std::to_string(c.known) + "\n");
  }
}

// A printout with a byte-order mark and CR LF, wrapped in the run
// information, or cut out alone (with or without its title) prints exactly
// what the plain printout prints, row for row.
TEST(SampleVariants, AnswerAsThePlainPrintout) {
  const struct {
    const char* plain;
    const char* variant;
  } pairs[] = {
      {"single/iris.graft.txt", "single/iris.graft.bomcrlf.txt"},
      {"single/labor.cart.txt", "single/labor.cart.explorer.txt"},
      {"single/iris.cart.txt", "single/iris.cart.cut.txt"},
      {"single/iris.cart.txt", "single/iris.cart.cuttitle.txt"},
  };
  const std::vector<Sample> all = samples();
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair.variant);
    std::vector<Row> rows;
    for (const Sample& sample : all) {
      if (sample.name == pair.plain) rows = sample.rows;
    }
    ASSERT_FALSE(rows.empty());
    std::string answers[2];
    const char* names[2] = {pair.plain, pair.variant};
    for (int i = 0; i < 2; ++i) {
      const TempDir dir;
      ASSERT_EQ(writeHeader(dir, names[i]), "");
      ASSERT_EQ(runDriver(dir, rows, false, kCompilers[0], answers[i]), "");
    }
    EXPECT_EQ(answers[1], answers[0]);
  }
}

// What an editor does to a printout: spaces and tabs at line ends
// stripped, tabs expanded to spaces (to columns of 8).
std::string editedAsByAnEditor(const std::string& text, bool expandTabs) {
  std::string out;
  std::size_t column = 0;
  for (const char c : text) {
    if (c == '\t' && expandTabs) {
      do {
        out += ' ';
      } while (++column % 8 != 0);
      continue;
    }
    if (c == '\n' || c == '\r') {
      while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
      column = 0;
    } else {
      ++column;
    }
    out += c;
  }
  return out;
}

std::string headerOf(const std::string& text, std::string& header) {
  const TempDir dir;
  dir.write("sample.txt", text);
  const RunResult made = runCaptured(in(dir) + shellQuote(QUORVANE_CLASSIFIER_BINARY) + " -o sample.h sample.txt");
  if (made.status != 0) return made.err;
  header = dir.read("sample.h");
  return std::string();
}

// An editor's printout gives the header of the printout as written, byte
// for byte: with trailing blanks stripped, and with tabs expanded (but in a
// stump's tab-separated distributions).
TEST(EditedSamples, GiveTheHeaderOfThePrintoutAsWritten) {
  for (const Sample& sample : samples()) {
    SCOPED_TRACE(sample.name);
    const std::string text = TempDir::readFile(samplePath(sample.name));
    std::string original;
    ASSERT_EQ(headerOf(text, original), "");
    std::vector<std::string> edited = {editedAsByAnEditor(text, false)};
    if (text.find("\nClassifications\n") == std::string::npos) edited.push_back(editedAsByAnEditor(text, true));
    for (const std::string& variant : edited) {
      std::string header;
      ASSERT_EQ(headerOf(variant, header), "");
      EXPECT_TRUE(header == original) << "the headers differ";
    }
  }
}

// Probabilities printed a unit in the last place outside [0, 1], as sums of
// boosting weights print them, are read as the bounds: the stump answers as
// printed.
TEST(EditedSamples, PrintedNoiseAtAProbabilitysBoundsIsRead) {
  for (const Sample& sample : samples()) {
    if (sample.name != "single/iris.stump.txt") continue;
    std::string text = TempDir::readFile(samplePath(sample.name));
    const std::size_t block = text.find("1.0\t0.0\t0.0\t");
    ASSERT_NE(block, std::string::npos);
    text.replace(block, 12, "1.0000000000000002\t-1.2574765214077044E-17\t0.0\t");
    const TempDir dir;
    dir.write("noisy.txt", text);
    const RunResult made = runCaptured(in(dir) + shellQuote(QUORVANE_CLASSIFIER_BINARY) + " --name sample -o sample.h noisy.txt");
    ASSERT_EQ(made.status, 0) << made.err;
    std::string out;
    ASSERT_EQ(runDriver(dir, sample.rows, false, kCompilers[0], out), "");
    checkAnswers(sample, out);
  }
}

// A stump cut out from its `Classifications` line, without its title (and
// its trailing tabs stripped), answers its rows as the whole printout.
TEST(EditedSamples, StumpCutOutFromItsFirstFixedLineAnswersAsTheWhole) {
  for (const Sample& sample : samples()) {
    if (sample.name != "single/iris.stump.txt" && sample.name != "single/labor.stump.txt") continue;
    SCOPED_TRACE(sample.name);
    const std::string text = TempDir::readFile(samplePath(sample.name));
    const TempDir dir;
    dir.write("cut.txt", editedAsByAnEditor(text.substr(text.find("Classifications\n")), false));
    const RunResult made = runCaptured(in(dir) + shellQuote(QUORVANE_CLASSIFIER_BINARY) + " --name sample -o sample.h cut.txt");
    ASSERT_EQ(made.status, 0) << made.err;
    std::string out;
    ASSERT_EQ(runDriver(dir, sample.rows, false, kCompilers[0], out), "");
    checkAnswers(sample, out);
  }
}

// Every printout of the samples is in one of the two tables: one added later
// gets its rows or its refusal.
TEST(SampleTables, HoldEverySample) {
  std::vector<std::string> listed;
  for (const Sample& sample : samples()) listed.push_back(sample.name);
  for (const Refusal& refusal : refusals()) listed.push_back(refusal.name);
  std::size_t printouts = 0;
  for (const auto& entry : fs::recursive_directory_iterator(QUORVANE_SAMPLES)) {
    if (entry.path().extension() != ".txt") continue;
    ++printouts;
    const std::string name = fs::relative(entry.path(), QUORVANE_SAMPLES).generic_string();
    EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name << " is in no table";
  }
  EXPECT_EQ(printouts, listed.size()) << "a sample listed twice, or one listed that is not there";
}

}  // namespace
}  // namespace quorvane
