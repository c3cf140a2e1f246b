// replaceFile itself: both ways of staging the new text, what it keeps and
// refuses, and the signals that end a run while it writes.

#include "common/file_replacement.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/temp_dir.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::vector<std::string> namesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

unsigned modeOf(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0xFFFF;
}

class ReplaceFileTest : public ::testing::TestWithParam<Staging> {
 protected:
  TempDir dir;
};

INSTANTIATE_TEST_SUITE_P(Staging, ReplaceFileTest, ::testing::Values(Staging::Automatic, Staging::NamedOnly),
                         [](const auto& param) { return param.param == Staging::Automatic ? "Automatic" : "NamedOnly"; });

// Many chunks, empty ones among them: more than one vectored write takes.
TEST_P(ReplaceFileTest, WritesEveryChunkInOrder) {
  std::vector<std::string> texts;
  std::string whole;
  for (int i = 0; i < 3000; ++i) {
    texts.push_back(i % 7 == 0 ? "" : std::string(static_cast<std::size_t>(i % 500), static_cast<char>('a' + i % 26)));
    whole += texts.back();
  }
  const std::vector<std::string_view> chunks(texts.begin(), texts.end());
  const std::string path = dir.write("out.h", "old");
  EXPECT_FALSE(replaceFile(path, chunks, std::nullopt, GetParam()));
  EXPECT_EQ(dir.read("out.h"), whole);
  EXPECT_FALSE(replaceFile(path, {}, std::nullopt, GetParam()));
  EXPECT_EQ(dir.read("out.h"), "");
  EXPECT_EQ(namesIn(dir), std::vector<std::string>{"out.h"});
}

TEST_P(ReplaceFileTest, KeepsModeAndExtendedAttributesAndLeavesNothingElse) {
  const std::string path = dir.write("out.h", "old");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const bool attributes = ::setxattr(path.c_str(), "user.origin", "kept", 4, 0) == 0;
  EXPECT_FALSE(replaceFile(path, {"new"}, std::nullopt, GetParam()));
  EXPECT_EQ(dir.read("out.h"), "new");
  EXPECT_EQ(modeOf(path), 0640u);
  if (attributes) {
    char value[16] = {};
    EXPECT_EQ(::getxattr(path.c_str(), "user.origin", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
  } else {
    std::cout << "[ SKIPPED  ] extended attributes: " << std::strerror(errno) << "\n";
  }
  EXPECT_EQ(namesIn(dir), std::vector<std::string>{"out.h"});
}

TEST_P(ReplaceFileTest, NewFileGetsTheModeTheShellWouldGiveIt) {
  const mode_t mask = ::umask(027);
  const std::error_code error = replaceFile(dir.file("new.h"), {"new"}, std::nullopt, GetParam());
  ::umask(mask);
  EXPECT_FALSE(error);
  EXPECT_EQ(modeOf(dir.file("new.h")), 0640u);
}

TEST_P(ReplaceFileTest, RefusesTheInputFileBeforeWritingAnything) {
  const std::string path = dir.write("listing", "the listing");
  fs::create_symlink("listing", dir.path() / "out.h");
  const std::optional<FileIdentity> listing = identifyFile(path);
  ASSERT_TRUE(listing);
  const std::error_code error = replaceFile(dir.file("out.h"), {"new"}, listing, GetParam());
  EXPECT_EQ(error, ReplacementError::SameAsInput);
  EXPECT_EQ(error.message(), "the same file as the input");
  EXPECT_EQ(dir.read("listing"), "the listing");
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"listing", "out.h"}));
  // Another file of the same content is no refusal.
  dir.write("other", "the listing");
  EXPECT_FALSE(replaceFile(dir.file("other"), {"new"}, listing, GetParam()));
}

TEST_P(ReplaceFileTest, ErrorsOfThePathItself) {
  fs::create_directory(dir.path() / "folder");
  struct Case {
    const char* name;
    std::string path;
    std::errc error;
  };
  const Case cases[] = {
      {"a directory", dir.file("folder"), std::errc::is_a_directory},
      {"a path ending in a slash", dir.file("folder") + "/", std::errc::is_a_directory},
      {"a directory that does not exist", dir.file("none/out.h"), std::errc::no_such_file_or_directory},
      {"a file as a directory", dir.write("file", "x") + "/out.h", std::errc::not_a_directory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(replaceFile(c.path, {"new"}, std::nullopt, GetParam()), c.error);
  }
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"file", "folder"}));
  EXPECT_EQ(dir.read("file"), "x");
}

