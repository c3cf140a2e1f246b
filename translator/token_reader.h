#ifndef QUORVANE_TRANSLATOR_TOKEN_READER_H
#define QUORVANE_TRANSLATOR_TOKEN_READER_H

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "translator/byte_buffer.h"
#include "translator/space_mask.h"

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
enum class TokenClass : unsigned char { Count, Level, Test, Leaf, Name };

// The class of a token by its first byte: a one-byte token first, then a
// longer one. One table lookup instead of a chain of tests, so that the
// branch that acts on the class is the only one to predict.
inline constexpr std::array<TokenClass, 512> kTokenClass = [] {
  std::array<TokenClass, 512> table{};
  for (TokenClass& entry : table) entry = TokenClass::Name;
  table['('] = table[256 + '('] = TokenClass::Count;
  table['|'] = TokenClass::Level;
  table['='] = TokenClass::Test;
  table[':'] = TokenClass::Leaf;
  return table;
}();

inline TokenClass classifyToken(std::string_view token) {
  if (token.empty()) return TokenClass::Name;
  const std::size_t first = static_cast<unsigned char>(token[0]);
  return kTokenClass[token.size() == 1 ? first : 256 + first];
}

/// Reads a tree listing as white-space-separated tokens, for one pass.
///
/// Two flags tell its state. The end flag is set by a read that meets the end
/// of the listing; the failure flag by a read that delivers no token and by
/// an open that fails. Neither is cleared until the next open. A read error
/// counts as the end of the listing and is kept in error().
///
/// The listing is read once, front to back, in blocks; each block's
/// white-space bytes are found up front as one bit per byte (with `scan`),
/// and each read walks the bits to the next token and to its end.
class TokenReader {
 public:
  TokenReader() = default;
  TokenReader(const TokenReader&) = delete;
  TokenReader& operator=(const TokenReader&) = delete;
  ~TokenReader();

  /// Opens the listing at `path` for reading. On failure only the failure
  /// flag is set, error() says why, and no read delivers a token.
  void open(const std::string& path, SpaceScan scan = bestSpaceScan());

  /// Points `holder` at the next token. A read that finds no token leaves
  /// `holder` untouched and sets the failure flag (and the end flag when it
  /// met the end of the listing). The bytes a holder shows stay as they are
  /// until a later read delivers a token, or the reader is closed: tokens are
  /// not copied out of the read buffer unless it is about to be refilled.
  /// At least kPieceSlack bytes of the same block follow a delivered token.
  void readToken(std::string_view& holder) {
    if (endOfInput_ || failed_) {
      failed_ = true;
      return;
    }
    // Inline for the common case, a token that begins and ends in the 64
    // bytes from where the last one ended, before the end of the data,
    // whether or not they cross from one group of 64 to the next: the bits
    // of those bytes are taken from two mask words at once. The mask word
    // after the last one of the data is within the masks but may be stale; a
    // token found there starts at or after filled_ and is not taken.
    const std::size_t at = position_;
    const std::uint64_t spaceBits = window(spaceMasks_.get(), at);
    const std::uint64_t tokenBits = ~spaceBits;
    if (tokenBits != 0) {
      const unsigned skipped = static_cast<unsigned>(std::countr_zero(tokenBits));
      const std::uint64_t afterStart = spaceBits >> skipped;
      if (afterStart != 0) {
        const std::size_t start = at + skipped;
        const std::size_t end = start + static_cast<std::size_t>(std::countr_zero(afterStart));
        if (end < filled_) {
          holder = std::string_view(buffer_.get() + start, end - start);
          position_ = end;
          return;
        }
      }
    }
    readTokenAcrossBuffers(holder);
  }

