/*
 * Checks that a list of lines keeps order and count across blocks, through a splice and when
 * empty, comparing what it reads back with plain strings and vectors.
 */
#include "translator/line_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane {
namespace {

TEST(LineListTest, KeepsLinesInOrderAcrossBlocks) {
  LineList list;
  const std::string longLine(3 * 1024 * 1024, 'x');  // spans several blocks
  list.append("first");
  list.append("");
  list.append(longLine);
  list.append("last");
  EXPECT_EQ(list.size(), 4u);
  // Without a second block, order across blocks would go untested.
  EXPECT_GT(list.blocks().size(), 1u);
  EXPECT_EQ(list.lines(), (std::vector<std::string>{"first", "", longLine, "last"}));
  // A line feed ends the last line too; the empty line adds one of its own.
  EXPECT_EQ(list.text(), "first\n\n" + longLine + "\nlast\n");
}

TEST(LineListTest, SpliceMovesLinesAfterThoseAlreadyThereAndAppendingGoesOn) {
  const std::string longLine(5000, 'y');  // past the first block of the tail
  struct Case {
    const char* name;
    std::vector<std::string> head;
    std::vector<std::string> tail;
  };
  const Case cases[] = {
      {"both filled", {"a", "b"}, {"c", longLine, "d"}},
      {"empty head", {}, {"c", longLine}},
      {"empty tail", {"a"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineList head;
    LineList tail;
    for (const std::string& line : c.head) head.append(line);
    for (const std::string& line : c.tail) tail.append(line);
    head.splice(std::move(tail));
    head.append("after");
    // Built from the case, as the local tail is moved from: "both filled" gives a, b, c, longLine,
    // d, after, so size 6.
    std::vector<std::string> expected = c.head;
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    expected.push_back("after");
    EXPECT_EQ(head.lines(), expected);
    EXPECT_EQ(head.size(), expected.size());
    // Reading tail after the move is deliberate: splice must leave it without lines or blocks.
    EXPECT_TRUE(tail.empty());
    EXPECT_TRUE(tail.blocks().empty());
  }
}

TEST(LineListTest, EmptyListHasNoText) {
  const LineList list;
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(list.blocks().empty());
  EXPECT_TRUE(list.lines().empty());
}

}  // namespace
}  // namespace quorvane
