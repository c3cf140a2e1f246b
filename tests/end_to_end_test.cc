// Runs the built quorvane on real files in a temporary directory and checks
// its standard output, standard error, exit status and the files it leaves.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tests/process.h"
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

using testing::RunResult;
using testing::runShell;
using testing::shellQuote;

// One run of quorvane on files made for it, and all it may leave.
struct HostileCase {
  const char* name = "";
  std::map<std::string, std::string> files = {};  // created before the run
  std::vector<std::string> args = {};
  std::string setup = "";         // shell text run before quorvane, in its shell; <without root> as the next case says
  std::string stdoutTarget = "";  // a redirection in place of the capture
  int status = 0;
  std::string err = "";
  std::string out = "";             // the expected standard output, when captured
  std::string changed = "";    // the one file that may change, and ...
  std::string changedTo = "";  // ... its content afterwards
  bool needsPermissions = false;
  bool needsRealMemoryLimit = false;
  std::string prepare = "";  // shell text run in the directory before the snapshot (links, modes, owners)
  std::string cleanup = "";  // shell text run there after the checks
  std::string changedAttributes = "";  // the changed file's "mode uid gid" afterwards, when not as before
  bool needsRoot = false;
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
    RunResult result;
    // A shell that does not wait for its last command passes its signal on.
    result.status = runShell(command);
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

  // Runs each case in a directory of its own; see HostileCase.
  void checkCases(const std::vector<HostileCase>& cases);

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

// Every file in `dir` and below, by path: a file's bytes, a link's target.
std::map<std::string, std::string> snapshot(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    const std::string name = entry.path().lexically_relative(dir.path()).string();
    const fs::file_status status = fs::symlink_status(entry.path());
    if (fs::is_symlink(status)) {
      files[name] = "<link to " + fs::read_symlink(entry.path()).string() + ">";
    } else {
      files[name] = fs::is_regular_file(status) ? TempDir::readFile(entry.path().string()) : "<not a file>";
    }
  }
  return files;
}

// The names of a snapshot, for a message.
std::string names(const std::map<std::string, std::string>& files) {
  std::string text;
  for (const auto& [name, content] : files) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// The mode, owner and group of `path` (not through a link): "mode uid gid".
std::string attributesOf(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return "<missing>";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(status.st_mode & 07777));
  return std::string(mode) + " " + std::to_string(status.st_uid) + " " + std::to_string(status.st_gid);
}

// The attributes of `dir` itself (".") and of everything in it.
std::map<std::string, std::string> attributes(const TempDir& dir) {
  std::map<std::string, std::string> all{{".", attributesOf(dir.path())}};
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    all[entry.path().lexically_relative(dir.path()).string()] = attributesOf(entry.path());
  }
  return all;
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

// A listing of `count` leaves "attribute = valueI : class", and its header.
std::string leavesListing(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "attribute = value" + std::to_string(i) + " : class (1.0)\n";
  return text;
}
std::string leavesHeader(int count) {
  std::vector<std::string> values;
  std::vector<std::string> body;
  for (int i = 0; i < count; ++i) {
    values.push_back("value" + std::to_string(i));
    if (i == 0) values.push_back("class");
    body.push_back("if(item.attribute == value" + std::to_string(i) + "){");
    body.push_back("\t\tanswer = class;");
    body.push_back("\t}else");
  }
  return header(values, body);
}

