#ifndef QUORVANE_TESTS_VOTE_SHARES_H
#define QUORVANE_TESTS_VOTE_SHARES_H

// What a weighted vote's distribution is, worked out in the tests apart from
// the header: each class's sum of weights, exp(sum - largest) normalised.

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvane::testing {

/// The distribution of a weighted vote whose classes got `sums`.
inline std::vector<double> voteShares(std::vector<double> sums) {
  const double largest = *std::max_element(sums.begin(), sums.end());
  double total = 0;
  for (double& v : sums) {
    v = std::exp(v - largest);
    total += v;
  }
  for (double& v : sums) v /= total;
  return sums;
}

}  // namespace quorvane::testing

#endif
