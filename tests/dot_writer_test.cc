// The model drawn as a Graphviz graph: models built by hand, written as DOT,
// rendered with `dot -Tsvg`, and the drawing read back: its nodes, its
// branches' labels, its colours and its texts.

#include "classifier/dot_writer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "printout/model.h"
#include "printout/model_reader.h"
#include "tests/process.h"
#include "tests/temp_dir.h"

namespace quorvane::classifier {
namespace {

using printout::Attribute;
using printout::Combination;
using printout::LinearModel;
using printout::Model;
using printout::Node;
using printout::Term;
using printout::Test;
using printout::Tree;
using testing::RunResult;
using testing::TempDir;
using testing::runCaptured;
using testing::shellQuote;

// Builds a node for the branch that leads into it: the test is the one a row passes to arrive
// here, not the one applied next. That is why m0n2 in classTree(), built with attribute 0
// (outlook), is drawn as "humidity", the attribute of the nodes below it. `attribute` counts from
// 0 but `values` from 1, so {2} in {"sunny", "overcast", "rainy"} is overcast. `end` is the index
// just past the node's subtree in Tree::nodes.
Node testNode(std::size_t attribute, Test test, std::vector<std::size_t> values, std::size_t end) {
  Node node;
  node.attribute = attribute;
  node.test = test;
  node.values = std::move(values);
  node.end = end;
  return node;
}

// The value list stays empty, since the branch compares with `number` instead.
Node numericTest(std::size_t attribute, Test test, double number, std::size_t end) {
  Node node = testNode(attribute, test, {}, end);
  node.number = number;
  return node;
}

// Returns the node it was given, so classLeaf() and numberLeaf() can set one more field in the
// same expression. The reference is to the caller's own copy and must not outlive it.
Node& makeLeaf(Node& node, double weight) {
  node.leaf = true;
  node.weight = weight;
  return node;
}

// Class codes count from 1: in classTree() 1 is `className` and 2 is "no". The distribution holds
// a share for each class in the order of Model::classes.
Node classLeaf(Node node, std::size_t classCode, double weight, std::vector<double> distribution) {
  makeLeaf(node, weight).classCode = classCode;
  node.distribution = std::move(distribution);
  return node;
}

// `linearModel` counts from 1, and its default 0 means that the leaf predicts the plain `value`.
// In numberTree() the leaf with 0 is drawn as "3.5" or "50.48", and the one with 1 as "LM 1".
Node numberLeaf(Node node, double weight, double value, std::size_t linearModel = 0) {
  makeLeaf(node, weight).value = value;
  node.linearModel = linearModel;
  return node;
}

// The root has no branch leading to it, so no test is set; `end` must equal the number of nodes in
// the tree.
Node root(std::size_t end) {
  Node node;
  node.end = end;
  return node;
}

// A tree of two classes with a binary nominal split, a numeric split and a
// value set: what a pruned tree with binary splits prints as
//   outlook = overcast: yes (4.0)
//   outlook != overcast
//   |   humidity <= 75: yes (3.0)
//   |   humidity > 75
//   |   |   windy = (TRUE)|(maybe): no (2.0)
//   |   |   windy != (TRUE)|(maybe): yes (3.0/1.0)
// The last leaf's distribution is (3 - 1) / 3 and 1 / 3, worked by hand.
Model classTree(const std::string& attributeName = "outlook", const std::string& valueName = "overcast",
                const std::string& className = "yes") {
  // The three names are parameters so that HostileNamesShowAsTheyAreAndAddNothing can put one text
  // in an attribute, a value and a class at once. The shape stays the same for any text: 7 nodes
  // and 6 branches.
  Model model;
  model.kind = "pruned tree";
  model.attributes = {Attribute{attributeName, false, {"sunny", valueName, "rainy"}, true},
                      Attribute{"humidity", true, {}, false},
                      Attribute{"windy", false, {"TRUE", "maybe", "FALSE"}, true}};
  model.classes = {className, "no"};
  Tree tree;
  // Nodes stand in preorder, each followed by its subtree. The first child of node i is i + 1, and
  // the next sibling starts at a child's `end`, until the parent's `end` is reached. Here the
  // root's children are 1 (end 2) and 2 (end 7); those of node 2 are 3 (end 4) and 4 (end 7);
  // those of node 4 are 5 and 6. A node added or removed means adjusting the ends of its ancestors
  // and of the nodes after it.
  tree.nodes = {root(7),
                classLeaf(testNode(0, Test::In, {2}, 2), 1, 4, {1, 0}),
                testNode(0, Test::NotIn, {2}, 7),
                classLeaf(numericTest(1, Test::LessEqual, 75, 4), 1, 3, {1, 0}),
                testNode(1, Test::Greater, {}, 7),
                classLeaf(testNode(2, Test::In, {1, 2}, 6), 2, 2, {0, 1}),
                classLeaf(testNode(2, Test::NotIn, {1, 2}, 7), 1, 3, {2.0 / 3, 1.0 / 3})};
  // testNode() sets no number, so the threshold of the inner node "humidity > 75" is filled in
  // here; the label "> 75" of the branch m0n2->m0n4 depends on it.
  tree.nodes[4].number = 75;
  model.members = {tree};
  return model;
}

// A model tree on a number:
//   MMAX < 7.5 : 50.48 (110)
//   MMAX >= 7.5
//   |   vendor = (adviser)|(sperry) : LM1
//   |   vendor != (adviser)|(sperry) : LM2
//   |   vendor is missing : 3.5
// LM1 = 0.0062 * MMAX - 1.2 * vendor=adviser,sperry - 55.9, LM2 = 19.3. The
// weight of LM2's leaf is a share of a long fraction, 20/3.
Model numberTree() {
  Model model;
  model.predictsNumber = true;
  model.kind = "model tree";
  model.attributes = {Attribute{"MMAX", true, {}, false},
                      Attribute{"vendor", false, {"adviser", "sperry", "amdahl"}, true}};
  Tree tree;
  // Node 2 has three children, 3, 4 and 5, with ends 4, 5 and 6, so a split need not be binary.
  // The value 0 given to the two leaves with a linear model is only a filler: their label names
  // the model instead.
  tree.nodes = {root(6),
                numberLeaf(numericTest(0, Test::Less, 7.5, 2), 110, 50.48),
                numericTest(0, Test::GreaterEqual, 7.5, 6),
                numberLeaf(testNode(1, Test::In, {1, 2}, 4), 30, 0, 1),
                numberLeaf(testNode(1, Test::NotIn, {1, 2}, 5), 20.0 / 3, 0, 2),
                numberLeaf(testNode(1, Test::Missing, {}, 6), 0, 3.5)};
  // A term holds its coefficient, the attribute from 0 and, for a nominal attribute, value codes
  // from 1: Term{-1.2, 1, {1, 2}} is - 1.2 * vendor=adviser,sperry. The second model has no terms,
  // which covers a formula that is a constant alone.
  tree.linearModels = {LinearModel{1, 20, -55.9, {Term{0.0062, 0, {}}, Term{-1.2, 1, {1, 2}}}},
                       LinearModel{2, 24, 19.3, {}}};
  model.members = {tree};
  return model;
}

// Two members that vote with their weights: a stump and a tree that is one
// leaf.
Model votingEnsemble() {
  Model model;
  model.kind = "boosted trees";
  model.attributes = {Attribute{"petalwidth", true, {}, false}};
  model.classes = {"setosa", "versicolor", "virginica"};
  Tree stump;
  stump.nodes = {root(3), classLeaf(numericTest(0, Test::LessEqual, 0.6, 2), 1, 50, {1, 0, 0}),
                 classLeaf(numericTest(0, Test::Greater, 0.6, 3), 2, 100, {0, 0.5, 0.5})};
  Tree leafAlone;
  // A root that is itself a leaf: its subtree is one node, hence end 1. Its weight of 0 and
  // undivided distribution leave only the class name in the drawing.
  leafAlone.nodes = {classLeaf(root(1), 3, 0, {0, 0, 1})};
  model.members = {stump, leafAlone};
  model.combination = Combination::Vote;
  // One weight for each member, in the order of `members`.
  model.weights = {2.5, 0.75};
  return model;
}

// Counts the boxes a whole drawing must have: one for each tree node and linear model, and one
// legend entry for each class unless the model predicts a number. classTree() gives 7 + 2 = 9,
// numberTree() 6 + 2 = 8 and votingEnsemble() 3 + 1 + 3 = 7.
std::size_t nodeCount(const Model& model) {
  std::size_t count = 0;
  for (const Tree& tree : model.members) count += tree.nodes.size() + tree.linearModels.size();
  return count + (model.predictsNumber ? 0 : model.classes.size());
}

// Appends to `out` rather than returning a string because ASSERT_LT may only stand in a function
// returning void. When it fails, only this function is left, with nothing appended. Code 160, the
// no-break space, takes two bytes: 0xC0 | 2 is C2, and 0x80 | 0x20 is A0.
void appendUtf8(std::string& out, unsigned long code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    ASSERT_LT(code, 0x10000u) << "no entity of Graphviz's is beyond the first plane";
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Text of the SVG as it reads: the entities Graphviz writes decoded (it
// writes runs of spaces as no-break spaces, &#160;).
std::string decodeXml(const std::string& text) {
  static const std::map<std::string, std::string> kNamed = {
      {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"quot", "\""}, {"apos", "'"}};
  std::string decoded;
  for (std::size_t at = 0; at < text.size();) {
    // An ampersand with no semicolon anywhere after it gives npos too and is copied as it stands.
    const std::size_t end = text[at] == '&' ? text.find(';', at) : std::string::npos;
    if (end == std::string::npos) {
      decoded += text[at++];
      continue;
    }
    const std::string entity = text.substr(at + 1, end - at - 1);
    if (kNamed.count(entity) != 0) {
      decoded += kNamed.at(entity);
    } else if (entity.size() > 1 && entity[0] == '#') {
      // "#160" is read from its second character in base 10, "#xA0" from its third in base 16;
      // both give 160. std::stoul throws when no digits follow, which fails the test.
      const bool hex = entity[1] == 'x';
      appendUtf8(decoded, std::stoul(entity.substr(hex ? 2 : 1), nullptr, hex ? 16 : 10));
    } else {
      ADD_FAILURE() << "an unknown entity: " << entity;
    }
    // Goes on after the semicolon in the input, so decoded text is never decoded again: "&amp;lt;"
    // becomes "&lt;" and not "<". The entity case of the hostile names rests on this.
    at = end + 1;
  }
  return decoded;
}

// One group of the drawing: the graph, a cluster, a node or an edge, with
// its title (a node's or an edge's name), its texts and its first fill.
struct Group {
  std::string kind;
  std::string title;
  std::vector<std::string> texts;
  std::string fill;
};

// Cuts the SVG at the start of each group instead of matching closing tags. The graph's group
// encloses the others, so its body ends where the first of them starts and holds only its own
// title and texts. The groups come back in document order, the graph first.
std::vector<Group> groupsOf(const std::string& svg) {
  // The delimiter `re` is needed because the pattern contains )" itself, which would end a plain
  // raw string; kFill needs it for the same reason.
  static const std::regex kGroup(R"re(<g id="[^"]*" class="([a-z]+)")re");
  static const std::regex kTitle(R"(<title>([^<]*)</title>)");
  static const std::regex kText(R"(<text[^>]*>([^<]*)</text>)");
  static const std::regex kFill(R"re(fill="([^"]*)")re");
  std::vector<Group> groups;
  std::vector<std::size_t> starts;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kGroup); it != std::sregex_iterator(); ++it) {
    groups.push_back(Group{(*it)[1], "", {}, ""});
    starts.push_back(static_cast<std::size_t>(it->position()));
  }
  // The end of the text closes the last group, so starts[g + 1] exists for each g.
  starts.push_back(svg.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    // A named string, since the match and the iterators below point into it.
    const std::string body = svg.substr(starts[g], starts[g + 1] - starts[g]);
    std::smatch match;
    if (std::regex_search(body, match, kTitle)) groups[g].title = decodeXml(match[1]);
    for (auto it = std::sregex_iterator(body.begin(), body.end(), kText); it != std::sregex_iterator(); ++it) {
      groups[g].texts.push_back(decodeXml((*it)[1]));
    }
    for (auto it = std::sregex_iterator(body.begin(), body.end(), kFill); it != std::sregex_iterator(); ++it) {
      // Skips outlines drawn without a fill; a group with no other fill keeps the empty string.
      if ((*it)[1] != "none") {
        groups[g].fill = (*it)[1];
        break;
      }
    }
  }
  return groups;
}

std::size_t countOf(const std::vector<Group>& groups, const std::string& kind) {
  std::size_t count = 0;
  for (const Group& group : groups) if (group.kind == kind) ++count;
  return count;
}

// The pointer leads into `groups` and is valid only while that vector lives unchanged. Titles are
// compared decoded, so an edge is looked up as "m0n0->m0n1" whatever entities the SVG uses for the
// arrow. Of several groups with one title the first is returned; none gives nullptr.
const Group* find(const std::vector<Group>& groups, const std::string& kind, const std::string& title) {
  for (const Group& group : groups) {
    if (group.kind == kind && group.title == title) return &group;
  }
  return nullptr;
}

// A missing group is reported here and gives an empty list, so the test goes on to its other
// checks instead of reading through a null pointer.
std::vector<std::string> textsOf(const std::vector<Group>& groups, const std::string& kind,
                                 const std::string& title) {
  const Group* group = find(groups, kind, title);
  EXPECT_NE(group, nullptr) << "no " << kind << " " << title;
  return group != nullptr ? group->texts : std::vector<std::string>{};
}

// A text of spaces alone has no first character to keep and gives the empty string; without that
// check substr() would throw on npos.
std::string trimmed(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(' ');
  const std::size_t end = text.find_last_not_of(' ');
  return begin == std::string::npos ? "" : text.substr(begin, end - begin + 1);
}

// Renders `dot` as SVG with Graphviz; its groups, or none (and a failure)
// when dot fails or warns.
std::vector<Group> render(const std::string& dot) {
  const TempDir dir;
  const std::string input = dir.write("model.dot", dot);
  const RunResult result = runCaptured("dot -Tsvg " + shellQuote(input) + " -o " + shellQuote(dir.file("model.svg")));
  EXPECT_EQ(result.status, 0) << "dot failed (is Graphviz installed? tools/install-deps.sh test installs it)\n"
                              << result.err << "\n" << dot;
  // Graphviz can warn and still exit with 0, so its error output must be empty as well.
  EXPECT_EQ(result.err, "") << dot;
  return groupsOf(dir.read("model.svg"));
}

TEST(DotWriterTest, ClassTreeShowsEveryNodeTestAndClassColour) {
  const Model model = classTree();
  const std::vector<Group> groups = render(writeDot(model, "weather"));
  EXPECT_EQ(countOf(groups, "node"), nodeCount(model));  // 7 nodes and 2 classes

  // Seven nodes in one tree make six branches. A set of one value is written with = or !=, a set
  // of several with "in {...}" or "not in {...}".
  const std::map<std::string, std::string> branches = {
      {"m0n0->m0n1", "= overcast"},  {"m0n0->m0n2", "!= overcast"},
      {"m0n2->m0n3", "<= 75"},       {"m0n2->m0n4", "> 75"},
      {"m0n4->m0n5", "in {TRUE, maybe}"}, {"m0n4->m0n6", "not in {TRUE, maybe}"}};
  EXPECT_EQ(countOf(groups, "edge"), branches.size());
  for (const auto& [edge, label] : branches) {
    SCOPED_TRACE(edge);
    EXPECT_EQ(textsOf(groups, "edge", edge), std::vector<std::string>{label});
  }

  EXPECT_EQ(textsOf(groups, "node", "m0n0"), std::vector<std::string>{"outlook"});
  EXPECT_EQ(textsOf(groups, "node", "m0n2"), std::vector<std::string>{"humidity"});
  // (3.0/1.0): 2/3 and 1/3 to three digits.
  EXPECT_EQ(textsOf(groups, "node", "m0n6"), (std::vector<std::string>{"yes", "weight 3", "yes 0.667, no 0.333"}));
  // With the distribution {0, 1} the whole share is on one class, so no line of shares follows the
  // weight.
  EXPECT_EQ(textsOf(groups, "node", "m0n5"), (std::vector<std::string>{"no", "weight 2"}));

  // A leaf wears its class's colour in the legend, and the classes differ.
  const Group* yes = find(groups, "node", "class1");
  const Group* no = find(groups, "node", "class2");
  // These must stop the test, as the lines below read through both pointers.
  ASSERT_NE(yes, nullptr);
  ASSERT_NE(no, nullptr);
  EXPECT_EQ(yes->texts, std::vector<std::string>{"yes"});
  EXPECT_NE(yes->fill, no->fill);
  const std::vector<std::pair<std::string, const Group*>> leaves = {
      {"m0n1", yes}, {"m0n3", yes}, {"m0n5", no}, {"m0n6", yes}};
  for (const auto& [leaf, legend] : leaves) {
    SCOPED_TRACE(leaf);
    const Group* node = find(groups, "node", leaf);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->fill, legend->fill);
  }
}

TEST(DotWriterTest, NumberTreeShowsValuesAndItsLinearModels) {
  const Model model = numberTree();
  const std::vector<Group> groups = render(writeDot(model, "cpu"));
  EXPECT_EQ(countOf(groups, "node"), nodeCount(model));  // 6 nodes and 2 linear models, no legend
  EXPECT_EQ(find(groups, "node", "class1"), nullptr);

  EXPECT_EQ(textsOf(groups, "edge", "m0n0->m0n1"), std::vector<std::string>{"< 7.5"});
  EXPECT_EQ(textsOf(groups, "edge", "m0n0->m0n2"), std::vector<std::string>{">= 7.5"});
  EXPECT_EQ(textsOf(groups, "edge", "m0n2->m0n5"), std::vector<std::string>{"is missing"});
  EXPECT_EQ(textsOf(groups, "node", "m0n1"), (std::vector<std::string>{"50.48", "weight 110"}));
  EXPECT_EQ(textsOf(groups, "node", "m0n3"), (std::vector<std::string>{"LM 1", "weight 30"}));
  // 20/3 = 6.666..., to four digits.
  EXPECT_EQ(textsOf(groups, "node", "m0n4"), (std::vector<std::string>{"LM 2", "weight 6.667"}));

  // Each leaf of a linear model is joined to that model's box.
  EXPECT_NE(find(groups, "edge", "m0n3->m0lm0"), nullptr);
  // The box names count from 0 while labels and leaves count from 1: "LM 2" is the box m0lm1.
  EXPECT_NE(find(groups, "edge", "m0n4->m0lm1"), nullptr);
  std::vector<std::string> first;
  for (const std::string& text : textsOf(groups, "node", "m0lm0")) first.push_back(trimmed(text));
  // The constant comes last, and a negative coefficient or constant is shown as a minus sign, a
  // space and its absolute value.
  EXPECT_EQ(first, (std::vector<std::string>{"LM 1 =", "0.0062 * MMAX", "- 1.2 * vendor=adviser,sperry", "- 55.9"}));
  std::vector<std::string> second;
  for (const std::string& text : textsOf(groups, "node", "m0lm1")) second.push_back(trimmed(text));
  EXPECT_EQ(second, (std::vector<std::string>{"LM 2 =", "19.3"}));
}

TEST(DotWriterTest, EnsembleDrawsEachMemberAsAClusterWithItsWeight) {
  const Model model = votingEnsemble();
  const std::vector<Group> groups = render(writeDot(model, "iris"));
  // 3 + 1 nodes and 3 classes: a member's nodes never merge with another's.
  EXPECT_EQ(countOf(groups, "node"), nodeCount(model));
  EXPECT_EQ(countOf(groups, "cluster"), 3u);  // two members and the legend
  // The cluster's name counts members from 0, its label from 1.
  EXPECT_EQ(textsOf(groups, "cluster", "cluster_m0"), std::vector<std::string>{"member 1, weight 2.5"});
  EXPECT_EQ(textsOf(groups, "cluster", "cluster_m1"), std::vector<std::string>{"member 2, weight 0.75"});
  EXPECT_EQ(textsOf(groups, "node", "m1n0"), std::vector<std::string>{"virginica"});
  // The leaf's distribution is {0, 0.5, 0.5}; setosa, with a share of 0, is left out.
  EXPECT_EQ(textsOf(groups, "node", "m0n2"),
            (std::vector<std::string>{"versicolor", "weight 100", "versicolor 0.5, virginica 0.5"}));

  const Group* graph = groups.empty() ? nullptr : &groups.front();
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->kind, "graph");
  EXPECT_EQ(graph->texts,
            (std::vector<std::string>{"iris", "boosted trees", "a vote of 2 members, each with its weight"}));
}

TEST(DotWriterTest, HostileNamesShowAsTheyAreAndAddNothing) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> shown;  // the lines a label of `text` alone shows
  };
  // Bytes that cannot be shown as text are expected spelled out: the tab, byte 0x09, as the four
  // characters \x09. In "a\xFF\xC3" FF never occurs in UTF-8, and C3 opens a two-byte character
  // whose second byte is absent.
  const std::vector<Case> cases = {
      {"quotes", "say \"hi\"", {"say \"hi\""}},
      {"backslash", "back\\slash\\", {"back\\slash\\"}},
      {"Graphviz escapes", "\\N\\G\\l\\n", {"\\N\\G\\l\\n"}},
      {"line feed", "two\nlines", {"two", "lines"}},
      {"markup", "</text><text>", {"</text><text>"}},
      {"an entity", "&lt;&#45;", {"&lt;&#45;"}},
      {"injection", "\"]; injected [label=\"x", {"\"]; injected [label=\"x"}},
      {"graph end", "} digraph x {", {"} digraph x {"}},
      {"UTF-8", "caf\xC3\xA9 \xE2\x89\xA4", {"caf\xC3\xA9 \xE2\x89\xA4"}},
      {"no UTF-8", "a\xFF\xC3", {"a\\xFF\\xC3"}},
      {"control bytes", "tab\tcr\r", {"tab\\x09cr\\x0D"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Model model = classTree(c.text, c.text, c.text);
    const std::vector<Group> groups = render(writeDot(model, c.text));
    // A name that broke out of its quotes would add or lose nodes or edges, as the injection case
    // tries with a node of its own, so both counts must stay those of the plain tree.
    EXPECT_EQ(countOf(groups, "node"), nodeCount(model));
    EXPECT_EQ(countOf(groups, "edge"), 6u);
    ASSERT_FALSE(groups.empty());
    // Only the first line is compared, because the graph's label goes on with further lines after
    // the title.
    EXPECT_EQ(groups.front().texts.front(), c.shown.front()) << "the title";
    EXPECT_EQ(textsOf(groups, "node", "m0n0"), c.shown) << "an attribute";
    EXPECT_EQ(textsOf(groups, "node", "class1"), c.shown) << "a class";
    std::vector<std::string> branch = c.shown;
    // The comparison sign stands only before the first line: "two\nlines" is expected as "= two"
    // and "lines".
    branch.front() = "= " + branch.front();
    EXPECT_EQ(textsOf(groups, "edge", "m0n0->m0n1"), branch) << "a value";
  }
}

// Every sample the reader reads is drawn whole: its real names (brackets,
// quotes, spaces, long value lists) render without a warning, and nothing of
// any member is lost or merged.
TEST(DotWriterTest, EverySampleReadIsDrawnWhole) {
  for (const char* folder : {"single", "number", "ensemble", "more", "rules"}) {
    std::size_t drawn = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QUORVANE_SAMPLES) + "/" + folder)) {
      const printout::ReadResult read = printout::readModel(TempDir::readFile(entry.path().string()));
      // What the reader refuses is the reader tests' concern.
      if (!read.errors.empty()) continue;
      SCOPED_TRACE(entry.path().filename().string());
      const std::vector<Group> groups = render(writeDot(read.model, entry.path().filename().string()));
      EXPECT_EQ(countOf(groups, "node"), nodeCount(read.model));
      const std::size_t clusters = read.model.combination == Combination::Single ? 0 : read.model.members.size();
      EXPECT_EQ(countOf(groups, "cluster"), clusters + (read.model.predictsNumber ? 0 : 1));
      ++drawn;
    }
    EXPECT_GT(drawn, 0u) << folder;
  }
}

