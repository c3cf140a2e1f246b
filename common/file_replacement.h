#ifndef QUORVANE_COMMON_FILE_REPLACEMENT_H
#define QUORVANE_COMMON_FILE_REPLACEMENT_H

#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace quorvane {

/// Makes `chunks`, one after another, the whole content of the file at
/// `path`. A regular file is replaced only once the new text is complete: it
/// is written beside the old one and renamed over it, keeping the old file's
/// permissions, so a failed run leaves an existing file as it was and no
/// partial one. A device or a pipe is written in place. Returns why the file
/// could not be written, or an empty code.
std::error_code replaceFile(const std::string& path, const std::vector<std::string_view>& chunks);

/// Writes `chunks`, one after another, to `stream` and flushes it. Returns
/// why that failed, or an empty code.
std::error_code writeChunks(const std::vector<std::string_view>& chunks, std::FILE* stream);

}  // namespace quorvane

#endif
