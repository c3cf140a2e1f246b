// Runs the built quorvane-classifier in a temporary directory and checks its
// command line: the diagnostic for a printout it cannot read, usage errors,
// --help and --version, standard input and -o, the default name, the drawing
// of --dot. On every error nothing is written: no standard output, and an
// existing header stays as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/process.h"
#include "tests/temp_dir.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::runCaptured;
using testing::RunResult;
using testing::shellQuote;
using testing::TempDir;

const char kTry[] = "Try 'quorvane-classifier --help' for more information.\n";
// A whole printout, its options and class order shown: one that warns of
// nothing.
const char kSmall[] =
    "Options: -C 0.25 -M 2\n\noutlook = sunny: no (3.0)\noutlook = rainy: yes (2.0)\n\n"
    "=== Confusion Matrix ===\n\n a b   <-- classified as\n 3 0 | a = no\n 0 2 | b = yes\n";
const char kOldHeader[] = "/* a header from before */\n";

// The names in `dir`, sorted, separated by spaces.
std::string names(const TempDir& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir.path())) found.push_back(entry.path().filename().string());
  std::sort(found.begin(), found.end());
  std::string joined;
  for (const std::string& name : found) joined += (joined.empty() ? "" : " ") + name;
  return joined;
}

// Every file in `dir` and below, by path, with its bytes.
std::map<std::string, std::string> snapshot(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    const std::string name = fs::relative(entry.path(), dir.path()).string();
    files[name] = entry.is_regular_file() ? TempDir::readFile(entry.path().string()) : "<directory>";
  }
  return files;
}

class ClassifierCliTest : public ::testing::Test {
 protected:
  // Runs quorvane-classifier in the work directory with standard input from
  // `input` (a file of the work directory; /dev/null when empty).
  RunResult run(const std::vector<std::string>& args, const std::string& input = "",
                const std::string& redirect = "") const {
    std::string command = "cd " + shellQuote(work.path().string()) + " && " + shellQuote(QUORVANE_CLASSIFIER_BINARY);
    for (const std::string& arg : args) command += " " + shellQuote(arg);
    return runCaptured(command + redirect, input.empty() ? "/dev/null" : work.file(input));
  }

  TempDir work;
};

// One printout the program cannot read, and the diagnostic it must give (the
// first error; reading stops there), without the "FILE:" in front.
struct DiagnosticCase {
  const char* name;
  std::string printout;
  std::vector<std::string> diagnostics;
};

std::vector<DiagnosticCase> diagnosticCases() {
  const std::string tooLong(4001, 'x');
  std::string manyErrors = "a = x: yes (1.0)\n";
  for (int i = 2; i <= 26; ++i) manyErrors += "b" + std::to_string(i) + " = y: no (1.0)\n";
  const std::string noModel = "1:1: error: no model found: the input holds no printout of a tree or a rule model";
  return {
      {"a line inside the tree that is no test", "a = x\n|   b = y: yes (1.0)\n|   b ~ z: no (1.0)\na = w: no (1.0)\n",
       {"3:5: error: cannot read tree line: expected ATTRIBUTE OPERATOR VALUE, the operator one of = <= > < >= with a "
        "space on each side"}},
      {"an operator without a space after it", "a = x\n|   b =y: yes (1.0)\na = w: no (1.0)\n",
       {"2:5: error: cannot read tree line: expected ATTRIBUTE OPERATOR VALUE, the operator one of = <= > < >= with a "
        "space on each side"}},
      {"a leaf without a test inside a tree", "a = x\n|   : no (2.0)\na = y: yes (1.0)\n",
       {"2:5: error: leaf without a test: only a tree that is one leaf is printed so"}},
      {"a level that jumps by two", "a = x\n|   |   b = y: no (1.0)\na = z: no (1.0)\n",
       {"2:5: error: level jumps from 0 to 2: a line goes at most one level deeper than the line above"}},
      {"a level that jumps by two further down", "a = x\n|   b = y\n|   |   |   c = z: yes (1.0)\n|   b = w: no (1.0)\n",
       {"3:9: error: level jumps from 1 to 3: a line goes at most one level deeper than the line above"}},
      {"a test below a leaf", "a = x: yes (1.0)\n|   b = y: no (1.0)\n",
       {"2:5: error: test below a leaf: a line goes one level deeper only below a test without a leaf"}},
      {"two attributes at one node", "a = x: yes (1.0)\nb = y: no (1.0)\n",
       {"2:1: error: test on 'b' beside tests on 'a': the tests of one node share one attribute"}},
      {"two attributes at a deeper node", "a = x\n|   b = y: yes (1.0)\n|   c = z: no (1.0)\na = w: no (1.0)\n",
       {"3:5: error: test on 'c' beside tests on 'b': the tests of one node share one attribute"}},
      {"a numeric test on a nominal attribute", "a = x: yes (1.0)\na <= 2: no (1.0)\n",
       {"2:3: error: numeric test on nominal attribute 'a'"}},
      {"a nominal test on a numeric attribute", "a <= 2: yes (1.0)\na > 2\n|   a = x: no (1.0)\n",
       {"3:7: error: nominal test on numeric attribute 'a'"}},
      {"an attribute tested both ways in two subtrees",
       "a = x\n|   b <= 1: yes (1.0)\n|   b > 1: no (1.0)\na = y\n|   b = z: yes (1.0)\n",
       {"5:7: error: nominal test on numeric attribute 'b'"}},
      {"a numeric test whose value is no number", "a <= 1: yes (1.0)\na > 1,5: no (1.0)\n",
       {"2:5: error: '1,5' is not a number"}},
      {"a hexadecimal split", "a <= 0x10: yes (1.0)\na > 0x10: no (1.0)\n", {"1:6: error: '0x10' is not a number"}},
      {"a test with nothing under it before a sibling", "a = x\na = y: no (1.0)\n",
       {"1:1: error: test has no leaf and no line one level deeper below it"}},
      {"a test with nothing under it at the end", "a = x: no (1.0)\na = y\n",
       {"2:1: error: test has no leaf and no line one level deeper below it"}},
      {"a nested test with nothing under it", "a = x\n|   b = y\na = z: no (1.0)\n",
       {"2:5: error: test has no leaf and no line one level deeper below it"}},
      {"a value longer than 4000 bytes", "a = " + tooLong + ": no (1.0)\n",
       {"1:5: error: text longer than 4000 bytes"}},
      {"an attribute longer than 4000 bytes", tooLong + " = x: no (1.0)\n", {"1:1: error: text longer than 4000 bytes"}},
      {"a class longer than 4000 bytes", "a = x: " + tooLong + " (1.0)\n", {"1:8: error: text longer than 4000 bytes"}},
      {"errors on several lines: the first", "a = x\n|   b <= one: yes (1.0)\n|   b > 1: no (1.0)\nc = y: no (1.0)\n",
       {"2:10: error: 'one' is not a number"}},
      {"an error on every line: the first", manyErrors,
       {"2:1: error: test on 'b2' beside tests on 'a': the tests of one node share one attribute"}},
      {"an empty input", "", {"1:1: error: an empty input: no printout"}},
      {"a title, a rule and no tree", "pruned tree\n------------------\n\nNumber of Leaves  : \t0\n", {noModel}},
      {"only blank lines", "\n \n\t\n", {"1:1: error: an empty input: no printout"}},
      {"a saved model, not its printout", std::string("\xAC\xED\0\x05sr\0\x1Dmodel", 13),
       {"1:1: error: a binary model file (a saved model), not the model's printout: print the model as text"}},
  };
}

