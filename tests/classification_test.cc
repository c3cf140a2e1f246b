// Compiles the headers quorvane generates and checks that `out` classifies
// every input exactly as the listing's tree does. The tree is read by an
// interpreter of its own here, which shares nothing with the translator: at
// each level the first child whose test matches gives the path, a leaf gives
// its class, and no matching child gives no answer.
//
// The translator under test is the built quorvane, or the one named by
// --translator=PATH.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/check_summary.h"
#include "tests/process.h"
#include "tests/temp_dir.h"

namespace quorvane {
namespace {

using testing::TempDir;

std::string gTranslator = QUORVANE_BINARY;

// One test of the listing and what lies under it.
struct Node {
  std::string attribute;
  std::string value;
  bool isLeaf = false;
  std::string leafClass;
  std::vector<Node> children;
};

// The listing's tree: the top-level tests in order. Reads well-formed
// listings only, one test per line.
std::vector<Node> parseTree(const std::string& listing) {
  std::vector<Node> top;
  std::vector<std::vector<Node>*> levels{&top};  // where a test at each level goes
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream tokens(line);
    std::string token;
    std::size_t level = 0;
    while (tokens >> token && token == "|") ++level;
    if (token.empty()) continue;
    Node node;
    node.attribute = token;
    std::string marker;
    tokens >> marker >> node.value;
    if (tokens >> marker) {
      node.isLeaf = true;
      tokens >> node.leafClass;
    }
    levels.resize(level + 1);
    levels[level]->push_back(node);
    levels.push_back(&levels[level]->back().children);
  }
  return top;
}

using Input = std::map<std::string, std::string>;  // attribute -> value

// The class the tree gives `input`, or "" for no answer.
std::string classify(const std::vector<Node>& children, const Input& input) {
  for (const Node& child : children) {
    const auto found = input.find(child.attribute);
    if (found == input.end() || found->second != child.value) continue;
    if (child.isLeaf) return child.leafClass;
    return classify(child.children, input);
  }
  return "";
}

// Every attribute of the tree with the values it is tested against, in order.
void collectValues(const std::vector<Node>& children, std::map<std::string, std::vector<std::string>>& values) {
  for (const Node& child : children) {
    auto& known = values[child.attribute];
    if (std::find(known.begin(), known.end(), child.value) == known.end()) known.push_back(child.value);
    collectValues(child.children, values);
  }
}

// A value met nowhere in any listing here.
const char kUnmet[] = "";

// Every combination of each attribute's values and the value met nowhere.
std::vector<Input> allCombinations(const std::vector<Node>& tree) {
  std::map<std::string, std::vector<std::string>> values;
  collectValues(tree, values);
  std::vector<Input> inputs{Input{}};
  for (auto& [attribute, known] : values) {
    known.push_back(kUnmet);
    std::vector<Input> extended;
    for (const Input& input : inputs) {
      for (const std::string& value : known) {
        Input next = input;
        next[attribute] = value;
        extended.push_back(next);
      }
    }
    inputs.swap(extended);
  }
  return inputs;
}

using testing::runShell;
using testing::shellQuote;

struct Check {
  std::string failure;     // why the check could not run; empty when it ran
  std::size_t inputs = 0;  // inputs compared
  std::vector<std::string> disagreements;
};

// Translates `listing`, compiles the header as C and as C++, runs `out` on
// every input and compares each answer with the interpreter's.
Check checkListing(const std::string& listing, std::vector<Input> inputs = {}) {
  Check check;
  const std::vector<Node> tree = parseTree(listing);
  if (inputs.empty()) inputs = allCombinations(tree);
  std::map<std::string, std::vector<std::string>> values;
  collectValues(tree, values);

  TempDir dir;
  dir.write("tree.txt", listing);
  if (runShell("cd " + shellQuote(dir.path().string()) + " && " + shellQuote(gTranslator) +
               " tree.txt item. answer >/dev/null") != 0) {
    check.failure = "the translator failed";
    return check;
  }

  // Each value gets its own positive code; 0 stands for the value met nowhere.
  std::map<std::string, int> codes;
  std::map<int, std::string> names{{-1, ""}};
  std::istringstream header(dir.read("tree.txtout.h"));
  std::string line;
  std::string numbered;
  while (std::getline(header, line)) {
    const std::string prefix = "#define ";
    if (line.rfind(prefix, 0) == 0 && line.size() > prefix.size() + 2 && line.compare(line.size() - 2, 2, " 0") == 0) {
      const std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 2);
      const int code = static_cast<int>(codes.size()) + 1;
      codes[value] = code;
      names[code] = value;
      line = prefix + value + " " + std::to_string(code);
    }
    numbered += line + "\n";
  }
  dir.write("numbered.h", numbered);

