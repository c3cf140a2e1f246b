// Runs the built quorvane on real files in a temporary directory and checks
// its standard output, standard error, exit status and the files it leaves.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tests/temp_dir.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

const char kUsage[] = "Quorvane.exe file nameVariableIf nameVariableResult \n\n";

const char kWorkedExampleHeader[] =
    "\n"
    "#define small 0\n"
    "#define red 0\n"
    "#define yes 0\n"
    "#define blue 0\n"
    "#define light 0\n"
    "#define heavy 0\n"
    "#define no 0\n"
    "#define large 0\n"
    "\n"
    "void out(){\n"
    "if(item.size == small){\n"
    "\tif(item.colour == red){\n"
    "\t\t\tanswer = yes;\n"
    "\t}else\n"
    "\tif(item.colour == blue){\n"
    "\t\tif(item.weight == light){\n"
    "\t\t\tanswer = yes;\n"
    "\t}else\n"
    "\t\tif(item.weight == heavy){\n"
    "\t\tanswer = no;\n"
    "\t\t\t}}}else\n"
    "if(item.size == large){\n"
    "\t\tanswer = no;\n"
    "\t}else\n"
    "{}\n"
    "}\n";

std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (const char byte : text) {
    if (byte == '\'') {
      quoted += "'\\''";
    } else {
      quoted += byte;
    }
  }
  return quoted + "'";
}

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override { work.write("tree.txt", TempDir::readFile(QUORVANE_EXAMPLE)); }

  // Runs quorvane in the work directory. `setup` is shell text run first in
  // the same shell (limits, traps); `stdoutTarget` replaces the capture of
  // standard output (such as ">/dev/full").
  RunResult run(const std::vector<std::string>& args, const std::string& setup = "",
                const std::string& stdoutTarget = "") {
    return runIn(work, args, setup, stdoutTarget);
  }

  RunResult runIn(const TempDir& dir, const std::vector<std::string>& args, const std::string& setup = "",
                  const std::string& stdoutTarget = "") {
    std::string command = "cd " + shellQuote(dir.path().string()) + " && " + setup + " " +
                          shellQuote(QUORVANE_BINARY);
    for (const std::string& arg : args) command += " " + shellQuote(arg);
    command += " 2>" + shellQuote(capture.file("err")) + " </dev/null";
    command += stdoutTarget.empty() ? " >" + shellQuote(capture.file("out")) : " " + stdoutTarget;
    const int wait = std::system(command.c_str());
    RunResult result;
    result.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    result.out = capture.read("out");
    result.err = capture.read("err");
    return result;
  }

  std::vector<std::string> workFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(work.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Shell text that runs the command after it without root's rights, so
  // that permissions apply; empty when the tests do not run as root.
  static std::string withoutRoot() {
    if (geteuid() != 0) return "";
    return std::system("command -v setpriv >/dev/null") == 0
               ? "setpriv --reuid=65534 --regid=65534 --clear-groups"
               : "";
  }
  static bool permissionsApply() { return geteuid() != 0 || !withoutRoot().empty(); }

  TempDir work;
  TempDir capture;
};

TEST_F(EndToEndTest, WorkedExampleWritesTheHeaderAndEchoesIt) {
  const RunResult result = run({"tree.txt", "item.", "answer"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, kWorkedExampleHeader);
  EXPECT_EQ(work.read("tree.txtout.h"), kWorkedExampleHeader);
}

TEST_F(EndToEndTest, WrongArgumentCountPrintsUsageRunsPauseAndCreatesNothing) {
  // A stand-in for the platform's "pause" shows that it runs, after the
  // usage lines have been flushed.
  TempDir bin;
  const std::string pause = bin.write("pause", "#!/bin/sh\necho 'pause ran'\n");
  fs::permissions(pause, fs::perms::owner_all);
  const std::string path = "PATH=" + shellQuote(bin.path().string()) + ":\"$PATH\"";
  const std::vector<std::vector<std::string>> argumentLists = {
      {}, {"tree.txt"}, {"tree.txt", "item."}, {"tree.txt", "item.", "answer", "extra"}};
  for (const auto& args : argumentLists) {
    SCOPED_TRACE(std::to_string(args.size()) + " arguments");
    const RunResult result = run(args, path);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, std::string(kUsage) + "pause ran\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(workFiles(), std::vector<std::string>{"tree.txt"});
  }
}

// The way README and the manual page tell users to use the header.
TEST_F(EndToEndTest, DocumentedUseOfTheHeaderCompilesAndClassifies) {
  work.write("classify.c", TempDir::readFile(QUORVANE_EXAMPLES "/classify.c"));
  const RunResult result = run({"tree.txt", "item.", "answer"}, "",
                               ">/dev/null && awk '/^#define .* 0$/ { $3 = ++code } { print }' tree.txtout.h >tree.h"
                               " && cc -std=c99 -Wall -Wextra -Werror -o classify classify.c"
                               " && ./classify >" + shellQuote(capture.file("out")));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "no\n");
}

