#ifndef QUORVANE_DRIVER_OUTPUT_H
#define QUORVANE_DRIVER_OUTPUT_H

#include <optional>
#include <string>
#include <system_error>

#include "common/file_replacement.h"
#include "translator/line_list.h"

namespace quorvane {

/// Writes every line of `lines`, each followed by a newline, as the whole
/// content of the file at `outputPath`, through replaceFile: a failed run
/// leaves an existing header as it was and no partial one (see there for the
/// one exception, a header written in place). `listing`, the identity of the
/// file the lines were read from, makes a header that is that very file a
/// refusal (ReplacementError::SameAsInput) before anything is written.
/// Returns why the file could not be written, or an empty code.
std::error_code writeLines(const std::string& outputPath, const LineList& lines,
                           const std::optional<FileIdentity>& listing = std::nullopt);

/// Writes every line of `lines`, each followed by a newline, to standard
/// output and flushes it. Returns why that failed, or an empty code.
std::error_code printLines(const LineList& lines);

}  // namespace quorvane

#endif
