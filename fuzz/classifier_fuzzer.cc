// libFuzzer entry for quorvane-classifier's reader and header writer: every
// input must be rejected with well-formed diagnostics or give a header that
// keeps the invariants of checkClassifierHeader.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/classifier_invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string broken = quorvane::checkClassifierInvariants(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "invariant broken: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
