#include "common/file_replacement.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <utility>

namespace quorvane {

namespace {

std::error_code systemError(int number) { return {number != 0 ? number : EIO, std::generic_category()}; }
std::error_code lastSystemError() { return systemError(errno); }

class ReplacementCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "replacement"; }
  std::string message(int value) const override {
    switch (static_cast<ReplacementError>(value)) {
      case ReplacementError::SameAsInput:
        return "the same file as the input";
      case ReplacementError::NoRoomInPlace:
        return "its directory takes no new files, and its file system cannot reserve the space to rewrite it in "
               "place";
    }
    return "unknown replacement error";
  }
};

class IncompleteInPlaceCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "incomplete in place"; }
  std::string message(int value) const override {
    return std::generic_category().message(value) + "; the file, written in place, is left incomplete";
  }
};

// A file descriptor closed when it goes out of scope.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  Descriptor(Descriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      reset();
      descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }

  int get() const { return descriptor_; }
  bool valid() const { return descriptor_ >= 0; }
  void reset() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
  }
  // Closes the descriptor and says whether the close failed (a late write
  // error on some file systems).
  std::error_code close() {
    const int descriptor = std::exchange(descriptor_, -1);
    if (descriptor >= 0 && ::close(descriptor) != 0 && errno != EINTR) return lastSystemError();
    return {};
  }

 private:
  int descriptor_ = -1;
};

#ifdef O_PATH
// A directory opened only to name files relative to it: needs no read
// permission on the directory, only search permission on the way to it.
constexpr int kDirectoryFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// A file named relative to an open directory, so that paths never grow,
// however deep the directory or long its links.
struct Location {
  Descriptor directory;
  std::string name;
};

// Opens the directory part of `path`, relative to `base` unless absolute,
// and keeps the last component as the name.
std::error_code locate(int base, const std::string& path, Location& location) {
  const std::size_t slash = path.find_last_of('/');
  std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  location.name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (location.name.empty() || location.name == "." || location.name == "..") return systemError(EISDIR);
  const int descriptor = ::openat(base, directory.c_str(), kDirectoryFlags);
  if (descriptor < 0) return lastSystemError();
  location.directory = Descriptor(descriptor);
  return {};
}

// The target of the symbolic link `name` in `directory`.
std::error_code readLink(int directory, const std::string& name, std::string& target) {
  for (std::size_t size = 256;; size *= 2) {
    target.resize(size);
    const ssize_t length = ::readlinkat(directory, name.c_str(), target.data(), size);
    if (length < 0) return lastSystemError();
    if (static_cast<std::size_t>(length) < size) {
      target.resize(static_cast<std::size_t>(length));
      return {};
    }
  }
}