void EndToEndTest::checkCases(const std::vector<HostileCase>& cases) {
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsPermissions && !permissionsApply()) {
      std::cout << "[ SKIPPED  ] " << c.name << ": root passes every permission check, and setpriv is missing\n";
      continue;
    }
    if (c.needsRoot && geteuid() != 0) {
      std::cout << "[ SKIPPED  ] " << c.name << ": only root may give a file to another user\n";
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
      } else if (content == "<private>") {
        fs::permissions(dir.write(name, "private header\n"), fs::perms::owner_read | fs::perms::owner_write);
      } else {
        dir.write(name, content);
      }
    }
    // A directory named "closed" lets nobody but root add files to it.
    if (fs::exists(dir.path() / "closed")) {
      fs::permissions(dir.path() / "closed", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                 fs::perms::others_read | fs::perms::others_exec);
    }
    if (!c.prepare.empty()) {
      ASSERT_EQ(std::system(("cd " + shellQuote(dir.path().string()) + " && " + c.prepare).c_str()), 0) << c.prepare;
    }
    const auto before = snapshot(dir);
    const auto attributesBefore = attributes(dir);
    std::string setup = c.setup;
    if (const auto at = setup.find("<without root>"); at != std::string::npos) {
      setup.replace(at, std::string("<without root>").size(), withoutRoot());
    }
    const RunResult result = runIn(dir, c.args, setup, c.stdoutTarget);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    if (c.stdoutTarget.empty()) {
      EXPECT_TRUE(result.out == c.out) << differs(result.out, c.out);
    }

    auto expected = before;
    if (!c.changed.empty()) expected[c.changed] = c.changedTo == "<the output>" ? c.out : c.changedTo;
    const auto after = snapshot(dir);
    EXPECT_EQ(after.size(), expected.size()) << "files were created or removed: " << names(after);
    for (const auto& [name, content] : expected) {
      const auto found = after.find(name);
      EXPECT_TRUE(found != after.end() && found->second == content)
          << name << " is not as it should be" << (found != after.end() ? differs(found->second, content) : "");
    }
    // Modes, owners and groups: the replaced file keeps those of the old one.
    auto expectedAttributes = attributesBefore;
    if (!c.changedAttributes.empty()) expectedAttributes[c.changed] = c.changedAttributes;
    const auto attributesAfter = attributes(dir);
    for (const auto& [name, value] : expectedAttributes) {
      const auto found = attributesAfter.find(name);
      if (found != attributesAfter.end()) {
        EXPECT_EQ(found->second, value) << "the attributes of " << name;
      }
    }
    if (!c.cleanup.empty()) {
      EXPECT_EQ(std::system(("cd " + shellQuote(dir.path().string()) + " && " + c.cleanup).c_str()), 0);
    }
  }
}

// Hostile inputs and failures of the machine around the tool. Each case
// gives the exact message and status, and no file but the header being
// written may differ afterwards from what was there before.
TEST_F(EndToEndTest, HostileInputsAndFaults) {
  std::string high;
  for (int byte = 0x80; byte <= 0xFF; ++byte) high.push_back(static_cast<char>(byte));
  const std::string nulName("a\0b", 3);
  const std::string nulClass("c\0", 2);
  const std::string longToken(10 * 1000 * 1000, 'T');
  std::string manyLines = leavesListing(200);
  std::string manyTests;  // with a long condition prefix, ~200 MB of header
  for (int i = 0; i < 2000; ++i) manyTests += "a = b\n";

  const std::string fd3 = "/dev/fd/3";
  checkCases({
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
  });
}

