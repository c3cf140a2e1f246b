// libFuzzer entry: every input must translate into a header that keeps the
// invariants of checkHeaderInvariants.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/header_invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string broken = quorvane::checkHeaderInvariants(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "invariant broken: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
