/*
 * Feeds small hand-written tree printouts to readPrintout and checks the tree or the errors it
 * returns. Successful reads are checked through the attribute, class and node tables, which refer
 * to each other by codes and indices, so the expected numbers follow from the order of the lines
 * in the text. Failed reads are compared as formatted diagnostics with exact line and column. Each
 * test builds its own text and shares no state with the others.
 */
#include "printout/printout_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::printout {
namespace {

// Formats every error under the file name "t", which is why the expected strings in this file
// start with "t:LINE:COLUMN".
std::vector<std::string> formatted(const ReadResult& result) {
  std::vector<std::string> lines;
  for (const Diagnostic& d : result.errors) lines.push_back(formatDiagnostic("t", d));
  return lines;
}

TEST(PrintoutReaderTest, ReadsTheTreeAndSkipsWhatSurroundsIt) {
  const ReadResult result = readPrintout(
      "pruned tree\n"
      "------------------\n"
      "\n"
      "outlook = sunny\n"
      "|   humidity <= 75: yes (2.0)\n"
      "|   humidity > 75: no (3.0/1.0)\n"
      "outlook = overcast : yes (4.0) [2.0/1.0]\r\n"
      "\n"
      "Number of Leaves  : \t3\n"
      "\n"
      " a b   <-- classified as\n"
      " 0 5 | a = no\n"
      " 9 0 | b = yes\n");
  // The streamed message is evaluated only when the assertion fails, so index 0 is read only when
  // there is at least one error.
  ASSERT_TRUE(result.errors.empty()) << formatted(result)[0];
  const DecisionTree& tree = result.tree;
  ASSERT_EQ(tree.attributes.size(), 2u);
  EXPECT_EQ(tree.attributes[0].name, "outlook");
  EXPECT_FALSE(tree.attributes[0].numeric);
  EXPECT_EQ(tree.attributes[0].values, (std::vector<std::string>{"sunny", "overcast"}));
  EXPECT_TRUE(tree.attributes[1].numeric);
  // The matrix's order, not the tree's.
  EXPECT_EQ(tree.classes, (std::vector<std::string>{"no", "yes"}));
  ASSERT_EQ(tree.nodes.size(), 5u);
  // Nodes lie in printed order after the root, and end is the index just past a node's subtree.
  // The root spans all 5; "outlook = sunny" at 1 holds the humidity nodes 2 and 3, so its end is
  // 4.
  EXPECT_EQ(tree.nodes[0].end, 5u);
  EXPECT_EQ(tree.nodes[1].end, 4u);
  const Node& high = tree.nodes[3];
  // The qualifier is needed: inside a TEST body plain Test names the GoogleTest base class.
  EXPECT_EQ(high.test, printout::Test::Greater);
  EXPECT_EQ(high.number, 75.0);
  // Codes count from 1, so 1 is "no", the first class in the matrix's order, although "yes" is the
  // first class the tree prints.
  EXPECT_EQ(high.classCode, 1u);
  EXPECT_EQ(high.counts.weight, 3.0);
  EXPECT_EQ(high.counts.errors, 1.0);
  EXPECT_EQ(tree.printed(high), "humidity > 75: no (3.0/1.0)");
  // Lines count from 1 over the whole text, with the title, the rule and the blank line included.
  EXPECT_EQ(high.line, 6u);
  const Node& overcast = tree.nodes[4];
  EXPECT_TRUE(overcast.leaf);
  EXPECT_EQ(overcast.valueCode, 2u);
  EXPECT_EQ(overcast.counts.heldOutWeight, 2.0);
  EXPECT_EQ(overcast.counts.heldOutErrors, 1.0);
  // The source line ends in CR LF; the expected text has no carriage return.
  EXPECT_EQ(tree.printed(overcast), "outlook = overcast : yes (4.0) [2.0/1.0]");
}

TEST(PrintoutReaderTest, ValuesAndNamesAsPrinted) {
  struct Case {
    const char* name;
    const char* text;
    std::string attribute;
    std::string value;
    std::string className;
  };
  // The backslash between the question marks keeps the compiler from reading a trigraph, so the
  // class name really is two question marks and a slash.
  const Case cases[] = {
      {"spaces in every part", "sepal length = very long : Iris setosa (3)\n", "sepal length", "very long",
       "Iris setosa"},
      {"colon inside the value, the last one leads to the leaf", "a = b: c: d (1)\n", "a", "b: c", "d"},
      {"an operator inside the value", "a = x = y: z (1)\n", "a", "x = y", "z"},
      {"no leaf colon: a count-like value", "t = (1)\n|   u = v: w (1)\n", "t", "(1)", "w"},
      {"bytes of any kind", "\xff\x01 = '(-inf-2.45]': ?\?/ (1/0)\n", "\xff\x01", "'(-inf-2.45]'", "?\?/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult result = readPrintout(c.text);
    ASSERT_TRUE(result.errors.empty()) << formatted(result)[0];
    EXPECT_EQ(result.tree.attributes[0].name, c.attribute);
    EXPECT_EQ(result.tree.attributes[0].values[0], c.value);
    // There is no matrix here, so the classes come from the leaves; each text has one.
    EXPECT_EQ(result.tree.classes.back(), c.className);
  }
}

TEST(PrintoutReaderTest, TreeThatIsOneLeaf) {
  // The root itself is the leaf here, so there is one node and no attribute is tested.
  const ReadResult result = readPrintout("majority class\n=====\n\n: yes (9.0/5.0)\n\nNumber of Leaves  : \t1\n");
  ASSERT_TRUE(result.errors.empty()) << formatted(result)[0];
  ASSERT_EQ(result.tree.nodes.size(), 1u);
  EXPECT_TRUE(result.tree.nodes[0].leaf);
  EXPECT_EQ(result.tree.nodes[0].counts.errors, 5.0);
  EXPECT_EQ(result.tree.classes, (std::vector<std::string>{"yes"}));
}

TEST(PrintoutReaderTest, Diagnostics) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> errors;
  };
  // Columns count bytes from 1, with the level bars included: after one "|   " the text starts at
  // column 5, after two at column 9. A bad operator is reported at the operator and a bad number
  // at the value.
  const Case cases[] = {
      {"nothing", "", {"t:1:1: error: no tree found"}},
      {"only text", "title\n-----\nNumber of Leaves : 3\n", {"t:1:1: error: no tree found"}},
      {"unreadable line below a test",
       "a = x\n|   nonsense\n",
       {"t:2:5: error: cannot read tree line: expected ATTRIBUTE OPERATOR VALUE, the operator one of = <= > < >= "
        "with a space on each side"}},
      {"operator without spaces", "a = x\n|   b<=3: y (1)\n",
       {"t:2:5: error: cannot read tree line: expected ATTRIBUTE OPERATOR VALUE, the operator one of = <= > < >= "
        "with a space on each side"}},
      {"level jump", "a = x\n|   |   b = y: c (1)\n",
       {"t:2:5: error: level jumps from 0 to 2: a line goes at most one level deeper than the line above"}},
      {"two attributes at one node", "a = x: c (1)\nb = y: c (1)\n",
       {"t:2:1: error: test on 'b' beside tests on 'a': the tests of one node share one attribute"}},
      {"numeric then nominal", "a <= 1\n|   b = x: c (1)\na > 1\n|   b <= 2: c (1)\n",
       {"t:4:7: error: numeric test on nominal attribute 'b'"}},
      {"nominal then numeric", "a <= 1: c (1)\na = 1: c (1)\n", {"t:2:3: error: nominal test on numeric attribute 'a'"}},
      {"value no number", "a <= 1.5.2: c (1)\na > 0x10: d (1)\n",
       {"t:1:6: error: '1.5.2' is not a number", "t:2:5: error: '0x10' is not a number"}},
      {"test with nothing below", "a = x\na = y: c (1)\n",
       {"t:1:1: error: test has no leaf and no line one level deeper below it"}},
      {"lines below a leaf, each reported alone", "a = x: c (1)\n|   b = y\n|   |   d = z: c (1)\na = w: c (1)\n",
       {"t:2:5: error: test below a leaf: a line goes one level deeper only below a test without a leaf",
        "t:3:9: error: test below a leaf: a line goes one level deeper only below a test without a leaf"}},
      {"leaf alone inside a tree", "a = x\n|   : c (1)\n",
       {"t:2:5: error: leaf without a test: only a tree that is one leaf is printed so"}},
      {"long name", "a = " + std::string(4001, 'v') + ": c (1)\n",
       {"t:1:5: error: text longer than 4000 bytes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult result = readPrintout(c.text);
    // Comparing the whole list also fails on an extra follow-on error, not just on a missing one.
    EXPECT_EQ(formatted(result), c.errors);
  }
}

TEST(PrintoutReaderTest, StopsAtTwentyErrors) {
  std::string text = "a = x\n";
  for (int i = 0; i < 30; ++i) text += "|   bad line\n";
  const ReadResult result = readPrintout(text);
  ASSERT_EQ(result.errors.size(), kMaxErrors);
  EXPECT_EQ(result.errors.back().line, 21u);
}

TEST(PrintoutReaderTest, NumbersInEveryForm) {
  // Covers a minus sign, an exponent, a leading plus, a fraction without a leading digit, and a
  // held-out count without an errors part.
  const ReadResult result = readPrintout(
      "x <= -0.25: a (1)\nx > -0.25\n|   y < 1.0E-4: b (2.5/0.5)\n|   y >= 1.0E-4: a (+3/.5) [1e1]\n");
  ASSERT_TRUE(result.errors.empty()) << formatted(result)[0];
  const std::vector<Node>& nodes = result.tree.nodes;
  EXPECT_EQ(nodes[1].number, -0.25);
  // Exact comparison works because the reader must give the same double as the C++ literal.
  EXPECT_EQ(nodes[3].number, 1.0E-4);
  EXPECT_EQ(nodes[4].test, printout::Test::GreaterEqual);
  EXPECT_EQ(nodes[4].counts.weight, 3.0);
  EXPECT_EQ(nodes[4].counts.errors, 0.5);
  EXPECT_EQ(nodes[4].counts.heldOutWeight, 10.0);
}

}  // namespace
}  // namespace quorvane::printout
