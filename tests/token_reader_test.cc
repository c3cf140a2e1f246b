#include "translator/token_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/temp_dir.h"

namespace quorvane {
namespace {

using testing::TempDir;

// Every token the reader delivers, read the way a pass reads them.
std::vector<std::string> readAll(const std::string& path) {
  TokenReader reader;
  reader.open(path);
  std::vector<std::string> tokens;
  std::string holder;
  while (!reader.atEnd() && !reader.hasFailed()) {
    holder.clear();
    reader.readToken(holder);
    if (!holder.empty()) tokens.push_back(holder);
  }
  return tokens;
}

TEST(TokenClassTest, ClassifiesByExactBytesInOrder) {
  struct Case {
    std::string token;
    TokenClass expected;
  };
  const Case cases[] = {
      {"(2.0)", TokenClass::Count},
      {"(", TokenClass::Count},
      {"(|", TokenClass::Count},  // the count test comes first
      {"|", TokenClass::Level},
      {"=", TokenClass::Test},
      {":", TokenClass::Leaf},
      {"", TokenClass::Name},
      {"size", TokenClass::Name},
      {"||", TokenClass::Name},
      {"==", TokenClass::Name},
      {"::", TokenClass::Name},
      {"=x", TokenClass::Name},
      {"large:", TokenClass::Name},
      {"|size", TokenClass::Name},
      {"2.0)", TokenClass::Name},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("token '" + c.token + "'");
    EXPECT_EQ(classifyToken(c.token), c.expected);
  }
}

TEST(TokenReaderTest, WhiteSpaceIsExactlySixBytes) {
  std::string spaces;
  for (int byte = 0; byte < 256; ++byte) {
    if (isListingSpace(static_cast<unsigned char>(byte))) spaces.push_back(static_cast<char>(byte));
  }
  EXPECT_EQ(spaces, std::string("\t\n\v\f\r "));
}

TEST(TokenReaderTest, SplitsOnEverySeparatorAndKeepsAllOtherBytes) {
  TempDir dir;
  std::string high;
  for (int byte = 0x80; byte <= 0xFF; ++byte) high.push_back(static_cast<char>(byte));
  const std::string withNul("a\0b", 3);
  const std::string path =
      dir.write("listing", "a\tb\nc\vd\fe\rf g\r\n" + withNul + " " + high + "  \xA0x");
  EXPECT_EQ(readAll(path),
            (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", withNul, high, "\xA0x"}));
}

TEST(TokenReaderTest, DeliversTokensLongerThanItsReadBuffer) {
  TempDir dir;
  const std::string longToken(3 * 1024 * 1024 + 17, 'x');
  const std::string path = dir.write("listing", "a " + longToken + " b");
  EXPECT_EQ(readAll(path), (std::vector<std::string>{"a", longToken, "b"}));
}

TEST(TokenReaderTest, StatesAfterATokenEndingTheListing) {
  TempDir dir;
  TokenReader reader;
  reader.open(dir.write("listing", "a b"));
  std::string holder = "kept";
  EXPECT_FALSE(reader.atEnd());
  EXPECT_FALSE(reader.hasFailed());

  reader.readToken(holder);
  EXPECT_EQ(holder, "a");
  EXPECT_FALSE(reader.atEnd());
  EXPECT_FALSE(reader.hasFailed());

  reader.readToken(holder);  // ended: delivered, but met the end
  EXPECT_EQ(holder, "b");
  EXPECT_TRUE(reader.atEnd());
  EXPECT_FALSE(reader.hasFailed());

  reader.readToken(holder);  // exhausted: nothing delivered, holder untouched
  EXPECT_EQ(holder, "b");
  EXPECT_TRUE(reader.atEnd());
  EXPECT_TRUE(reader.hasFailed());
  EXPECT_FALSE(reader.error());
}

TEST(TokenReaderTest, AReadThatFindsNoTokenEndsTheListingAndKeepsTheHolder) {
  struct Case {
    const char* name;
    std::string content;
    std::string holderAfter;  // what the empty read leaves in the holder
  };
  const Case cases[] = {
      {"final line break", "a\n", "a"},
      {"empty listing", "", "kept"},
      {"white space only", " \t\r\n\v\f", "kept"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TokenReader reader;
    reader.open(dir.write("listing", c.content));
    std::string holder = "kept";
    while (!reader.atEnd() && !reader.hasFailed()) reader.readToken(holder);
    EXPECT_EQ(holder, c.holderAfter);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_TRUE(reader.hasFailed());
    EXPECT_FALSE(reader.error());
  }
}

TEST(TokenReaderTest, FailedOpenSetsOnlyTheFailureFlagAndKeepsTheReason) {
  TempDir dir;
  TokenReader reader;
  reader.open(dir.file("missing"));
  EXPECT_FALSE(reader.atEnd());
  EXPECT_TRUE(reader.hasFailed());
  EXPECT_EQ(reader.error(), std::error_code(ENOENT, std::generic_category()));
  std::string holder = "kept";
  reader.readToken(holder);
  EXPECT_EQ(holder, "kept");
  EXPECT_FALSE(reader.atEnd());
}

TEST(TokenReaderTest, ReadErrorEndsTheListingAndKeepsTheReason) {
  TempDir dir;
  TokenReader reader;
  reader.open(dir.path().string());  // a directory opens, but cannot be read
  std::string holder = "kept";
  reader.readToken(holder);
  EXPECT_EQ(holder, "kept");
  EXPECT_TRUE(reader.atEnd());
  EXPECT_TRUE(reader.hasFailed());
  EXPECT_EQ(reader.error(), std::error_code(EISDIR, std::generic_category()));
}

TEST(TokenReaderTest, TwoReadersOnOneListingKeepTheirOwnPlace) {
  TempDir dir;
  const std::string path = dir.write("listing", "one two three\n");
  TokenReader first;
  TokenReader second;
  first.open(path);
  second.open(path);
  std::string firstHolder;
  std::string secondHolder;
  second.readToken(secondHolder);
  second.readToken(secondHolder);
  second.readToken(secondHolder);
  second.readToken(secondHolder);
  EXPECT_TRUE(second.atEnd());
  second.close();

  first.readToken(firstHolder);
  EXPECT_EQ(firstHolder, "one");
  EXPECT_FALSE(first.atEnd());
  EXPECT_FALSE(first.hasFailed());
}

}  // namespace
}  // namespace quorvane
