#include "common/file_replacement.h"

#include <cerrno>
#include <filesystem>
#include <random>

namespace quorvane {

namespace fs = std::filesystem;

namespace {

std::error_code lastSystemError() {
  return {errno != 0 ? errno : EIO, std::generic_category()};
}

// Writes the whole text to `path`, opened with `mode`, and closes it.
std::error_code writeFile(const std::string& path, const char* mode, const std::vector<std::string_view>& chunks) {
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), mode);
  if (file == nullptr) return lastSystemError();
  std::error_code error = writeChunks(chunks, file);
  errno = 0;
  if (std::fclose(file) != 0 && !error) error = lastSystemError();
  return error;
}

// Creates a file of a new name beside `target` and writes the text to it.
// Returns its path, or an empty path with `error` set.
fs::path writeBeside(const fs::path& target, const std::vector<std::string_view>& chunks, std::error_code& error) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path temporary = target;
    temporary += ".tmp-" + std::to_string(random() % 1000000000);
    // "x" fails on a name already taken instead of writing through it.
    error = writeFile(temporary.string(), "wbx", chunks);
    if (error == std::errc::file_exists) continue;
    if (!error) return temporary;
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return {};
  }
  return {};
}

}  // namespace

std::error_code writeChunks(const std::vector<std::string_view>& chunks, std::FILE* stream) {
  errno = 0;
  for (const std::string_view block : chunks) {
    if (std::fwrite(block.data(), 1, block.size(), stream) != block.size()) return lastSystemError();
  }
  if (std::fflush(stream) != 0 || std::ferror(stream)) return lastSystemError();
  return {};
}

std::error_code replaceFile(const std::string& outputPath, const std::vector<std::string_view>& chunks) {
  std::error_code error;
  const fs::file_status status = fs::status(outputPath, error);
  const bool exists = fs::exists(status);
  if (exists && fs::is_directory(status)) return std::make_error_code(std::errc::is_a_directory);
  // A device or a pipe is written in place; there is nothing to replace.
  if (exists && !fs::is_regular_file(status)) return writeFile(outputPath, "wb", chunks);

  fs::path target = outputPath;
  if (exists) {
    // Refuse a header this run may not write, as opening it to truncate
    // would, before anything is created beside it.
    errno = 0;
    std::FILE* probe = std::fopen(outputPath.c_str(), "ab");
    if (probe == nullptr) return lastSystemError();
    std::fclose(probe);
    // Through a symbolic link, it is the file linked to that is replaced.
    target = fs::canonical(target, error);
    if (error) return error;
  }

  const fs::path temporary = writeBeside(target, chunks, error);
  if (temporary.empty()) {
    // A directory closed to new files may still hold a writable header, and
    // a header's name may leave no room for a longer one beside it: there,
    // the header is written in place.
    const bool closedDirectory = exists && error == std::errc::permission_denied;
    if (closedDirectory || error == std::errc::filename_too_long) return writeFile(outputPath, "wb", chunks);
    return error;
  }
  if (exists) fs::permissions(temporary, status.permissions(), error);
  if (!error) fs::rename(temporary, target, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
  }
  return error;
}

}  // namespace quorvane
