// Writes a seeded tree printout to standard output, for benchmarks: a title
// and a rule, a tree, then the statistics as the learner prints them.
//
//   generate_printout LINES SEED
//   generate_printout --nodes NODES SEED [mixed|numeric|nominal]
//
// The first form writes a tree of LINES lines, then a timing and a confusion
// matrix: the tree mixes nominal tests (`attribute_017 = value_00000421`, two
// to four branches) and numeric ones (`measure_05 <= 12.3456` / `> 12.3456`),
// up to 12 levels below a root that tests `part`; leaves print a class of ten
// and a count `(w)` or `(w/e)`. It stops at LINES lines wherever it is, so
// its last test may lack branches.
//
// The second form writes a whole tree of exactly NODES nodes (the root
// included), every test with all its branches, grown by splitting leaves
// picked at random: with tests of both kinds (a third numeric, the default),
// numeric tests alone (NODES odd) or nominal ones alone. As a learner does, a
// path tests a nominal attribute once and a numeric one only at a number
// between those above it, so that every leaf is reached by some row.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/output_buffer.h"

namespace {

using quorvane::bench::Output;

struct PrintoutWriter {
  std::mt19937_64 random;
  unsigned long long linesLeft;
  unsigned long long leaves = 0;
  Output& out;

  std::string leaf() {
    char text[64];
    const unsigned long long weight = 1 + random() % 200;
    const unsigned long long errors = random() % 3 == 0 ? random() % (weight / 4 + 1) : 0;
    const int cls = static_cast<int>(random() % 10);
    if (errors == 0) {
      std::snprintf(text, sizeof text, ": class_%02d (%llu.0)", cls, weight);
    } else {
      std::snprintf(text, sizeof text, ": class_%02d (%llu.0/%llu.0)", cls, weight, errors);
    }
    ++leaves;
    return text;
  }

  // The branches of one node at `depth` and the subtrees under them.
  void grow(unsigned depth, const std::string& markers) {
    std::string tests[4];
    unsigned branches = 0;
    char text[64];
    if (random() % 3 == 0) {
      const unsigned attribute = static_cast<unsigned>(random() % 16);
      const double split = static_cast<double>(random() % 1000000) / 10000.0;
      std::snprintf(text, sizeof text, "measure_%02u <= %.4f", attribute, split);
      tests[0] = text;
      std::snprintf(text, sizeof text, "measure_%02u > %.4f", attribute, split);
      tests[1] = text;
      branches = 2;
    } else {
      const unsigned attribute = static_cast<unsigned>(random() % 64);
      branches = 2 + static_cast<unsigned>(random() % 3);
      // Distinct values at one node: a random start, then steps.
      const unsigned long long start = random() % 1000;
      for (unsigned b = 0; b < branches; ++b) {
        std::snprintf(text, sizeof text, "attribute_%03u = value_%08llu", attribute, (start + 7 * b) % 1000);
        tests[b] = text;
      }
    }
    for (unsigned b = 0; b < branches && linesLeft > 0; ++b) {
      --linesLeft;
      const bool isLeaf = depth >= 11 || linesLeft == 0 || random() % 100 < 20 + 6 * depth;
      if (isLeaf) {
        out.put(markers + tests[b] + leaf() + "\n");
      } else {
        out.put(markers + tests[b] + "\n");
        grow(depth + 1, markers + "|   ");
      }
    }
  }
};

// What a test of the whole-tree form reads and how a row takes it.
struct GrownNode {
  std::size_t parent = 0;
  unsigned depth = 0;
  bool numeric = false;
  unsigned attribute = 0;
  double split = 0;      // of a numeric test
  bool lessEqual = false;  // of a numeric test: `<=` (else `>`)
  unsigned long long value = 0;  // of a nominal test
  std::vector<std::size_t> children;
};

constexpr unsigned kMeasures = 16;
constexpr unsigned kAttributes = 64;
// Deep enough that leaves picked at random never run out on a tree of a
// million nodes, shallow enough for any reader.
constexpr unsigned kMaxDepth = 30;

enum class Mix { Mixed, Numeric, Nominal };

struct TreeGrower {
  std::mt19937_64 random;
  Mix mix;
  std::vector<GrownNode> nodes;
  std::vector<std::size_t> open;  // the leaves that may still be split