// How the header is put in place: what it replaces, what it keeps, and what
// it refuses. Each case gives the exact message and status; a failed run
// leaves every file as it was, byte for byte, mode and owner.
TEST_F(EndToEndTest, HostileReplacements) {
  const std::string simple = "a = x : y (1)\n";
  const std::string status = capture.file("status");
  checkCases({
      // The header is the listing: refused before anything is written.
      {.name = "the header a symbolic link to the listing", .files = {{"t.txt", simple}},
       .args = {"t.txt", "item.", "answer"}, .status = 1,
       .err = "quorvane: cannot write t.txtout.h: the same file as the input\n", .out = kSimpleHeader,
       .prepare = "ln -s t.txt t.txtout.h"},
      {.name = "the listing a symbolic link to its own header", .files = {{"treeout.h", simple}},
       .args = {"tree", "item.", "answer"}, .status = 1,
       .err = "quorvane: cannot write treeout.h: the same file as the input\n", .out = kSimpleHeader,
       .prepare = "ln -s treeout.h tree"},
      {.name = "the header a hard link to the listing", .files = {{"t.txt", simple}},
       .args = {"t.txt", "item.", "answer"}, .status = 1,
       .err = "quorvane: cannot write t.txtout.h: the same file as the input\n", .out = kSimpleHeader,
       .prepare = "ln t.txt t.txtout.h"},
      // Symbolic links, followed as opening the header would.
      {.name = "a dangling link as the header creates the file it points to", .files = {{"t.txt", simple}},
       .args = {"t.txt", "item.", "answer"}, .status = 0, .out = kSimpleHeader, .changed = "sub/new.h",
       .changedTo = "<the output>", .prepare = "mkdir sub && ln -s sub/new.h t.txtout.h"},
      {.name = "a link loop as the header", .files = {{"t.txt", simple}}, .args = {"t.txt", "item.", "answer"},
       .status = 1, .err = "quorvane: cannot write t.txtout.h: Too many levels of symbolic links\n",
       .out = kSimpleHeader, .prepare = "ln -s loop t.txtout.h && ln -s t.txtout.h loop"},
      {.name = "a link into a directory that may not be entered",
       .files = {{"t.txt", simple}, {"locked/h", "good header\n"}}, .args = {"t.txt", "item.", "answer"},
       .setup = "<without root>", .status = 1, .err = "quorvane: cannot write t.txtout.h: Permission denied\n",
       .out = kSimpleHeader, .needsPermissions = true, .prepare = "chmod 700 locked && ln -s locked/h t.txtout.h"},
      // What the new header keeps of the old one.
      {.name = "a private header stays private", .files = {{"t.txt", simple}, {"t.txtout.h", "<private>"}},
       .args = {"t.txt", "item.", "answer"}, .status = 0, .out = kSimpleHeader, .changed = "t.txtout.h",
       .changedTo = "<the output>"},
      {.name = "root replacing another user's header keeps its owner, group and set-user-ID bit",
       .files = {{"t.txt", simple}, {"t.txtout.h", "old header\n"}}, .args = {"t.txt", "item.", "answer"},
       .status = 0, .out = kSimpleHeader, .changed = "t.txtout.h", .changedTo = "<the output>",
       .prepare = "chown 65534:65534 t.txtout.h && chmod 4640 t.txtout.h", .needsRoot = true},
      {.name = "a header whose owner cannot be kept loses set-user-ID and set-group-ID",
       .files = {{"open/t.txt", simple}, {"open/t.txtout.h", "old header\n"}},
       .args = {"open/t.txt", "item.", "answer"}, .setup = "<without root>", .status = 0, .out = kSimpleHeader,
       .changed = "open/t.txtout.h", .changedTo = "<the output>", .needsPermissions = true,
       .prepare = "chmod 777 open && chmod 6666 open/t.txtout.h", .changedAttributes = "666 65534 65534",
       .needsRoot = true},
      // The directory closed to new files: the one place it is written in place.
      {.name = "in place, a file size limit below the new header refuses before writing",
       .files = {{"closed/t.txt", leavesListing(200)}, {"closed/t.txtout.h", "<writable by all>"}},
       .args = {"closed/t.txt", "item.", "answer"}, .setup = "ulimit -f 4; <without root>",
       .stdoutTarget = ">/dev/null", .status = 1,
       .err = "quorvane: cannot write closed/t.txtout.h: File too large\n", .needsPermissions = true},
      {.name = "a file size limit with SIGXFSZ at its default", 
       .files = {{"t.txt", leavesListing(200)}, {"t.txtout.h", "good header\n"}},
       .args = {"t.txt", "item.", "answer"}, .setup = "ulimit -f 4;", .stdoutTarget = ">/dev/null", .status = 1,
       .err = "quorvane: cannot write t.txtout.h: File too large\n"},
      // Names in messages: one line, no byte a terminal would act on.
      {.name = "a listing name with a line feed and an escape sequence", .files = {},
       .args = {"a\nb\x1b[2J.txt", "item.", "answer"}, .status = 1,
       .err = "quorvane: cannot read 'a'$'\\n''b'$'\\033''[2J.txt': No such file or directory\n"},
      {.name = "a header name with a tab", .files = {{"x\ty.txt", simple}, {"x\ty.txtout.h/inside", "x"}},
       .args = {"x\ty.txt", "item.", "answer"}, .status = 1,
       .err = "quorvane: cannot write 'x'$'\\t''y.txtout.h': Is a directory\n", .out = kSimpleHeader},
      // Standard output closed early: the header is written first, then the
      // echo ends with SIGPIPE, as Unix tools do.
      {.name = "standard output a pipe closed early", .files = {{"t.txt", leavesListing(5000)}},
       .args = {"t.txt", "item.", "answer"}, .setup = "{",
       .stdoutTarget = "; echo $? >" + shellQuote(status) + "; } | head -c 1 >/dev/null; exit $(cat " +
                       shellQuote(status) + ")",
       .status = 128 + SIGPIPE, .changed = "t.txtout.h", .changedTo = leavesHeader(5000)},
  });
}