  std::string program = "#include <stdio.h>\nstruct {";
  for (const auto& entry : values) program += " int " + entry.first + ";";
  program += " } item;\nint answer;\n#include \"numbered.h\"\nstatic const int inputs[][" +
             std::to_string(values.size()) + "] = {\n";
  for (const Input& input : inputs) {
    program += "{";
    for (const auto& entry : values) {
      const auto given = input.find(entry.first);
      const std::string value = given == input.end() ? kUnmet : given->second;
      program += std::to_string(value == kUnmet ? 0 : codes.at(value)) + ",";
    }
    program += "},\n";
  }
  program +=
      "};\nint main(void) {\n"
      "  for (size_t i = 0; i < sizeof inputs / sizeof inputs[0]; ++i) {\n";
  std::size_t field = 0;
  for (const auto& entry : values) program += "    item." + entry.first + " = inputs[i][" + std::to_string(field++) + "];\n";
  program += "    answer = -1;\n    out();\n    printf(\"%d\\n\", answer);\n  }\n  return 0;\n}\n";
  dir.write("check.c", program);

  const std::string in = "cd " + shellQuote(dir.path().string()) + " && ";
  const struct {
    const char* language;
    std::string build;
  } compilers[] = {
      {"C", "cc -std=c99 -Wall -Wextra -Werror -o check check.c"},
      {"C++", "c++ -x c++ -Wall -Wextra -Werror -o check check.c"},
  };
  for (const auto& compiler : compilers) {
    if (runShell(in + compiler.build + " 2>compile.log") != 0) {
      check.failure = std::string("the header does not compile as ") + compiler.language + ":\n" + dir.read("compile.log");
      return check;
    }
    if (runShell(in + "./check >answers") != 0) {
      check.failure = std::string("the ") + compiler.language + " program failed";
      return check;
    }
    std::istringstream answers(dir.read("answers"));
    for (const Input& input : inputs) {
      int code = 0;
      answers >> code;
      const std::string expected = classify(tree, input);
      const std::string got = names.count(code) ? names[code] : "?" + std::to_string(code);
      ++check.inputs;
      if (got == expected) continue;
      std::string described = std::string(compiler.language) + ":";
      for (const auto& [attribute, value] : input) described += " " + attribute + "=" + (value.empty() ? "<unmet>" : value);
      described += ": tree says '" + expected + "', out says '" + got + "'";
      check.disagreements.push_back(described);
    }
  }
  return check;
}

std::string summary(const Check& check) { return testing::summarizeCheck(check.failure, check.disagreements); }

// Returns how many answers were compared.
std::size_t expectAgreement(const std::string& listing, std::vector<Input> inputs = {}) {
  const Check check = checkListing(listing, std::move(inputs));
  EXPECT_TRUE(check.failure.empty() && check.disagreements.empty()) << summary(check) << "listing:\n" << listing;
  EXPECT_GT(check.inputs, 0u);
  return check.inputs;
}

