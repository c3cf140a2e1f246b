/*
 * Checks how printed text is turned into C identifiers, from one fragment up to all the names of a
 * generated header. A fragment alone carries no guarantee of being unique or even non-empty, so
 * the later tests cover what is added to it: a keyword suffix, a stem, a member number or a
 * collision number. IdentifierSet and HeaderNames remember the names they gave out, so the order
 * of calls within a test decides the expected results. The closing tests check that headers whose
 * prefixes extend one another share no name.
 */
#include "classifier/identifiers.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvane::classifier {
namespace {

TEST(IdentifiersTest, FragmentsOfPrintedText) {
  struct Case {
    const char* printed;
    const char* fragment;
  };
  // A run of other characters becomes one underscore, and none is left at either end:
  // '(-inf-2.45]' gives inf_2_45. Comparison signs and the plus become words, so <3 stays distinct
  // from a bare 3. A fragment may be empty or begin with a digit, which callers must handle. The
  // last input has 39 letters before its underscore; the shortened result ends there, without the
  // underscore.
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
  // The order matters: a/b takes a_b, so a-b becomes a_b_2, and the text a_b_2 then finds its own
  // name taken and becomes a_b_2_2. _Bool needs no keyword suffix because its leading underscore
  // is dropped first.
  for (const char* printed : {"int", "if", "2nd", "?", "a/b", "a-b", "a_b_2", "NULL", "and", "_Bool", "class"}) {
    made.push_back(members.make("", printed));
  }
  EXPECT_EQ(made, (std::vector<std::string>{"int_", "if_", "x2nd", "x", "a_b", "a_b_2", "a_b_2_2", "NULL_", "and_",
                                            "Bool", "class_"}));

  IdentifierSet fileScope;
  // A name reserved with take counts as used, so the first make already gets number 2.
  fileScope.take("m_class_name");
  EXPECT_EQ(fileScope.make("m_class", "name"), "m_class_name_2");
  // Text with an empty fragment yields the stem alone, with no trailing underscore; the empty text
  // after it collides with that and is numbered.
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
  // The directory and everything from the first dot of the file name are dropped. A stem starting
  // with a digit gets model_ in front, and an empty one becomes model.
  EXPECT_EQ(prefixFromPath("data/weather.printout.txt"), "weather");
  EXPECT_EQ(prefixFromPath("my-tree"), "my_tree");
  EXPECT_EQ(prefixFromPath("dir.d/2nd.txt"), "model_2nd");
  EXPECT_EQ(prefixFromPath(".hidden"), "model");
}

TEST(IdentifiersTest, PrefixesReservedToTheImplementationAreRefused) {
  for (const char* good : {"tree", "a", "T9", "tree_set", "x_y_z", "model_2nd"}) {
    SCOPED_TRACE(good);
    EXPECT_EQ(prefixProblem(good), "");
  }
  struct Case {
    const char* prefix;
    const char* rule;  // a part of the message
  };
  // Where several rules are broken, the leading underscore is reported first: __x also holds a
  // double underscore, and _ also ends in one.
  const Case bad[] = {
      {"", "C identifier"},        {"9tree", "C identifier"},  {"a-b", "C identifier"},
      {"caf\xc3\xa9", "C identifier"}, {"_", "begin with '_'"}, {"_tree", "begin with '_'"},
      {"_Bool", "begin with '_'"}, {"__x", "begin with '_'"},  {"tr__ee", "hold '__'"},
      {"tree_", "end in '_'"},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.prefix);
    EXPECT_NE(prefixProblem(c.prefix).find(c.rule), std::string::npos) << prefixProblem(c.prefix);
  }
  // Every default prefix is one the writer takes.
  for (const char* path : {"data/weather.printout.txt", "2nd.txt", ".hidden", "-", "a__b", "_x_.txt", "tree_"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(prefixProblem(prefixFromPath(path)), "") << prefixFromPath(path);
  }
}

TEST(IdentifiersTest, MembersAreNumberedAndKeepThePrintedName) {
  // The index counts from 0 but the printed number from 1. The leading a and number also keep
  // SIZE_MAX and if from being a macro or keyword, so no suffix is needed.
  EXPECT_EQ(memberName(0, "outlook"), "a1_outlook");
  EXPECT_EQ(memberName(2, "SIZE_MAX"), "a3_SIZE_MAX");
  EXPECT_EQ(memberName(3, "?"), "a4");
  EXPECT_EQ(memberName(4, "if"), "a5_if");
  // Names that make one fragment stay apart by their numbers.
  EXPECT_NE(memberName(5, "a-b"), memberName(6, "a_b"));
}

TEST(IdentifiersTest, MadeNamesEndInThePrefixLengthAndStayUnique) {
  HeaderNames names("tree");
  EXPECT_EQ(names.fixed("set"), "tree_set");
  EXPECT_EQ(names.fixed("class_name"), "tree_class_name");
  // A tail that is not accepted as fixed throws instead of yielding a name.
  EXPECT_THROW(names.fixed("set_input"), std::logic_error);
  // The final 4 is the length of "tree". A collision number goes before it, so "yes!" gives
  // yes_2_4, and "yes 2", whose fragment is yes_2, must move on to yes_2_2_4.
  EXPECT_EQ(names.made("class", "yes"), "tree_class_yes_4");
  EXPECT_EQ(names.made("class", "yes!"), "tree_class_yes_2_4");
  EXPECT_EQ(names.made("class", "yes 2"), "tree_class_yes_2_2_4");
  EXPECT_EQ(names.made("class", "?"), "tree_class_4");
  EXPECT_EQ(names.made("outlook", "set"), "tree_outlook_set_4");
  EXPECT_EQ(names.made("", "x"), "tree_x_4");
  EXPECT_EQ(names.guard(0xff), "tree_header_00000000000000ff_");
}

TEST(IdentifiersTest, FixedTailsHoldNoOtherTailAfterAnUnderscore) {
  const std::vector<std::string_view>& tails = HeaderNames::fixedTails();
  const std::set<std::string_view> unique(tails.begin(), tails.end());
  EXPECT_EQ(unique.size(), tails.size());
  for (const std::string_view tail : tails) {
    SCOPED_TRACE(std::string(tail));
    EXPECT_TRUE(isIdentifier(tail));
    // Made names end in a digit and guards in an underscore, so a fixed name ending in neither
    // cannot equal one of them.
    EXPECT_TRUE(tail.back() != '_' && !(tail.back() >= '0' && tail.back() <= '9'));
    for (const std::string_view other : tails) {
      const std::string suffix = "_" + std::string(other);
      // If both x_name and name were tails, prefix tree with the first and prefix tree_x with the
      // second would give one name. The size test comes first because the subtraction would wrap
      // around for a longer suffix.
      EXPECT_FALSE(tail.size() > suffix.size() && tail.substr(tail.size() - suffix.size()) == suffix) << other;
    }
  }
}

// Every name a header of `prefix` could declare from `texts`: its fixed
// names, its guards, and the names made from the texts with each text or
// tail as a stem.
std::set<std::string> namesOf(const std::string& prefix, const std::vector<std::string>& texts) {
  HeaderNames names(prefix);
  std::set<std::string> all;
  for (const std::string_view tail : HeaderNames::fixedTails()) all.insert(names.fixed(tail));
  all.insert(names.guard(0));
  all.insert(names.guard(0x123456789abcdefULL));
  std::vector<std::string> stems = {"", "class"};
  for (const std::string& text : texts) stems.push_back(identifierFragment(text));
  for (const std::string& stem : stems) {
    for (const std::string& text : texts) {
      all.insert(names.made(stem, text));
      all.insert(names.made(stem, text));  // the numbered second
    }
  }
  return all;
}

TEST(IdentifiersTest, NestingPrefixesNeverMakeOneName) {
  // Texts that spell the other prefixes' parts: fixed tails, tails after a
  // stem, numbers, the guard's words.
  std::vector<std::string> texts = {"set", "input", "class", "name", "count", "class_name", "set_input",
                                    "class_count", "4", "8", "set_4", "yes_4", "2", "header", "x", "?",
                                    "tree", "tree_set", "nodes", "header_0000000000000000"};
  for (const std::string_view tail : HeaderNames::fixedTails()) texts.emplace_back(tail);
  // Several prefixes look like names made under "tree": tree_x_4 is exactly what it makes from x.
  // Others have equal lengths, such as tree_set and tree_x_4, where the length at the end cannot
  // tell names apart and the prefixes themselves must.
  const std::vector<std::string> prefixes = {"tree", "tree_set", "tree_class", "tree_set_input", "tree_class_name",
                                             "tree_4", "tree_header", "tree_x_4", "tree_set_4"};
  std::vector<std::set<std::string>> names;
  for (const std::string& prefix : prefixes) names.push_back(namesOf(prefix, texts));
  for (std::size_t i = 0; i < prefixes.size(); ++i) {
    // Sharing a name is symmetric, so each pair is compared once, in one direction.
    for (std::size_t j = i + 1; j < prefixes.size(); ++j) {
      SCOPED_TRACE(prefixes[i] + " and " + prefixes[j]);
      for (const std::string& name : names[i]) EXPECT_EQ(names[j].count(name), 0u) << name;
    }
  }
}

}  // namespace
}  // namespace quorvane::classifier