TEST_F(EndToEndTest, OutputPathIsTheListingPathWithOutHAppended) {
  fs::create_directory(work.path() / "data");
  work.write("data/tree", TempDir::readFile(QUORVANE_EXAMPLE));
  const RunResult result = run({"data/tree", "item.", "answer"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(work.read("data/treeout.h"), kWorkedExampleHeader);
}

TEST_F(EndToEndTest, ReplacesALongerHeaderKeepingItsPermissionsAndLinks) {
  work.write("real.h", std::string(10000, 'x'));
  fs::permissions(work.file("real.h"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("real.h", work.path() / "tree.txtout.h");
  const RunResult result = run({"tree.txt", "item.", "answer"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(fs::is_symlink(work.path() / "tree.txtout.h"));
  EXPECT_EQ(work.read("real.h"), kWorkedExampleHeader);
  EXPECT_EQ(fs::status(work.file("real.h")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(workFiles(), (std::vector<std::string>{"real.h", "tree.txt", "tree.txtout.h"}));
}

TEST_F(EndToEndTest, NamesAreTakenAsGivenEmptyOrWithSpaces) {
  work.write("tree.txt", "size = small : yes (1.0)\n");
  const RunResult result = run({"tree.txt", "my item.", ""});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "\n#define small 0\n#define yes 0\n\nvoid out(){\nif(my item.size == small){\n\t\t = yes;\n\t}else\n{}\n}\n");
}

// Every file in `dir` and below, by path, with its bytes.
std::map<std::string, std::string> snapshot(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    const std::string name = fs::relative(entry.path(), dir.path()).string();
    files[name] = entry.is_regular_file() ? TempDir::readFile(entry.path().string()) : "<not a file>";
  }
  return files;
}

// Where two texts, too long to print, part.
std::string differs(const std::string& got, const std::string& expected) {
  const auto mismatch = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
  return ": " + std::to_string(got.size()) + " bytes where " + std::to_string(expected.size()) +
         " were expected, differing from byte " + std::to_string(mismatch.first - got.begin());
}

// The header of a listing with these values and function body lines.
std::string header(const std::vector<std::string>& values, const std::vector<std::string>& body) {
  std::string text = "\n";
  for (const std::string& value : values) text += "#define " + value + " 0\n";
  text += "\nvoid out(){\n";
  for (const std::string& line : body) text += line + "\n";
  return text + "{}\n}\n";
}

const std::string kSimpleHeader = header({"x", "y"}, {"if(item.a == x){", "\t\tanswer = y;", "\t}else"});

// Hostile inputs and failures of the machine around the tool. Each case
// gives the exact message and status, and no file but the header being
// written may differ afterwards from what was there before.
TEST_F(EndToEndTest, HostileInputsAndFaults) {
  std::string high;
  for (int byte = 0x80; byte <= 0xFF; ++byte) high.push_back(static_cast<char>(byte));
  const std::string nulName("a\0b", 3);
  const std::string nulClass("c\0", 2);
  const std::string longToken(10 * 1000 * 1000, 'T');
  std::string manyLines;
  for (int i = 0; i < 200; ++i) manyLines += "attribute = value" + std::to_string(i) + " : class (1.0)\n";
  std::string manyTests;  // with a long condition prefix, ~200 MB of header
  for (int i = 0; i < 2000; ++i) manyTests += "a = b\n";

  struct Case {
    const char* name;
    std::map<std::string, std::string> files;  // created before the run
    std::vector<std::string> args;
    std::string setup;         // shell text run before quorvane, in its shell
    std::string stdoutTarget;  // a redirection in place of the capture
    int status;
    std::string err;
    std::string out;           // the expected standard output, when captured
    std::string changed = "";    // the one file that may change, and ...
    std::string changedTo = "";  // ... its content afterwards
    bool needsPermissions = false;
    bool needsRealMemoryLimit = false;
  };
  const std::string fd3 = "/dev/fd/3";
  const Case cases[] = {
      {"NUL and every byte from 0x80 inside tokens",
       {{"t.txt", nulName + " = v\x80\xff : " + nulClass + " (1)\n" + "b = " + high + " : " + nulClass + " (1)\n"}},
       {"t.txt", "item.", "answer"}, "", "", 0, "",
       header({"v\x80\xff", nulClass, high},
              {"if(item." + nulName + " == v\x80\xff){", "\t\tanswer = " + nulClass + ";", "\t}else",
               "if(item.b == " + high + "){", "\t\tanswer = " + nulClass + ";", "\t}else"}),
       "t.txtout.h", "<the output>"},
      {"tab, vertical tab, form feed and carriage return separate tokens",
       {{"t.txt", "a\t=\vx\f:\ry\r(1)"}}, {"t.txt", "item.", "answer"}, "", "", 0, "", kSimpleHeader,
       "t.txtout.h", "<the output>"},
      {"CR LF line ends", {{"t.txt", "a = x : y (1)\r\n"}}, {"t.txt", "item.", "answer"}, "", "", 0, "",
       kSimpleHeader, "t.txtout.h", "<the output>"},
      {"a 10 MB token", {{"t.txt", "a = " + longToken + " : y (1)\n"}}, {"t.txt", "item.", "answer"}, "", "", 0, "",
       header({longToken, "y"}, {"if(item.a == " + longToken + "){", "\t\tanswer = y;", "\t}else"}),
       "t.txtout.h", "<the output>"},
      {"a listing path with spaces", {{"my tree.txt", "a = x : y (1)\n"}}, {"my tree.txt", "item.", "answer"}, "",
       "", 0, "", kSimpleHeader, "my tree.txtout.h", "<the output>"},
      {"a listing path with a leading -", {{"-t.txt", "a = x : y (1)\n"}}, {"-t.txt", "item.", "answer"}, "", "", 0,
       "", kSimpleHeader, "-t.txtout.h", "<the output>"},
      {"a missing listing", {{"gone.txtout.h", "good header\n"}}, {"gone.txt", "item.", "answer"}, "", "", 1,
       "quorvane: cannot read gone.txt: No such file or directory\n", ""},
      {"a listing that is a directory", {{"folder/inside", "x"}, {"folderout.h", "good header\n"}},
       {"folder", "item.", "answer"}, "", "", 1, "quorvane: cannot read folder: Is a directory\n", ""},
      {"an unreadable listing", {{"locked.txt", "<no rights>"}, {"locked.txtout.h", "good header\n"}},
       {"locked.txt", "item.", "answer"}, "<without root>", "", 1,
       "quorvane: cannot read locked.txt: Permission denied\n", "", "", "", true},
      {"an output directory that does not exist", {{"t.txt", "a = x : y (1)\n"}}, {fd3, "item.", "answer"},
       "exec 3<t.txt;", "", 1, "quorvane: cannot write /dev/fd/3out.h: No such file or directory\n", kSimpleHeader},
      {"an output path that is a directory", {{"t.txt", "a = x : y (1)\n"}, {"t.txtout.h/inside", "x"}},
       {"t.txt", "item.", "answer"}, "", "", 1, "quorvane: cannot write t.txtout.h: Is a directory\n", kSimpleHeader},
      {"a read-only existing header", {{"t.txt", "a = x : y (1)\n"}, {"t.txtout.h", "<read-only>"}},
       {"t.txt", "item.", "answer"}, "<without root>", "", 1, "quorvane: cannot write t.txtout.h: Permission denied\n",
       kSimpleHeader, "", "", true},
      {"a writable header in a directory closed to new files",
       {{"closed/t.txt", "a = x : y (1)\n"}, {"closed/t.txtout.h", "<writable by all>"}},
       {"closed/t.txt", "item.", "answer"}, "<without root>", "", 0, "", kSimpleHeader, "closed/t.txtout.h",
       "<the output>", true},
      {"a header name with no room for a longer one beside it", {{std::string(245, 'n'), "a = x : y (1)\n"}},
       {std::string(245, 'n'), "item.", "answer"}, "", "", 0, "", kSimpleHeader, std::string(245, 'n') + "out.h",
       "<the output>"},
      {"a write that fails part-way", {{"t.txt", manyLines}, {"t.txtout.h", "good header\n"}},
       {"t.txt", "item.", "answer"}, "trap '' XFSZ; ulimit -f 4;", ">/dev/null", 1,
       "quorvane: cannot write t.txtout.h: File too large\n", ""},
      {"standard output to a full device", {{"t.txt", "a = x : y (1)\n"}}, {"t.txt", "item.", "answer"}, "",
       ">/dev/full", 1, "quorvane: cannot write standard output: No space left on device\n", "", "t.txtout.h",
       kSimpleHeader},
      {"standard output closed", {{"t.txt", "a = x : y (1)\n"}}, {"t.txt", "item.", "answer"}, "", ">&-", 1,
       "quorvane: cannot write standard output: Bad file descriptor\n", "", "t.txtout.h", kSimpleHeader},
      {"memory running out", {{"t.txt", manyTests}, {"t.txtout.h", "good header\n"}},
       {"t.txt", std::string(100000, 'x'), "answer"}, "ulimit -v 100000;", "", 1, "quorvane: out of memory\n", "",
       "", "", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsPermissions && !permissionsApply()) {
      std::cout << "[ SKIPPED  ] " << c.name << ": root passes every permission check, and setpriv is missing\n";
      continue;
    }
#ifdef QUORVANE_SANITIZED
    if (c.needsRealMemoryLimit) {
      std::cout << "[ SKIPPED  ] " << c.name << ": the sanitizers reserve more address space than the limit\n";
      continue;
    }
#endif
    TempDir dir;
    for (const auto& [name, content] : c.files) {
      fs::create_directories((dir.path() / name).parent_path());
      if (content == "<no rights>") {
        fs::permissions(dir.write(name, "a = x : y (1)\n"), fs::perms::none);
      } else if (content == "<read-only>") {
        fs::permissions(dir.write(name, "a = x : y (1)\n"),
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      } else if (content == "<writable by all>") {
        fs::permissions(dir.write(name, "old header\n"), fs::perms::owner_read | fs::perms::owner_write |
                                                              fs::perms::group_read | fs::perms::group_write |
                                                              fs::perms::others_read | fs::perms::others_write);
      } else {
        dir.write(name, content);
      }
    }
    // A directory named "closed" lets nobody but root add files to it.
    if (fs::exists(dir.path() / "closed")) {
      fs::permissions(dir.path() / "closed", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                 fs::perms::others_read | fs::perms::others_exec);
    }
    const auto before = snapshot(dir);
    const RunResult result =
        runIn(dir, c.args, c.setup == "<without root>" ? withoutRoot() : c.setup, c.stdoutTarget);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    if (c.stdoutTarget.empty()) {
      EXPECT_TRUE(result.out == c.out) << differs(result.out, c.out);
    }

    auto expected = before;
    if (!c.changed.empty()) expected[c.changed] = c.changedTo == "<the output>" ? c.out : c.changedTo;
    const auto after = snapshot(dir);
    EXPECT_EQ(after.size(), expected.size()) << "files were created or removed";
    for (const auto& [name, content] : expected) {
      const auto found = after.find(name);
      EXPECT_TRUE(found != after.end() && found->second == content)
          << name << " is not as it should be" << (found != after.end() ? differs(found->second, content) : "");
    }
  }
}

}  // namespace
}  // namespace quorvane
