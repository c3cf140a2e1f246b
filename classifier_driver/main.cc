// quorvane-classifier: writes a self-contained C classifier header from a
// decision-tree printout.
//
//   quorvane-classifier [--name NAME] [-o HEADER] [PRINTOUT]

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include "printout/parallel.h"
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
    "or write, 2 on a wrong command line.\n"
    "\n"
    "Example: write the header weather.h from the printout weather.printout:\n"
    "  quorvane-classifier -o weather.h weather.printout\n";

struct Options {
  std::string name;
  std::string output;  // empty: standard output
  bool toFile = false;
  std::string input = "-";
};

// Reads `size` bytes from `offset` on of the file open as `descriptor` into
// `text`, which is empty, in pieces on several threads. Should the file end
// sooner, `text` ends where it does.
std::error_code readInParallel(int descriptor, off_t offset, std::size_t size, std::string& text) {
  constexpr std::size_t kPiece = std::size_t{4} << 20;
  printout::reserveLargeTouched(text, size + 1);
  text.resize(size);
  const std::size_t pieces = (size + kPiece - 1) / kPiece;
  std::vector<std::size_t> got(pieces, 0);
  std::vector<int> failure(pieces, 0);
  printout::forEachInParallel(pieces, 1, [&](std::size_t p) {
    const std::size_t begin = p * kPiece;
    const std::size_t wanted = std::min(kPiece, size - begin);
    while (got[p] < wanted) {
      const ssize_t count = pread(descriptor, text.data() + begin + got[p], wanted - got[p],
                                  offset + static_cast<off_t>(begin + got[p]));
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) failure[p] = errno != 0 ? errno : EIO;
      if (count <= 0) break;
      got[p] += static_cast<std::size_t>(count);
    }
  });
  for (std::size_t p = 0; p < pieces; ++p) {
    if (failure[p] != 0) return {failure[p], std::generic_category()};
    if (got[p] < std::min(kPiece, size - p * kPiece)) {
      text.resize(p * kPiece + got[p]);
      break;
    }
  }
  return {};
}

// The printout, open for reading: standard input for "-", which stays open.
class Input {
 public:
  // Opens `path`; `error` says why that failed.
  Input(const std::string& path, std::error_code& error) : standardInput_(path == "-") {
    errno = 0;
    file_ = standardInput_ ? stdin : std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) error = {errno != 0 ? errno : EIO, std::generic_category()};
  }
  ~Input() {
    if (file_ != nullptr && !standardInput_) std::fclose(file_);
  }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  std::FILE* file() const { return file_; }

 private:
  bool standardInput_;
  std::FILE* file_ = nullptr;
};

// Reads the whole of `file`, from where it stands; standard input is read
// once, so pipes work.
std::error_code readAll(std::FILE* file, std::string& text) {
  std::error_code error;
  // What a regular file holds is read at once, in pieces on several threads,
  // into room made for it; then in blocks to its end, should it have grown.
  bool ended = false;
  struct stat status;
  const off_t offset = lseek(fileno(file), 0, SEEK_CUR);
  if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode) && offset >= 0 && status.st_size > offset) {
    const auto size = static_cast<std::size_t>(status.st_size - offset);
    error = readInParallel(fileno(file), offset, size, text);
    ended = error || text.size() < size;
    if (!ended && fseeko(file, status.st_size, SEEK_SET) != 0) {
      error = {errno != 0 ? errno : EIO, std::generic_category()};
      ended = true;
    }
  }
  constexpr std::size_t kBlock = 1 << 20;
  while (!ended) {
    const std::size_t size = text.size();
    // The room left first: after the file's pieces, its end is found
    // without moving them all to more room.
    const std::size_t room = text.capacity() > size ? text.capacity() - size : kBlock;
    text.resize(size + room);
    errno = 0;
    const std::size_t count = std::fread(text.data() + size, 1, room, file);
    text.resize(size + count);
    if (count < room) {
      if (std::ferror(file)) error = {errno != 0 ? errno : EIO, std::generic_category()};
      ended = true;
    }
  }
  return error;
}