  // The numbers a numeric attribute can still take below node n, from the
  // tests on the path: (low, high), both open; the measures lie in [0, 100].
  std::pair<double, double> interval(std::size_t n, unsigned attribute) const {
    double low = 0;
    double high = 100;
    for (; n != 0; n = nodes[n].parent) {
      const GrownNode& node = nodes[n];
      if (!node.numeric || node.attribute != attribute) continue;
      if (node.lessEqual && node.split < high) high = node.split;
      if (!node.lessEqual && node.split > low) low = node.split;
    }
    return {low, high};
  }

  bool testedOnPath(std::size_t n, unsigned attribute) const {
    for (; n != 0; n = nodes[n].parent) {
      if (!nodes[n].numeric && nodes[n].attribute == attribute) return true;
    }
    return false;
  }

  void addChild(std::size_t parent, GrownNode child) {
    child.parent = parent;
    child.depth = nodes[parent].depth + 1;
    const std::size_t index = nodes.size();
    nodes.push_back(child);
    nodes[parent].children.push_back(index);
    if (child.depth < kMaxDepth) open.push_back(index);
  }

  // Splits leaf n in two at a number strictly between those above it (four
  // decimals, as printed); false when no measure tried leaves room.
  bool splitNumeric(std::size_t n) {
    for (int attempt = 0; attempt < 16; ++attempt) {
      const unsigned attribute = static_cast<unsigned>(random() % kMeasures);
      const auto [low, high] = interval(n, attribute);
      const double u = static_cast<double>(random() % 1000000) / 1000000.0;
      const double split = static_cast<double>(static_cast<long long>((low + (high - low) * u) * 10000.0 + 0.5)) / 10000.0;
      if (!(low < split && split < high)) continue;
      addChild(n, GrownNode{0, 0, true, attribute, split, true, 0, {}});
      addChild(n, GrownNode{0, 0, true, attribute, split, false, 0, {}});
      return true;
    }
    return false;
  }

  // Splits leaf n by the distinct values of an attribute its path has not tested.
  void splitNominal(std::size_t n, unsigned branches) {
    unsigned attribute = static_cast<unsigned>(random() % kAttributes);
    while (testedOnPath(n, attribute)) attribute = (attribute + 1) % kAttributes;
    const unsigned long long start = random() % 1000;
    for (unsigned b = 0; b < branches; ++b) {
      addChild(n, GrownNode{0, 0, false, attribute, 0, false, (start + 7 * b) % 1000, {}});
    }
  }

