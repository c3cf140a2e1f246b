#ifndef QUORVANE_TESTS_CHECK_SUMMARY_H
#define QUORVANE_TESTS_CHECK_SUMMARY_H

#include <string>
#include <vector>

namespace quorvane::testing {

/// What a failed comparison of a header with the tree shows: why it could
/// not run (empty when it ran), then the first ten disagreements a line each
/// and, beyond ten, how many there were.
inline std::string summarizeCheck(const std::string& failure, const std::vector<std::string>& disagreements) {
  std::string text = failure;
  for (std::size_t i = 0; i < disagreements.size() && i < 10; ++i) text += disagreements[i] + "\n";
  if (disagreements.size() > 10) text += "... " + std::to_string(disagreements.size()) + " in all\n";
  return text;
}

}  // namespace quorvane::testing

#endif
