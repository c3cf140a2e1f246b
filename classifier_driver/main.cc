// quorvane-classifier: writes a self-contained C header that classifies (or
// predicts a number) as the tree learner's printout does, or with --dot the
// model as a Graphviz graph.
//
//   quorvane-classifier [--name NAME] [--options TEXT] [--data FILE] [-o HEADER] [--dot] [PRINTOUT]
//   quorvane-classifier [--name NAME] --check DATA [--predictions PRED] [-o PROGRAM] [PRINTOUT]

#include <getopt.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <climits>
#include <cstdio>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "classifier/check_writer.h"
#include "classifier/dot_writer.h"
#include "classifier/identifiers.h"
#include "classifier/model_header_writer.h"
#include "common/exit_status.h"
#include "common/file_replacement.h"
#include "common/messages.h"
#include "printout/data_set.h"
#include "printout/lines.h"
#include "printout/model_reader.h"
#include "printout/predictions.h"

namespace quorvane {
namespace {

constexpr const char* kProgram = "quorvane-classifier";

constexpr std::string_view kHelp =
    "Usage: quorvane-classifier [--name NAME] [--options TEXT] [--data FILE] [-o HEADER]\n"
    "                           [--dot] [PRINTOUT]\n"
    "  or:  quorvane-classifier [--name NAME] --check DATA [--predictions PRED]\n"
    "                           [-o PROGRAM] [PRINTOUT]\n"
    "Write a C header that classifies (or predicts a number) as the tree model in\n"
    "PRINTOUT does. With no PRINTOUT, or when PRINTOUT is -, read standard input.\n"
    "\n"
    "  -o, --output HEADER  write the header to HEADER instead of standard output\n"
    "      --name NAME      begin every identifier of the header with NAME (default:\n"
    "                       PRINTOUT's base name up to its first '.', made an\n"
    "                       identifier; 'model' for standard input)\n"
    "      --options TEXT   the learner's options, read as the printout's 'Options:'\n"
    "                       line would be (for a model cut out without them)\n"
    "      --data FILE      the data set the model was trained on: its classes,\n"
    "                       values and columns in their declared order, and the\n"
    "                       values that printed rounding is checked against\n"
    "      --dot            write the model as a Graphviz graph (DOT) instead of a\n"
    "                       header, to HEADER or standard output\n"
    "      --check DATA     write instead a C program that checks the header NAME.h\n"
    "                       on the rows of DATA (the learner's data format, or CSV\n"
    "                       with a header line) and exits 0 only when all agree\n"
    "      --predictions PRED  the learner's per-row predictions for DATA, as text\n"
    "                       or CSV: what the program expects; without it, DATA's\n"
    "                       class column (an accuracy report)\n"
    "      --help           print this help and exit\n"
    "      --version        print the version and exit\n"
    "\n"
    "Where the printout cannot fix an answer (options not shown, numbers rounded\n"
    "in print, misclassified rows of no named class), a warning names it at its\n"
    "line, and the header's first comment states it.\n"
    "\n"
    "Exit status: 0 on success, 1 on an error in the printout or a failure to read\n"
    "or write, 2 on a wrong command line.\n"
    "\n"
    "Examples: draw the model of the printout weather.printout as SVG, write a\n"
    "program that checks its header on the data set weather.arff, and write its\n"
    "header weather.h:\n"
    "  quorvane-classifier --dot weather.printout | dot -Tsvg >weather.svg\n"
    "  quorvane-classifier --check weather.arff -o check.c weather.printout\n"
    "  quorvane-classifier -o weather.h weather.printout\n";

struct Options {
  std::string name;
  std::string output;  // empty: standard output
  bool toFile = false;
  bool dot = false;  // the model as a graph instead of a header
  std::string check;        // the data set of a self-test; empty: none
  std::string predictions;  // the learner's predictions for it; empty: none
  std::string input = "-";
  std::optional<std::string> learnerOptions;  // --options
  std::string data;                           // --data; empty: none
};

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

// What is left to read of `file` when it is a regular file: room for it is
// made at once, so that it is read in one piece.
std::size_t bytesLeft(std::FILE* file) {
  struct stat status;
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  const off_t offset = lseek(fileno(file), 0, SEEK_CUR);
  return offset >= 0 && status.st_size > offset ? static_cast<std::size_t>(status.st_size - offset) : 0;
}

// Reads the rest of `file`, from where it stands to its end, into `text`:
// standard input may have been read in part by another command, and a pipe
// is read once.
std::error_code readAll(std::FILE* file, std::string& text) {
  constexpr std::size_t kBlock = std::size_t{1} << 16;
  // One byte more than the file holds, so that its end is found by the
  // first read, without moving what was read to more room.
  text.reserve(std::max(bytesLeft(file) + 1, kBlock));
  for (;;) {
    const std::size_t size = text.size();
    const std::size_t room = text.capacity() > size ? text.capacity() - size : kBlock;
    text.resize(size + room);
    errno = 0;
    const std::size_t count = std::fread(text.data() + size, 1, room, file);
    text.resize(size + count);
    if (count < room) {
      if (std::ferror(file)) return {errno != 0 ? errno : EIO, std::generic_category()};
      return {};
    }
  }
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

// Why `name` may not begin the header's identifiers, or "": not an
// identifier, one the implementation keeps, or one whose names the header
// writer cannot make (a name that begins with '_' is reserved at file
// scope, one that ends in '_' would give names holding '__').
std::string nameProblem(std::string_view name) {
  if (!classifier::isIdentifier(name)) return "not a C identifier";
  if (const std::string_view rule = reservedNameRule(name); !rule.empty()) return std::string(rule);
  return classifier::prefixProblem(name);
}

// The self-test's options fit together: --predictions and --dot only with
// and without --check. Returns -1 to go on, or the status to exit with.
int checkCheckOptions(const Options& options) {
  if (!options.predictions.empty() && options.check.empty()) {
    reportUsageError(kProgram, "option '--predictions' needs '--check DATA'");
    return ExitUsage;
  }
  if (options.dot && !options.check.empty()) {
    reportUsageError(kProgram, "options '--dot' and '--check' write different things: give one");
    return ExitUsage;
  }
  return -1;
}

// Parses the command line; returns -1 to go on, or the status to exit with.
int parseOptions(int argc, char** argv, Options& options) {
  enum { kName = 256, kDot, kHelpOption, kVersion, kLearnerOptions, kData, kCheck, kPredictions };
  static const option kLong[] = {{"name", required_argument, nullptr, kName},
                                 {"options", required_argument, nullptr, kLearnerOptions},
                                 {"data", required_argument, nullptr, kData},
                                 {"output", required_argument, nullptr, 'o'},
                                 {"dot", no_argument, nullptr, kDot},
                                 {"check", required_argument, nullptr, kCheck},
                                 {"predictions", required_argument, nullptr, kPredictions},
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
      case kDot:
        options.dot = true;
        break;
      case kLearnerOptions:
        options.learnerOptions = optarg;
        break;
      case kData:
        options.data = optarg;
        if (options.data.empty()) {
          reportUsageError(kProgram, "option '--data' requires a file name");
          return ExitUsage;
        }
        break;
      case kCheck:
        options.check = optarg;
        break;
      case kPredictions:
        options.predictions = optarg;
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
  if (const int status = checkCheckOptions(options); status >= 0) return status;
  if (nameGiven) {
    const std::string problem = nameProblem(options.name);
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
std::string diagnosticLine(const std::string& source, const printout::Diagnostic& d,
                           std::string_view severity = "error") {
  return quoteFileName(source) + ":" + std::to_string(d.line) + ":" + std::to_string(d.column) + ": " +
         std::string(severity) + ": " + d.message;
}

void reportDiagnostics(const std::string& source, const std::vector<printout::Diagnostic>& diagnostics,
                       std::string_view severity) {
  std::string lines;
  for (const printout::Diagnostic& d : diagnostics) lines.append(diagnosticLine(source, d, severity)).append("\n");
  if (!lines.empty()) reportLines(lines);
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

// Writes `chunks` to the file -o names, replacing it whole, or to standard
// output.
int writeOutput(const Options& options, const std::vector<std::string_view>& chunks,
                const std::optional<FileIdentity>& input) {
  if (options.toFile) {
    if (const std::error_code error = replaceFile(options.output, chunks, input)) {
      reportError(kProgram, "cannot write " + quoteFileName(options.output), error.message());
      return ExitFailure;
    }
    return ExitSuccess;
  }
  if (const std::error_code error = writeChunks(chunks, stdout)) {
    reportError(kProgram, "cannot write standard output", error.message());
    return ExitFailure;
  }
  return ExitSuccess;
}

// Reads the file `path` into `text`; reports and returns false when it
// cannot.
bool readNamedFile(const std::string& path, std::string& text) {
  std::error_code error;
  const Input file(path, error);
  if (!error) error = readAll(file.file(), text);
  if (error) reportError(kProgram, "cannot read " + quoteFileName(path), error.message());
  return !error;
}

// Reads the file `path` with `read`; reports an input error at its line and
// returns false.
template <typename Read, typename Result>
bool readInputFile(const std::string& path, Read read, Result& result) {
  std::string text;
  if (!readNamedFile(path, text)) return false;
  try {
    result = read(text);
  } catch (const printout::InputError& error) {
    reportLines(diagnosticLine(path, error.diagnostic()) + "\n");
    return false;
  }
  return true;
}

// --check: the self-test program of the header of `model`, from the data set
// and the learner's predictions, written only once both are read and fit.
int runCheck(const Options& options, const printout::Model& model, const std::string& sourceName,
             const std::optional<FileIdentity>& input) {
  printout::DataSet data;
  if (!readInputFile(options.check, printout::readDataSet, data)) return ExitFailure;
  printout::Predictions predictions;
  const bool withPredictions = !options.predictions.empty();
  if (withPredictions && !readInputFile(options.predictions, printout::readPredictions, predictions)) {
    return ExitFailure;
  }
  // The program never replaces what it is made from.
  if (options.toFile) {
    const std::optional<FileIdentity> output = identifyFile(options.output);
    for (const std::string* source : {&options.check, &options.predictions}) {
      if (output && !source->empty() && identifyFile(*source) == output) {
        reportError(kProgram, "cannot write " + quoteFileName(options.output),
                    "it is " + std::string(source == &options.check ? "the data set" : "the predictions"));
        return ExitFailure;
      }
    }
  }
  std::string program;
  try {
    program = classifier::writeCheckProgram(model, data, withPredictions ? &predictions : nullptr, options.name,
                                            {sourceName, options.check, options.predictions});
  } catch (const classifier::CheckError& error) {
    const std::string& file = error.source() == classifier::CheckError::Source::Data ? options.check : options.predictions;
    reportLines(diagnosticLine(file, error.diagnostic()) + "\n");
    return ExitFailure;
  }
  return writeOutput(options, {program}, input);
}

// Writes the header of `model` to the file -o names as it is made; the file
// is replaced only once the header is whole, and a model the writer cannot
// take leaves it as it was.
int writeHeaderFile(const Options& options, const printout::Model& model, const std::string& sourceName,
                    const std::optional<FileIdentity>& input) {
  FileReplacement file(options.output, input);
  const classifier::HeaderStream stream{
      [&file](std::string_view piece) { file.write(piece); },
      [&file](std::size_t offset, std::string_view bytes) { file.patch(offset, bytes); }};
  try {
    classifier::writeModelHeader(model, options.name, sourceName, stream);
  } catch (const std::invalid_argument& fault) {
    reportError(kProgram, "cannot write a header of " + quoteFileName(sourceName), fault.what());
    return ExitFailure;
  }
  if (const std::error_code error = file.commit()) {
    reportError(kProgram, "cannot write " + quoteFileName(options.output), error.message());
    return ExitFailure;
  }
  return ExitSuccess;
}

// Every block from the heap, and what is freed kept there for the blocks
// asked for next: the printout's text, the reader's sums and the plan's
// tables run to tens of megabytes each, and memory handed back to the system
// and asked for again is faulted in anew, a page at a time (on a printout of
// a million lines, a fifth of the run went to that).
void keepFreedMemory() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
#endif
}

// The model read and the header written, left for the end of the process
// to free at once: a model of a million nodes and its header, freed block by
// block, took a twentieth of a run. Reachable from here to the end, so that
// no leak checker counts them.
struct Made {
  printout::ReadResult read;
  std::vector<std::string> pieces;
};
Made* made = nullptr;

int run(const Options& options) {
  const bool standardInput = options.input == "-";
  std::optional<FileIdentity> input;
  made = new Made();
  printout::ReadResult& read = made->read;
  printout::DataSet data;
  printout::ReadFacts facts;
  if (!options.data.empty()) {
    if (!readInputFile(options.data, printout::readDataSet, data)) return ExitFailure;
    facts.data = &data;
  }
  if (options.learnerOptions) {
    facts.options = *options.learnerOptions;
    facts.optionsGiven = true;
  }
  {
    std::string text;
    if (const int status = readInput(options, text, input); status >= 0) return status;
    read = printout::readModel(text, facts);
  }
  const std::string source = standardInput ? "<stdin>" : options.input;
  if (!read.errors.empty()) {
    reportDiagnostics(source, read.errors, "error");
    return ExitFailure;
  }
  // The self-test checks a header already written, whose warnings were said.
  if (options.check.empty()) reportDiagnostics(source, read.warnings, "warning");
  const std::string sourceName = standardInput ? "standard input" : options.input;
  if (!options.check.empty()) return runCheck(options, read.model, sourceName, input);
  if (options.dot) {
    const std::string graph = classifier::writeDot(read.model, sourceName);
    return writeOutput(options, {graph}, input);
  }
  if (options.toFile) return writeHeaderFile(options, read.model, sourceName, input);
  // Standard output takes the header whole, once it is made.
  std::vector<std::string>& pieces = made->pieces;
  try {
    pieces = classifier::writeModelHeaderPieces(read.model, options.name, sourceName);
  } catch (const std::invalid_argument& fault) {
    // A model the writer cannot take is a reader's fault; no header is
    // better than a wrong one.
    reportError(kProgram, "cannot write a header of " + quoteFileName(sourceName), fault.what());
    return ExitFailure;
  }
  return writeOutput(options, std::vector<std::string_view>(pieces.begin(), pieces.end()), input);
}

}  // namespace
}  // namespace quorvane

int main(int argc, char** argv) {
  quorvane::keepFreedMemory();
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