// A rule list's rules one after another by `else`; ripple-down rules go to
// their exceptions by `holds`, and a rule whose level ends has no `else`.
TEST(DotWriterTest, RuleListsLinkEachRuleToTheNextTried) {
  const std::string list = writeDot(
      printout::readModel(TempDir::readFile(std::string(QUORVANE_SAMPLES) + "/rules/iris.ripper.txt")).model, "iris");
  EXPECT_NE(list.find("m0n0 [label=\"petallength >= 3.3\\npetalwidth <= 1.6\\npetallength <= 4.9\\n=> Iris-versicolor\""),
            std::string::npos)
      << list;
  EXPECT_NE(list.find("m0n0 -> m0n1 [label=\"else\" style=dashed];\n  m0n1 -> m0n2 [label=\"else\" style=dashed];\n"),
            std::string::npos)
      << list;
  const std::string ripple = writeDot(
      printout::readModel(TempDir::readFile(std::string(QUORVANE_SAMPLES) + "/rules/iris.rippledown.txt")).model, "iris");
  EXPECT_NE(ripple.find("m0n0 -> m0n1 [label=\"holds\"];\n  m0n1 -> m0n2 [label=\"holds\"];\n  subgraph"), std::string::npos)
      << ripple;
}

}  // namespace
}  // namespace quorvane::classifier