std::string withSource(const std::string& source, const std::vector<std::string>& diagnostics) {
  std::string text;
  for (const std::string& d : diagnostics) text += source + ":" + d + "\n";
  return text;
}

TEST_F(ClassifierCliTest, DiagnosticsWithLineAndColumnAndNothingWritten) {
  for (const DiagnosticCase& c : diagnosticCases()) {
    SCOPED_TRACE(c.name);
    work.write("t.txt", c.printout);
    work.write("out.h", kOldHeader);
    const auto before = snapshot(work);

    RunResult result = run({"-o", "out.h", "t.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, withSource("t.txt", c.diagnostics));
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(snapshot(work), before) << "the header or the directory changed";

    result = run({"t.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, withSource("t.txt", c.diagnostics));
    EXPECT_EQ(result.out, "");

    result = run({"-o", "out.h"}, "t.txt");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, withSource("<stdin>", c.diagnostics));
    EXPECT_EQ(snapshot(work), before) << "the header or the directory changed";
  }
}

TEST_F(ClassifierCliTest, DiagnosticsNameThePrintoutAsGiven) {
  fs::create_directory(work.path() / "data");
  work.write("data/my tree.txt", "a = x\n");
  const RunResult result = run({"data/my tree.txt"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "data/my tree.txt:1:1: error: cannot tell the layout of the tree: its level markers and leaves are of no "
            "known form\n");
}

// The longest text accepted is 4000 bytes.
TEST_F(ClassifierCliTest, TextsOfFourThousandBytesAreRead) {
  const std::string longest(4000, 'x');
  work.write("t.txt", longest + " = " + longest + ": " + longest + " (1.0)\n");
  const RunResult result = run({"--options", "", "t.txt"});
  EXPECT_EQ(result.status, 0);
  // A tree cut out alone declares no class order: that warning alone.
  EXPECT_EQ(result.err.find(": error:"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("t.txt:1:1: warning: the printout declares no class order"), std::string::npos);
  EXPECT_NE(result.out.find("struct t_input"), std::string::npos);
}

TEST_F(ClassifierCliTest, UsageErrors) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;  // the first line; the second is kTry
  };
  const Case cases[] = {
      {"unknown long option", {"--bogus", "t.txt"}, "unrecognized option '--bogus'"},
      {"unknown short option", {"-x", "t.txt"}, "invalid option -- 'x'"},
      {"-o without its argument", {"t.txt", "-o"}, "option requires an argument -- 'o'"},
      {"--output without its argument", {"t.txt", "--output"}, "option '--output' requires an argument"},
      {"--name without its argument", {"t.txt", "--name"}, "option '--name' requires an argument"},
      {"two printouts", {"t.txt", "u.txt"}, "extra operand 'u.txt'"},
      {"three printouts", {"t.txt", "u.txt", "v.txt"}, "extra operand 'u.txt'"},
      {"a name starting with a digit", {"--name", "2nd", "t.txt"}, "invalid name '2nd': not a C identifier"},
      {"a name with a dash", {"--name=my-tree", "t.txt"}, "invalid name 'my-tree': not a C identifier"},
      {"an empty name", {"--name=", "t.txt"}, "invalid name '': not a C identifier"},
      {"a name with a space", {"--name", "my tree", "t.txt"}, "invalid name 'my tree': not a C identifier"},
      // Names the implementation keeps for itself: every identifier of the
      // header would be reserved.
      {"a lone underscore", {"--name", "_", "t.txt"}, "invalid name '_': '_' alone is reserved to the implementation"},
      {"an underscore and a capital", {"--name", "_Bool", "t.txt"},
       "invalid name '_Bool': names that begin with '_' and a capital letter or a second '_' are reserved to the "
       "implementation"},
      {"two leading underscores", {"--name=__x", "t.txt"},
       "invalid name '__x': names that begin with '_' and a capital letter or a second '_' are reserved to the "
       "implementation"},
      {"two underscores inside", {"--name", "my__tree", "t.txt"},
       "invalid name 'my__tree': names that hold '__' are reserved to the C++ implementation"},
      {"two underscores at the end", {"--name", "tree__", "t.txt"},
       "invalid name 'tree__': names that hold '__' are reserved to the C++ implementation"},
      // Names the header's own would make reserved: every one begins with
      // the name, and the header's begin `NAME_`.
      {"an underscore first", {"--name", "_x", "t.txt"},
       "invalid name '_x': the prefix must not begin with '_': C reserves such names at file scope to the "
       "implementation"},
      {"an underscore and a digit first", {"--name=_1", "t.txt"},
       "invalid name '_1': the prefix must not begin with '_': C reserves such names at file scope to the "
       "implementation"},
      {"an underscore at the end", {"--name", "tree_", "t.txt"},
       "invalid name 'tree_': the prefix must not end in '_': its names would hold '__', which C++ reserves to the "
       "implementation"},
      // Text of the command line in a message: quoted, control bytes
      // escaped, so that the message stays its two lines.
      {"a name with a line feed", {"--name", "a\nquorvane-classifier: forged", "t.txt"},
       "invalid name 'a'$'\\n''quorvane-classifier: forged': not a C identifier"},
      {"an unknown option with a line feed", {"--bo\ngus", "t.txt"}, "unrecognized option '--bo'$'\\n''gus'"},
      {"an unknown short option that is an escape", {"-\x1b", "t.txt"}, "invalid option -- $'\\033'"},
      {"an extra operand with an escape sequence", {"t.txt", "u\x1b[2J"}, "extra operand 'u'$'\\033''[2J'"},
  };
  work.write("t.txt", kSmall);
  work.write("out.h", kOldHeader);
  const auto before = snapshot(work);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"--output=out.h"});
    for (const auto& given : {c.args, args}) {
      const RunResult result = run(given);
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(result.err, "quorvane-classifier: " + c.message + "\n" + kTry);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(snapshot(work), before);
    }
  }
}