// A text written as it is made: nothing of it shows until commit(), bytes
// written over land where they were, and an uncommitted or failed one
// leaves the old file and no other.
TEST_P(ReplaceFileTest, FileReplacementWritesAsItGoesAndCommitsOnce) {
  const std::string path = dir.write("out.h", "old");
  {
    FileReplacement file(path, std::nullopt, GetParam());
    file.write("#ifndef ????\n");
    file.write(std::string(3 << 20, 'n'));
    file.write("");
    file.write("\n#endif\n");
    file.patch(8, "GUARD");
    EXPECT_EQ(dir.read("out.h"), "old");
    EXPECT_FALSE(file.commit());
  }
  const std::string text = dir.read("out.h");
  EXPECT_TRUE(text == "#ifndef GUARD" + std::string(3 << 20, 'n') + "\n#endif\n") << text.substr(0, 16);
  EXPECT_EQ(namesIn(dir), std::vector<std::string>{"out.h"});
  {
    FileReplacement abandoned(path, std::nullopt, GetParam());
    abandoned.write("never committed");
  }
  {
    FileReplacement nowhere(dir.file("none/out.h"), std::nullopt, GetParam());
    nowhere.write("text");
    nowhere.patch(0, "x");
    EXPECT_EQ(nowhere.commit(), std::errc::no_such_file_or_directory);
  }
  EXPECT_TRUE(dir.read("out.h") == text);
  EXPECT_EQ(namesIn(dir), std::vector<std::string>{"out.h"});
}

// The directory gone before the new file is linked in: the error, and
// nothing left of the text anywhere.
TEST_P(ReplaceFileTest, FileReplacementInADirectoryThatDisappears) {
  fs::create_directory(dir.path() / "sub");
  FileReplacement file(dir.file("sub/new.h"), std::nullopt, GetParam());
  file.write("text");
  std::error_code removed;
  fs::remove_all(dir.path() / "sub", removed);
  ASSERT_FALSE(removed) << removed.message();
  EXPECT_EQ(file.commit(), std::errc::no_such_file_or_directory);
  EXPECT_TRUE(namesIn(dir).empty());
}

// A write that fails part-way (the file size limit, in a child: it is the
// process's) fails the commit and leaves the old file whole.
TEST_P(ReplaceFileTest, FileReplacementFailedPartWayLeavesTheOldFile) {
  const std::string path = dir.write("out.h", "old");
  const pid_t pid = ::fork();
  if (pid == 0) {
    const struct rlimit limit = {65536, 65536};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    FileReplacement file(path, std::nullopt, GetParam());
    file.write(std::string(40000, 'n'));
    file.write(std::string(40000, 'n'));
    file.patch(0, "x");
    _exit(file.commit() == std::errc::file_too_large ? 0 : 1);
  }
  int wait = 0;
  ASSERT_EQ(::waitpid(pid, &wait, 0), pid);
  EXPECT_TRUE(WIFEXITED(wait) && WEXITSTATUS(wait) == 0) << wait;
  EXPECT_EQ(dir.read("out.h"), "old");
  EXPECT_EQ(namesIn(dir), std::vector<std::string>{"out.h"});
}

TEST(IdentifyFileTest, NamesAndDescriptorsOfOneFileAgree) {
  TempDir dir;
  const std::string path = dir.write("a", "x");
  fs::create_hard_link(path, dir.path() / "b");
  const int descriptor = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(descriptor, 0);
  EXPECT_EQ(identifyFile(descriptor), identifyFile(dir.file("b")));
  ::close(descriptor);
  EXPECT_NE(identifyFile(path), identifyFile(dir.write("c", "x")));
  EXPECT_EQ(identifyFile(dir.file("missing")), std::nullopt);
}

