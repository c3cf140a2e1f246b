// quorvane: translates a decision-tree listing into a C header.
//
//   quorvane file nameVariableIf nameVariableResult
//
// writes the header to <file>out.h and echoes it to standard output.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "common/exit_status.h"
#include "common/messages.h"
#include "driver/output.h"
#include "translator/line_list.h"
#include "translator/tree_translator.h"

namespace quorvane {
namespace {

constexpr const char* kProgram = "quorvane";

void reportError(const std::string& what, const std::string& reason) {
  quorvane::reportError(kProgram, what, reason);
}

int runUsage() {
  std::fputs("Quorvane.exe file nameVariableIf nameVariableResult \n", stdout);
  std::fflush(stdout);
  std::fputs("\n", stdout);
  // Both lines must be out before anything the command below prints.
  const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
  if (!written) reportError("cannot write standard output", std::generic_category().message(errno != 0 ? errno : EIO));
  // What the command does, and whether it exists, is the platform's own.
  const int ignored = std::system("pause");
  static_cast<void>(ignored);
  return written ? ExitUsage : ExitFailure;
}

int runTranslation(const std::string& file, std::string_view nameVariableIf,
                   std::string_view nameVariableResult) {
  const std::string outputPath = file + "out.h";
  // What the listing is, so that a header that is the listing itself (a
  // link either way) is refused rather than written over it.
  const std::optional<FileIdentity> listing = identifyFile(file);
  LineList lines;
  if (const std::error_code error = translateTree(file, nameVariableIf, nameVariableResult, lines)) {
    reportError("cannot read " + quoteFileName(file), error.message());
    return ExitFailure;
  }
  int status = ExitSuccess;
  if (const std::error_code error = writeLines(outputPath, lines, listing)) {
    reportError("cannot write " + quoteFileName(outputPath), error.message());
    status = ExitFailure;
  }
  if (const std::error_code error = printLines(lines)) {
    reportError("cannot write standard output", error.message());
    status = ExitFailure;
  }
  return status;
}

}  // namespace
}  // namespace quorvane

int main(int argc, char** argv) {
  if (argc != 4) return quorvane::runUsage();
  try {
    return quorvane::runTranslation(argv[1], argv[2], argv[3]);
  } catch (const std::bad_alloc&) {
    // Nothing has been written to the header by then, and the message needs
    // no memory of its own.
    quorvane::reportOutOfMemory(quorvane::kProgram);
    return quorvane::ExitFailure;
  }
}