  // Grows the tree to `count` nodes; false when no leaf is left to split.
  bool grow(unsigned long long count) {
    nodes.assign(1, GrownNode{});
    open.assign(1, 0);
    unsigned long long remaining = count - 1;
    while (remaining > 0) {
      if (open.empty()) return false;
      const std::size_t pick = static_cast<std::size_t>(random() % open.size());
      const std::size_t n = open[pick];
      open[pick] = open.back();
      open.pop_back();
      bool numeric = mix == Mix::Numeric || (mix == Mix::Mixed && random() % 3 == 0);
      // A numeric split takes two nodes; never leave one node to place.
      if (numeric && mix == Mix::Mixed && remaining == 3) numeric = false;
      if (numeric) {
        if (splitNumeric(n)) {
          remaining -= 2;
          continue;
        }
        if (mix == Mix::Numeric) continue;
      }
      unsigned long long branches = 2 + random() % 3;
      if (branches > remaining) branches = remaining;
      if (remaining - branches == 1) branches = branches < 4 ? branches + 1 : branches - 1;
      splitNominal(n, static_cast<unsigned>(branches));
      remaining -= branches;
    }
    return true;
  }
};

// Writes the grown tree as the learner prints one, leaves drawn by `leaves`.
void printGrown(const TreeGrower& tree, std::size_t n, const std::string& markers, PrintoutWriter& leaves) {
  for (const std::size_t c : tree.nodes[n].children) {
    const GrownNode& child = tree.nodes[c];
    char text[64];
    if (child.numeric) {
      std::snprintf(text, sizeof text, "measure_%02u %s %.4f", child.attribute, child.lessEqual ? "<=" : ">", child.split);
    } else {
      std::snprintf(text, sizeof text, "attribute_%03u = value_%08llu", child.attribute, child.value);
    }
    if (child.children.empty()) {
      leaves.out.put(markers + text + leaves.leaf() + "\n");
    } else {
      leaves.out.put(markers + text + "\n");
      printGrown(tree, c, markers + "|   ", leaves);
    }
  }
}

int writeWholeTree(unsigned long long count, unsigned long long seed, const char* mixName) {
  Mix mix = Mix::Mixed;
  if (std::strcmp(mixName, "numeric") == 0) {
    mix = Mix::Numeric;
  } else if (std::strcmp(mixName, "nominal") == 0) {
    mix = Mix::Nominal;
  } else if (std::strcmp(mixName, "mixed") != 0) {
    std::fprintf(stderr, "generate_printout: '%s' is not mixed, numeric or nominal\n", mixName);
    return 2;
  }
  // A test has at least two branches, a numeric one exactly two.
  if (count == 0 || count == 2 || (mix == Mix::Numeric && count % 2 == 0)) {
    std::fprintf(stderr, "generate_printout: no %s tree has %llu nodes\n", mixName, count);
    return 2;
  }
  TreeGrower tree{std::mt19937_64(seed), mix, {}, {}};
  if (!tree.grow(count)) {
    std::fprintf(stderr, "generate_printout: the tree reached %u levels before %llu nodes\n", kMaxDepth, count);
    return 1;
  }
  Output out;
  PrintoutWriter leaves{std::mt19937_64(seed + 1), 0, 0, out};
  out.put("\npruned tree\n------------------\n\n");
  if (count == 1) {
    out.put(leaves.leaf() + "\n");
  } else {
    printGrown(tree, 0, "", leaves);
  }
  out.put("\nNumber of Leaves  : \t" + std::to_string(leaves.leaves) + "\n\nSize of the tree : \t" +
          std::to_string(count) + "\n\n\nTime taken to build model: 41.07 seconds\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--nodes") == 0) {
    return writeWholeTree(std::strtoull(argv[2], nullptr, 10), std::strtoull(argv[3], nullptr, 10),
                          argc == 5 ? argv[4] : "mixed");
  }
  if (argc != 3) {
    std::fputs("usage: generate_printout LINES SEED\n       generate_printout --nodes NODES SEED [mixed|numeric|nominal]\n",
               stderr);
    return 2;
  }
  Output out;
  PrintoutWriter writer{std::mt19937_64(std::strtoull(argv[2], nullptr, 10)), std::strtoull(argv[1], nullptr, 10), 0,
                        out};
  out.put("=== Classifier model (full training set) ===\n\npruned tree\n------------------\n\n");
  // One node at the top, so that the tree stays one tree however many
  // lines it is given: `part = N`, each with a subtree.
  for (unsigned long long part = 0; writer.linesLeft > 0; ++part) {
    --writer.linesLeft;
    if (writer.linesLeft == 0) {
      out.put("part = p" + std::to_string(part) + writer.leaf() + "\n");
      break;
    }
    out.put("part = p" + std::to_string(part) + "\n");
    writer.grow(1, "|   ");
  }
  out.put("\nNumber of Leaves  : \t" + std::to_string(writer.leaves) + "\n\nSize of the tree : \t" +
          std::string(argv[1]) + "\n\n\nTime taken to build model: 41.07 seconds\n\n"
          "=== Confusion Matrix ===\n\n"
          "    a    b    c    d    e    f    g    h    i    j   <-- classified as\n");
  for (int k = 0; k < 10; ++k) {
    std::string row;
    for (int j = 0; j < 10; ++j) row += j == k ? " 9000" : "   11";
    char text[32];
    std::snprintf(text, sizeof text, " |    %c = class_%02d\n", 'a' + k, k);
    out.put(row + text);
  }
  return 0;
}