// The rules for reserved names refuse only what they name.
TEST_F(ClassifierCliTest, NamesBesideTheReservedOnesAreAccepted) {
  work.write("t.txt", kSmall);
  for (const char* name : {"a_b", "A_B", "x_Y", "x1", "tree_set"}) {
    SCOPED_TRACE(name);
    const RunResult result = run({"--name", name, "-o", "out.h", "t.txt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
  }
}

// A file name in a message, whatever it holds, is one line of text: a line
// feed in it cannot start a forged message, an escape sequence cannot reach
// the terminal.
TEST_F(ClassifierCliTest, FileNamesInMessagesAreQuotedOnOneLine) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  };
  const std::string forged = "a\nquorvane-classifier: fine\x1b[2J.txt";
  const std::string noLayout = "cannot tell the layout of the tree: its level markers and leaves are of no known form\n";
  const std::string shown = "'a'$'\\n''quorvane-classifier: fine'$'\\033''[2J.txt'";
  work.write(forged, "a = x\n");
  fs::create_directory(work.path() / "d\tir");
  work.write("t.txt", kSmall);
  const Case cases[] = {
      {"a printout that is missing", {"-o", "out.h", "gone\n.txt"},
       "quorvane-classifier: cannot read 'gone'$'\\n''.txt': No such file or directory\n"},
      {"a diagnostic of a printout", {forged}, shown + ":1:1: error: " + noLayout},
      {"a diagnostic of a printout written to -o", {"-o", "out.h", forged}, shown + ":1:1: error: " + noLayout},
      {"a header in a missing directory", {"-o", "nowhere\r/out.h", "t.txt"},
       "quorvane-classifier: cannot write 'nowhere'$'\\r''/out.h': No such file or directory\n"},
      {"a header that is a directory", {"-o", "d\tir", "t.txt"},
       "quorvane-classifier: cannot write 'd'$'\\t''ir': Is a directory\n"},
  };
  const auto before = snapshot(work);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = run(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(snapshot(work), before);
  }
}

