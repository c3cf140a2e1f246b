#include "classifier/c_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace quorvane::classifier {
namespace {

// A byte as C's three-digit octal escape, which no following digit extends.
void appendOctalEscape(std::string& out, unsigned char byte) {
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

}  // namespace

// Text from the printout inside a C string literal: backslash, quote and '?'
// (against trigraphs) escaped, every byte outside printable ASCII as a
// three-digit octal escape, so that no digit after it joins it.
void appendStringLiteral(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"' || c == '?') {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      appendOctalEscape(out, byte);
    }
  }
  out += '"';
}

// Text from the printout inside a comment: no "*/" or "/*" (a space goes
// between), no trigraph, bytes outside printable ASCII as octal escapes.
void appendCommentText(std::string& out, std::string_view text) {
  // Most text needs none of this: copy it whole. Without a '*' no '/' can
  // open or close a comment, as the text never follows a '*' or a '/'.
  // Every byte looked at, with no early exit and no branch, so that the
  // compiler takes the text many bytes a step: a header's comments run to
  // megabytes.
  unsigned any = 0;
  for (const char c : text) {
    const unsigned byte = static_cast<unsigned char>(c);
    any |= static_cast<unsigned>(byte - 0x20u > 0x5eu) | static_cast<unsigned>(byte == '*') |
           static_cast<unsigned>(byte == '?');
  }
  if (any == 0) {
    out += text;
    return;
  }
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const char last = out.empty() ? '\0' : out.back();
    if ((last == '*' && c == '/') || (last == '/' && c == '*')) out += ' ';
    if (last == '?' && c == '?') out += '\\';
    if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      appendOctalEscape(out, byte);
    }
  }
}

void appendComment(std::string& out, std::string_view text) {
  out += "/* ";
  appendCommentText(out, text);
  out += " */";
}

// The shortest text that reads back as `value`, for a double's initializer:
// whole numbers up to 2^53 as integer constants, which convert exactly.
char* formatDouble(char* at, double value) {
  char* end = at;
  if (value == 0 && !std::signbit(value)) {
    *end++ = '0';
  } else if (std::isnan(value)) {
    end = std::copy_n("NAN", 3, at);
  } else if (std::isinf(value)) {
    end = value > 0 ? std::copy_n("HUGE_VAL", 8, at) : std::copy_n("-HUGE_VAL", 9, at);
  } else if (value >= -9007199254740992.0 && value <= 9007199254740992.0 && value == std::trunc(value) &&
             value != 0) {
    end = std::to_chars(at, at + kNumberRoom, static_cast<long long>(value)).ptr;
  } else {
    end = std::to_chars(at, at + kNumberRoom - 2, value).ptr;
    // "-0" and "1e+300" must stay doubles to the reader's eye; to C they are.
    if (std::find_if(at, end, [](char c) { return c == '.' || c == 'e'; }) == end) {
      end = std::copy_n(".0", 2, end);
    }
  }
  return end;
}

void appendDouble(std::string& out, double value) {
  char buffer[kNumberRoom];
  out.append(buffer, formatDouble(buffer, value));
}

void appendNumber(std::string& out, std::size_t value) {
  char buffer[kNumberRoom];
  out.append(buffer, formatNumber(buffer, value));
}

std::string doubleText(double value) {
  std::string text;
  appendDouble(text, value);
  return text;
}

// FNV-1a over the header's text: the fingerprint its guard holds.
// Eight bytes a step, as a little-endian word on every machine: a large
// header is hundreds of megabytes, and its guard is the same wherever it is
// made. The hash is kept in a local, as a store through `hash` could change
// the text's bytes to the compiler; where the machine is known to be
// little-endian the word is one load, else it is put together byte by byte.
void addToFingerprint(std::uint64_t& hash, std::string_view text) {
  std::uint64_t h = hash;
  const char* bytes = text.data();
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word = 0;
#if defined(__BYTE_ORDER__) && defined(__ORDER_LITTLE_ENDIAN__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(&word, bytes + i, sizeof word);
#else
    for (std::size_t b = 8; b-- > 0;) word = (word << 8) | static_cast<unsigned char>(bytes[i + b]);
#endif
    h = (h ^ word) * 0x100000001b3ULL;
    h ^= h >> 29;
  }
  for (; i < text.size(); ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * 0x100000001b3ULL;
  hash = h;
}

namespace {

template <typename Slots>
void fillSlots(std::string& out, std::string_view fragment, const Slots& slots) {
  std::size_t start = 0;
  while (start < fragment.size()) {
    const std::size_t open = fragment.find('$', start);
    if (open == std::string_view::npos) break;
    const std::size_t close = fragment.find('$', open + 1);
    if (close == std::string_view::npos) throw std::logic_error("a fragment of C with a '$' left open");
    out.append(fragment, start, open - start);
    const std::string_view name = fragment.substr(open + 1, close - open - 1);
    if (name.empty()) {
      out += '$';
    } else {
      const auto slot = std::find_if(slots.begin(), slots.end(), [name](const Slot& s) { return s.first == name; });
      if (slot == slots.end()) throw std::logic_error("a fragment of C with no text for $" + std::string(name) + "$");
      out += slot->second;
    }
    start = close + 1;
  }
  out.append(fragment, start, std::string_view::npos);
}

}  // namespace

void appendFilled(std::string& out, std::string_view fragment, std::initializer_list<Slot> slots) {
  fillSlots(out, fragment, slots);
}

void appendFilled(std::string& out, std::string_view fragment, const std::vector<Slot>& slots) {
  fillSlots(out, fragment, slots);
}

}  // namespace quorvane::classifier
