#ifndef QUORVANE_BENCH_OUTPUT_BUFFER_H
#define QUORVANE_BENCH_OUTPUT_BUFFER_H

#include <cstdio>
#include <string>

namespace quorvane::bench {

/// Standard output built in large pieces, so that a generator is never the
/// bottleneck of the benchmark that waits for it.
class Output {
 public:
  ~Output() { flush(); }
  void put(const std::string& text) {
    buffer_ += text;
    if (buffer_.size() >= (1u << 20)) flush();
  }
  void flush() {
    std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
    buffer_.clear();
  }

 private:
  std::string buffer_;
};

}  // namespace quorvane::bench

#endif
