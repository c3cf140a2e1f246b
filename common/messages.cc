/*
 * Writes diagnostics to standard error and makes arbitrary bytes fit to show in them. The report
 * functions print their arguments as given, so a caller quotes a name first. quoteFileName walks
 * the text with printableLength, which measures one character or returns 0, and sends the bytes it
 * refuses through appendEscaped; quoteText builds on its result.
 */
#include "common/messages.h"

#include <cstdio>
#include <string>

namespace quorvane {

namespace {

// The length of the printable character that starts `text`: a byte from
// space to tilde, or a well-formed UTF-8 sequence that is no C1 control
// (U+0080 to U+009F); 0 for anything a terminal may act on or cannot show.
std::size_t printableLength(std::string_view text) {
  // Reads the first byte unchecked, so the text must not be empty; both loops in quoteFileName
  // call it only before the end.
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead >= 0x20 && lead < 0x7F) return 1;
  std::size_t length = 0;
  char32_t point = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    // The lead byte gives the length and the top bits; least is the smallest code point that needs
    // this length. C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
    length = 2, point = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, point = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, point = lead & 0x07u, least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0u) != 0x80u) return 0;
    point = (point << 6) | (next & 0x3Fu);
  }
  // Refuses overlong forms, such as E0 80 80, which decodes to 0 though three-byte forms start at
  // 0x800, and the surrogates.
  if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
  if (point <= 0x9F) return 0;  // C1 controls
  return length;
}

void appendEscaped(std::string& out, unsigned char byte) {
  switch (byte) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\v': out += "\\v"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: break;
  }
  // Three octal digits whatever the value: 0x1B becomes \033.
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

}  // namespace

void reportError(std::string_view program, std::string_view what, std::string_view reason) {
  std::string message;
  // The 5 is two separators of two bytes each and the line feed.
  message.reserve(program.size() + what.size() + reason.size() + 5);
  message.append(program).append(": ").append(what).append(": ").append(reason).append("\n");
  std::fwrite(message.data(), 1, message.size(), stderr);
}

void reportUsageError(std::string_view program, std::string_view what) {
  std::string message;
  message.append(program).append(": ").append(what).append("\nTry '").append(program);
  message.append(" --help' for more information.\n");
  std::fwrite(message.data(), 1, message.size(), stderr);
}

void reportLines(std::string_view lines) { std::fwrite(lines.data(), 1, lines.size(), stderr); }

void reportOutOfMemory(const char* program) {
  std::fputs(program, stderr);
  std::fputs(": out of memory\n", stderr);
}

std::string quoteFileName(std::string_view name) {
  bool plain = true;
  // A length of 0 clears plain, which ends the loop before it could stall.
  for (std::size_t at = 0; at < name.size() && plain;) {
    const std::size_t length = printableLength(name.substr(at));
    plain = length != 0;
    at += length;
  }
  if (plain) return std::string(name);

  std::string quoted;
  bool inPlain = false;    // inside '...'
  bool inEscaped = false;  // inside $'...'
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = printableLength(name.substr(at));
    if (length != 0) {
      if (inEscaped) quoted += '\'', inEscaped = false;
      if (!inPlain) quoted += '\'', inPlain = true;
      if (name[at] == '\'') {
        // Closes the run, adds an escaped quote and opens the run again, so inPlain stays true.
        quoted += "'\\''";
      } else {
        quoted.append(name.substr(at, length));
      }
      at += length;
    } else {
      if (inPlain) quoted += '\'', inPlain = false;
      if (!inEscaped) quoted += "$'", inEscaped = true;
      appendEscaped(quoted, static_cast<unsigned char>(name[at]));
      // Steps over one byte only, so decoding resumes at the next byte of a broken sequence.
      ++at;
    }
  }
  if (inPlain || inEscaped) quoted += '\'';
  return quoted;
}

std::string quoteText(std::string_view text) {
  std::string shown = quoteFileName(text);
  // Quoting adds at least two bytes: the same size is the text unchanged.
  if (shown.size() == text.size()) return "'" + shown + "'";
  return shown;
}

}  // namespace quorvane
