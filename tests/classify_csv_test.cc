// Builds examples/classify_csv.c against headers that the built
// quorvane-classifier writes, as C99 and as C++, and runs it on CSV files:
// what its comment promises for examples/weather.csv, the forms spreadsheets
// write (byte-order mark, CR LF, quotes, columns in any order, missing
// values), its refusals at their line, and the prefix and number macros.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/process.h"
#include "tests/temp_dir.h"

namespace quorvane {
namespace {

using testing::runCaptured;
using testing::RunResult;
using testing::shellQuote;
using testing::TempDir;

// The classes of examples/weather.csv's rows, worked by hand from
// examples/weather.printout. Leaf weights: sunny with humidity <= 75 yes 2,
// > 75 no 3; overcast yes 4; rainy with windy TRUE no 2, FALSE yes 3. A
// missing outlook goes down all three branches, by their weights 5, 4 and 5
// of 14.
const char kWeatherClasses[] =
    "no\n"    // sunny, humidity 85 > 75
    "yes\n"   // sunny, humidity 70 <= 75
    "yes\n"   // overcast
    "no\n"    // rainy, windy TRUE
    "yes\n"   // rainy, windy FALSE
    "no\n"    // outlook ?: sunny with 90 no 5/14, overcast yes 4/14, rainy TRUE no 5/14
    "yes\n"   // foggy (unknown) and nothing else: yes 2+4+3 of 14, no 3+2 of 14
    "yes\n";  // "sunny", "65": quoted, humidity 65 <= 75

const char* const kCompilers[] = {"cc -std=c99", "c++ -x c++"};

class ClassifyCsvTest : public ::testing::Test {
 protected:
  void SetUp() override { work.write("classify_csv.c", TempDir::readFile(QUORVANE_EXAMPLES "/classify_csv.c")); }

  // Runs `command` in the work directory.
  RunResult shell(const std::string& command) const {
    return runCaptured("cd " + shellQuote(work.path().string()) + " && " + command);
  }

  // Writes the header NAME.h of the printout `path` into the work directory.
  void makeHeader(const std::string& path, const std::string& name) const {
    const RunResult made =
        shell(shellQuote(QUORVANE_CLASSIFIER_BINARY) + " --name " + name + " -o " + name + ".h " + shellQuote(path));
    ASSERT_EQ(made.status, 0) << made.err;
  }

  // Builds the example as `program` with `compiler` and the macros `defines`.
  void build(const std::string& compiler, const std::string& defines, const std::string& program) const {
    const RunResult built =
        shell(compiler + " -Wall -Wextra -Wpedantic -Werror -I. " + defines + " -o " + program + " classify_csv.c -lm");
    ASSERT_EQ(built.status, 0) << built.err;
  }

  TempDir work;
};

// The lines of the example's comment after "prints, one line a row of
// examples/weather.csv:", up to the comment's next empty line.
std::string promisedOutput(const std::string& source) {
  const std::size_t from = source.find(" * prints, one line a row of examples/weather.csv:\n *\n");
  if (from == std::string::npos) return "";
  std::string promised;
  for (std::size_t at = source.find('\n', from) + 4; source.compare(at, 5, " *   ") == 0;) {
    const std::size_t end = source.find('\n', at);
    promised += source.substr(at + 5, end - at - 5) + "\n";
    at = end + 1;
  }
  return promised;
}

TEST_F(ClassifyCsvTest, ClassifiesTheExampleRowsAsItsCommentSays) {
  EXPECT_EQ(promisedOutput(work.read("classify_csv.c")), kWeatherClasses);
  makeHeader(QUORVANE_EXAMPLES "/weather.printout", "weather");
  const std::string csv = QUORVANE_EXAMPLES "/weather.csv";
  for (const char* compiler : kCompilers) {
    SCOPED_TRACE(compiler);
    build(compiler, "", "classify_csv");
    const RunResult ran = shell("./classify_csv " + shellQuote(csv));
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, kWeatherClasses);
    // temperature is no attribute of the tree; foggy no value of outlook.
    EXPECT_EQ(ran.err, csv + ":1: note: 'temperature' is no attribute of the classifier; left out\n" + csv +
                           ":8: warning: outlook 'foggy' is unknown to the classifier; taken as missing\n");

    const RunResult piped = runCaptured("cd " + shellQuote(work.path().string()) + " && ./classify_csv", csv);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, kWeatherClasses);
    EXPECT_NE(piped.err.find("stdin:8: warning: outlook 'foggy'"), std::string::npos) << piped.err;
  }
}

