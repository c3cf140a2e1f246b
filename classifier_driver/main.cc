// quorvane-classifier: writes a self-contained C classifier header from a
// decision-tree printout.
//
//   quorvane-classifier [--name NAME] [-o HEADER] [PRINTOUT]

#include <getopt.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "classifier/header_writer.h"
#include "classifier/identifiers.h"
#include "common/exit_status.h"
#include "common/file_replacement.h"
#include "common/messages.h"
#include "common/large_memory.h"
#include "printout/printout_reader.h"

namespace quorvane {
namespace {

constexpr const char* kProgram = "quorvane-classifier";

constexpr std::string_view kHelp =
    "Usage: quorvane-classifier [--name NAME] [-o HEADER] [PRINTOUT]\n"
    "Write a C header that classifies as the decision tree in PRINTOUT does.\n"
    "With no PRINTOUT, or when PRINTOUT is -, read standard input.\n"
    "\n"
    "  -o, --output HEADER  write the header to HEADER instead of standard output\n"
    "      --name NAME      begin every identifier of the header with NAME (default:\n"
    "                       PRINTOUT's base name up to its first '.', made an\n"
    "                       identifier; 'model' for standard input)\n"
    "      --help           print this help and exit\n"
    "      --version        print the version and exit\n"
    "\n"
    "Exit status: 0 on success, 1 on an error in the printout or a failure to read\n"
    "or write, 2 on a wrong command line.\n";

struct Options {
  std::string name;
  std::string output;  // empty: standard output
  bool toFile = false;
  std::string input = "-";
};

// Reads the whole input in large blocks; standard input is read once, so
// pipes work. `identity` tells which file was read, so that it is never
// replaced by its own header.
std::error_code readAll(const std::string& path, std::string& text, std::optional<FileIdentity>& identity) {
  const bool standardInput = path == "-";
  errno = 0;
  std::FILE* file = standardInput ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) return {errno != 0 ? errno : EIO, std::generic_category()};
  identity = identifyFile(fileno(file));
  constexpr std::size_t kBlock = 1 << 20;
  std::error_code error;
  // A regular file is read into room made once for its size.
  struct stat status;
  if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    reserveLarge(text, static_cast<std::size_t>(status.st_size) + 1);
  }
  for (;;) {
    const std::size_t size = text.size();
    const std::size_t room = std::max(kBlock, text.capacity() - size);
    text.resize(size + room);
    errno = 0;
    const std::size_t count = std::fread(text.data() + size, 1, room, file);
    text.resize(size + count);
    if (count < room) {
      if (std::ferror(file)) error = {errno != 0 ? errno : EIO, std::generic_category()};
      break;
    }
  }
  if (!standardInput) std::fclose(file);
  return error;
}

// Parses the command line; returns -1 to go on, or the status to exit with.
int parseOptions(int argc, char** argv, Options& options) {
  enum { kName = 256, kHelpOption, kVersion };
  static const option kLong[] = {{"name", required_argument, nullptr, kName},
                                 {"output", required_argument, nullptr, 'o'},
                                 {"help", no_argument, nullptr, kHelpOption},
                                 {"version", no_argument, nullptr, kVersion},
                                 {nullptr, 0, nullptr, 0}};
  opterr = 0;  // our own one-line messages instead of getopt's
  bool nameGiven = false;
  for (;;) {
    const int c = getopt_long(argc, argv, ":o:", kLong, nullptr);
    if (c == -1) break;
    // The word getopt_long has just read; a long option's begins with "--".
    const std::string word = optind >= 1 && optind - 1 < argc ? argv[optind - 1] : "";
    switch (c) {
      case kName:
        options.name = optarg;
        nameGiven = true;
        break;
      case 'o':
        options.output = optarg;
        options.toFile = true;
        break;
      case kHelpOption:
        if (const std::error_code error = writeChunks({kHelp}, stdout)) {
          reportError(kProgram, "cannot write standard output", error.message());
          return ExitFailure;
        }
        return ExitSuccess;
      case kVersion:
        if (const std::error_code error = writeChunks({"quorvane-classifier " QUORVANE_VERSION "\n"}, stdout)) {
          reportError(kProgram, "cannot write standard output", error.message());
          return ExitFailure;
        }
        return ExitSuccess;
      case ':':
        if (word.substr(0, 2) != "--") {
          reportUsageError(kProgram, std::string("option requires an argument -- '") + static_cast<char>(optopt) + "'");
        } else {
          reportUsageError(kProgram, "option '" + word.substr(0, word.find('=')) + "' requires an argument");
        }
        return ExitUsage;
      default:
        if (word.substr(0, 2) != "--") {
          reportUsageError(kProgram, std::string("invalid option -- '") + static_cast<char>(optopt) + "'");
        } else {
          reportUsageError(kProgram, "unrecognized option '" + word + "'");
        }
        return ExitUsage;
    }
  }
  if (argc - optind > 1) {
    reportUsageError(kProgram, std::string("extra operand '") + argv[optind + 1] + "'");
    return ExitUsage;
  }
  if (optind < argc) options.input = argv[optind];
  if (nameGiven && !classifier::isIdentifier(options.name)) {
    reportUsageError(kProgram, "invalid name '" + options.name + "': not a C identifier");
    return ExitUsage;
  }
  if (!nameGiven) options.name = options.input == "-" ? "model" : classifier::prefixFromPath(options.input);
  return -1;
}

int run(const Options& options) {
  const bool standardInput = options.input == "-";
  std::string text;
  std::optional<FileIdentity> input;
  if (const std::error_code error = readAll(options.input, text, input)) {
    reportError(kProgram, "cannot read " + (standardInput ? std::string("standard input") : quoteFileName(options.input)),
                error.message());
    return ExitFailure;
  }
  const printout::ReadResult read = printout::readOwnedPrintout(std::move(text));
  if (!read.errors.empty()) {
    const std::string source = standardInput ? "<stdin>" : options.input;
    std::string lines;
    for (const printout::Diagnostic& d : read.errors) lines.append(printout::formatDiagnostic(source, d)).append("\n");
    reportLines(lines);
    return ExitFailure;
  }
  const std::vector<std::string> pieces = classifier::writeClassifierHeaderPieces(
      read.tree, options.name, standardInput ? "standard input" : options.input);
  const std::vector<std::string_view> header(pieces.begin(), pieces.end());
  if (options.toFile) {
    if (const std::error_code error = replaceFile(options.output, header, input)) {
      reportError(kProgram, "cannot write " + quoteFileName(options.output), error.message());
      return ExitFailure;
    }
    return ExitSuccess;
  }
  if (const std::error_code error = writeChunks(header, stdout)) {
    reportError(kProgram, "cannot write standard output", error.message());
    return ExitFailure;
  }
  return ExitSuccess;
}

}  // namespace
}  // namespace quorvane

int main(int argc, char** argv) {
  try {
    quorvane::Options options;
    const int status = quorvane::parseOptions(argc, argv, options);
    if (status >= 0) return status;
    return quorvane::run(options);
  } catch (const std::bad_alloc&) {
    // Nothing has been written by then, and the message needs no memory.
    quorvane::reportOutOfMemory(quorvane::kProgram);
    return quorvane::ExitFailure;
  }
}