  /// Reads on over the tokens that follow the last one delivered as long as
  /// each is a level marker, whatever white space stands between them, and
  /// returns how many it read (0 when the next token is none). It may stop
  /// early, at the end of the buffer or of a long stretch of white space,
  /// never on a token that is no level marker. Those tokens are read as
  /// readToken would deliver them, and no flag changes; the next read goes
  /// on after them.
  std::size_t readLevelMarkers() {
    std::size_t count = 0;
    // 64 bytes at a time from the white-space byte after the last token:
    // each "|" that stands between two white-space bytes is a marker, and
    // the run ends at the first token that begins otherwise.
    for (;;) {
      const std::size_t at = position_;
      // Bit i stands for byte at + i. A marker is known as one only when the
      // byte after it is known, in the window and in the data: one that ends
      // the data may go on in the next buffer.
      std::uint64_t unknown = std::uint64_t{1} << 63;
      if (at + 64 >= filled_) {
        if (at + 2 >= filled_) return count;
        unknown = ~std::uint64_t{0} << (filled_ - at - 1);
      }
      const std::uint64_t spaces = window(spaceMasks_.get(), at);
      const std::uint64_t starts = ~spaces & (spaces << 1) & ~unknown;
      const std::uint64_t markers = starts & window(barMasks_.get(), at) & (spaces >> 1);
      const std::uint64_t others = starts & ~markers;
      const std::uint64_t stop = others | unknown;
      const std::uint64_t taken = markers & ((stop & (0 - stop)) - 1);
      if (taken == 0) return count;
      count += countBits(taken);
      position_ = at + 64 - static_cast<std::size_t>(std::countl_zero(taken));
      if (others != 0) return count;
    }
  }

  /// When `holder` shows the whole of the last token delivered and that
  /// token did not lie within one buffer, moves its bytes to `into`, which
  /// must be empty, instead of leaving them to be copied; `holder` then
  /// shows them there. Returns whether it did.
  bool takeSpilled(std::string_view holder, ByteBuffer& into) {
    if (!into.empty() || spill_.empty() || holder.data() != spill_.data() || holder.size() != spill_.size()) {
      return false;
    }
    into.swap(spill_);
    spill_.clear();
    return true;
  }

  bool atEnd() const { return endOfInput_; }
  bool hasFailed() const { return failed_; }

  /// Why the listing could not be opened or read to its end; empty when it
  /// was, so far.
  std::error_code error() const { return error_; }

  /// Releases the listing. Safe to call more than once.
  void close();

 private:
  // The number of bits set, without the instruction that not every machine
  // of the architecture has (the library call would cost more).
  static std::size_t countBits(std::uint64_t bits) {
    bits -= (bits >> 1) & 0x5555555555555555;
    bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F;
    return static_cast<std::size_t>((bits * 0x0101010101010101) >> 56);
  }

  // The 64 bits of `masks` for the bytes from `at` on, the first lowest,
  // from two neighbouring mask words.
  static std::uint64_t window(const std::uint64_t* masks, std::size_t at) {
    const std::size_t word = at >> 6;
    const unsigned shift = static_cast<unsigned>(at & 63);
    return (masks[word] >> shift) | ((masks[word + 1] << 1) << (63 - shift));
  }

  // The first byte at or after `at` that is no white space, or filled_.
  std::size_t firstToken(std::size_t at) const {
    std::size_t word = at >> 6;
    std::uint64_t bits = ~spaceMasks_[word] & (~std::uint64_t{0} << (at & 63));
    while (bits == 0) {
      if ((++word << 6) >= filled_) return filled_;
      bits = ~spaceMasks_[word];
    }
    const std::size_t found = (word << 6) | static_cast<std::size_t>(std::countr_zero(bits));
    return found < filled_ ? found : filled_;
  }
  // The first white-space byte at or after `at`; the space after the data
  // makes one at filled_ at the latest.
  std::size_t firstSpace(std::size_t at) const {
    std::size_t word = at >> 6;
    std::uint64_t bits = spaceMasks_[word] & (~std::uint64_t{0} << (at & 63));
    while (bits == 0) bits = spaceMasks_[++word];
    return (word << 6) | static_cast<std::size_t>(std::countr_zero(bits));
  }

  // readToken where the buffer must be refilled first or on the way.
  void readTokenAcrossBuffers(std::string_view& holder);
  // Refills the buffer; false, with the buffer as it was, at the end of the
  // listing or on a read error.
  bool fill();
  // The same, first moving the bytes `holder` shows out of the buffer.
  bool refill(std::string_view& holder);

  std::FILE* file_ = nullptr;
  std::unique_ptr<char[]> buffer_;  // the data, then spaces to the end of its last 64 bytes
  std::unique_ptr<std::uint64_t[]> spaceMasks_;  // one bit per byte of buffer_: set for white space
  std::unique_ptr<std::uint64_t[]> barMasks_;    // and for "|"
  SpaceMasker masker_ = nullptr;
  ByteBuffer spill_;  // a token that did not lie within one buffer
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool endOfInput_ = false;
  bool failed_ = false;
  std::error_code error_;
};

}  // namespace quorvane

#endif