// The classes worked by hand from examples/weather.printout, as in
// kWeatherClasses; each case would classify otherwise, or warn, were the form
// misread.
TEST_F(ClassifyCsvTest, ReadsFieldsAsSpreadsheetsWriteThem) {
  struct Case {
    const char* name;
    const char* csv;
    const char* classes;
    const char* err;
  };
  const Case cases[] = {
      // Read with the mark, outlook would be unknown: row 2 a tie of 7/14,
      // which goes to yes. Read with the CR, 70 would be no number.
      {"byte-order mark and CR LF", "\xEF\xBB\xBFoutlook,humidity\r\nsunny,70\r\nsunny,\"80\"\r\n", "yes\nno\n", ""},
      // rainy with TRUE: no; sunny with 70: yes.
      {"columns in any order, fields in quotes", "windy,humidity,outlook\n\"TRUE\",,rainy\nFALSE,\"70\",sunny\n",
       "no\nyes\n", ""},
      // rainy with windy missing: no 2/5, yes 3/5; overcast: yes. An empty
      // field given to the header would be a value it does not know.
      {"empty and ? fields are missing, empty lines skipped, no last line end",
       "outlook,windy\nrainy,\n\nrainy,?\r\n\r\novercast,TRUE", "yes\nyes\nyes\n", ""},
      // As the learner's CSV export writes values: in single quotes where they
      // hold spaces. rainy with FALSE: yes; sunny with 90: no.
      {"fields in single quotes, as the learner's export writes them",
       "'outlook','windy','a note',humidity\nrainy,'FALSE','it''s, \\'odd\\'',\nsunny,FALSE,'',90\n", "yes\nno\n",
       "f.csv:1: note: 'a note' is no attribute of the classifier; left out\n"},
      // sunny with humidity missing: yes 2/5, no 3/5; then nothing known: yes.
      {"a quoted field over two lines counts both", "outlook,note\nsunny,\"two\nlines, \"\"quoted\"\"\"\nfoggy,x\n",
       "no\nyes\n",
       "f.csv:1: note: 'note' is no attribute of the classifier; left out\n"
       "f.csv:4: warning: outlook 'foggy' is unknown to the classifier; taken as missing\n"},
  };
  makeHeader(QUORVANE_EXAMPLES "/weather.printout", "weather");
  build(kCompilers[0], "", "classify_csv");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    work.write("f.csv", c.csv);
    const RunResult ran = shell("./classify_csv f.csv");
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, c.classes);
    EXPECT_EQ(ran.err, c.err);
  }
}