// Standard output onto the printout itself, by any route the shell or the
// system offers, is refused before a byte is read or written: appending the
// header would leave a printout of two kinds, writing over it would lose
// the tree. The refusal is in the file's identity, not its name.
TEST_F(ClassifierCliTest, StandardOutputOntoThePrintoutIsRefused) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;     // standard input, a file of the work directory
    std::string redirect;  // standard output, in the shell's words
    std::string after;     // what t.txt holds afterwards
  };
  const std::string refused = "quorvane-classifier: cannot write standard output: the same file as the input\n";
  const Case cases[] = {
      {"appended to it", {"t.txt"}, "", " >>t.txt", kSmall},
      {"opened to read and write", {"t.txt"}, "", " 1<>t.txt", kSmall},
      {"appended to a symbolic link to it", {"t.txt"}, "", " >>link.txt", kSmall},
      {"appended to a hard link to it", {"t.txt"}, "", " >>hard.txt", kSmall},
      {"the printout read through a link", {"link.txt"}, "", " >>t.txt", kSmall},
      {"the printout standard input", {}, "t.txt", " >>t.txt", kSmall},
      {"the printout standard input, named -", {"--name", "m", "-"}, "t.txt", " 1<>t.txt", kSmall},
      {"the printout read as /dev/stdout", {"/dev/stdout"}, "", " >>t.txt", kSmall},
      {"the printout read as /dev/stdin", {"/dev/stdin"}, "t.txt", " >>hard.txt", kSmall},
      {"the printout read through /proc/self/fd", {"/proc/self/fd/3"}, "", " 3<t.txt >>t.txt", kSmall},
      // The shell empties the file before the run starts; the run then
      // says why it stops rather than that there is no tree.
      {"written over", {"t.txt"}, "", " >t.txt", ""},
      {"written over through a symbolic link", {"t.txt"}, "", " >link.txt", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(work.path());
    fs::create_directory(work.path());
    work.write("t.txt", kSmall);
    fs::create_symlink("t.txt", work.path() / "link.txt");
    fs::create_hard_link(work.path() / "t.txt", work.path() / "hard.txt");
    const RunResult result = run(c.args, c.input, c.redirect);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, refused);
    EXPECT_EQ(work.read("t.txt"), c.after);
    EXPECT_EQ(names(work), "hard.txt link.txt t.txt");
  }

  // Not refused: another file of the same text, and a device read and
  // written both, as a terminal is when a printout is typed in.
  work.write("t.txt", kSmall);
  work.write("copy.txt", kSmall);
  RunResult result = run({"--name", "m", "t.txt"}, "", " >>copy.txt");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(work.read("copy.txt"), kSmall + run({"--name", "m", "t.txt"}).out);
  result = run({"/dev/null"}, "", " >/dev/null");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "/dev/null:1:1: error: an empty input: no printout\n");
}

