#include "classifier/identifiers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::classifier {
namespace {

TEST(IdentifiersTest, FragmentsOfPrintedText) {
  struct Case {
    const char* printed;
    const char* fragment;
  };
  const Case cases[] = {
      {"outlook", "outlook"},
      {"node-caps", "node_caps"},
      {"deg_malig", "deg_malig"},
      {"a__b", "a_b"},
      {"'(-inf-2.45]'", "inf_2_45"},
      {"<3", "lt_3"},
      {">=50K", "gt_eq_50K"},
      {"a+b", "a_plus_b"},
      {"  spaced  out  ", "spaced_out"},
      {"?", ""},
      {"\xc3\xa9t\xc3\xa9", "t"},
      {"2nd", "2nd"},
      {"abcdefghijklmnopqrstuvwxyzabcdefghijklm_opqrstuvwxyz", "abcdefghijklmnopqrstuvwxyzabcdefghijklm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printed);
    EXPECT_EQ(identifierFragment(c.printed), c.fragment);
  }
}

TEST(IdentifiersTest, KeywordsCollisionsAndTakenNames) {
  IdentifierSet members;
  std::vector<std::string> made;
  for (const char* printed : {"int", "if", "2nd", "?", "a/b", "a-b", "a_b_2", "NULL", "and", "_Bool", "class"}) {
    made.push_back(members.make("", printed));
  }
  EXPECT_EQ(made, (std::vector<std::string>{"int_", "if_", "x2nd", "x", "a_b", "a_b_2", "a_b_2_2", "NULL_", "and_",
                                            "Bool", "class_"}));

  IdentifierSet fileScope;
  fileScope.take("m_class_name");
  EXPECT_EQ(fileScope.make("m_class", "name"), "m_class_name_2");
  EXPECT_EQ(fileScope.make("m_class", "?"), "m_class");
  EXPECT_EQ(fileScope.make("m_class", ""), "m_class_2");
  EXPECT_EQ(fileScope.make("m_x", "yes"), "m_x_yes");
  EXPECT_EQ(fileScope.make("m_x", "yes!"), "m_x_yes_2");
}

TEST(IdentifiersTest, IdentifiersAndDefaultPrefixes) {
  EXPECT_TRUE(isIdentifier("weather"));
  EXPECT_TRUE(isIdentifier("_x9"));
  EXPECT_FALSE(isIdentifier(""));
  EXPECT_FALSE(isIdentifier("9x"));
  EXPECT_FALSE(isIdentifier("a-b"));
  EXPECT_FALSE(isIdentifier("caf\xc3\xa9"));
  EXPECT_EQ(prefixFromPath("data/weather.printout.txt"), "weather");
  EXPECT_EQ(prefixFromPath("my-tree"), "my_tree");
  EXPECT_EQ(prefixFromPath("dir.d/2nd.txt"), "model_2nd");
  EXPECT_EQ(prefixFromPath(".hidden"), "model");
}

}  // namespace
}  // namespace quorvane::classifier
