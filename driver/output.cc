/*
 * Both functions pass the blocks of a LineList to a writer, for a file or stdout, and return its
 * error.
 */
#include "driver/output.h"

#include <cstdio>


namespace quorvane {

std::error_code writeLines(const std::string& outputPath, const LineList& lines,
                           const std::optional<FileIdentity>& listing) {
  return replaceFile(outputPath, lines.blocks(), listing);
}

std::error_code printLines(const LineList& lines) { return writeChunks(lines.blocks(), stdout); }

}  // namespace quorvane
