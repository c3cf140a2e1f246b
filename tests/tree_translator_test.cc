#include "translator/tree_translator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/temp_dir.h"

namespace quorvane {
namespace {

using testing::TempDir;
using Lines = std::vector<std::string>;

// The header's lines for `listing`. Both ways of finding white space must
// give the same header; where the machine has both, both are run.
Lines translate(const std::string& listing, const std::string& nameVariableIf = "v.",
                const std::string& nameVariableResult = "r") {
  TempDir dir;
  const std::string path = dir.write("tree.txt", listing);
  LineList plain;
  // A std::error_code is true when it holds an error, so EXPECT_FALSE demands success.
  EXPECT_FALSE(translateTree(path, nameVariableIf, nameVariableResult, plain, SpaceScan::Plain));
  if (runsVectorCode(SpaceScan::Vector)) {
    LineList vector;
    EXPECT_FALSE(translateTree(path, nameVariableIf, nameVariableResult, vector, SpaceScan::Vector));
    // Compares text() and not lines(), since lines() drops a last line that has no line break.
    EXPECT_EQ(vector.text(), plain.text()) << "the scans disagree";
  }
  return plain.lines();
}

// The lines from "void out(){" to the end, after the definition block.
Lines function(const Lines& header) {
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (header[i] == "void out(){") return Lines(header.begin() + static_cast<std::ptrdiff_t>(i), header.end());
  }
  // An empty result fails the calling test, as each expected body starts with "void out(){".
  return {};
}

const char kWorkedExample[] =
    "size = small\n"
    "| colour = red : yes (2.0)\n"
    "| colour = blue\n"
    "| | weight = light : yes (1.0)\n"
    "| | weight = heavy : no (1.0)\n"
    "size = large : no (3.0)\n";

// Definitions follow first use: "yes" ends two leaves but is defined once, after "red". After the
// leaf at weight = heavy the listing returns to the top level, so three braces close weight,
// colour and size in one line before the else. Tabs count as expected bytes, and they do not
// simply follow depth: the leaf under light has three, the one under heavy two.
TEST(TranslateTreeTest, WorkedExample) {
  EXPECT_EQ(translate(kWorkedExample, "item.", "answer"),
            (Lines{"",
                   "#define small 0",
                   "#define red 0",
                   "#define yes 0",
                   "#define blue 0",
                   "#define light 0",
                   "#define heavy 0",
                   "#define no 0",
                   "#define large 0",
                   "",
                   "void out(){",
                   "if(item.size == small){",
                   "\tif(item.colour == red){",
                   "\t\t\tanswer = yes;",
                   "\t}else",
                   "\tif(item.colour == blue){",
                   "\t\tif(item.weight == light){",
                   "\t\t\tanswer = yes;",
                   "\t}else",
                   "\t\tif(item.weight == heavy){",
                   "\t\tanswer = no;",
                   "\t\t\t}}}else",
                   "if(item.size == large){",
                   "\t\tanswer = no;",
                   "\t}else",
                   "{}",
                   "}"}));
}

TEST(TranslateTreeTest, CrlfLineEndsAndNoFinalLineBreakGiveTheSameHeader) {
  std::string crlf;
  for (const char byte : std::string(kWorkedExample)) {
    if (byte == '\n') crlf += '\r';
    crlf += byte;
  }
  std::string unterminated = kWorkedExample;
  // Drops the last line break, so the token "(3.0)" ends with the file itself.
  unterminated.pop_back();
  const Lines expected = translate(kWorkedExample);
  EXPECT_EQ(translate(crlf), expected);
  EXPECT_EQ(translate(unterminated), expected);
}

// No listing here is an error, however malformed, because translate() expects success; the cases
// fix the exact bytes that come out. A marker counts only as a token of its own, so "large:" is a
// value and "||" a name. The token after a test marker is its value even if it is ":", and a
// marker with nothing after it stands as its own value: "size =" gives "v.size == =".
TEST(TranslateTreeTest, EdgeCases) {
  struct Case {
    const char* name;
    std::string listing;
    Lines body;  // the lines between "void out(){" and "{}"
  };
  const Case cases[] = {
      {"empty listing", "", {}},
      {"white space only", " \t\r\n\v\f\n", {}},
      {"flat siblings", "a = x : p (1)\na = y : q (1)\n",
       {"if(v.a == x){", "\t\tr = p;", "\t}else", "if(v.a == y){", "\t\tr = q;", "\t}else"}},
      {"sibling two levels up closes three conditions", "a = 1\n| b = 2\n| | c = 3 : p (1)\na = 4 : q (1)\n",
       {"if(v.a == 1){", "\tif(v.b == 2){", "\t\tif(v.c == 3){", "\t\t\t\tr = p;", "\t\t\t}}}else",
        "if(v.a == 4){", "\t\tr = q;", "\t}else"}},
      {"leaf under the top after a deep subtree", "a = 1\n| b = 2 : p (1)\n| b = 3\n| | c = 4 : q (1)\na = 5 : s (1)\n",
       {"if(v.a == 1){", "\tif(v.b == 2){", "\t\t\tr = p;", "\t}else", "\tif(v.b == 3){", "\t\tif(v.c == 4){",
        "\t\t\tr = q;", "\t\t\t}}}else", "if(v.a == 5){", "\t\tr = s;", "\t}else"}},
      {"leaf marker first", ": yes (1.0)\n", {"\tr = yes;"}},
      {"count token inside a line", "size (2.0) = small : yes (1.0)\n",
       {" == small){", "\t\tr = yes;", "\t}else"}},
      {"two name tokens open one condition", "size colour = red : yes (1.0)\n",
       {"if(v.sizeif(v.colour == red){", "\t\t\tr = yes;", "\t}else"}},
      {"level marker after the attribute name", "size | = small : yes (1)\n",
       {"if(v.size\t == small){", "\t\tr = yes;", "\t}else"}},
      {"test marker last", "size =", {"if(v.size == =){", "\t}else"}},
      {"leaf marker last", "size = small :\n", {"if(v.size == small){", "\t\tr = :;", "\t}else"}},
      {"leaf marker as a test value", "size = : yes (1)\n", {"if(v.size == :){", "\t}else"}},
      {"count token as a class value", "size = small : (1.0)\n",
       {"if(v.size == small){", "\t\tr = (1.0);", "\t}else"}},
      {"colon written against the value", "size = large: no (3.0)\n", {"if(v.size == large:){", "\t}else"}},
      {"level markers written together are a name", "|| b = 1 : p (1)\n",
       {"if(v.||if(v.b == 1){", "\t\t\tr = p;", "\t}else"}},
      {"level markers apart by other white space", "a = 1\n|  |\t| b = 2 : p (1)\n",
       {"if(v.a == 1){", "\t\t\tif(v.b == 2){", "\t\t\tr = p;", "\t\t}}else"}},
      {"level marker last", "a = 1 : p (1)\n| |", {"if(v.a == 1){", "\t\tr = p;", "\t}else"}},
      {"name tokens with no marker add nothing", "a b c (1) d\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lines expected{"void out(){"};
    expected.insert(expected.end(), c.body.begin(), c.body.end());
    // The last condition leaves an open else, and this empty block is the statement it needs.
    expected.push_back("{}");
    expected.push_back("}");
    EXPECT_EQ(function(translate(c.listing)), expected);
  }
}

// Tokens longer than a read buffer: a name is taken over whole into the
// line it starts, a value copied; neither loses or gains a byte.
TEST(TranslateTreeTest, TokensLongerThanAReadBufferAreKeptWhole) {
  const std::string name(200000, 'n');
  const std::string value(200000, 'v');
  // Two name tokens before the marker put both names into one condition, and the second line uses
  // the long name again, so a line started after the first long one is checked too.
  EXPECT_EQ(function(translate("a " + name + " = " + value + " : y (1)\n" + name + " = z\n")),
            (Lines{"void out(){", "if(v.aif(v." + name + " == " + value + "){", "\t\t\tr = y;", "\t}else",
                   "if(v." + name + " == z){", "\t}else", "{}", "}"}));
}

// Values of up to 16 bytes are recognised by their first and last eight
// bytes, or the fewer they have, and their size: values that agree in two
// of the three, short values that differ only in their last byte and are
// followed by different bytes each time, values that come back after
// thousands of others, and values that come in a row must each be defined
// once, in the order they first come.
TEST(TranslateTreeTest, RepeatedValuesAreDefinedOnceInOrder) {
  std::vector<std::string> values = {"aaaaaaaa",         "aaaaaaaaa",       "aaaaaaaaaaaaaaaa",
                                     "aaaaaaaaaaaaaaa",  "abcdefgh12345678", "abcdefgh1234567",
                                     "bcdefgh12345678",  "abcdefghx2345678", "short",
                                     "1234567890abcdefg", "a",              "ab",
                                     "ac",               "abcdefg",         "abcdefh",
                                     "abcdefgh",         std::string("ab\0", 3)};
  for (std::size_t n = 0; n < 6000; ++n) {
    values.push_back("value_" + std::to_string(n * 7919 % 100003) + std::string(n % 5, 'x'));
  }
  std::string listing;
  Lines expected{""};
  std::vector<std::string> seen;
  const auto use = [&](const std::string& value) {
    if (std::find(seen.begin(), seen.end(), value) == seen.end()) {
      seen.push_back(value);
      expected.push_back("#define " + value + " 0");
    }
  };
  for (std::size_t round = 0; round < 3; ++round) {
    for (std::size_t n = 0; n < values.size(); ++n) {
      const std::string& test = values[(n * (round + 1)) % values.size()];
      const std::string& leaf = values[(n * 31 + round) % values.size()];
      listing += "a = " + test + " : " + leaf + " (1)\n";
      use(test);
      use(leaf);
    }
  }
  expected.push_back("");
  const Lines header = translate(listing);
  const auto body = std::find(header.begin(), header.end(), "void out(){");
  EXPECT_EQ(Lines(header.begin(), body), expected);
}

TEST(TranslateTreeTest, EmptyNamesAreUsedAsGiven) {
  EXPECT_EQ(function(translate("size = small : yes (1)\n", "", "")),
            (Lines{"void out(){", "if(size == small){", "\t\t = yes;", "\t}else", "{}", "}"}));
}

TEST(TranslateTreeTest, ListingThatCannotBeReadIsAnError) {
  TempDir dir;
  LineList lines;
  // Equality of error codes includes the category, so the same number under another category would
  // fail.
  EXPECT_EQ(translateTree(dir.file("missing"), "v.", "r", lines), std::error_code(ENOENT, std::generic_category()));
  // On Linux a directory can be opened for reading and only the read fails, so this covers an
  // error that comes after opening.
  EXPECT_EQ(translateTree(dir.path().string(), "v.", "r", lines), std::error_code(EISDIR, std::generic_category()));
}

}  // namespace
}  // namespace quorvane
