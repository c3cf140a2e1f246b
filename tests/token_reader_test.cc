#include "translator/token_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/temp_dir.h"

namespace quorvane {
namespace {

using testing::TempDir;

// Both ways of finding white space, where this machine has both.
std::vector<SpaceScan> scans() {
  std::vector<SpaceScan> result{SpaceScan::Plain};
  if (runsVectorCode(SpaceScan::Vector)) result.push_back(SpaceScan::Vector);
  return result;
}
std::string scanName(SpaceScan scan) { return scan == SpaceScan::Plain ? "plain scan" : "vector scan"; }

// Every token the reader delivers, read the way a pass reads them.
std::vector<std::string> readAll(const std::string& path, SpaceScan scan = SpaceScan::Plain) {
  TokenReader reader;
  reader.open(path, scan);
  std::vector<std::string> tokens;
  std::string_view holder;
  while (!reader.atEnd() && !reader.hasFailed()) {
    holder = {};
    reader.readToken(holder);
    if (!holder.empty()) tokens.emplace_back(holder);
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
    if (isListingSpace(static_cast<char>(byte))) spaces.push_back(static_cast<char>(byte));
  }
  EXPECT_EQ(spaces, std::string("\t\n\v\f\r "));
}

// Both scans mark exactly the six bytes, and apart from them "|", whatever
// byte values surround them and wherever in a group of 64 they stand.
TEST(SpaceMaskTest, BothScansMarkExactlyTheWhiteSpaceAndBarBytes) {
  std::mt19937 random(7);
  std::vector<char> bytes(64 * 256 * 4);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Every byte value at every offset, then random bytes.
    bytes[i] = static_cast<char>(i < 64 * 256 ? (i / 64 + i) % 256 : random() % 256);
  }
  const std::size_t words = bytes.size() / 64;
  for (const SpaceScan scan : scans()) {
    SCOPED_TRACE(scanName(scan));
    std::vector<std::uint64_t> spaces(words);
    std::vector<std::uint64_t> bars(words);
    spaceMasker(scan)(bytes.data(), words, spaces.data(), bars.data());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      ASSERT_EQ((spaces[i / 64] >> (i % 64)) & 1, isListingSpace(bytes[i]) ? 1u : 0u) << "byte " << i;
      ASSERT_EQ((bars[i / 64] >> (i % 64)) & 1, bytes[i] == '|' ? 1u : 0u) << "byte " << i;
    }
  }
}

// The reader scans several bytes at a time, so every byte value is tried at
// every place within a scanned word, both inside a token and between two.
TEST(TokenReaderTest, EveryByteValueAtEveryOffsetSplitsOnlyIfWhiteSpace) {
  const std::string six = "\t\n\v\f\r ";
  std::string listing;
  std::vector<std::string> expected;
  for (int byte = 0; byte < 256; ++byte) {
    const char probe = static_cast<char>(byte);
    const bool isSpace = six.find(probe) != std::string::npos;
    for (std::size_t offset = 0; offset < 17; ++offset) {
      const std::string before(offset, 'a');
      listing += before + probe + "b\n";
      if (isSpace) {
        if (!before.empty()) expected.push_back(before);
        expected.push_back("b");
      } else {
        expected.push_back(before + probe + "b");
      }
    }
  }
  TempDir dir;
  const std::string path = dir.write("listing", listing);
  for (const SpaceScan scan : scans()) {
    SCOPED_TRACE(scanName(scan));
    EXPECT_EQ(readAll(path, scan), expected);
  }
}

// Tokens and the white space between them of every length from 1 to 80,
// so that they start and end at every place in a group of 64 bytes, cross
// from one group to the next and from one read buffer to the next; the
// last read is shorter than the ones before, leaving stale bits after it.
TEST(TokenReaderTest, TokensOfAnyLengthAtAnyPlaceInAGroup) {
  std::mt19937 random(20261222);
  const std::string six = "\t\n\v\f\r ";
  std::string listing;
  std::vector<std::string> expected;
  while (listing.size() < 5 * 65536 + 1000) {
    const std::size_t spaces = 1 + random() % 80;
    for (std::size_t i = 0; i < spaces; ++i) listing += six[random() % six.size()];
    std::string token;
    const std::size_t size = 1 + random() % 80;
    for (std::size_t i = 0; i < size; ++i) token += static_cast<char>('a' + random() % 26);
    listing += token;
    expected.push_back(token);
  }
  TempDir dir;
  const std::string path = dir.write("listing", listing);
  for (const SpaceScan scan : scans()) {
    SCOPED_TRACE(scanName(scan));
    EXPECT_EQ(readAll(path, scan), expected);
  }
}

std::string repeated(const std::string& text, std::size_t times) {
  std::string result;
  for (std::size_t n = 0; n < times; ++n) result += text;
  return result;
}

