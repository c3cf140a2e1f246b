// The form of names in messages.

#include "common/messages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "tests/temp_dir.h"

namespace quorvane {
namespace {

TEST(QuoteFileNameTest, QuotesOnlyNamesWithBytesATerminalWouldActOn) {
  struct Case {
    const char* name;
    std::string input;
    std::string quoted;
  };
  const Case cases[] = {
      {"plain", "tree.txtout.h", "tree.txtout.h"},
      {"spaces, quotes and shell characters are shown as they are", "my 'tree' $x*.txt", "my 'tree' $x*.txt"},
      {"UTF-8 text is shown as it is", "\xc3\xa9t\xc3\xa9.txt", "\xc3\xa9t\xc3\xa9.txt"},
      {"the empty name", "", ""},
      {"a line feed", "a\nb", "'a'$'\\n''b'"},
      {"a line feed alone", "\n", "$'\\n'"},
      {"a run of control bytes in one $'...'", "a\t\r\nb", "'a'$'\\t\\r\\n''b'"},
      {"an escape sequence", "a\x1b[2Jb", "'a'$'\\033''[2Jb'"},
      {"delete", "a\x7f", "'a'$'\\177'"},
      {"a quote beside a control byte", "it's\a", "'it'\\''s'$'\\a'"},
      {"a byte of no UTF-8 character", "a\x80z", "'a'$'\\200''z'"},
      {"a C1 control (CSI) in UTF-8", "a\xc2\x9b" "2J", "'a'$'\\302\\233''2J'"},
      {"an overlong encoding", "\xc0\xaf", "$'\\300\\257'"},
      {"a surrogate", "\xed\xa0\x80", "$'\\355\\240\\200'"},
      {"a sequence cut short at the end", "ab\xe2\x82", "'ab'$'\\342\\202'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quoteFileName(c.input), c.quoted);
  }
}

// A text is always between quotes, so that an empty one or one with spaces
// shows where it ends; past that, quoted as a file name is.
TEST(QuoteTextTest, AlwaysQuotedAndOnOneLine) {
  struct Case {
    const char* name;
    std::string input;
    std::string quoted;
  };
  const Case cases[] = {
      {"plain", "tree", "'tree'"},
      {"empty", "", "''"},
      {"spaces", "my tree", "'my tree'"},
      {"UTF-8 text", "\xc3\xa9t\xc3\xa9", "'\xc3\xa9t\xc3\xa9'"},
      {"a line feed", "a\nb", "'a'$'\\n''b'"},
      {"a control byte alone", "\x1b", "$'\\033'"},
      {"a control byte at the end", "--x\r", "'--x'$'\\r'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quoteText(c.input), c.quoted);
  }
}

// No name shown holds a byte a terminal acts on, and what the shell reads
// back from a quoted name is the name.
TEST(QuoteFileNameTest, TheShellReadsBackTheNameFromEveryQuotedName) {
  if (std::system("command -v bash >/dev/null") != 0) GTEST_SKIP() << "no bash to read $'...' quoting";
  testing::TempDir dir;
  std::mt19937 random(7);
  std::string script;
  std::string expected;
  for (int i = 0; i < 200; ++i) {
    std::string name;
    const auto length = random() % 8 + 1;
    for (unsigned j = 0; j < length; ++j) {
      // Mostly bytes near the edges: controls, quotes, UTF-8 leads and tails.
      static const char kBytes[] = "\x01\x07\n\t\x1b\x7f'\\$ a\x80\x9b\xbf\xc2\xc3\xe2\xed\xf0\xff";
      name += kBytes[random() % (sizeof kBytes - 1)];
    }
    const std::string quoted = quoteFileName(name);
    for (const char byte : quoted) {
      const auto value = static_cast<unsigned char>(byte);
      ASSERT_TRUE(value >= 0x20 && value != 0x7F) << "a control byte in " << quoted;
    }
    if (quoted == name) continue;  // shown as it is: nothing for the shell to read back
    script += "printf '%s/' " + quoted + "\n";
    expected += name + "/";
  }
  dir.write("names.sh", script);
  ASSERT_EQ(std::system(("bash " + dir.file("names.sh") + " >" + dir.file("out")).c_str()), 0);
  EXPECT_EQ(dir.read("out"), expected);
}

}  // namespace
}  // namespace quorvane
