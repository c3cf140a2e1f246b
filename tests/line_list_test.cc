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
  EXPECT_GT(list.blocks().size(), 1u);
  EXPECT_EQ(list.lines(), (std::vector<std::string>{"first", "", longLine, "last"}));
  EXPECT_EQ(list.text(), "first\n\n" + longLine + "\nlast\n");
}

TEST(LineListTest, EmptyListHasNoText) {
  const LineList list;
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(list.blocks().empty());
  EXPECT_TRUE(list.lines().empty());
}

}  // namespace
}  // namespace quorvane
