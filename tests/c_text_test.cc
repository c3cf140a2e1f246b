#include "classifier/c_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace quorvane::classifier {
namespace {

TEST(CTextTest, PrintedTextInStringsAndComments) {
  struct Case {
    const char* text;
    const char* literal;
    const char* comment;
  };
  const Case cases[] = {
      {"plain", "\"plain\"", "plain"},
      {"a\"b\\c", "\"a\\\"b\\\\c\"", "a\"b\\c"},
      // A trigraph would turn ??/ into a backslash: '?' is escaped in a
      // string, and a backslash goes between two in a comment.
      {"what?\?/", "\"what\\?\\?/\"", "what?\\?/"},
      // An octal escape has three digits, so a digit after it stays a digit.
      {"\x01" "7", "\"\\0017\"", "\\0017"},
      {"\xc3\xa9", "\"\\303\\251\"", "\\303\\251"},
      // Neither `*/` nor `/*` in a comment.
      {"a*/b/*c", "\"a*/b/*c\"", "a* /b/ *c"},
      // The ends of printable ASCII: ' ' and '~' kept, the bytes past them escaped.
      {" ~\x1f\x7f", "\" ~\\037\\177\"", " ~\\037\\177"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string literal, comment;
    appendStringLiteral(literal, c.text);
    appendCommentText(comment, c.text);
    EXPECT_EQ(literal, c.literal);
    EXPECT_EQ(comment, c.comment);
  }
}

TEST(CTextTest, DoublesReadBackAsTheyWere) {
  EXPECT_EQ(doubleText(0), "0");
  EXPECT_EQ(doubleText(-0.0), "-0.0");
  EXPECT_EQ(doubleText(3), "3");
  EXPECT_EQ(doubleText(-9007199254740992.0), "-9007199254740992");
  EXPECT_EQ(doubleText(0.1), "0.1");
  EXPECT_EQ(doubleText(1e300), "1e+300");
  EXPECT_EQ(doubleText(NAN), "NAN");
  EXPECT_EQ(doubleText(-HUGE_VAL), "-HUGE_VAL");
  // Beyond 2^53 a whole number is written as a double, which reads back exactly.
  EXPECT_EQ(doubleText(18014398509481984.0), "18014398509481984.0");
}

TEST(CTextTest, FragmentsFilledAtTheirSlots) {
  std::string out = "x ";
  appendFilled(out, "static inline int $prefix$_$tail$(void) { return $$1 + $value$; }\n",
               {{"prefix", "tree"}, {"tail", "one"}, {"value", "2"}});
  EXPECT_EQ(out, "x static inline int tree_one(void) { return $1 + 2; }\n");
  std::string unused;
  EXPECT_THROW(appendFilled(unused, "$missing$", {{"prefix", "tree"}}), std::logic_error);
  EXPECT_THROW(appendFilled(unused, "a $open", {}), std::logic_error);
}

TEST(CTextTest, FingerprintsDependOnEveryByte) {
  std::uint64_t a = 0xcbf29ce484222325ULL, b = a, c = a;
  addToFingerprint(a, "0123456789abcdef!");
  addToFingerprint(b, "0123456789abcdef!");
  addToFingerprint(c, "0123456789abcdeg!");
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // The guards of headers already made: the same function of the bytes,
  // eight a step and the rest one by one, in whatever pieces they come.
  EXPECT_EQ(a, 0xace86991f810a59fULL);
  std::uint64_t pieces = kFingerprintStart;
  addToFingerprint(pieces, "#ifndef");
  addToFingerprint(pieces, " a header of twenty-three bytes\n");
  addToFingerprint(pieces, "");
  EXPECT_EQ(pieces, 0xd92f9bcc0b1f7421ULL);
}

}  // namespace
}  // namespace quorvane::classifier