TEST(ClassificationTest, HandWrittenTrees) {
  const struct {
    const char* name;
    const char* listing;
  } cases[] = {
      {"worked example",
       "size = small\n| colour = red : yes (2.0)\n| colour = blue\n| | weight = light : yes (1.0)\n"
       "| | weight = heavy : no (1.0)\nsize = large : no (3.0)\n"},
      {"flat", "size = small : yes (1.0)\nsize = medium : no (2.0)\nsize = large : maybe (3.0)\n"},
      {"one deep chain",
       "a = x\n| b = x\n| | c = x\n| | | d = x\n| | | | e = x : yes (1.0)\n| | | | e = y : no (1.0)\n"},
      {"subtree followed by a sibling two levels up",
       "a = x\n| b = x\n| | c = x : yes (1.0)\n| | c = y : no (1.0)\n| b = y : no (1.0)\na = y : maybe (1.0)\n"},
      {"leaf right under the top after a deep subtree",
       "a = x\n| b = x\n| | c = x\n| | | d = x : yes (1.0)\n| | | d = y : no (1.0)\n| b = y : maybe (1.0)\n"
       "a = y : no (1.0)\na = z\n| c = x : yes (1.0)\n"},
      {"values repeated across attributes",
       "a = on\n| b = on : on (1.0)\n| b = off : off (1.0)\na = off\n| c = on : off (1.0)\n| c = off : on (1.0)\n"},
      {"one attribute tested at two levels",
       "a = x\n| b = x\n| | a = x : yes (1.0)\n| | a = y : no (1.0)\n| b = y : no (1.0)\na = y : yes (1.0)\n"},
      {"tests with no leaf under them", "a = x\n| b = x\na = y : yes (1.0)\n| b = y\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectAgreement(c.listing);
  }
}

// A random well-formed tree: up to `maxDepth` levels, each test choosing one
// of five attributes and branching on two to five of its values.
std::string randomTree(std::mt19937& random, int maxDepth) {
  const int attributeCount = 5;
  std::vector<int> valueCounts;
  for (int i = 0; i < attributeCount; ++i) valueCounts.push_back(std::uniform_int_distribution<int>(2, 5)(random));
  std::string listing;
  auto grow = [&](auto& self, int depth) -> void {
    const int attribute = std::uniform_int_distribution<int>(0, attributeCount - 1)(random);
    const int valueCount = valueCounts[static_cast<std::size_t>(attribute)];
    // Some branches leave values out, so that inputs fall through.
    const int branches = std::uniform_int_distribution<int>(std::min(2, valueCount), valueCount)(random);
    for (int v = 0; v < branches; ++v) {
      for (int level = 0; level < depth; ++level) listing += "| ";
      listing += "a" + std::to_string(attribute) + " = v" + std::to_string(v);
      const bool leaf = depth + 1 >= maxDepth || std::bernoulli_distribution(0.45)(random);
      if (leaf) {
        listing += " : c" + std::to_string(std::uniform_int_distribution<int>(0, 3)(random)) + " (1.0)\n";
      } else {
        listing += "\n";
        self(self, depth + 1);
      }
    }
  };
  grow(grow, 0);
  return listing;
}

class RandomTreeTest : public ::testing::TestWithParam<int> {};

TEST_P(RandomTreeTest, AgreesOnEveryCombination) {
  const int seedsPerBlock = 25;
  std::size_t compared = 0;
  for (int seed = GetParam() * seedsPerBlock; seed < (GetParam() + 1) * seedsPerBlock; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    const int maxDepth = std::uniform_int_distribution<int>(1, 8)(random);
    compared += expectAgreement(randomTree(random, maxDepth));
  }
  std::cout << "[          ] " << compared << " answers compared, as C and as C++, on " << seedsPerBlock << " trees\n";
}

// 8 blocks of 25 seeds: 200 trees, run in parallel by CTest.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomTreeTest, ::testing::Range(0, 8));

TEST(ClassificationTest, FlatTreeOfTwoThousandSiblings) {
  std::string listing;
  for (int i = 0; i < 2000; ++i) listing += "a = v" + std::to_string(i) + " : c" + std::to_string(i % 7) + " (1.0)\n";
  expectAgreement(listing);
}

TEST(ClassificationTest, ChainOfTwoHundredLevels) {
  // Level i tests x<i>: "go" leads deeper, "stop" ends in a leaf.
  const int depth = 200;
  std::string listing;
  for (int i = 0; i < depth; ++i) {
    std::string markers;
    for (int level = 0; level < i; ++level) markers += "| ";
    listing += markers + "x" + std::to_string(i) + " = stop : c" + std::to_string(i % 5) + " (1.0)\n";
    listing += markers + "x" + std::to_string(i) + " = go" + (i + 1 == depth ? " : end (1.0)\n" : "\n");
  }
  // Inputs that go k levels down and then stop, or match nothing there.
  std::vector<Input> inputs;
  for (int k = 0; k <= depth; ++k) {
    for (const char* last : {"stop", ""}) {
      Input input;
      for (int i = 0; i < depth; ++i) input["x" + std::to_string(i)] = i < k ? "go" : (i == k ? last : "");
      inputs.push_back(input);
    }
  }
  expectAgreement(listing, inputs);
}

}  // namespace
}  // namespace quorvane

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  quorvane::gTranslator = quorvane::testing::programOption(argc, argv, "translator", quorvane::gTranslator);
  return RUN_ALL_TESTS();
}