// A run of level markers is read as the tokens one by one would be: it
// goes on over any white space, stops at any other token, at the end of the
// buffer and (early) after a stretch of white space longer than a group of
// 64 bytes, and leaves the next read after the last marker it took.
TEST(TokenReaderTest, ReadLevelMarkersTakesOnlyOneByteMarkers) {
  struct Case {
    const char* name;
    std::string listing;  // begins with the marker "|"
    std::size_t markers;
    std::string next;  // the token the next read delivers
  };
  const std::string printed = repeated("|   ", 12);
  const Case cases[] = {
      {"a run", "| | | a", 2, "a"},
      {"tabs and line feeds between", "|\t|\n| a", 2, "a"},
      {"three spaces between, as learners print them", printed + "a = b", 11, "a"},
      {"a longer token ends it", "| || a", 0, "||"},
      {"a marker written against a name ends it", "|   |   |a = b", 1, "|a"},
      {"another marker ends it", "| = a", 0, "="},
      {"a marker last, without white space after it", "| |", 0, "|"},
      // Runs that go on from one group of 64 bytes to the next.
      {"a long run", printed + printed + printed + "a = b c d e f", 35, "a"},
      {"a long run ending in a longer token", printed + printed + "|x a = b c d e f", 23, "|x"},
      {"a long stretch of white space", "|" + std::string(100, ' ') + "| a", 0, "|"},
      // The 32,768th "|" is the last byte of the first read buffer, and the
      // token it begins goes on in the next one.
      {"a marker that may go on in the next buffer", "| " + repeated(" |", 32767) + "x a", 32766, "|x"},
  };
  TempDir dir;
  for (const SpaceScan scan : scans()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(scanName(scan) + ", " + c.name);
      TokenReader reader;
      reader.open(dir.write("listing", c.listing), scan);
      std::string_view holder;
      reader.readToken(holder);
      ASSERT_EQ(holder, "|");
      EXPECT_EQ(reader.readLevelMarkers(), c.markers);
      EXPECT_FALSE(reader.atEnd());
      reader.readToken(holder);
      EXPECT_EQ(holder, c.next);
    }
  }
}

// Runs of level markers with any white space between them, standing at
// every place in a group of 64 bytes and across read buffers: each run is
// read whole, whether in one call or, where a call stops early, in several,
// and the name after it, sometimes written against a "|", is the next token.
TEST(TokenReaderTest, ReadLevelMarkersAcrossGroupsAndBuffers) {
  std::mt19937 random(27);
  const std::string six = "\t\n\v\f\r ";
  std::string listing;
  std::vector<std::size_t> runs;
  std::vector<std::string> names;
  while (listing.size() < 3 * 65536) {
    const std::size_t markers = 1 + random() % 20;
    for (std::size_t n = 0; n < markers; ++n) {
      listing += '|';
      const std::size_t spaces = 1 + random() % (random() % 16 == 0 ? 80 : 4);
      for (std::size_t i = 0; i < spaces; ++i) listing += six[random() % six.size()];
    }
    names.push_back((random() % 4 == 0 ? "|n" : "n") + std::to_string(runs.size()));
    listing += names.back() + " ";
    runs.push_back(markers);
  }
  TempDir dir;
  const std::string path = dir.write("listing", listing);
  for (const SpaceScan scan : scans()) {
    SCOPED_TRACE(scanName(scan));
    TokenReader reader;
    reader.open(path, scan);
    std::vector<std::size_t> read;
    std::size_t markers = 0;
    std::string_view holder;
    while (!reader.atEnd() && !reader.hasFailed()) {
      holder = {};
      reader.readToken(holder);
      if (holder == "|") {
        markers += 1 + reader.readLevelMarkers();
      } else if (!holder.empty()) {
        ASSERT_EQ(holder, names[read.size()]);
        read.push_back(markers);
        markers = 0;
      }
    }
    EXPECT_EQ(read, runs);
  }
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

// The holder shows bytes of the read buffer; reads that refill the buffer
// and find no token must leave what it shows unchanged.
TEST(TokenReaderTest, HolderKeepsItsTokenWhileLaterReadsRefillTheBuffer) {
  TempDir dir;
  const std::size_t mebibyte = std::size_t{1} << 20;
  for (const std::size_t tokenEnd : {mebibyte - 1, mebibyte, mebibyte + 1, 2 * mebibyte - 1}) {
    SCOPED_TRACE("token ending at byte " + std::to_string(tokenEnd));
    TokenReader reader;
    reader.open(dir.write("listing", std::string(tokenEnd - 2, ' ') + "ab" + std::string(3 * mebibyte, '\n')));
    std::string_view holder;
    reader.readToken(holder);
    EXPECT_EQ(holder, "ab");
    reader.readToken(holder);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_TRUE(reader.hasFailed());
    EXPECT_EQ(holder, "ab");
  }
}

TEST(TokenReaderTest, StatesAfterATokenEndingTheListing) {
  TempDir dir;
  TokenReader reader;
  reader.open(dir.write("listing", "a b"));
  std::string_view holder = "kept";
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
    std::string_view holder = "kept";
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
  std::string_view holder = "kept";
  reader.readToken(holder);
  EXPECT_EQ(holder, "kept");
  EXPECT_FALSE(reader.atEnd());
}

TEST(TokenReaderTest, ReadErrorEndsTheListingAndKeepsTheReason) {
  TempDir dir;
  TokenReader reader;
  reader.open(dir.path().string());  // a directory opens, but cannot be read
  std::string_view holder = "kept";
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
  std::string_view firstHolder;
  std::string_view secondHolder;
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

// The listing is read once, front to back, through the one open: bytes
// appended while it is read are read in their turn, and a file renamed over
// its path meanwhile is not read at all.
TEST(TokenReaderTest, ReadsTheOpenedListingFrontToBackWhileItChanges) {
  TempDir dir;
  const std::string path = dir.write("listing", "one two ");
  TokenReader reader;
  reader.open(path);
  std::string_view holder;
  reader.readToken(holder);
  EXPECT_EQ(holder, "one");
  {
    std::ofstream append(path, std::ios::binary | std::ios::app);
    append << "three\n";
  }
  std::filesystem::rename(dir.write("other", "other listing\n"), path);
  std::vector<std::string> rest;
  while (!reader.atEnd() && !reader.hasFailed()) {
    holder = {};
    reader.readToken(holder);
    if (!holder.empty()) rest.emplace_back(holder);
  }
  EXPECT_EQ(rest, (std::vector<std::string>{"two", "three"}));
  EXPECT_FALSE(reader.error());
}

}  // namespace
}  // namespace quorvane
