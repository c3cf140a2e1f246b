#include "printout/model.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace quorvane::printout {
namespace {

std::vector<std::size_t> codesOf(const CodeList& list) { return {list.begin(), list.end()}; }

// A node's value codes: held in the node up to two, in a block of their own
// past that, the same list to every reader across copies and moves.
TEST(CodeList, HoldsItsCodesAcrossGrowthCopiesAndMoves) {
  for (std::size_t count = 0; count <= 9; ++count) {
    SCOPED_TRACE(count);
    std::vector<std::size_t> expected;
    CodeList list;
    for (std::size_t c = 1; c <= count; ++c) {
      list.push_back(c * 1000003);
      expected.push_back(c * 1000003);
    }
    ASSERT_EQ(list.size(), count);
    EXPECT_EQ(list.empty(), count == 0);
    EXPECT_EQ(codesOf(list), expected);
    if (count > 0) {
      EXPECT_EQ(list.front(), expected.front());
      EXPECT_EQ(list.back(), expected.back());
      EXPECT_EQ(list[count - 1], expected.back());
    }

    CodeList copy = list;
    EXPECT_EQ(copy, list);
    EXPECT_EQ(codesOf(CodeList(expected)), expected);
    CodeList assigned{7};
    assigned = copy;
    EXPECT_EQ(codesOf(assigned), expected);
    CodeList moved = std::move(copy);
    EXPECT_EQ(codesOf(moved), expected);
    CodeList moveAssigned{1, 2, 3};
    moveAssigned = std::move(moved);
    EXPECT_EQ(codesOf(moveAssigned), expected);
    // The copy is its own: rewriting it leaves the original as it was.
    for (auto& code : assigned) code = 5;
    EXPECT_EQ(codesOf(list), expected);
    if (count > 0) {
      EXPECT_NE(assigned, list);
    }
  }
}

// The node's 32-bit fields read and write as sizes up to 2^32 - 1.
TEST(Index32, KeepsEverySizeBelowTwoToTheThirtyTwo) {
  Node node;
  node.end = 4294967295u;
  node.line = 1;
  node.line += 41;
  EXPECT_EQ(std::size_t{node.end}, 4294967295u);
  EXPECT_EQ(node.line, 42u);
  EXPECT_LT(node.line, node.end);
}

}  // namespace
}  // namespace quorvane::printout
