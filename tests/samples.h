#ifndef QUORVANE_TESTS_SAMPLES_H
#define QUORVANE_TESTS_SAMPLES_H

// The learners' own printouts under tests/fixtures/samples, for the test
// binaries built with QUORVANE_SAMPLES (that folder's path).

#include <cstddef>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace quorvane::testing {

/// The bytes of the sample `folder/name`; "" and a test failure when it
/// cannot be read.
inline std::string sample(const std::string& name) {
  std::ifstream in(std::string(QUORVANE_SAMPLES) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

/// `text` with its line `number` (from 1) replaced, or dropped when
/// `replacement` is nullopt; with `insert`, the replacement put before it.
inline std::string editLine(const std::string& text, std::size_t number, std::optional<std::string> replacement,
                            bool insert = false) {
  std::istringstream in(text);
  std::string out;
  std::string line;
  for (std::size_t n = 1; std::getline(in, line); ++n) {
    if (n != number) {
      out += line + "\n";
      continue;
    }
    if (replacement) out += *replacement + "\n";
    if (insert) out += line + "\n";
  }
  return out;
}

}  // namespace quorvane::testing

#endif