// A malformed file stops the program at its line, with status 1, after the
// rows before it; a wrong command line gives status 2.
TEST_F(ClassifyCsvTest, RefusesMalformedFilesAtTheirLine) {
  struct Case {
    const char* name;
    const char* csv;
    const char* classes;
    const char* err;
  };
  const Case cases[] = {
      {"a row of more fields", "outlook,humidity\nsunny,70\nsunny,70,1\n", "yes\n",
       "f.csv:3: error: fields: 2 in the first line, 3 here\n"},
      {"a row of fewer fields", "outlook,humidity\nsunny\n", "",
       "f.csv:2: error: fields: 2 in the first line, 1 here\n"},
      {"the file ends inside quotes", "outlook\n\"sunny\n", "",
       "f.csv:2: error: the file ends inside a quoted field\n"},
      {"text after a closing quote", "outlook\n\"sun\"ny\n", "",
       "f.csv:2: error: text after the closing quote of a field\n"},
      {"an attribute named twice", "outlook,humidity,outlook\nsunny,70,rainy\n", "",
       "f.csv:1: error: 'outlook' is named twice\n"},
      {"an empty file", "", "", "f.csv:1: error: no first line naming the attributes\n"},
      {"a stray 0xEF", "\xEFoutlook\nsunny\n", "",
       "f.csv:1: error: the file begins with a byte 0xEF of no byte-order mark\n"},
  };
  makeHeader(QUORVANE_EXAMPLES "/weather.printout", "weather");
  build(kCompilers[0], "", "classify_csv");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    work.write("f.csv", c.csv);
    const RunResult ran = shell("./classify_csv f.csv");
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out, c.classes);
    EXPECT_EQ(ran.err, c.err);
  }
  const RunResult absent = shell("./classify_csv absent.csv");
  EXPECT_EQ(absent.status, 1);
  EXPECT_NE(absent.err.find("absent.csv"), std::string::npos) << absent.err;
  for (const char* args : {"-x", "a.csv b.csv"}) {
    SCOPED_TRACE(args);
    const RunResult wrong = shell(std::string("./classify_csv ") + args);
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.err, "usage: classify_csv [FILE]\n");
  }
}

// CLASSIFIER_NAME names the header and its prefix; values as printed, commas
// and quotes included, come through the CSV's quotes byte for byte.
TEST_F(ClassifyCsvTest, BuildsAgainstAHeaderOfAnotherPrefix) {
  work.write("odd.txt",
             "colour = dark, red: yes (2.0)\n"
             "colour = say \"hi\": no (1.0)\n"
             "colour = blue: yes (1.0)\n");
  makeHeader(work.file("odd.txt"), "odd");
  work.write("f.csv", "colour\n\"dark, red\"\n\"say \"\"hi\"\"\"\nblue\n");
  for (const char* compiler : kCompilers) {
    SCOPED_TRACE(compiler);
    build(compiler, "-DCLASSIFIER_NAME=odd", "classify_odd");
    const RunResult ran = shell("./classify_odd f.csv");
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "yes\nno\nyes\n");
    EXPECT_EQ(ran.err, "");
  }
}

// With CLASSIFIER_PREDICTS_NUMBER the example prints NAME_predict's number,
// "?" for NAN; CLASSIFIER_HEADER includes a header of another file name. The
// header is written here after the interface of a header for a number (set,
// clear, predict), predicting 2 x + 0.5.
TEST_F(ClassifyCsvTest, PrintsTheNumberOfAModelThatPredictsOne) {
  std::filesystem::create_directories(work.path() / "models");
  work.write("models/linear_model.h",
             "#include <math.h>\n#include <stdlib.h>\n#include <string.h>\n"
             "struct cpu_input { double x; };\n"
             "static inline void cpu_clear(struct cpu_input *in) { in->x = NAN; }\n"
             "static inline int cpu_set(struct cpu_input *in, const char *attribute, const char *value) {\n"
             "  char *end;\n"
             "  if (strcmp(attribute, \"x\") != 0) return 0;\n"
             "  if (strcmp(value, \"?\") == 0) { in->x = NAN; return 1; }\n"
             "  in->x = strtod(value, &end);\n"
             "  if (*end != '\\0') { in->x = NAN; return 0; }\n"
             "  return 1;\n"
             "}\n"
             "static inline double cpu_predict(const struct cpu_input *in) { return 2 * in->x + 0.5; }\n");
  // 2 * 0.1 + 0.5 is 0.69999999999999996 in doubles; 15 digits show 0.7.
  work.write("f.csv", "x\n1\n?\n0.1\n-3e2\n");
  for (const char* compiler : kCompilers) {
    SCOPED_TRACE(compiler);
    build(compiler,
          "-DCLASSIFIER_NAME=cpu -DCLASSIFIER_PREDICTS_NUMBER '-DCLASSIFIER_HEADER=\"models/linear_model.h\"'",
          "predict_csv");
    const RunResult ran = shell("./predict_csv f.csv");
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, "2.5\n?\n0.7\n-599.5\n");
  }
}

}  // namespace
}  // namespace quorvane
