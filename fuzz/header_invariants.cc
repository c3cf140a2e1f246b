/*
 * Runs one packed input through translateTree and compares the header with a second, independent
 * reading of the same listing. checkHeaderInvariants unpacks the bytes, passes the listing through
 * a temporary file and requires the plain and vector scans to agree. Its lines then go to
 * checkHeaderLines, which derives the definitions from expectedValues and balances test lines
 * against the count closedBy gives. The file's path is shared by all calls in the process, so
 * calls must not overlap.
 */
#include "fuzz/header_invariants.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "translator/line_list.h"
#include "translator/space_mask.h"
#include "translator/tree_translator.h"

namespace quorvane {

namespace {

// A fixed set of six bytes, independent of the locale; a zero byte counts as part of a token.
bool isSeparator(char byte) {
  return byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r' || byte == ' ';
}

// The values of the listing in first-occurrence order, found by a plain
// tokenizer of its own: the token after each "=" or ":" token, or the marker
// itself where none follows.
std::vector<std::string> expectedValues(std::string_view listing) {
  std::vector<std::string> tokens;
  std::size_t at = 0;
  while (at < listing.size()) {
    while (at < listing.size() && isSeparator(listing[at])) ++at;
    const std::size_t start = at;
    while (at < listing.size() && !isSeparator(listing[at])) ++at;
    if (at > start) tokens.emplace_back(listing.substr(start, at - start));
  }
  std::vector<std::string> values;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i] != "=" && tokens[i] != ":") continue;
    // A marker straight after a marker is itself a value: "x = = y" gives "=", and y is not taken.
    const std::string value = i + 1 < tokens.size() ? tokens[i + 1] : tokens[i];
    ++i;  // the value token is not classified
    if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
  }
  return values;
}

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// n for a close line of n tabs, n "}" and "else"; 0 for any other line.
std::size_t closedBy(std::string_view line) {
  if (!endsWith(line, "else")) return 0;
  const std::string_view braces = line.substr(0, line.size() - 4);
  const std::size_t n = braces.size() / 2;
  // A bare "else" closes nothing, and an odd length cannot be n tabs plus n braces.
  if (n == 0 || braces.size() != 2 * n) return 0;
  // The first byte other than a tab must stand at n, so tabs and braces are equal in number: two
  // tabs, "}}" and "else" give 2.
  if (braces.find_first_not_of('\t') != n || braces.substr(n).find_first_not_of('}') != std::string_view::npos) return 0;
  return n;
}

std::string name(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

}  // namespace

std::string checkHeaderLines(const std::vector<std::string>& lines, std::string_view listing) {
  const std::vector<std::string> values = expectedValues(listing);
  const std::size_t n = values.size();
  // Five fixed lines surround the n definitions: two empty ones, "void out(){", "{}" and "}".
  // Every index below relies on this minimum.
  if (lines.size() < n + 5) return "the header has " + std::to_string(lines.size()) + " lines, too few";
  if (!lines[0].empty() || !lines[n + 1].empty()) return "the definition block is not enclosed by empty lines";
  for (std::size_t i = 0; i < n; ++i) {
    if (lines[i + 1] != "#define " + values[i] + " 0") return "definition line " + std::to_string(i + 1) + " is wrong";
  }
  if (lines[n + 2] != "void out(){") return "\"void out(){\" does not follow the definition block";
  if (lines[lines.size() - 2] != "{}" || lines.back() != "}") return "the header does not end with \"{}\" and \"}\"";
  std::size_t tests = 0;
  std::size_t closed = 0;
  for (std::size_t i = n + 3; i + 2 < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (endsWith(line, "){")) {
      ++tests;
    } else if (const std::size_t count = closedBy(line)) {
      // One close line can end several tests, so its braces are added, not the line.
      closed += count;
    } else if (!endsWith(line, ";")) {
      return "body line " + std::to_string(i + 1) + " is neither a test, a leaf nor a close line";
    }
  }
  if (tests != closed) return std::to_string(tests) + " tests but " + std::to_string(closed) + " closed";
  return "";
}

std::string checkHeaderInvariants(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return "";
  // Each length is cut to the bytes left, so the subtractions cannot wrap. With size 10 and a
  // first byte of 45, 45 % 32 = 13 becomes 8, leaving the second name and the listing empty.
  const std::size_t ifLength = std::min<std::size_t>(data[0] % 32, size - 2);
  const std::size_t resultLength = std::min<std::size_t>(data[1] % 32, size - 2 - ifLength);
  const std::string nameVariableIf = name(data + 2, ifLength);
  const std::string nameVariableResult = name(data + 2 + ifLength, resultLength);
  const std::size_t listingStart = 2 + ifLength + resultLength;
  const std::string_view listing(reinterpret_cast<const char*>(data) + listingStart, size - listingStart);

  // Drawn once per process, so that fuzzers running side by side use different files.
  static const std::string path = (std::filesystem::temp_directory_path() /
                                   ("quorvane-fuzz-" + std::to_string(std::random_device{}()) + ".txt"))
                                      .string();
  {
    // The inner scope closes the stream, flushing it before translateTree opens the path; binary
    // mode keeps line ends as given.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(listing.data(), static_cast<std::streamsize>(listing.size()));
  }
  // The portable scan for white space and the vector one must agree; both
  // run here wherever the machine has the second.
  LineList lines;
  const std::error_code error = translateTree(path, nameVariableIf, nameVariableResult, lines, SpaceScan::Plain);
  LineList vectorLines;
  const bool vector = runsVectorCode(SpaceScan::Vector);
  // Without vector code the plain result stands in, so the comparison below passes.
  const std::error_code vectorError =
      vector ? translateTree(path, nameVariableIf, nameVariableResult, vectorLines, SpaceScan::Vector) : error;
  // Removed ahead of the checks, so that an early return leaves no file behind.
  std::remove(path.c_str());
  if (error) return "the listing could not be read: " + error.message();
  if (vectorError != error || (vector && vectorLines.text() != lines.text())) {
    return "the plain and the vector scan give different headers";
  }

  const std::string text = lines.text();
  // One line feed per entry is expected; an extra one means an entry that would print as two
  // lines.
  if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) != lines.size()) {
    return "a line holds a line feed";
  }
  return checkHeaderLines(lines.lines(), listing);
}

}  // namespace quorvane
