#include "driver/output.h"

#include <cstdio>

#include "common/file_replacement.h"

namespace quorvane {

std::error_code writeLines(const std::string& outputPath, const LineList& lines) {
  return replaceFile(outputPath, lines.blocks());
}

std::error_code printLines(const LineList& lines) { return writeChunks(lines.blocks(), stdout); }

}  // namespace quorvane