// Starts quorvane in `dir` on `args`, its standard output to /dev/null and
// its standard error to `errPath`.
pid_t startQuorvane(const fs::path& dir, const std::vector<std::string>& args, const std::string& errPath) {
  std::vector<std::string> argv = {QUORVANE_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open("/dev/null", O_WRONLY);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (chdir(dir.c_str()) != 0 || out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  return pid;
}

// The descriptor, under /proc, by which process `pid` holds a file in `dir`
// other than the listing and the header (so, its temporary file); empty
// when it holds none.
std::string temporaryHeldBy(pid_t pid, const fs::path& dir, const std::string& listing, const std::string& header) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code ignored;
    const std::string target = fs::read_symlink(entry.path(), ignored).string();
    if (target.rfind(dir.string() + "/", 0) != 0) continue;
    const std::string name = target.substr(dir.string().size() + 1);
    if (name != listing && name != header) return entry.path().string();
  }
  return "";
}

// A signal while the header is being written: the temporary file, private
// while it is incomplete, goes, the old header stays, byte for byte, and
// the run ends with that signal. SIGKILL cannot be caught: only an unnamed
// temporary file leaves nothing then.
TEST_F(EndToEndTest, SignalWhileWritingLeavesTheOldHeaderAndNoTemporaryFile) {
  std::string manyTests;  // with a long condition prefix, ~100 MB of header
  for (int i = 0; i < 2000; ++i) manyTests += "a = b\n";
  const std::vector<std::string> args = {"t.txt", std::string(50000, 'x'), "answer"};
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir dir;
    dir.write("t.txt", manyTests);
    fs::permissions(dir.write("t.txtout.h", "old header\n"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const auto before = snapshot(dir);
    const auto attributesBefore = attributes(dir);
    // Stop the run while it holds its temporary file, so that the signal
    // surely comes in the middle of the writing; try again on the rare run
    // that finished first.
    bool caught = false;
    bool unnamed = false;
    int wait = 0;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
      dir.write("t.txtout.h", "old header\n");
      const pid_t pid = startQuorvane(dir.path(), args, capture.file("err"));
      ASSERT_GT(pid, 0);
      std::string held;
      while (held.empty() && waitpid(pid, &wait, WNOHANG) == 0) held = temporaryHeldBy(pid, dir.path(), "t.txt", "t.txtout.h");
      if (held.empty()) continue;  // ended before it was seen
      kill(pid, SIGSTOP);
      ASSERT_EQ(waitpid(pid, &wait, WUNTRACED), pid);
      held = temporaryHeldBy(pid, dir.path(), "t.txt", "t.txtout.h");
      caught = !held.empty();
      if (caught) {
        struct stat status {};
        ASSERT_EQ(stat(held.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0600u) << "the temporary file is not private";
        unnamed = fs::read_symlink(held).string().find(" (deleted)") != std::string::npos;
        kill(pid, signal);
      } else {
        kill(pid, SIGKILL);
      }
      kill(pid, SIGCONT);
      ASSERT_EQ(waitpid(pid, &wait, 0), pid);
    }
    ASSERT_TRUE(caught) << "no run was caught while writing its header";
    if (signal == SIGKILL && !unnamed) {
      std::cout << "[ SKIPPED  ] SIGKILL: this file system has no unnamed temporary files\n";
      continue;
    }
    EXPECT_TRUE(WIFSIGNALED(wait) && WTERMSIG(wait) == signal) << "wait status " << wait;
    EXPECT_EQ(capture.read("err"), "");
    EXPECT_EQ(snapshot(dir), before);
    EXPECT_EQ(attributes(dir), attributesBefore);
  }
}

// Runs overwriting one header in place at the same time take turns: the
// header is always one whole header, never two spliced together.
TEST_F(EndToEndTest, ConcurrentRunsInPlaceNeverSpliceHeaders) {
  if (!permissionsApply()) GTEST_SKIP() << "root passes every permission check, and setpriv is missing";
  // Two listings whose headers are as long as each other and take as long
  // to make, so that the two runs write at the same time.
  std::string a;
  std::string b;
  for (int i = 0; i < 2000; ++i) a += "a = b\n", b += "a = c\n";
  TempDir dir;
  fs::create_directory(dir.path() / "closed");
  dir.write("closed/a.txt", a);
  dir.write("closed/b.txt", b);
  fs::permissions(dir.write("closed/a.txtout.h", "old header\n"), fs::perms::all & ~fs::perms::owner_exec &
                                                                       ~fs::perms::group_exec & ~fs::perms::others_exec);
  // Both headers are one file, in a directory that takes no new files.
  fs::create_hard_link(dir.path() / "closed/a.txtout.h", dir.path() / "closed/b.txtout.h");
  if (geteuid() == 0) {
    fs::permissions(dir.path() / "closed", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                               fs::perms::others_read | fs::perms::others_exec);
  } else {
    fs::permissions(dir.path() / "closed", fs::perms::owner_read | fs::perms::owner_exec);
  }
  const std::string run = withoutRoot() + " " + shellQuote(QUORVANE_BINARY);
  const std::string prefix = std::string(20000, 'x');
  const std::string cd = "cd " + shellQuote((dir.path() / "closed").string()) + " && ";
  const std::string runA = run + " a.txt " + prefix + " answer >/dev/null";
  const std::string runB = run + " b.txt " + prefix + " answer >/dev/null";
  ASSERT_EQ(std::system((cd + runA).c_str()), 0);
  const std::string headerA = dir.read("closed/a.txtout.h");
  ASSERT_EQ(std::system((cd + runB).c_str()), 0);
  const std::string headerB = dir.read("closed/a.txtout.h");
  ASSERT_NE(headerA, headerB);
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(std::system((cd + "(" + runA + " & " + runB + " & wait)").c_str()), 0);
    const std::string header = dir.read("closed/a.txtout.h");
    EXPECT_TRUE(header == headerA || header == headerB) << "neither header" << differs(header, headerA);
    EXPECT_EQ(names(snapshot(dir)), "closed, closed/a.txt, closed/a.txtout.h, closed/b.txt, closed/b.txtout.h");
  }
}

