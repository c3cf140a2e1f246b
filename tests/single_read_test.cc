// The listing is opened once and read once, front to back: the built
// quorvane on listings that can be read only once (a FIFO, a pipe through
// /dev/stdin, process substitution) and on a listing whose writer goes on
// and is replaced while quorvane runs.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/process.h"
#include "tests/temp_dir.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

using testing::RunResult;
using testing::runShell;
using testing::shellQuote;

// quorvane started in a directory of its own, its standard output and error
// going to files there; the test goes on while it runs.
class Quorvane {
 public:
  Quorvane(const TempDir& dir, const std::string& listing) : dir_(dir) {
    pid_ = fork();
    if (pid_ == 0) {
      const std::string out = dir.file("stdout");
      const std::string err = dir.file("stderr");
      signal(SIGPIPE, SIG_DFL);  // the test ignores it for its own writes
      if (chdir(dir.path().c_str()) != 0) _exit(126);
      if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(126);
      execl(QUORVANE_BINARY, QUORVANE_BINARY, listing.c_str(), "item.", "answer", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  Quorvane(const Quorvane&) = delete;
  Quorvane& operator=(const Quorvane&) = delete;
  ~Quorvane() { finish(); }

  // True once quorvane has ended; its result is then in finish().
  bool ended() {
    if (pid_ <= 0) return true;
    int wait = 0;
    if (waitpid(pid_, &wait, WNOHANG) != pid_) return false;
    record(wait);
    return true;
  }

  RunResult finish() {
    if (pid_ > 0) {
      int wait = 0;
      if (waitpid(pid_, &wait, 0) == pid_) record(wait);
    }
    result_.out = dir_.read("stdout");
    result_.err = dir_.read("stderr");
    return result_;
  }

 private:
  void record(int wait) {
    result_.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    pid_ = 0;
  }

  const TempDir& dir_;
  pid_t pid_ = 0;
  RunResult result_;
};

// Runs a shell command line with bash in `dir`, capturing both streams.
RunResult runBash(const TempDir& dir, const std::string& line) {
  const std::string command = "cd " + shellQuote(dir.path().string()) + " && bash -c " + shellQuote(line) +
                              " >stdout 2>stderr </dev/null";
  return {runShell(command), dir.read("stdout"), dir.read("stderr")};
}

// The header quorvane writes for `listing` as a regular file, which every
// other test checks byte for byte.
std::string headerOf(const std::string& listing) {
  TempDir dir;
  dir.write("regular.txt", listing);
  Quorvane run(dir, "regular.txt");
  const RunResult result = run.finish();
  EXPECT_EQ(result.status, 0) << result.err;
  return result.out;
}

// Writes all of `text` to `fd`; false when the reader went away first.
bool writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EPIPE) return false;
    EXPECT_GT(written, 0) << "write: " << std::strerror(errno);
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// What makes a header consistent: the values it defines are exactly those
// its function compares with or assigns, in the order the function first
// uses them. A header whose definitions and function come from two
// different listings breaks it.
std::string inconsistency(const std::string& header) {
  std::vector<std::string> defined;
  std::vector<std::string> used;
  std::set<std::string> seen;
  bool inFunction = false;
  std::size_t start = 0;
  while (start < header.size()) {
    const std::size_t end = header.find('\n', start);
    const std::string line = header.substr(start, end - start);
    start = end + 1;
    if (line == "void out(){") {
      inFunction = true;
    } else if (!inFunction && line.rfind("#define ", 0) == 0) {
      defined.push_back(line.substr(8, line.size() - 10));
    } else if (inFunction) {
      std::string value;
      if (line.size() > 2 && line.compare(line.size() - 2, 2, "){") == 0 && line.rfind(" == ") != std::string::npos) {
        const std::size_t at = line.rfind(" == ") + 4;
        value = line.substr(at, line.size() - 2 - at);
      } else if (!line.empty() && line.back() == ';' && line.rfind(" = ") != std::string::npos) {
        const std::size_t at = line.rfind(" = ") + 3;
        value = line.substr(at, line.size() - 1 - at);
      }
      if (!value.empty() && seen.insert(value).second) used.push_back(value);
    }
  }
  if (!inFunction) return "no function";
  if (defined != used) return "the definitions are not the values the function uses";
  return "";
}

// A well-formed listing of `lines` lines whose values all carry `tag`.
std::string listingOf(int lines, const std::string& tag) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    text += "attribute_" + std::to_string(i % 7) + " = " + tag + std::to_string(i % 50) + " : " + tag + "class" +
            std::to_string(i % 3) + " (1.0)\n";
  }
  return text;
}