// Why `name` may not begin the header's identifiers although it is a C
// identifier, or nothing: the implementation's reserved names.
std::string_view reservedNameRule(std::string_view name) {
  if (name == "_") return "'_' alone is reserved to the implementation";
  if (name.size() >= 2 && name[0] == '_' && (name[1] == '_' || (name[1] >= 'A' && name[1] <= 'Z'))) {
    return "names that begin with '_' and a capital letter or a second '_' are reserved to the implementation";
  }
  if (name.find("__") != std::string_view::npos) return "names that hold '__' are reserved to the C++ implementation";
  return {};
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
    // The short option's letter, as a message shows it.
    const std::string letter = quoteText(std::string(1, static_cast<char>(optopt)));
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
          reportUsageError(kProgram, "option requires an argument -- " + letter);
        } else {
          reportUsageError(kProgram, "option " + quoteText(word.substr(0, word.find('='))) + " requires an argument");
        }
        return ExitUsage;
      default:
        if (word.substr(0, 2) != "--") {
          reportUsageError(kProgram, "invalid option -- " + letter);
        } else {
          reportUsageError(kProgram, "unrecognized option " + quoteText(word));
        }
        return ExitUsage;
    }
  }
  if (argc - optind > 1) {
    reportUsageError(kProgram, "extra operand " + quoteText(argv[optind + 1]));
    return ExitUsage;
  }
  if (optind < argc) options.input = argv[optind];
  if (nameGiven) {
    const std::string_view problem =
        classifier::isIdentifier(options.name) ? reservedNameRule(options.name) : "not a C identifier";
    if (!problem.empty()) {
      reportUsageError(kProgram, "invalid name " + quoteText(options.name) + ": " + std::string(problem));
      return ExitUsage;
    }
  }
  if (!nameGiven) options.name = options.input == "-" ? "model" : classifier::prefixFromPath(options.input);
  return -1;
}

// `d` as compilers show an error, "SOURCE:LINE:COLUMN: error: MESSAGE" (no
// line end), with the source named as every message names a file: made
// here, whichever reader found the error, so that a name that holds a line
// feed never splits the line.
std::string diagnosticLine(const std::string& source, const printout::Diagnostic& d) {
  return quoteFileName(source) + ":" + std::to_string(d.line) + ":" + std::to_string(d.column) +
         ": error: " + d.message;
}

// Reads the printout into `text`; `input` tells which file it is, so that
// it is never replaced by its own header. Returns -1 to go on, or the status
// to exit with.
int readInput(const Options& options, std::string& text, std::optional<FileIdentity>& input) {
  const std::string name = options.input == "-" ? std::string("standard input") : quoteFileName(options.input);
  std::error_code error;
  const Input file(options.input, error);
  if (error) {
    reportError(kProgram, "cannot read " + name, error.message());
    return ExitFailure;
  }
  input = identifyFile(fileno(file.file()));
  // Before a byte is read: the shell's `>` onto the printout has left it
  // empty, and saying so beats saying there is no tree.
  if (!options.toFile) error = checkNotInput(STDOUT_FILENO, input);
  if (error) {
    reportError(kProgram, "cannot write standard output", error.message());
    return ExitFailure;
  }
  error = readAll(file.file(), text);
  if (error) {
    reportError(kProgram, "cannot read " + name, error.message());
    return ExitFailure;
  }
  return -1;
}

int run(const Options& options) {
  const bool standardInput = options.input == "-";
  std::string text;
  std::optional<FileIdentity> input;
  if (const int status = readInput(options, text, input); status >= 0) return status;
  const printout::ReadResult read = printout::readOwnedPrintout(std::move(text));
  if (!read.errors.empty()) {
    const std::string source = standardInput ? "<stdin>" : options.input;
    std::string lines;
    for (const printout::Diagnostic& d : read.errors) lines.append(diagnosticLine(source, d)).append("\n");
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