// In place, a file system without room for the new header: the space is
// reserved before the old text is touched, so the run fails with the old
// header whole; with room, the header is written. A small file system of
// its own (tmpfs, in a mount namespace that ends with the run) holds the
// directory closed to new files.
TEST_F(EndToEndTest, InPlaceWithoutRoomForTheNewHeaderLeavesTheOldOne) {
  if (geteuid() != 0 || withoutRoot().empty()) GTEST_SKIP() << "needs root, to mount, and setpriv";
  if (std::system("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "no mount namespace can be made here";
  const std::string listing = leavesListing(2000);  // a header of about 150 KB
  const std::string oldHeader(10000, 'o');
  work.write("t.txt", listing);
  work.write("old.h", oldHeader);
  struct Case {
    const char* name;
    const char* size;
    int status;
    std::string err;
    std::string header;
  };
  const Case cases[] = {
      {"no room", "128k", 1, "quorvane: cannot write closed/t.txtout.h: No space left on device\n", oldHeader},
      {"room", "512k", 0, "", leavesHeader(2000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string w = shellQuote(work.path().string());
    const std::string script = "cd " + w + " && mkdir -p closed && mount -t tmpfs -o size=" + c.size +
                               " tmpfs closed && cp t.txt closed/t.txt && cp old.h closed/t.txtout.h &&"
                               " chmod 666 closed/t.txtout.h && chmod 755 closed && " + withoutRoot() + " " +
                               shellQuote(QUORVANE_BINARY) + " closed/t.txt item. answer >/dev/null 2>" +
                               shellQuote(capture.file("err")) + "; echo $? >" + shellQuote(capture.file("status")) +
                               "; cp closed/t.txtout.h " + shellQuote(capture.file("header")) + " && ls -A closed >" +
                               shellQuote(capture.file("files"));
    ASSERT_EQ(std::system(("unshare -m sh -c " + shellQuote(script)).c_str()), 0);
    EXPECT_EQ(capture.read("status"), std::to_string(c.status) + "\n");
    EXPECT_EQ(capture.read("err"), c.err);
    const std::string header = capture.read("header");
    EXPECT_TRUE(header == c.header) << differs(header, c.header);
    EXPECT_EQ(capture.read("files"), "t.txt\nt.txtout.h\n");
  }
}

// A directory that only lets names be added: an old header cannot be
// renamed over, so it is refused before anything is created; a new one is
// linked straight into place.
TEST_F(EndToEndTest, AppendOnlyDirectoryLeavesNoTemporaryFile) {
  {
    TempDir probe;
    const std::string dir = shellQuote(probe.path().string());
    if (std::system(("chattr +a " + dir + " 2>/dev/null").c_str()) != 0) {
      GTEST_SKIP() << "chattr +a fails here: it needs root and a file system with the append-only flag";
    }
    ASSERT_EQ(std::system(("chattr -a " + dir).c_str()), 0);
  }
  const std::string simple = "a = x : y (1)\n";
  checkCases({
      {.name = "an old header in an append-only directory",
       .files = {{"t.txt", simple}, {"t.txtout.h", "good header\n"}}, .args = {"t.txt", "item.", "answer"},
       .status = 1, .err = "quorvane: cannot write t.txtout.h: Operation not permitted\n", .out = kSimpleHeader,
       .prepare = "chattr +a .", .cleanup = "chattr -a ."},
      {.name = "a new header in an append-only directory", .files = {{"t.txt", simple}},
       .args = {"t.txt", "item.", "answer"}, .status = 0, .out = kSimpleHeader, .changed = "t.txtout.h",
       .changedTo = "<the output>", .prepare = "chattr +a .", .cleanup = "chattr -a ."},
  });
}

// The replaced header keeps the old one's extended attributes and ACL (an
// ACL is the extended attribute system.posix_acl_access), whoever runs it.
TEST_F(EndToEndTest, ReplacedHeaderKeepsExtendedAttributesAndAcl) {
  // An ACL in the form the kernel takes: version 2, then (tag, permissions,
  // id) entries: the owner rw, user 65534 r, the group r, the mask r, others
  // nothing.
  std::string acl;
  const auto put = [&acl](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) acl.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  put(2, 4);
  for (const auto& [tag, permissions, id] : {std::tuple{0x01u, 6u, 0xFFFFFFFFu}, std::tuple{0x02u, 4u, 65534u},
                                            std::tuple{0x04u, 4u, 0xFFFFFFFFu}, std::tuple{0x10u, 4u, 0xFFFFFFFFu},
                                            std::tuple{0x20u, 0u, 0xFFFFFFFFu}}) {
    put(tag, 2), put(permissions, 2), put(id, 4);
  }
  const auto readAttribute = [](const std::string& path, const char* name) {
    std::string value(4096, '\0');
    const ssize_t size = getxattr(path.c_str(), name, value.data(), value.size());
    return size < 0 ? std::string("<none: ") + std::strerror(errno) + ">" : value.substr(0, static_cast<std::size_t>(size));
  };
  struct Run {
    const char* name;
    bool asNobody;
  };
  for (const Run& run : {Run{"as the one who runs it", false}, Run{"as nobody, the header's owner", true}}) {
    SCOPED_TRACE(run.name);
    if (run.asNobody && (geteuid() != 0 || withoutRoot().empty())) {
      std::cout << "[ SKIPPED  ] " << run.name << ": needs root and setpriv\n";
      continue;
    }
    TempDir dir;
    dir.write("t.txt", "a = x : y (1)\n");
    const std::string header = dir.write("t.txtout.h", "old header\n");
    if (setxattr(header.c_str(), "user.origin", "kept", 4, 0) != 0) {
      GTEST_SKIP() << "no user extended attributes on this file system: " << std::strerror(errno);
    }
    if (setxattr(header.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
      GTEST_SKIP() << "no ACL on this file system: " << std::strerror(errno);
    }
    std::string setup;
    if (run.asNobody) {
      ASSERT_EQ(chown(dir.path().c_str(), 65534, 65534), 0);
      ASSERT_EQ(chown(header.c_str(), 65534, 65534), 0);
      setup = withoutRoot();
    }
    const std::string aclBefore = readAttribute(header, "system.posix_acl_access");
    const std::string attributesBefore = attributesOf(header);
    const RunResult result = runIn(dir, {"t.txt", "item.", "answer"}, setup);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(dir.read("t.txtout.h"), kSimpleHeader);
    EXPECT_EQ(readAttribute(header, "user.origin"), "kept");
    EXPECT_EQ(readAttribute(header, "system.posix_acl_access"), aclBefore);
    EXPECT_EQ(attributesOf(header), attributesBefore);
    EXPECT_EQ(names(snapshot(dir)), "t.txt, t.txtout.h");
  }
}

// Temporary names are short and made relative to the header's directory,
// so a header under a working directory longer than any path the system
// takes is written, and written again.
TEST_F(EndToEndTest, RewritesAHeaderUnderADirectoryLongerThanAPath) {
  const std::string component(250, 'd');
  std::string descend;
  for (int i = 0; i < 20; ++i) descend += "mkdir " + component + " && cd -P " + component + " && ";
  const std::string command = "cd " + shellQuote(work.path().string()) + " && " + descend +
                              "printf 'a = x : y (1)\\n' >t.txt && printf 'old\\n' >t.txtout.h && " +
                              shellQuote(QUORVANE_BINARY) + " t.txt item. answer >/dev/null && " +
                              shellQuote(QUORVANE_BINARY) + " t.txt item. answer >" +
                              shellQuote(capture.file("out")) + " && ls -A >" + shellQuote(capture.file("files")) +
                              " && cat t.txtout.h >" + shellQuote(capture.file("header"));
  const int status = std::system(command.c_str());
  // remove_all cannot reach below the limit of a path; rm can.
  EXPECT_EQ(std::system(("rm -rf " + shellQuote((work.path() / component).string())).c_str()), 0);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(capture.read("out"), kSimpleHeader);
  EXPECT_EQ(capture.read("header"), kSimpleHeader);
  EXPECT_EQ(capture.read("files"), "t.txt\nt.txtout.h\n");
}

}  // namespace
}  // namespace quorvane
