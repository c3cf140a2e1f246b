#ifndef QUORVANE_TRANSLATOR_TOKEN_READER_H
#define QUORVANE_TRANSLATOR_TOKEN_READER_H

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace quorvane {

/// The six bytes that separate tokens: tab, line feed, vertical tab, form
/// feed, carriage return and space. The set ignores the locale.
inline constexpr std::array<bool, 256> kListingSpace = [] {
  std::array<bool, 256> table{};
  for (const char byte : {'\t', '\n', '\v', '\f', '\r', ' '}) table[static_cast<unsigned char>(byte)] = true;
  return table;
}();

inline bool isListingSpace(char byte) { return kListingSpace[static_cast<unsigned char>(byte)]; }

/// What a token is, tested in this order: a count token begins with "(";
/// the markers are exactly "|", "=" and ":"; anything else, the empty string
/// included, is a name token.
enum class TokenClass { Count, Level, Test, Leaf, Name };
inline TokenClass classifyToken(std::string_view token) {
  if (token.empty()) return TokenClass::Name;
  if (token[0] == '(') return TokenClass::Count;
  if (token.size() != 1) return TokenClass::Name;
  switch (token[0]) {
    case '|':
      return TokenClass::Level;
    case '=':
      return TokenClass::Test;
    case ':':
      return TokenClass::Leaf;
    default:
      return TokenClass::Name;
  }
}

/// Reads a tree listing as white-space-separated tokens, for one pass.
///
/// Two flags tell its state. The end flag is set by a read that meets the end
/// of the listing; the failure flag by a read that delivers no token and by
/// an open that fails. Neither is cleared until the next open. A read error
/// counts as the end of the listing and is kept in error().
class TokenReader {
 public:
  TokenReader() = default;
  TokenReader(const TokenReader&) = delete;
  TokenReader& operator=(const TokenReader&) = delete;
  ~TokenReader();

  /// Opens the listing at `path` for reading. On failure only the failure
  /// flag is set, error() says why, and no read delivers a token.
  void open(const std::string& path);

  /// Points `holder` at the next token. A read that finds no token leaves
  /// `holder` untouched and sets the failure flag (and the end flag when it
  /// met the end of the listing). The bytes a holder shows stay as they are
  /// until a later read delivers a token, or the reader is closed: tokens are
  /// not copied out of the read buffer unless it is about to be refilled.
  void readToken(std::string_view& holder) {
    if (endOfInput_ || failed_) {
      failed_ = true;
      return;
    }
    // Inline for the common case, a token that lies within the buffer.
    const char* bytes = buffer_.data();
    while (position_ < filled_ && isListingSpace(bytes[position_])) ++position_;
    if (position_ < filled_) {
      std::size_t end = position_;
      while (!isListingSpace(bytes[end])) ++end;  // the space after the data stops it
      if (end < filled_) {
        holder = std::string_view(bytes + position_, end - position_);
        position_ = end;
        return;
      }
    }
    readTokenAcrossBuffers(holder);
  }

  bool atEnd() const { return endOfInput_; }
  bool hasFailed() const { return failed_; }

  /// Why the listing could not be opened or read to its end; empty when it
  /// was, so far.
  std::error_code error() const { return error_; }

  /// Releases the listing. Safe to call more than once.
  void close();

 private:
  // readToken where the buffer must be refilled first or on the way.
  void readTokenAcrossBuffers(std::string_view& holder);
  // Refills the buffer; false, with the buffer as it was, at the end of the
  // listing or on a read error.
  bool fill();
  // The same, first moving the bytes `holder` shows out of the buffer.
  bool refill(std::string_view& holder);

  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;  // the data, then one space that ends every scan
  std::string spill_;         // a token that did not lie within one buffer
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool endOfInput_ = false;
  bool failed_ = false;
  std::error_code error_;
};

}  // namespace quorvane

#endif
