// Writes a seeded tree printout to standard output, for benchmarks: a title
// and a rule, a tree of LINES lines, then the statistics, a timing and a
// confusion matrix, as the learner prints them.
//
//   generate_printout LINES SEED
//
// The tree mixes nominal tests (`attribute_017 = value_00000421`, two to four
// branches) and numeric ones (`measure_05 <= 12.3456` / `> 12.3456`), up to
// 12 levels below a root that tests `part`; leaves print a class of ten and
// a count `(w)` or `(w/e)`.

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: generate_printout LINES SEED\n", stderr);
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
