// libFuzzer entry for quorvane-classifier's predictions reader: every input must
// be refused with a well-formed diagnostic or read into a consistent whole
// (checkPredictionsInvariants).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/reader_invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string broken = quorvane::checkPredictionsInvariants(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "invariant broken: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
