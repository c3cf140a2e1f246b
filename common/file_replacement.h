#ifndef QUORVANE_COMMON_FILE_REPLACEMENT_H
#define QUORVANE_COMMON_FILE_REPLACEMENT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace quorvane {

/// A file as the system knows it, whatever names lead to it: the device it
/// lies on and its inode there.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

/// The identity of the open file `descriptor`; nothing when fstat fails.
std::optional<FileIdentity> identifyFile(int descriptor);

/// The identity of the file `path` names, through symbolic links; nothing
/// when it cannot be found.
std::optional<FileIdentity> identifyFile(const std::string& path);

/// The refusals of replaceFile that have no system error of their own.
enum class ReplacementError {
  /// The output is the very file the run read its input from.
  SameAsInput = 1,
  /// The file had to be rewritten in place (its directory takes no new
  /// files), and its file system cannot reserve the space for the new text
  /// beforehand: a write could then fail part-way, the old text overwritten.
  NoRoomInPlace = 2,
};
std::error_code make_error_code(ReplacementError error);

/// The category of the errors replaceFile returns when a file it had to
/// write in place (its directory closed to new files) failed after its old
/// content was overwritten: the value is the system's error number, the
/// message says that the file is left incomplete.
const std::error_category& incompleteInPlaceCategory();

/// How replaceFile stages the new text. Automatic: in an unnamed file
/// (O_TMPFILE) where the file system has them, else in a named temporary
/// file; NamedOnly: always the named file (for tests of that path).
enum class Staging { Automatic, NamedOnly };

/// Makes `chunks`, one after another, the whole content of the file at
/// `path`; through symbolic links, the file linked to (created when the link
/// dangles). A regular file is replaced only once the new text is complete:
/// it is written to a private temporary file in the same directory, given the
/// old file's owner and group (where the run may), extended attributes, ACL
/// and mode, and renamed over it. A failed run, or one ended by SIGINT,
/// SIGTERM or SIGHUP (which then ends with that signal), leaves the old file
/// as it was and no temporary file. Only in a directory closed to new files
/// is an existing file overwritten in place: under a lock, with its space
/// reserved first; should a write still fail there, the error is of
/// incompleteInPlaceCategory. Where the file system cannot reserve space
/// (no fallocate), the file is not touched and the error is
/// ReplacementError::NoRoomInPlace: how much room is free cannot be known
/// there (quotas, other writers), so no write in place is risked. A device or
/// a pipe is written in place.
/// When `input` is given and the file is that file, nothing is written and
/// the error is ReplacementError::SameAsInput. Returns why the file could not
/// be written, or an empty code. For the time of the call it holds signal
/// handlers and reads the umask, both of the whole process: call it from one
/// thread at a time.
std::error_code replaceFile(const std::string& path, const std::vector<std::string_view>& chunks,
                            const std::optional<FileIdentity>& input = std::nullopt,
                            Staging staging = Staging::Automatic);

/// A replacement of the file at `path` as replaceFile makes it, its text
/// written as it is made: each chunk goes to the staged file at once, bytes
/// already written may be written over, and commit() puts the file in place.
/// Where replaceFile would write in place (a device, a pipe, a directory
/// closed to new files), the text is held until commit() and written then.
/// Destroyed uncommitted, or after any failure, it leaves the old file as it
/// was and no staged file. It holds replaceFile's signal handlers for its
/// lifetime: one at a time, from one thread.
class FileReplacement {
 public:
  /// Begins the replacement; a failure is kept for commit() to return.
  explicit FileReplacement(const std::string& path, const std::optional<FileIdentity>& input = std::nullopt,
                           Staging staging = Staging::Automatic);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  /// Appends `chunk` to the new text (nothing once a step has failed).
  void write(std::string_view chunk);
  /// Writes `bytes` over the text from `offset`, all of which was written
  /// before (nothing once a step has failed).
  void patch(std::size_t offset, std::string_view bytes);
  /// Puts the complete text in place. Returns the first failure of the
  /// replacement, or an empty code; once.
  std::error_code commit();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// ReplacementError::SameAsInput when the open `descriptor` (standard
/// output, say) is the regular file `input`, however it was opened (`>`,
/// `>>`, `1<>`, a link, /dev/stdout, /proc/self/fd): writing to it would
/// overwrite or extend the input. An empty code otherwise, and always for a
/// terminal, pipe or device, which a run may well read and write both.
std::error_code checkNotInput(int descriptor, const std::optional<FileIdentity>& input);

/// Writes `chunks`, one after another, to `stream` and flushes it. Returns
/// why that failed, or an empty code.
std::error_code writeChunks(const std::vector<std::string_view>& chunks, std::FILE* stream);

}  // namespace quorvane

template <>
struct std::is_error_code_enum<quorvane::ReplacementError> : std::true_type {};

#endif