// What the printout cannot fix is warned of at its line, the header still
// written; the user's options and data set silence what they fix. A data
// set that cannot be read is an error at its own line, and nothing is
// written.
TEST_F(ClassifierCliTest, WarningsAtTheirLineAndTheFactsThatSilenceThem) {
  work.write("t.txt", "outlook = sunny: no (3.0)\noutlook = rainy: yes (2.0/1.0)\n");
  work.write("w.arff", "@relation w\n@attribute outlook {sunny,overcast,rainy}\n@attribute play {yes,no}\n@data\n");
  RunResult result = run({"-o", "out.h", "t.txt"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err,
            "t.txt:1:1: warning: the printout shows no options (no 'Options:' or 'Scheme:' line): the leaves are read "
            "as counts, as without -A (Laplace-smoothed leaves); give the learner's options with --options, or the "
            "whole printout\n"
            "t.txt:1:1: warning: the printout declares no class order (no confusion matrix): the classes are numbered "
            "as the model names them, and a class that no leaf names is not in the header; give the data set with "
            "--data, or the whole printout\n");
  const std::string assumed = work.read("out.h");
  EXPECT_NE(assumed.find(" * What this header assumes:\n * - The printout showed no options"), std::string::npos)
      << "the caveats in the header's first comment";

  result = run({"--options", "-C 0.25 -M 2", "--data", "w.arff", "-o", "out.h", "t.txt"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // The declared order: yes before no, and overcast among the values.
  const std::string declared = work.read("out.h");
  EXPECT_NE(declared.find("\"yes\",\n    \"no\""), std::string::npos);
  EXPECT_NE(declared.find("overcast"), std::string::npos);

  work.write("bad.arff", "@relation w\n@attribute outlook {sunny,rainy\n");
  const auto before = snapshot(work);
  result = run({"--data", "bad.arff", "-o", "out.h", "t.txt"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.rfind("bad.arff:2:", 0), 0u) << result.err;
  EXPECT_NE(result.err.find(": error: "), std::string::npos) << result.err;
  result = run({"--data", "nowhere.arff", "-o", "out.h", "t.txt"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "quorvane-classifier: cannot read nowhere.arff: No such file or directory\n");
  EXPECT_EQ(snapshot(work), before);
}

TEST_F(ClassifierCliTest, HelpAndVersion) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"--help", "t.txt"},
                                               {"t.txt", "--name", "x", "--help"}}) {
    SCOPED_TRACE(args.size());
    const RunResult result = run(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.rfind("Usage: quorvane-classifier [--name NAME] [--options TEXT] [--data FILE] [-o HEADER]\n", 0), 0u) << result.out;
    for (const char* option : {"-o, --output HEADER", "--name NAME", "--dot", "--help", "--version", "standard input"}) {
      EXPECT_NE(result.out.find(option), std::string::npos) << option;
    }
  }
  // The help ends with an example command line, which works as shown on
  // the example printout.
  const std::string help = run({"--help"}).out;
  ASSERT_FALSE(help.empty());
  ASSERT_EQ(help.back(), '\n');
  const std::size_t lineStart = help.rfind('\n', help.size() - 2) + 1;
  const std::string example = help.substr(lineStart, help.size() - 1 - lineStart);
  const std::string program = "  quorvane-classifier ";
  ASSERT_EQ(example.rfind(program, 0), 0u) << example;
  const std::string header = "weather.h";
  EXPECT_NE(example.find(" -o " + header + " weather.printout"), std::string::npos) << example;
  work.write("weather.printout", TempDir::readFile(QUORVANE_EXAMPLES "/weather.printout"));
  const RunResult made = runCaptured("cd " + shellQuote(work.path().string()) + " && " +
                                     shellQuote(QUORVANE_CLASSIFIER_BINARY) + " " + example.substr(program.size()));
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_NE(work.read(header).find("_classify("), std::string::npos);
  fs::remove(work.path() / header);
  fs::remove(work.path() / "weather.printout");
  const RunResult version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.err, "");
  // The version is the project's, kept in one place: here only its form.
  EXPECT_TRUE(std::regex_match(version.out, std::regex("quorvane-classifier [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << version.out;
  EXPECT_TRUE(fs::is_empty(work.path())) << "--help or --version wrote a file";
}

TEST_F(ClassifierCliTest, StandardInputAndOutputFile) {
  work.write("weather.txt", kSmall);
  const RunResult fromFile = run({"--name", "m", "weather.txt"});
  ASSERT_EQ(fromFile.status, 0) << fromFile.err;
  EXPECT_EQ(fromFile.err, "");
  EXPECT_NE(fromFile.out.find("struct m_input"), std::string::npos);

  // The same header through -o, --output=, an attached -o and after the
  // operand, and an existing header replaced.
  work.write("old.h", std::string(10000, 'x'));
  const struct {
    std::vector<std::string> args;
    const char* header;
  } outputs[] = {
      {{"--name", "m", "-o", "new.h", "weather.txt"}, "new.h"},
      {{"--name=m", "--output=new.h", "weather.txt"}, "new.h"},
      {{"weather.txt", "-onew.h", "--name", "m"}, "new.h"},
      {{"--name", "m", "-o", "old.h", "weather.txt"}, "old.h"},
  };
  for (const auto& o : outputs) {
    SCOPED_TRACE(o.args[0] + " ... " + o.args.back());
    const RunResult result = run(o.args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(work.read(o.header), fromFile.out);
  }

  // Standard input, absent or "-": the name "model", diagnostics as <stdin>.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-"}, {"--name", "m", "-"}}) {
    SCOPED_TRACE(args.size());
    const RunResult result = run(args, "weather.txt");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find(args.size() == 3 ? "struct m_input" : "struct model_input"), std::string::npos);
  }
  // A pipe, read once.
  const RunResult piped = runCaptured("cat " + shellQuote(work.file("weather.txt")) + " | " +
                                      shellQuote(QUORVANE_CLASSIFIER_BINARY) + " --name m");
  EXPECT_EQ(piped.status, 0);
  EXPECT_NE(piped.out.find("struct m_input"), std::string::npos);

  // Standard input is read from where it stands: here after a tree that
  // another command has read.
  const std::string skipped = "a = z: no (1.0)\n\n";
  work.write("after.txt", skipped + kSmall);
  const RunResult after = runCaptured("cd " + shellQuote(work.path().string()) + " && { dd bs=1 count=" +
                                      std::to_string(skipped.size()) + " of=/dev/null 2>/dev/null; " +
                                      shellQuote(QUORVANE_CLASSIFIER_BINARY) + " --name m; } < after.txt");
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(after.out, run({"--name", "m"}, "weather.txt").out);

  // "--" ends the options: a printout whose name starts with a dash.
  work.write("-t.txt", kSmall);
  const RunResult dashed = run({"--name", "m", "--", "-t.txt"});
  EXPECT_EQ(dashed.status, 0) << dashed.err;
  EXPECT_NE(dashed.out.find("struct m_input"), std::string::npos);
}

// A file of many megabytes, here as standard input, is read whole: every
// byte, in order, as through a pipe.
TEST_F(ClassifierCliTest, LargeFileReadAsThroughAPipe) {
  std::string printout;
  const std::string test = "an_attribute_name_long_enough_to_fill_the_file = value_";
  for (int i = 0; i < 150000; ++i) printout += test + std::to_string(i) + ": " + (i % 3 ? "yes" : "no") + " (1.0)\n";
  ASSERT_GT(printout.size(), std::size_t{8} << 20);
  work.write("large.txt", printout);
  const RunResult fromFile = run({"--name", "m", "-o", "file.h"}, "large.txt");
  ASSERT_EQ(fromFile.status, 0) << fromFile.err;
  const RunResult piped = runCaptured("cat " + shellQuote(work.file("large.txt")) + " | " +
                                      shellQuote(QUORVANE_CLASSIFIER_BINARY) + " --name m -o " +
                                      shellQuote(work.file("piped.h")));
  ASSERT_EQ(piped.status, 0) << piped.err;
  const std::string header = work.read("file.h");
  // Compared whole, not shown whole: a diff of megabytes would be no help.
  EXPECT_TRUE(header == work.read("piped.h"));
  EXPECT_NE(header.find(test + "149999: yes (1.0)"), std::string::npos);
  // The file is written as the header is made, in chunks, its guard last;
  // standard output takes it whole: the same bytes.
  ASSERT_GT(header.size(), std::size_t{2} << 20);
  const RunResult toOutput = run({"--name", "m"}, "large.txt");
  ASSERT_EQ(toOutput.status, 0) << toOutput.err;
  EXPECT_TRUE(toOutput.out == header);

  // A header cut short part-way (the file size limit) leaves the old one.
  work.write("out.h", kOldHeader);
  const auto before = snapshot(work);
  const RunResult cut = runCaptured("cd " + shellQuote(work.path().string()) + " && ulimit -f 64 && " +
                                    shellQuote(QUORVANE_CLASSIFIER_BINARY) + " --name m -o out.h <large.txt");
  EXPECT_EQ(cut.status, 1);
  const std::string refusal = "\nquorvane-classifier: cannot write out.h: File too large\n";
  EXPECT_TRUE(cut.err.size() > refusal.size() && cut.err.compare(cut.err.size() - refusal.size(), refusal.size(), refusal) == 0)
      << cut.err;
  EXPECT_EQ(snapshot(work), before) << "the header or the directory changed";
}

TEST_F(ClassifierCliTest, DefaultNameFromTheBaseNameUpToItsFirstDot) {
  fs::create_directories(work.path() / "data.d");
  const struct {
    const char* path;
    const char* name;  // "" when only its being an identifier is checked
  } cases[] = {
      {"weather.txt", "weather"},
      {"data.d/iris.tree.txt", "iris"},
      {"plain", "plain"},
      {"my-tree.txt", "my_tree"},
      {"my tree.txt", "my_tree"},
      {"2nd-tree.txt", "model_2nd_tree"},
      {".hidden", "model"},
      {"caf\xc3\xa9.txt", ""},
      {"int.txt", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    work.write(c.path, kSmall);
    const RunResult result = run({"-o", "out.h", c.path});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string header = work.read("out.h");
    if (*c.name != '\0') {
      EXPECT_NE(header.find(std::string("struct ") + c.name + "_input"), std::string::npos);
      continue;
    }
    const std::size_t at = header.find("_input");
    ASSERT_NE(at, std::string::npos);
    std::size_t start = header.rfind("struct ", at);
    ASSERT_NE(start, std::string::npos);
    start += 7;
    const std::string name = header.substr(start, at - start);
    ASSERT_FALSE(name.empty());
    EXPECT_FALSE(name[0] >= '0' && name[0] <= '9') << name;
    for (const char byte : name) {
      EXPECT_TRUE((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                  byte == '_')
          << name;
    }
    // The header compiles under that name.
    work.write("use.c", "#include \"out.h\"\nint main(void) {\n  struct " + name + "_input in;\n  " + name +
                            "_clear(&in);\n  return " + name + "_classify(&in) == 0;\n}\n");
    const RunResult built =
        runCaptured("cd " + shellQuote(work.path().string()) + " && cc -std=c99 -Wall -Wextra -Wpedantic -Werror -o use use.c -lm");
    EXPECT_EQ(built.status, 0) << built.err;
  }
}

// The header is the same bytes every time, to a file or to standard output:
// a large tree, run repeatedly and on one processor.
TEST_F(ClassifierCliTest, SameHeaderEveryRun) {
  const RunResult generated = runCaptured(shellQuote(QUORVANE_GENERATE_PRINTOUT) + " --nodes 100001 3");
  ASSERT_EQ(generated.status, 0);
  work.write("big.txt", generated.out);
  const RunResult first = run({"-o", "first.h", "big.txt"});
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string header = work.read("first.h");
  ASSERT_GT(header.size(), generated.out.size());
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const RunResult again = run({"big.txt"});
    EXPECT_EQ(again.status, 0);
    EXPECT_TRUE(again.out == header) << "run " << i << " differs";
  }
  if (testing::runShell("command -v taskset >/dev/null") == 0) {
    const RunResult one = runCaptured("cd " + shellQuote(work.path().string()) + " && taskset -c 0 " +
                                      shellQuote(QUORVANE_CLASSIFIER_BINARY) + " big.txt");
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_TRUE(one.out == header) << "the run on one processor differs";
  }
}

// The header's first comment names the program and the printout as given;
// a path that would end or extend that comment (`*/`, a trigraph, a line
// end, a backslash) must not break the header.
TEST_F(ClassifierCliTest, FirstCommentNamesTheProgramAndThePrintout) {
  const struct {
    const char* name;
    std::string directory;
    std::string file;
  } cases[] = {
      {"a plain path", "data", "weather.txt"},
      {"a comment's end", "x*", "/y.txt"},
      {"a trigraph that is a backslash", "q\?\?", "/t.txt"},
      {"a line end", "line\nend", "/t.txt"},
      {"a backslash at the end", "back", "/t\\"},
      {"a comment's start", "/*", "/t.txt"},
  };
  work.write("use.c", "#include \"out.h\"\nint main(void) {\n  struct m_input in;\n  m_clear(&in);\n"
                      "  return m_classify(&in) != m_class_no_1;\n}\n");
  std::string programAndVersion = run({"--version"}).out;
  ASSERT_FALSE(programAndVersion.empty());
  programAndVersion.pop_back();  // its line end
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(work.path() / c.directory);
    const std::string path = c.directory + c.file;
    work.write(path, kSmall);
    const RunResult result = run({"--name", "m", "-o", "out.h", path});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string header = work.read("out.h");
    EXPECT_NE(header.substr(0, header.find("*/")).find(programAndVersion), std::string::npos) << header.substr(0, 300);
    if (c.directory == "data") {
      EXPECT_NE(header.substr(0, header.find("*/")).find(path), std::string::npos);
    }
    const RunResult built = runCaptured("cd " + shellQuote(work.path().string()) +
                                        " && cc -std=c99 -Wall -Wextra -Wpedantic -Werror -o use use.c -lm && ./use");
    EXPECT_EQ(built.status, 0) << built.err << header.substr(0, 300);
  }
}

// The way the README and the example's own comment tell users to use the
// header: the example prints the lines its comment says it prints.
TEST_F(ClassifierCliTest, DocumentedExampleCompilesAndClassifies) {
  const std::string source = TempDir::readFile(QUORVANE_EXAMPLES "/classify_printout.c");
  work.write("classify_printout.c", source);
  work.write("weather.printout", TempDir::readFile(QUORVANE_EXAMPLES "/weather.printout"));
  std::string promised;
  const std::size_t from = source.find(" * prints, one line a day:\n *\n");
  ASSERT_NE(from, std::string::npos);
  for (std::size_t at = source.find('\n', from) + 4; source.compare(at, 5, " *   ") == 0;) {
    const std::size_t end = source.find('\n', at);
    promised += source.substr(at + 5, end - at - 5) + "\n";
    at = end + 1;
  }
  ASSERT_FALSE(promised.empty());

  const RunResult made = run({"-o", "weather.h", "weather.printout"});
  ASSERT_EQ(made.status, 0) << made.err;
  for (const char* compile : {"cc -std=c99", "c++ -x c++"}) {
    SCOPED_TRACE(compile);
    const RunResult built = runCaptured("cd " + shellQuote(work.path().string()) + " && " + compile +
                                        " -Wall -Wextra -Wpedantic -Werror -o classify_printout classify_printout.c -lm");
    ASSERT_EQ(built.status, 0) << built.err;
    const RunResult ran = runCaptured("cd " + shellQuote(work.path().string()) + " && ./classify_printout");
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, promised);
  }
}

// Any C identifier is a name, keywords and the header's own words among them.
TEST_F(ClassifierCliTest, NamesThatAreKeywordsOrLookLikeTheHeadersOwn) {
  work.write("t.txt", "class = yes: no (3.0)\nclass = no: yes (2.0)\n");
  for (const char* name : {"int", "if", "A1", "NAN", "class", "tree_input"}) {
    SCOPED_TRACE(name);
    const RunResult result = run({"--name", name, "-o", "out.h", "t.txt"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string n = name;
    work.write("use.c", "#include <stdio.h>\n#include \"out.h\"\nint main(void) {\n  struct " + n + "_input in;\n  " + n +
                            "_clear(&in);\n  " + n + "_set(&in, \"class\", \"yes\");\n  puts(" + n + "_class_name(" + n +
                            "_classify(&in)));\n  return 0;\n}\n");
    const RunResult built = runCaptured("cd " + shellQuote(work.path().string()) +
                                        " && cc -std=c99 -Wall -Wextra -Wpedantic -Werror -o use use.c -lm && ./use");
    EXPECT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(built.out, "no\n");
  }
}

TEST_F(ClassifierCliTest, FailuresToReadOrWrite) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string redirect;
    std::string err;
  };
  fs::create_directory(work.path() / "folder");
  work.write("t.txt", kSmall);
  work.write("out.h", kOldHeader);
  const Case cases[] = {
      {"a missing printout", {"-o", "out.h", "gone.txt"}, "",
       "quorvane-classifier: cannot read gone.txt: No such file or directory\n"},
      {"a printout that is a directory", {"-o", "out.h", "folder"}, "", "quorvane-classifier: cannot read folder: Is a directory\n"},
      {"a header in a missing directory", {"-o", "nowhere/out.h", "t.txt"}, "",
       "quorvane-classifier: cannot write nowhere/out.h: No such file or directory\n"},
      {"a header that is a directory", {"-o", "folder", "t.txt"}, "", "quorvane-classifier: cannot write folder: Is a directory\n"},
      {"standard output to a full device", {"t.txt"}, " >/dev/full",
       "quorvane-classifier: cannot write standard output: No space left on device\n"},
  };
  const auto before = snapshot(work);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = run(c.args, "", c.redirect);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(snapshot(work), before);
  }
}

