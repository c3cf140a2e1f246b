#ifndef QUORVANE_TESTS_SAMPLES_H
#define QUORVANE_TESTS_SAMPLES_H

// The learners' own printouts under tests/fixtures/samples, for the test
// binaries built with QUORVANE_SAMPLES (that folder's path).

#include <fstream>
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

}  // namespace quorvane::testing

#endif