class SingleReadTest : public ::testing::Test {
 protected:
  TempDir work;
};

TEST_F(SingleReadTest, FifoGivesTheWholeHeader) {
  // Larger than a pipe holds, so that it is read in many pieces.
  const std::string listing = listingOf(20000, "v");
  ASSERT_EQ(mkfifo(work.file("t.txt").c_str(), 0600), 0);
  Quorvane run(work, "t.txt");
  const int fifo = open(work.file("t.txt").c_str(), O_WRONLY);  // waits for quorvane to open it
  ASSERT_GE(fifo, 0);
  EXPECT_TRUE(writeAll(fifo, listing));
  close(fifo);
  const RunResult result = run.finish();
  const std::string expected = headerOf(listing);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(result.out == expected) << "the echo differs from the header of the same bytes in a regular file";
  EXPECT_TRUE(work.read("t.txtout.h") == expected) << "the header differs";
}

// The writer goes on after quorvane has begun reading, then leaves, and a
// second writer offers another listing, once, as soon as quorvane has the
// FIFO open or opens it again. Reading twice would define one listing's values
// and build the function from the other.
TEST_F(SingleReadTest, ListingAppendedToAndReplacedDuringARunGivesOneConsistentHeader) {
  const std::string first = listingOf(20000, "first");  // fills the pipe: quorvane is reading
  const std::string appended = listingOf(300, "appended");
  const std::string replacement = listingOf(300, "replacement");
  ASSERT_EQ(mkfifo(work.file("t.txt").c_str(), 0600), 0);
  Quorvane run(work, "t.txt");
  const int writer = open(work.file("t.txt").c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  EXPECT_TRUE(writeAll(writer, first));
  EXPECT_TRUE(writeAll(writer, appended));
  close(writer);
  // A reader that has read to the end may close the FIFO before a second
  // writer's bytes are taken: the write then fails instead of killing the
  // test.
  signal(SIGPIPE, SIG_IGN);
  bool replaced = false;
  while (!run.ended()) {
    // Opening without waiting succeeds only while quorvane holds the FIFO
    // open for reading or waits to open it again.
    const int second = replaced ? -1 : open(work.file("t.txt").c_str(), O_WRONLY | O_NONBLOCK);
    if (second >= 0) {
      fcntl(second, F_SETFL, 0);  // wait while the pipe is full
      replaced = writeAll(second, replacement) || replaced;
      close(second);
    }
    usleep(1000);
  }
  signal(SIGPIPE, SIG_DFL);
  const RunResult result = run.finish();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(inconsistency(result.out), "");
  EXPECT_EQ(work.read("t.txtout.h"), result.out);
  // The header is that of the bytes that went through the one open: the
  // replacement took part only if it was written while that open lasted.
  const bool whole = result.out == headerOf(first + appended);
  const bool withReplacement = replaced && result.out == headerOf(first + appended + replacement);
  EXPECT_TRUE(whole || withReplacement) << "the header is not that of one listing read front to back";
}

TEST_F(SingleReadTest, PipeThroughDevStdinGivesTheWholeHeader) {
  const std::string listing = listingOf(20000, "v");
  work.write("listing", listing);
  // A link in the test's own directory, so that the header lands beside it.
  fs::create_symlink("/dev/stdin", work.path() / "in");
  const RunResult result = runBash(work, "cat listing | " + shellQuote(QUORVANE_BINARY) + " in item. answer");
  const std::string expected = headerOf(listing);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(result.out == expected) << "the echo differs from the header of the same bytes in a regular file";
  EXPECT_TRUE(work.read("inout.h") == expected) << "the header differs";
}

TEST_F(SingleReadTest, ProcessSubstitutionEchoesTheWholeHeaderAndCannotWriteItsPath) {
  const std::string listing = listingOf(20000, "v");
  work.write("listing", listing);
  const RunResult result = runBash(work, shellQuote(QUORVANE_BINARY) + " <(cat listing) item. answer");
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(std::regex_match(result.err,
                               std::regex("quorvane: cannot write /dev/fd/[0-9]+out\\.h: No such file or directory\n")))
      << result.err;
  EXPECT_TRUE(result.out == headerOf(listing)) << "the echo is not the whole header";
}

}  // namespace
}  // namespace quorvane