// A header of many pieces that cannot be written whole: the file limit
// stops the write part-way, and the old header stays as it was.
TEST_F(ClassifierCliTest, AWriteThatFailsPartWayLeavesTheOldHeader) {
  const RunResult generated = runCaptured(shellQuote(QUORVANE_GENERATE_PRINTOUT) + " --nodes 50001 5");
  ASSERT_EQ(generated.status, 0);
  work.write("big.txt", generated.out);
  work.write("out.h", kOldHeader);
  const auto before = snapshot(work);
  const std::string command = "cd " + shellQuote(work.path().string()) + " && trap '' XFSZ; ulimit -f 1000; " +
                              shellQuote(QUORVANE_CLASSIFIER_BINARY);
  // The generated printout's warnings come first; the failure is the last line.
  const auto lastLine = [](const std::string& err) {
    const std::size_t start = err.size() < 2 ? 0 : err.rfind('\n', err.size() - 2);
    return start == std::string::npos ? err : err.substr(start + 1);
  };
  RunResult result = runCaptured(command + " -o out.h big.txt");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(lastLine(result.err), "quorvane-classifier: cannot write out.h: File too large\n");
  EXPECT_EQ(snapshot(work), before);
  result = runCaptured(command + " big.txt >/dev/full");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(lastLine(result.err), "quorvane-classifier: cannot write standard output: No space left on device\n");
}