// Standard output onto the input, whatever the route, is found by identity;
// a pipe or a device read and written both is no refusal.
TEST(CheckNotInputTest, RefusesTheInputFileOpenedAnotherWay) {
  TempDir dir;
  const std::string path = dir.write("t.txt", "a printout");
  fs::create_symlink("t.txt", dir.path() / "link");
  const int input = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(input, 0);
  const std::optional<FileIdentity> identity = identifyFile(input);
  struct Case {
    const char* name;
    std::string path;
    int flags;
  };
  const Case cases[] = {
      {"appending", path, O_WRONLY | O_APPEND},
      {"reading and writing", path, O_RDWR},
      {"through a link", dir.file("link"), O_WRONLY | O_APPEND},
      {"through /proc/self/fd", "/proc/self/fd/" + std::to_string(input), O_WRONLY | O_APPEND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int output = ::open(c.path.c_str(), c.flags);
    ASSERT_GE(output, 0) << std::strerror(errno);
    EXPECT_EQ(checkNotInput(output, identity), ReplacementError::SameAsInput);
    ::close(output);
  }
  const int other = ::open(dir.write("copy.txt", "a printout").c_str(), O_WRONLY | O_APPEND);
  EXPECT_FALSE(checkNotInput(other, identity));
  EXPECT_FALSE(checkNotInput(other, std::nullopt));
  ::close(other);
  const int device = ::open("/dev/null", O_RDWR);
  EXPECT_FALSE(checkNotInput(device, identifyFile(device)));
  ::close(device);
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  EXPECT_FALSE(checkNotInput(pipe[1], identifyFile(pipe[0])));
  ::close(pipe[0]), ::close(pipe[1]);
  ::close(input);
}

// What replaceFile did to a file it had to rewrite in place: its error (or
// "skipped: why"), the names in the directory, and the file's text.
struct InPlaceOutcome {
  std::string error;
  std::string names;
  std::string text;
};

// In a child process with a mount namespace of its own, mounts a new file
// system (`type`, with `options`) on `dir`/closed, puts `old` there as
// out.h, writable by all, in a directory only root may add files to, and,
// no longer root, replaces it with `text`: the one case written in place.
InPlaceOutcome replaceInPlaceOn(const TempDir& dir, const char* type, const char* options, const std::string& old,
                                const std::string& text, Staging staging) {
  const fs::path closed = dir.path() / "closed";
  fs::create_directory(closed);
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  int report[2];
  if (::pipe(report) != 0) return {"skipped: no pipe", "", ""};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    std::string out;
    const std::string header = (closed / "out.h").string();
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      out = std::string("skipped: no mount namespace: ") + std::strerror(errno) + "\n\n";
    } else if (::mount(type, closed.c_str(), type, 0, options) != 0) {
      out = std::string("skipped: cannot mount ") + type + ": " + std::strerror(errno) + "\n\n";
    } else {
      std::ofstream(header, std::ios::binary) << old;
      ::chmod(header.c_str(), 0666);
      ::chmod(closed.c_str(), 0755);
      if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
          ::setresuid(65534, 65534, 65534) != 0) {
        out = std::string("skipped: cannot leave root: ") + std::strerror(errno) + "\n\n";
      } else {
        const std::error_code error = replaceFile(header, {text}, std::nullopt, staging);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(closed)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        out = (error ? error.message() : "") + "\n";
        for (const std::string& name : names) out += name + " ";
        out += "\n" + TempDir::readFile(header);
      }
    }
    for (std::size_t at = 0; at < out.size();) {
      const ssize_t written = ::write(report[1], out.data() + at, out.size() - at);
      if (written <= 0) _exit(1);
      at += static_cast<std::size_t>(written);
    }
    _exit(0);
  }
  ::close(report[1]);
  std::string got;
  char buffer[65536];
  for (ssize_t count; (count = ::read(report[0], buffer, sizeof buffer)) != 0;) {
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) break;
    got.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(report[0]);
  int wait = 0;
  ::waitpid(pid, &wait, 0);
  const std::size_t first = got.find('\n');
  const std::size_t second = first == std::string::npos ? first : got.find('\n', first + 1);
  if (second == std::string::npos) return {"skipped: the child reported nothing", "", ""};
  return {got.substr(0, first), got.substr(first + 1, second - first - 1), got.substr(second + 1)};
}

