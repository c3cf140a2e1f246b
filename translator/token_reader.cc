#include "translator/token_reader.h"

#include <array>
#include <cerrno>

namespace quorvane {

namespace {

// Large reads keep the system-call count per mebibyte of listing at one.
constexpr std::size_t kReadSize = std::size_t{1} << 20;

constexpr std::array<bool, 256> makeSpaceTable() {
  std::array<bool, 256> table{};
  for (const char byte : {'\t', '\n', '\v', '\f', '\r', ' '}) table[static_cast<unsigned char>(byte)] = true;
  return table;
}

constexpr std::array<bool, 256> kSpaceTable = makeSpaceTable();

std::error_code lastSystemError() {
  // Some C libraries report a stream error without setting errno.
  return {errno != 0 ? errno : EIO, std::generic_category()};
}

}  // namespace

bool isListingSpace(unsigned char byte) { return kSpaceTable[byte]; }

TokenClass classifyToken(std::string_view token) {
  if (!token.empty() && token[0] == '(') return TokenClass::Count;
  if (token == "|") return TokenClass::Level;
  if (token == "=") return TokenClass::Test;
  if (token == ":") return TokenClass::Leaf;
  return TokenClass::Name;
}

TokenReader::~TokenReader() { close(); }

void TokenReader::open(const std::string& path) {
  close();
  position_ = filled_ = 0;
  endOfInput_ = failed_ = false;
  error_.clear();

  errno = 0;
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) {
    failed_ = true;
    error_ = lastSystemError();
    return;
  }
  // Reads go straight into buffer_, which already batches them.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  buffer_.resize(kReadSize);
}

bool TokenReader::fill() {
  position_ = filled_ = 0;
  if (file_ == nullptr) return false;
  errno = 0;
  filled_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  if (filled_ > 0) return true;
  if (std::ferror(file_)) error_ = lastSystemError();
  return false;
}

void TokenReader::readToken(std::string& holder) {
  if (endOfInput_ || failed_) {
    failed_ = true;
    return;
  }
  const char* bytes = buffer_.data();
  for (;;) {
    while (position_ < filled_ && kSpaceTable[static_cast<unsigned char>(bytes[position_])]) ++position_;
    if (position_ < filled_) break;
    if (!fill()) {
      endOfInput_ = failed_ = true;
      return;
    }
  }
  holder.clear();
  for (;;) {
    const std::size_t start = position_;
    while (position_ < filled_ && !kSpaceTable[static_cast<unsigned char>(bytes[position_])]) ++position_;
    holder.append(bytes + start, position_ - start);
    // The token ends before a white-space byte, which the next read skips.
    if (position_ < filled_) return;
    if (!fill()) {
      endOfInput_ = true;
      return;
    }
  }
}

void TokenReader::close() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

}  // namespace quorvane