// What `dot -Tsvg` draws of `graph`: the SVG, empty (and a failure) when dot
// fails or warns.
std::string rendered(const TempDir& work, const std::string& graph) {
  work.write("graph.dot", graph);
  const RunResult svg = runCaptured("dot -Tsvg " + shellQuote(work.file("graph.dot")));
  EXPECT_EQ(svg.status, 0) << "dot failed (is Graphviz installed? tools/install-deps.sh test installs it)\n"
                           << svg.err;
  EXPECT_EQ(svg.err, "");
  return svg.status == 0 ? svg.out : "";
}

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

std::string sample(const std::string& name) {
  return TempDir::readFile(QUORVANE_EXAMPLES "/../tests/fixtures/samples/" + name);
}

// --dot draws the model read, with the header's reader: dot renders it, one
// SVG node for each node of each tree and each class of the legend, one
// cluster for each member of an ensemble (and the legend).
TEST_F(ClassifierCliTest, DotDrawsTheModelAsDotRendersIt) {
  const struct {
    const char* name;
    std::string printout;
    std::size_t nodes;
    std::size_t clusters;
  } cases[] = {
      // The root, its two leaves, and the legend's no and yes.
      {"a tree", kSmall, 3 + 2, 1},
      // Three stumps of a root and three branches each, and three classes.
      {"an averaged ensemble", sample("ensemble/iris.bag-stump-3.txt"), 3 * 4 + 3, 3 + 1},
      // A stump of a number: the root and three branches, no legend.
      {"a stump of a number", sample("number/labor.wage1.stump.txt"), 4, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    work.write("t.txt", c.printout);
    const RunResult drawn = run({"--dot", "t.txt"});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_EQ(drawn.err, "");
    EXPECT_EQ(drawn.out.rfind("digraph ", 0), 0u) << drawn.out.substr(0, 200);
    // Titled with the printout's name.
    EXPECT_NE(drawn.out.find("label=\"t.txt\\n"), std::string::npos) << drawn.out.substr(0, 300);
    const std::string svg = rendered(work, drawn.out);
    EXPECT_EQ(countOf(svg, "class=\"node\""), c.nodes);
    EXPECT_EQ(countOf(svg, "class=\"cluster\""), c.clusters);
  }
}

// The graph goes where a header would: to -o, replacing the file whole, or to
// standard output; from standard input it is titled so.
TEST_F(ClassifierCliTest, DotGoesToTheOutputFileOrStandardOutput) {
  work.write("t.txt", kSmall);
  work.write("graph.gv", kOldHeader);
  const RunResult out = run({"--dot", "t.txt"});
  ASSERT_EQ(out.status, 0) << out.err;
  const RunResult toFile = run({"t.txt", "-o", "graph.gv", "--dot"});
  EXPECT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_EQ(toFile.out, "");
  EXPECT_EQ(work.read("graph.gv"), out.out);
  const RunResult fromInput = run({"--dot"}, "t.txt");
  EXPECT_EQ(fromInput.status, 0) << fromInput.err;
  EXPECT_NE(fromInput.out.find("label=\"standard input\\n"), std::string::npos) << fromInput.out.substr(0, 300);
  // The rest as from the file.
  const std::string rest = "\n  node [";
  ASSERT_NE(out.out.find(rest), std::string::npos);
  EXPECT_EQ(fromInput.out.substr(fromInput.out.find(rest)), out.out.substr(out.out.find(rest)));
}

// A printout the header would refuse is refused for a drawing too, and the
// drawing keeps every check of the output: nothing written on an error, never
// onto the printout.
TEST_F(ClassifierCliTest, DotRefusesWhatTheHeaderRefuses) {
  work.write("bad.txt", "a = x: yes (1.0)\nb = y: no (1.0)\n");
  work.write("t.txt", kSmall);
  work.write("graph.gv", kOldHeader);
  const auto before = snapshot(work);
  const std::string beside = "bad.txt:2:1: error: test on 'b' beside tests on 'a': the tests of one node share one attribute\n";
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string redirect;
    std::string err;
  } cases[] = {
      {"a printout with an error", {"--dot", "bad.txt"}, "", beside},
      {"a printout with an error, to -o", {"--dot", "-o", "graph.gv", "bad.txt"}, "", beside},
      {"-o onto the printout", {"--dot", "-o", "t.txt", "t.txt"}, "",
       "quorvane-classifier: cannot write t.txt: the same file as the input\n"},
      {"standard output onto the printout", {"--dot", "t.txt"}, " >>t.txt",
       "quorvane-classifier: cannot write standard output: the same file as the input\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = run(c.args, "", c.redirect);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(snapshot(work), before);
  }
}

}  // namespace
}  // namespace quorvane
