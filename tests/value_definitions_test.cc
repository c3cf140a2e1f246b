#include "translator/value_definitions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/temp_dir.h"
#include "translator/tree_translator.h"

namespace quorvane {
namespace {

using testing::TempDir;

// The definition block of the header for `listing`: the lines before
// "void out(){". The values are gathered in translateTree's one pass.
std::vector<std::string> definitionBlock(const std::string& listing) {
  TempDir dir;
  LineList lines;
  EXPECT_FALSE(translateTree(dir.write("tree.txt", listing), "v.", "r", lines));
  std::vector<std::string> block = lines.lines();
  const auto function = std::find(block.begin(), block.end(), "void out(){");
  EXPECT_NE(function, block.end());
  block.erase(function, block.end());
  return block;
}

TEST(DefineValuesTest, WorkedExampleGivesEightLines) {
  const std::string listing =
      "signal = stop : halt (12.0)\n"
      "signal = go\n"
      "| road = clear : go (7.0)\n"
      "| road = blocked : halt (3.0)\n"
      "signal = slow : slow (5.0)\n";
  EXPECT_EQ(definitionBlock(listing),
            (std::vector<std::string>{"", "#define stop 0", "#define halt 0", "#define go 0",
                                      "#define clear 0", "#define blocked 0", "#define slow 0", ""}));
}

TEST(DefineValuesTest, EdgeCases) {
  struct Case {
    const char* name;
    std::string listing;
    std::vector<std::string> values;  // in the order of their definition lines
  };
  const Case cases[] = {
      {"empty listing", "", {}},
      {"white space only", " \n\t\r\n", {}},
      {"no markers", "size colour (2.0) | weight\n", {}},
      {"one line each for a value repeated as test and class value", "a = x : x (1)\nb = y : x (1)\n",
       {"x", "y"}},
      {"letter case counts", "a = X\na = x\n", {"X", "x"}},
      {"values copied as they are", "a = 1.5-(x) : \xC3\xA9t\xC3\xA9 (1)\n", {"1.5-(x)", "\xC3\xA9t\xC3\xA9"}},
      {"count token after a leaf marker", "a = x : (1.0)\n", {"x", "(1.0)"}},
      {"leaf marker after a test marker", "a = : y (1)\n", {":"}},
      {"test marker last", "a =", {"="}},
      {"test marker last, then a line break", "a =\n", {"="}},
      {"leaf marker last", "a = x :\n", {"x", ":"}},
      {"colon written against the value", "size = large: no (3.0)\n", {"large:"}},
      {"marker joined to other bytes", "a == x\na =: y\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> expected{""};
    for (const std::string& value : c.values) expected.push_back("#define " + value + " 0");
    expected.push_back("");
    EXPECT_EQ(definitionBlock(c.listing), expected);
  }
}

// Past a few hundred thousand values the lookups run a few values behind
// the tokens; the order of first occurrence must not change, repeats close
// together and far apart alike.
TEST(DefineValuesTest, ManyValuesKeepTheOrderOfFirstOccurrence) {
  // Distinct for every i below the prime 300007, and in no sorted order.
  const auto name = [](long long i) { return "v" + std::to_string(i * 7919 % 300007); };
  std::string listing;
  std::vector<std::string> expected{""};
  for (long long i = 0; i < 300000; ++i) {
    // Each line brings a new value; its class value is one a few values
    // back (new only on the first lines), and now and then a test repeats
    // a value from far back.
    const std::string back = i >= 3 ? name(i - 3) : "w" + std::to_string(i);
    listing += "a = " + name(i) + " : " + back + " (1)\n";
    expected.push_back("#define " + name(i) + " 0");
    if (i < 3) expected.push_back("#define " + back + " 0");
    if (i % 1000 == 999) listing += "b = " + name(i - 900) + "\n";
  }
  expected.push_back("");
  EXPECT_EQ(definitionBlock(listing), expected);
}

TEST(DefineValuesTest, AppendsOneLinePerValueInOrderBetweenEmptyLines) {
  ValueList values;
  LineList lines;
  defineValues(values, lines);
  EXPECT_EQ(lines.lines(), (std::vector<std::string>{"", ""}));

  appendValue("b", values);
  appendValue("a", values);
  lines.append("kept");
  defineValues(values, lines);
  EXPECT_EQ(lines.lines(), (std::vector<std::string>{"", "", "kept", "", "#define b 0", "#define a 0", ""}));
}

TEST(ContainsValueTest, MatchesExactBytesOnly) {
  ValueList list;
  EXPECT_FALSE(containsValue("a", list));
  appendValue("a", list);
  appendValue(std::string("b\0c", 3), list);
  EXPECT_TRUE(containsValue("a", list));
  EXPECT_TRUE(containsValue(std::string("b\0c", 3), list));
  EXPECT_FALSE(containsValue("A", list));
  EXPECT_FALSE(containsValue("b", list));
  EXPECT_FALSE(containsValue("a ", list));
  ASSERT_EQ(list.count, 2u);
  EXPECT_EQ(valueAt(list, 0), "a");
  EXPECT_EQ(valueAt(list, 1), std::string("b\0c", 3));
}

TEST(ContainsValueTest, FindsEveryValueAsTheIndexGrows) {
  ValueList list;
  for (int i = 0; i < 20000; ++i) appendValue("value" + std::to_string(i), list);
  for (int i = 0; i < 20000; ++i) {
    ASSERT_TRUE(containsValue("value" + std::to_string(i), list)) << i;
    ASSERT_FALSE(containsValue("value" + std::to_string(i) + "x", list)) << i;
  }
  EXPECT_EQ(valueAt(list, 12345), "value12345");
}

}  // namespace
}  // namespace quorvane