// Follows symbolic links from `path` to the file they lead to, as opening it
// would, one link at a time. `exists` is false for a name that is not there
// (the end of a dangling link); `status` describes the file otherwise.
std::error_code resolve(const std::string& path, Location& location, struct stat& status, bool& exists) {
  if (const std::error_code error = locate(AT_FDCWD, path, location)) return error;
  // The kernel's own limit on links followed in one lookup.
  constexpr int kMostLinks = 40;
  for (int links = 0;; ++links) {
    if (::fstatat(location.directory.get(), location.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return lastSystemError();
      exists = false;
      return {};
    }
    if (!S_ISLNK(status.st_mode)) {
      exists = true;
      return {};
    }
    if (links == kMostLinks) return systemError(ELOOP);
    std::string target;
    if (const std::error_code error = readLink(location.directory.get(), location.name, target)) return error;
    Location next;
    if (const std::error_code error = locate(location.directory.get(), target, next)) return error;
    location = std::move(next);
  }
}

FileIdentity identityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Writes every chunk to `descriptor` from its current offset, one write a
// chunk. (One writev for the whole text measured 10% slower on a 73 MB
// header: more time copying into the page cache.)
std::error_code writeAll(int descriptor, const std::vector<std::string_view>& chunks) {
  for (std::string_view chunk : chunks) {
    while (!chunk.empty()) {
      const ssize_t written = ::write(descriptor, chunk.data(), chunk.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return lastSystemError();
      }
      if (written == 0) return systemError(EIO);  // no progress: never loop for ever
      chunk.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  return {};
}

// ---- Signals -------------------------------------------------------------
//
// While a named temporary file exists, SIGINT, SIGTERM and SIGHUP remove it
// before the process ends with the signal. The handler reads only these,
// which are set with the signals blocked.
volatile sig_atomic_t gTemporaryDirectory = -1;
char gTemporaryName[64];

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeTemporaryAndEnd(int signal) {
  if (gTemporaryDirectory >= 0) ::unlinkat(gTemporaryDirectory, gTemporaryName, 0);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  ::sigaction(signal, &standard, nullptr);
  // Delivered, with the default action, once the handler returns.
  ::raise(signal);
}

sigset_t endingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kEndingSignals) sigaddset(&set, signal);
  return set;
}

// Holds SIGINT, SIGTERM and SIGHUP back for its lifetime: what happens
// inside is done whole, and a signal that came meanwhile is delivered after.
class SignalsHeld {
 public:
  SignalsHeld() {
    const sigset_t set = endingSignals();
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Installs the handler for its lifetime (not for a signal the process
// ignores, as under nohup), and ignores SIGXFSZ, so that a file size limit
// is an error to report rather than a core dump.
class SignalGuard {
 public:
  SignalGuard() {
    struct sigaction handler {};
    handler.sa_handler = removeTemporaryAndEnd;
    handler.sa_mask = endingSignals();
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      ::sigaction(kEndingSignals[i], nullptr, &previous_[i]);
      installed_[i] = previous_[i].sa_handler != SIG_IGN;
      if (installed_[i]) ::sigaction(kEndingSignals[i], &handler, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previousFileSize_);
  }
  ~SignalGuard() {
    forget();
    ::sigaction(SIGXFSZ, &previousFileSize_, nullptr);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      if (installed_[i]) ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
    }
  }
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

  // Call with the signals held, right after the file is created.
  static void track(int directory, const std::string& name) {
    std::memcpy(gTemporaryName, name.c_str(), name.size() + 1);
    gTemporaryDirectory = directory;
  }
  static void forget() { gTemporaryDirectory = -1; }

 private:
  struct sigaction previous_[std::size(kEndingSignals)] {};
  bool installed_[std::size(kEndingSignals)] = {};
  struct sigaction previousFileSize_ {};
};

// A short name for a temporary file, whatever the length of the name it
// stands in for.
std::string temporaryName() {
  static std::mt19937_64 random{std::random_device{}()};
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = ".qv-";
  for (int i = 0; i < 10; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name + ".tmp";
}

// Gives the name `name` in `directory` to the unnamed file `file`.
bool linkUnnamed(int file, int directory, const std::string& name, int& error) {
  if (::linkat(file, "", directory, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  error = errno;
  if (error != ENOENT && error != EPERM) return false;
  // AT_EMPTY_PATH needs a privilege; the file's entry under /proc does not.
  const std::string proc = "/proc/self/fd/" + std::to_string(file);
  if (::linkat(AT_FDCWD, proc.c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  error = errno;
  return false;
}

// ---- Keeping the old file's attributes -------------------------------------

// Gives `file` the owner, group, extended attributes (the ACL among them)
// and mode of `old`. Owner and group are kept where the run may; set-user-ID
// and set-group-ID are then cleared, since they would grant another's rights.
std::error_code keepAttributes(int file, int oldFile, const struct stat& old) {
  struct stat mine {};
  if (::fstat(file, &mine) != 0) return lastSystemError();
  bool ownerKept = mine.st_uid == old.st_uid;
  bool groupKept = mine.st_gid == old.st_gid;
  if (!ownerKept || !groupKept) {
    if (::fchown(file, old.st_uid, old.st_gid) == 0) {
      ownerKept = groupKept = true;
    } else if (!groupKept && ::fchown(file, static_cast<uid_t>(-1), old.st_gid) == 0) {
      groupKept = true;
    }
  }

  std::string names;
  ssize_t length = ::flistxattr(oldFile, nullptr, 0);
  while (length > 0) {
    names.resize(static_cast<std::size_t>(length));
    length = ::flistxattr(oldFile, names.data(), names.size());
    if (length >= 0 || errno != ERANGE) break;
    length = ::flistxattr(oldFile, nullptr, 0);
  }
  if (length < 0 && errno != ENOTSUP) return lastSystemError();
  names.resize(length > 0 ? static_cast<std::size_t>(length) : 0);

  bool hadAcl = false;
  for (std::size_t start = 0; start < names.size();) {
    const std::string name = names.c_str() + start;
    start += name.size() + 1;
    // Security labels are the system's policy for the new file, not data of
    // the old one: one the run may not set is left as the system chose.
    const bool label = name.rfind("security.", 0) == 0;
    std::string value;
    ssize_t size = ::fgetxattr(oldFile, name.c_str(), nullptr, 0);
    while (size >= 0) {
      value.resize(static_cast<std::size_t>(size));
      size = ::fgetxattr(oldFile, name.c_str(), value.data(), value.size());
      if (size >= 0) {
        value.resize(static_cast<std::size_t>(size));
        break;
      }
      if (errno != ERANGE) break;
      size = ::fgetxattr(oldFile, name.c_str(), nullptr, 0);
    }
    if (size < 0) {
      if (errno == ENODATA || label) continue;  // removed meanwhile
      return lastSystemError();
    }
    if (::fsetxattr(file, name.c_str(), value.data(), value.size(), 0) != 0 && !label) return lastSystemError();
    hadAcl = hadAcl || name == "system.posix_acl_access";
  }
  // An ACL the directory's default gave the new file, which the old lacked.
  if (!hadAcl) ::fremovexattr(file, "system.posix_acl_access");

  mode_t mode = old.st_mode & 07777;
  if (!ownerKept || !groupKept) mode &= static_cast<mode_t>(~(S_ISUID | S_ISGID));
  // After the ACL: the mode sets its owner, group class and other entries.
  if (::fchmod(file, mode) != 0) return lastSystemError();
  return {};
}

// The mode a new file gets from `>` in the shell: 0666 less the umask.
mode_t newFileMode() {
  const mode_t mask = ::umask(077);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// Gives the complete new file the attributes it ends with: the old file's,
// or those of a new file.
std::error_code finish(int file, const Descriptor& oldFile, const struct stat& old, bool exists) {
  if (!exists) return ::fchmod(file, newFileMode()) == 0 ? std::error_code{} : lastSystemError();
  return keepAttributes(file, oldFile.get(), old);
}

// Renames `from` over `to` in `directory`. The old file is closed first: the
// rename then frees its inode at once, which on ext4 is measurably faster
// than freeing it at a later close.
std::error_code renameOver(int directory, const std::string& from, const std::string& to, Descriptor& oldFile) {
  oldFile.reset();
  if (::renameat(directory, from.c_str(), directory, to.c_str()) != 0) return lastSystemError();
  return {};
}

// ---- In place --------------------------------------------------------------

// Overwrites the regular file `file` with the text. Nothing is changed
// until the file size limit is checked and the space reserved, and the lock
// keeps concurrent runs from splicing their texts together.
std::error_code writeInPlace(int file, const std::vector<std::string_view>& chunks) {
  off_t total = 0;
  for (const std::string_view chunk : chunks) total += static_cast<off_t>(chunk.size());
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(total) > limit.rlim_cur) {
    return systemError(EFBIG);
  }
  while (::flock(file, LOCK_EX) != 0) {
    if (errno != EINTR) return lastSystemError();
  }
  // KEEP_SIZE: blocks beyond the end are reserved without lengthening the
  // old text. Without the call, the free space is no promise (quotas, other
  // writers, reserved blocks): a write could run out of it with the old text
  // half overwritten, so the file is left as it is.
  if (total > 0 && ::fallocate(file, FALLOC_FL_KEEP_SIZE, 0, total) != 0) {
    if (errno == EOPNOTSUPP || errno == ENOSYS) return ReplacementError::NoRoomInPlace;
    return lastSystemError();
  }
  const SignalsHeld held;
  std::error_code error = writeAll(file, chunks);
  if (!error && ::ftruncate(file, total) != 0) error = lastSystemError();
  if (error) return {error.value(), incompleteInPlaceCategory()};
  return {};
}

// ---- Staging the new text --------------------------------------------------

// Closes the file staged under `name` in `directory` and, unless `error`
// already holds a failure or the close fails, renames it over the header;
// on any failure the staged name is removed. Returns the first failure.
std::error_code moveIntoPlace(std::error_code error, Descriptor& file, int directory, const std::string& name,
                              const Location& location, Descriptor& oldFile) {
  const std::error_code closed = file.close();
  if (!error) error = closed;
  const SignalsHeld held;
  if (!error) error = renameOver(directory, name, location.name, oldFile);
  if (error) ::unlinkat(directory, name.c_str(), 0);
  SignalGuard::forget();
  return error;
}

// Done: replaced, or `error` says why not. Closed: the directory takes no
// new file. RetryNamed: no unnamed file can serve here.
enum class Placement { Done, Closed, RetryNamed };

// Opens an unnamed file in `location`'s directory for the new text in
// `file`: nothing is left behind, even if the process is killed, but for the
// instant between the link to a temporary name and the rename (placeUnnamed).
// Closed when the directory takes no new file, RetryNamed when the file
// system has no unnamed files, Done with `error` set on another failure.
Placement stageUnnamed(const Location& location, Descriptor& file, std::error_code& error) {
#ifdef O_TMPFILE
  // Readable too: a text written as it was made can still be copied to a
  // named file should the unnamed one not be linked (FileReplacement).
  file = Descriptor(::openat(location.directory.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (file.valid()) return Placement::Done;
  const int number = errno;
  error = systemError(number);
  if (number == EACCES || number == EPERM) return Placement::Closed;
  return number == EROFS || number == ENOSPC || number == EDQUOT ? Placement::Done : Placement::RetryNamed;
#else
  static_cast<void>(location), static_cast<void>(file), static_cast<void>(error);
  return Placement::RetryNamed;
#endif
}

// Links the complete unnamed `file` into place over the old file. RetryNamed
// when unnamed files cannot be linked here.
Placement placeUnnamed(const Location& location, Descriptor& file, Descriptor& oldFile, bool exists,
                       std::error_code& error) {
  const int directory = location.directory.get();
  int linkError = 0;
  if (!exists) {
    // A new file takes its name directly; that also works in a directory
    // that only allows adding names (append-only).
    if (linkUnnamed(file.get(), directory, location.name, linkError)) {
      error = file.close();
      if (error) ::unlinkat(directory, location.name.c_str(), 0);
      return Placement::Done;
    }
    if (linkError != EEXIST) {
      if (linkError == ENOENT || linkError == EPERM || linkError == EOPNOTSUPP) return Placement::RetryNamed;
      error = systemError(linkError);
      return Placement::Done;
    }
    // Another run created it meanwhile: replace it as an old file.
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = temporaryName();
    {
      const SignalsHeld held;
      if (!linkUnnamed(file.get(), directory, name, linkError)) {
        if (linkError == EEXIST) continue;
        if (linkError == ENOENT || linkError == EPERM || linkError == EOPNOTSUPP) return Placement::RetryNamed;
        error = systemError(linkError);
        return Placement::Done;
      }
      SignalGuard::track(directory, name);
    }
    error = moveIntoPlace(error, file, directory, name, location, oldFile);
    return Placement::Done;
  }
  error = systemError(EEXIST);
  return Placement::Done;
}

// Writes the text to an unnamed file and links it into place. RetryNamed
// when the file system has no unnamed files or they cannot be linked here.
Placement replaceThroughUnnamed(const Location& location, const std::vector<std::string_view>& chunks,
                                Descriptor& oldFile, const struct stat& old, bool exists, std::error_code& error) {
  Descriptor file;
  const Placement staged = stageUnnamed(location, file, error);
  if (!file.valid()) return staged;
  error = writeAll(file.get(), chunks);
  if (!error) error = finish(file.get(), oldFile, old, exists);
  if (error) return Placement::Done;
  return placeUnnamed(location, file, oldFile, exists, error);
}

// Creates a file of a short random name, `name`, in `location`'s directory
// for the new text in `file`, removed should the run end by a signal. Closed
// when the directory takes no new file, Done with `error` set on another
// failure.
Placement stageNamed(const Location& location, Descriptor& file, std::string& name, std::error_code& error) {
  const int directory = location.directory.get();
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = temporaryName();
    const SignalsHeld held;
    file = Descriptor(::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid()) {
      const int number = errno;
      if (number == EEXIST) continue;
      error = systemError(number);
      return number == EACCES || number == EPERM ? Placement::Closed : Placement::Done;
    }
    SignalGuard::track(directory, name);
    return Placement::Done;
  }
  error = systemError(EEXIST);
  return Placement::Done;
}

// Writes the text to a new file of a short random name in `location`'s
// directory and renames it over the old one. Closed when the directory
// takes no new file.
Placement replaceThroughNamed(const Location& location, const std::vector<std::string_view>& chunks,
                              Descriptor& oldFile, const struct stat& old, bool exists, std::error_code& error) {
  Descriptor file;
  std::string name;
  const Placement staged = stageNamed(location, file, name, error);
  if (!file.valid()) return staged;
  error = writeAll(file.get(), chunks);
  if (!error) error = finish(file.get(), oldFile, old, exists);
  error = moveIntoPlace(error, file, location.directory.get(), name, location, oldFile);
  return Placement::Done;
}

// The append-only and immutable flags of the open directory.
void directoryFlags(int directory, bool& appendOnly, bool& immutable) {
  appendOnly = immutable = false;
#if defined(STATX_ATTR_APPEND) && defined(AT_EMPTY_PATH)
  struct statx status {};
  if (::statx(directory, "", AT_EMPTY_PATH, 0, &status) == 0) {
    appendOnly = (status.stx_attributes & STATX_ATTR_APPEND) != 0;
    immutable = (status.stx_attributes & STATX_ATTR_IMMUTABLE) != 0;
  }
#else
  static_cast<void>(directory);
#endif
}

}  // namespace

std::error_code make_error_code(ReplacementError error) {
  static const ReplacementCategory category;
  return {static_cast<int>(error), category};
}

const std::error_category& incompleteInPlaceCategory() {
  static const IncompleteInPlaceCategory category;
  return category;
}

std::optional<FileIdentity> identifyFile(int descriptor) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return std::nullopt;
  return identityOf(status);
}

std::optional<FileIdentity> identifyFile(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return identityOf(status);
}

std::error_code checkNotInput(int descriptor, const std::optional<FileIdentity>& input) {
  struct stat status {};
  if (!input || ::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return {};
  if (identityOf(status) == *input) return ReplacementError::SameAsInput;
  return {};
}

std::error_code writeChunks(const std::vector<std::string_view>& chunks, std::FILE* stream) {
  errno = 0;
  for (const std::string_view block : chunks) {
    if (std::fwrite(block.data(), 1, block.size(), stream) != block.size()) return lastSystemError();
  }
  if (std::fflush(stream) != 0 || std::ferror(stream)) return lastSystemError();
  return {};
}

std::error_code replaceFile(const std::string& path, const std::vector<std::string_view>& chunks,
                            const std::optional<FileIdentity>& input, Staging staging) {
  Location location;
  struct stat old {};
  bool exists = false;
  if (const std::error_code error = resolve(path, location, old, exists)) return error;
  if (exists && S_ISDIR(old.st_mode)) return systemError(EISDIR);
  if (exists && input && identityOf(old) == *input) return ReplacementError::SameAsInput;

  Descriptor oldFile;
  if (exists) {
    // Refuse a file this run may not write, as opening it to truncate would,
    // before anything is created beside it; a device or a pipe is written
    // through this descriptor.
    oldFile = Descriptor(::openat(location.directory.get(), location.name.c_str(),
                                  O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (!oldFile.valid()) return lastSystemError();
    if (::fstat(oldFile.get(), &old) != 0) return lastSystemError();
    if (input && identityOf(old) == *input) return ReplacementError::SameAsInput;
    if (!S_ISREG(old.st_mode)) {
      std::error_code error = writeAll(oldFile.get(), chunks);
      const std::error_code closed = oldFile.close();
      return error ? error : closed;
    }
  }

  bool appendOnly = false;
  bool immutable = false;
  directoryFlags(location.directory.get(), appendOnly, immutable);
  // An append-only directory lets names be added but none removed or
  // replaced: an old file cannot be renamed over, nor a temporary name
  // removed again.
  if (appendOnly && exists) return systemError(EPERM);
  if (immutable) return exists ? writeInPlace(oldFile.get(), chunks) : systemError(EPERM);

  const SignalGuard guard;
  std::error_code error;
  Placement placement = Placement::RetryNamed;
  if (staging == Staging::Automatic) {
    placement = replaceThroughUnnamed(location, chunks, oldFile, old, exists, error);
  }
  if (placement == Placement::RetryNamed) {
    // A name made here could not be removed again.
    if (appendOnly) return systemError(EPERM);
    placement = replaceThroughNamed(location, chunks, oldFile, old, exists, error);
  }
  // Only a directory closed to new files leaves an old file to be written
  // in place.
  if (placement == Placement::Closed && exists) return writeInPlace(oldFile.get(), chunks);
  return error;
}

struct FileReplacement::State {
  Location location;
  struct stat old {};
  bool exists = false;
  Descriptor oldFile;
  // The staged file, and its name (empty for an unnamed file).
  Descriptor file;
  std::string name;
  std::unique_ptr<SignalGuard> guard;
  // Where the old file is written at commit (a device or pipe, or in place):
  // the text held until then.
  bool held = false;
  std::string text;
  bool committed = false;
  std::error_code error;

  void begin(const std::string& path, const std::optional<FileIdentity>& input, Staging staging);
  // Removes a staged file of a name.
  void discard();
  // Copies the complete unnamed file to a named one and renames that into
  // place: the unnamed file could not be linked.
  std::error_code relinkNamed();
};

void FileReplacement::State::begin(const std::string& path, const std::optional<FileIdentity>& input,
                                   Staging staging) {
  if ((error = resolve(path, location, old, exists))) return;
  if (exists && S_ISDIR(old.st_mode)) {
    error = systemError(EISDIR);
    return;
  }
  if (exists && input && identityOf(old) == *input) {
    error = ReplacementError::SameAsInput;
    return;
  }
  if (exists) {
    // As replaceFile: a file this run may not write is refused before
    // anything is created beside it.
    oldFile = Descriptor(::openat(location.directory.get(), location.name.c_str(),
                                  O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (!oldFile.valid() || ::fstat(oldFile.get(), &old) != 0) {
      error = lastSystemError();
      return;
    }
    if (input && identityOf(old) == *input) {
      error = ReplacementError::SameAsInput;
      return;
    }
    if (!S_ISREG(old.st_mode)) {
      held = true;
      return;
    }
  }
  bool appendOnly = false;
  bool immutable = false;
  directoryFlags(location.directory.get(), appendOnly, immutable);
  if ((appendOnly && exists) || (immutable && !exists)) {
    error = systemError(EPERM);
    return;
  }
  if (immutable) {
    held = true;
    return;
  }
  guard = std::make_unique<SignalGuard>();
  Placement placement = Placement::RetryNamed;
  if (staging == Staging::Automatic) placement = stageUnnamed(location, file, error);
  if (placement == Placement::RetryNamed) {
    if (appendOnly) {
      error = systemError(EPERM);
      return;
    }
    error = {};
    placement = stageNamed(location, file, name, error);
  }
  if (placement == Placement::Closed && exists) {
    error = {};
    held = true;
  }
}

void FileReplacement::State::discard() {
  file.reset();
  if (name.empty()) return;
  const SignalsHeld signalsHeld;
  ::unlinkat(location.directory.get(), name.c_str(), 0);
  SignalGuard::forget();
  name.clear();
}

std::error_code FileReplacement::State::relinkNamed() {
  Descriptor unnamed = std::move(file);
  std::error_code failure;
  if (stageNamed(location, file, name, failure) != Placement::Done || failure) return failure;
  std::string block(std::size_t{1} << 20, '\0');
  for (off_t offset = 0; !failure;) {
    const ssize_t count = ::pread(unnamed.get(), block.data(), block.size(), offset);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) failure = lastSystemError();
    if (count <= 0) break;
    failure = writeAll(file.get(), {std::string_view(block.data(), static_cast<std::size_t>(count))});
    offset += count;
  }
  if (!failure) failure = finish(file.get(), oldFile, old, exists);
  failure = moveIntoPlace(failure, file, location.directory.get(), name, location, oldFile);
  name.clear();
  return failure;
}

FileReplacement::FileReplacement(const std::string& path, const std::optional<FileIdentity>& input, Staging staging)
    : state_(std::make_unique<State>()) {
  state_->begin(path, input, staging);
}

FileReplacement::~FileReplacement() {
  if (!state_->committed) state_->discard();
}

void FileReplacement::write(std::string_view chunk) {
  State& s = *state_;
  if (s.error) return;
  if (s.held) {
    s.text.append(chunk);
  } else {
    s.error = writeAll(s.file.get(), {chunk});
  }
}

void FileReplacement::patch(std::size_t offset, std::string_view bytes) {
  State& s = *state_;
  if (s.error) return;
  if (s.held) {
    s.text.replace(offset, bytes.size(), bytes);
    return;
  }
  while (!bytes.empty()) {
    const ssize_t written = ::pwrite(s.file.get(), bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      s.error = written < 0 ? lastSystemError() : systemError(EIO);
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += static_cast<std::size_t>(written);
  }
}

std::error_code FileReplacement::commit() {
  State& s = *state_;
  if (s.committed) return s.error;
  s.committed = true;
  if (s.error) {
    s.discard();
    return s.error;
  }
  if (s.held) {
    if (S_ISREG(s.old.st_mode)) return s.error = writeInPlace(s.oldFile.get(), {s.text});
    s.error = writeAll(s.oldFile.get(), {s.text});
    const std::error_code closed = s.oldFile.close();
    return s.error = s.error ? s.error : closed;
  }
  s.error = finish(s.file.get(), s.oldFile, s.old, s.exists);
  if (!s.name.empty()) {
    s.error = moveIntoPlace(s.error, s.file, s.location.directory.get(), s.name, s.location, s.oldFile);
    s.name.clear();
    return s.error;
  }
  if (s.error) return s.error;
  const Placement placement = placeUnnamed(s.location, s.file, s.oldFile, s.exists, s.error);
  // Linking failed where staging worked: the text is staged again under a
  // name, which can be, from the unnamed file's content.
  if (placement == Placement::RetryNamed) return s.error = s.relinkNamed();
  return s.error;
}

}  // namespace quorvane
