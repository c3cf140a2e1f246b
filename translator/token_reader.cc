#include "translator/token_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

namespace quorvane {

namespace {

// Small enough that each read lands in the core's cache, where the scan
// that follows finds it; large enough that system calls cost nothing.
// The fuzzing build makes it tiny, so that tokens cross buffers all the time.
#ifdef QUORVANE_READ_SIZE
constexpr std::size_t kReadSize = QUORVANE_READ_SIZE;
#else
constexpr std::size_t kReadSize = std::size_t{1} << 16;
#endif

std::error_code lastSystemError() {
  // Some C libraries report a stream error without setting errno.
  return {errno != 0 ? errno : EIO, std::generic_category()};
}

// The buffer holds a read, then at least one space, up to a whole number
// of 64-byte groups: at least 64 bytes past the read, so that kPieceSlack
// bytes of the buffer follow any token in it.
constexpr std::size_t kBufferSize = (kReadSize / 64 + 2) * 64;
static_assert(kBufferSize >= kReadSize + 64 && kPieceSlack <= 64);

}  // namespace

TokenReader::~TokenReader() { close(); }

void TokenReader::open(const std::string& path, SpaceScan scan) {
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
  masker_ = spaceMasker(scan);
  if (!buffer_) {
    buffer_.reset(new char[kBufferSize]);
    spaceMasks_.reset(new std::uint64_t[kBufferSize / 64]);
    barMasks_.reset(new std::uint64_t[kBufferSize / 64]());
  }
  // Nothing read yet: all white space, so the first read refills.
  std::fill(spaceMasks_.get(), spaceMasks_.get() + kBufferSize / 64, ~std::uint64_t{0});
}

bool TokenReader::fill() {
  if (file_ == nullptr) return false;
  errno = 0;
  const std::size_t count = std::fread(buffer_.get(), 1, kReadSize, file_);
  if (count == 0) {
    if (std::ferror(file_)) error_ = lastSystemError();
    return false;
  }
  position_ = 0;
  filled_ = count;
  // White space after the data, to the end of its 64-byte group, ends every
  // scan for the end of a token without a bounds test.
  const std::size_t words = count / 64 + 1;
  std::memset(buffer_.get() + count, ' ', words * 64 - count);
  masker_(buffer_.get(), words, spaceMasks_.get(), barMasks_.get());
  return true;
}

bool TokenReader::refill(std::string_view& holder) {
  const std::less<const char*> before;
  const char* first = buffer_.get();
  if (!holder.empty() && !before(holder.data(), first) && before(holder.data(), first + kBufferSize)) {
    spill_.assign(holder);
    holder = spill_.view();
  }
  return fill();
}

void TokenReader::readTokenAcrossBuffers(std::string_view& holder) {
  const char* bytes = buffer_.get();
  for (;;) {
    position_ = firstToken(position_);
    if (position_ < filled_) break;
    if (!refill(holder)) {
      endOfInput_ = failed_ = true;
      return;
    }
  }
  const std::size_t start = position_;
  position_ = firstSpace(start);
  // The token ends before a white-space byte, which the next read skips.
  if (position_ < filled_) {
    holder = std::string_view(bytes + start, position_ - start);
    return;
  }
  // The token reaches the end of the buffer and may go on in the next one.
  spill_.assign(std::string_view(bytes + start, position_ - start));
  while (fill()) {
    position_ = firstSpace(0);
    spill_.append(std::string_view(bytes, position_));
    if (position_ < filled_) break;
  }
  if (position_ >= filled_) endOfInput_ = true;
  holder = spill_.view();
}

void TokenReader::close() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

}  // namespace quorvane