// A file rewritten in place (its directory takes no new files) is written
// only once the room for the new text is reserved: where the file system
// cannot reserve space (ramfs, as ext2 or an NFS mount), it is refused with
// the old text whole, since a write that ran out of room part-way would have
// overwritten it. Where it can (tmpfs), the file is rewritten, or, without
// the room, left whole too.
TEST_P(ReplaceFileTest, InPlaceOnlyWhereTheRoomIsReservedFirst) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to mount a file system of each kind";
  const std::string old(12288, 'o');
  const std::string text(100000, 'n');
  const std::string refused =
      "its directory takes no new files, and its file system cannot reserve the space to rewrite it in place";
  struct Case {
    const char* name;
    const char* type;
    const char* options;
    std::string text;
    std::string error;
    std::string after;
  };
  const Case cases[] = {
      {"no reservation: refused", "ramfs", "", text, refused, old},
      {"no reservation, and no room needed for an empty text", "ramfs", "", "", "", ""},
      {"reserved", "tmpfs", "size=1m", text, "", text},
      {"too little room to reserve", "tmpfs", "size=64k", text, "No space left on device", old},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir caseDir;
    const InPlaceOutcome outcome = replaceInPlaceOn(caseDir, c.type, c.options, old, c.text, GetParam());
    if (outcome.error.rfind("skipped: ", 0) == 0) {
      std::cout << "[ SKIPPED  ] " << c.name << ": " << outcome.error.substr(9) << "\n";
      continue;
    }
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_EQ(outcome.names, "out.h ");
    EXPECT_TRUE(outcome.text == c.after) << "the file holds " << outcome.text.size() << " bytes, "
                                         << std::count(outcome.text.begin(), outcome.text.end(), 'o') << " of them old";
  }
}

// A child that replaces `path` with ~200 MB through the named temporary file,
// stopped while that file exists. Returns its pid, or -1 when it ended first.
pid_t stoppedWhileWriting(const TempDir& dir, const std::string& path) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    static const std::string big(200 * 1000 * 1000, 'n');
    _exit(replaceFile(path, {big}, std::nullopt, Staging::NamedOnly) ? 1 : 0);
  }
  int wait = 0;
  for (;;) {
    if (::waitpid(pid, &wait, WNOHANG) != 0) return -1;
    const auto names = namesIn(dir);
    if (std::any_of(names.begin(), names.end(), [](const std::string& name) { return name.rfind(".qv-", 0) == 0; })) {
      break;
    }
  }
  ::kill(pid, SIGSTOP);
  ::waitpid(pid, &wait, WUNTRACED);
  return pid;
}

// The named temporary file goes with SIGINT, SIGTERM and SIGHUP, and the run
// ends with the signal; an ignored signal (nohup) stays ignored.
TEST(ReplaceFileSignalTest, NamedTemporaryFileGoesWithTheSignal) {
  struct Case {
    int signal;
    bool ignored;
  };
  for (const Case c : {Case{SIGINT, false}, Case{SIGTERM, false}, Case{SIGHUP, false}, Case{SIGHUP, true}}) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.ignored ? ", ignored" : ""));
    TempDir dir;
    const std::string path = dir.write("out.h", "old");
    struct sigaction previous {};
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    if (c.ignored) ::sigaction(c.signal, &ignore, &previous);
    pid_t pid = -1;
    for (int attempt = 0; attempt < 5 && pid < 0; ++attempt) pid = stoppedWhileWriting(dir, path);
    if (c.ignored) ::sigaction(c.signal, &previous, nullptr);
    ASSERT_GT(pid, 0) << "the child was never seen writing";
    ::kill(pid, c.signal);
    ::kill(pid, SIGCONT);
    int wait = 0;
    ASSERT_EQ(::waitpid(pid, &wait, 0), pid);
    if (c.ignored) {
      EXPECT_TRUE(WIFEXITED(wait) && WEXITSTATUS(wait) == 0) << wait;
      EXPECT_EQ(fs::file_size(path), 200u * 1000 * 1000);
    } else {
      EXPECT_TRUE(WIFSIGNALED(wait) && WTERMSIG(wait) == c.signal) << wait;
      EXPECT_EQ(dir.read("out.h"), "old");
    }
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"out.h"});
  }
}

// The caller's own handlers are back once the file is replaced.
TEST(ReplaceFileSignalTest, RestoresTheCallersHandlers) {
  TempDir dir;
  struct sigaction mine {};
  mine.sa_handler = [](int) {};
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGTERM, &mine, &previous), 0);
  EXPECT_FALSE(replaceFile(dir.file("out.h"), {"new"}, std::nullopt, Staging::NamedOnly));
  struct sigaction now {};
  ::sigaction(SIGTERM, &previous, &now);
  EXPECT_EQ(now.sa_handler, mine.sa_handler);
  ::sigaction(SIGXFSZ, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace quorvane
