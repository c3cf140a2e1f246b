// Runs the built quorvane on real files in a temporary directory and checks
// its standard output, standard error, exit status and the files it leaves.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <iostream>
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
    std::string command = "cd " + shellQuote(work.path().string()) + " && " + setup + " " +
                          shellQuote(QUORVANE_BINARY);
    for (const std::string& arg : args) command += " " + shellQuote(arg);
    command += " 2>" + shellQuote(capture.file("err")) + " </dev/null";
    command += stdoutTarget.empty() ? " >" + shellQuote(capture.file("out")) : " " + stdoutTarget;
    const int wait = std::system(("exec 3>&-; " + command).c_str());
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

// A listing that cannot be read is reported and leaves an existing header
// exactly as it was: an empty header must never replace a good one.
TEST_F(EndToEndTest, UnreadableListingIsReportedAndTouchesNoHeader) {
  struct Case {
    const char* name;
    std::string listing;
    std::string reason;
  };
  fs::create_directory(work.path() / "folder");
  work.write("locked.txt", "a = b : c (1)\n");
  fs::permissions(work.file("locked.txt"), fs::perms::none);
  std::vector<Case> cases = {
      {"missing", "missing.txt", "No such file or directory"},
      {"a directory", "folder", "Is a directory"},
  };
  if (permissionsApply()) {
    cases.push_back({"no right to read", "locked.txt", "Permission denied"});
  } else {
    std::cout << "[ SKIPPED  ] unreadable-file case: root reads every file, and setpriv is missing\n";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string header = c.listing + "out.h";
    work.write(header, "good header\n");
    const RunResult result = run({c.listing, "item.", "answer"}, withoutRoot());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "quorvane: cannot read " + c.listing + ": " + c.reason + "\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(work.read(header), "good header\n");
  }
}

TEST_F(EndToEndTest, OutputPathThatIsADirectoryIsReportedAndTheEchoStillFollows) {
  fs::create_directory(work.path() / "tree.txtout.h");
  const RunResult result = run({"tree.txt", "item.", "answer"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "quorvane: cannot write tree.txtout.h: Is a directory\n");
  EXPECT_EQ(result.out, kWorkedExampleHeader);
}

TEST_F(EndToEndTest, ReadOnlyHeaderIsReportedAndLeftAsItWas) {
  if (!permissionsApply()) GTEST_SKIP() << "root writes every file, and setpriv is missing";
  work.write("tree.txtout.h", "good header\n");
  fs::permissions(work.file("tree.txtout.h"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const RunResult result = run({"tree.txt", "item.", "answer"}, withoutRoot());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "quorvane: cannot write tree.txtout.h: Permission denied\n");
  EXPECT_EQ(result.out, kWorkedExampleHeader);
  EXPECT_EQ(work.read("tree.txtout.h"), "good header\n");
}

// A write that fails part-way (here the file size limit, as a full disk
// would) leaves the old header whole and no partial file behind.
TEST_F(EndToEndTest, WriteFailingPartWayLeavesTheOldHeaderWhole) {
  std::string listing;
  for (int i = 0; i < 200; ++i) listing += "attribute = value" + std::to_string(i) + " : class (1.0)\n";
  work.write("tree.txt", listing);
  ASSERT_EQ(run({"tree.txt", "item.", "answer"}).status, 0);
  const std::string header = work.read("tree.txtout.h");
  ASSERT_GT(header.size(), 4096u);
  work.write("tree.txtout.h", "good header\n");

  // The limit covers every file the run writes, so the echo goes to a device.
  const RunResult result = run({"tree.txt", "item.", "answer"}, "trap '' XFSZ; ulimit -f 4;", ">/dev/null");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "quorvane: cannot write tree.txtout.h: File too large\n");
  EXPECT_EQ(work.read("tree.txtout.h"), "good header\n");
  EXPECT_EQ(workFiles(), (std::vector<std::string>{"tree.txt", "tree.txtout.h"}));
}

TEST_F(EndToEndTest, StandardOutputFailuresAreReportedAfterTheFileIsWritten) {
  struct Case {
    const char* name;
    std::string target;
    std::string reason;
  };
  const Case cases[] = {
      {"full device", ">/dev/full", "No space left on device"},
      {"closed", ">&-", "Bad file descriptor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(work.file("tree.txtout.h"));
    const RunResult result = run({"tree.txt", "item.", "answer"}, "", c.target);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "quorvane: cannot write standard output: " + c.reason + "\n");
    EXPECT_EQ(work.read("tree.txtout.h"), kWorkedExampleHeader);
  }
}

TEST_F(EndToEndTest, RunningOutOfMemoryIsReportedAndTouchesNoHeader) {
#ifdef QUORVANE_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
  // A long condition prefix makes a 2,000-line listing need ~200 MB of header.
  std::string listing;
  for (int i = 0; i < 2000; ++i) listing += "a = b\n";
  work.write("tree.txt", listing);
  work.write("tree.txtout.h", "good header\n");
  const RunResult result = run({"tree.txt", std::string(100000, 'x'), "answer"}, "ulimit -v 100000;");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "quorvane: out of memory\n");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(work.read("tree.txtout.h"), "good header\n");
}

}  // namespace
}  // namespace quorvane
