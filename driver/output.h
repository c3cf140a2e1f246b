#ifndef QUORVANE_DRIVER_OUTPUT_H
#define QUORVANE_DRIVER_OUTPUT_H

#include <string>
#include <system_error>

#include "translator/line_list.h"

namespace quorvane {

/// Writes every line of `lines`, each followed by a newline, as the whole
/// content of the file at `outputPath`. A regular file is replaced only once
/// the new text is complete: it is written beside the old one and renamed
/// over it, keeping the old file's permissions, so a failed run leaves an
/// existing header as it was and no partial one. Returns why the file could
/// not be written, or an empty code.
std::error_code writeLines(const std::string& outputPath, const LineList& lines);

/// Writes every line of `lines`, each followed by a newline, to standard
/// output and flushes it. Returns why that failed, or an empty code.
std::error_code printLines(const LineList& lines);

}  // namespace quorvane

#endif
