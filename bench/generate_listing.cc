// Writes a seeded tree listing to standard output, for benchmarks.
//
//   generate_listing tree LINES SEED VALUES [crlf] [unterminated]
//       a well-formed nominal tree of LINES lines (about 64 bytes each): up to
//       12 levels, two to four branches per test, test and class values drawn
//       from VALUES distinct values
//   generate_listing printed LINES SEED VALUES
//       a nominal tree of LINES lines as learners print it: each level a "|"
//       and three spaces, up to 12 of them (about 64 bytes and 14 tokens a
//       line), two to four branches per test, 55% of them leaves, 40
//       attributes, test values drawn from VALUES, 8 classes
//   generate_listing chain LEVELS     one chain of LEVELS tests, then leaves
//   generate_listing token BYTES      one token of BYTES bytes
//   generate_listing names COUNT      COUNT name tokens and no marker
//   generate_listing equals COUNT     COUNT "=" tokens

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "bench/output_buffer.h"

namespace {

using quorvane::bench::Output;

// How a tree's lines are spelt.
struct TreeStyle {
  const char* levelMarker;  // written once for each level of nesting
  const char* attributePrefix;  // then the attribute's number
  unsigned attributeDigits;     // that many digits at least, zeros in front
  unsigned attributes;
  const char* valuePrefix;
  unsigned valueDigits;
  unsigned classes;  // 0: class values are drawn from the test values
  unsigned deepestLevel;  // every test at this level ends in a leaf
  unsigned leafPercent;  // the chance of a leaf at the top level
  unsigned leafPercentPerLevel;  // and what each level below adds to it
};

constexpr TreeStyle kTreeStyle{"| ", "attribute_", 3, 64, "value_", 8, 0, 11, 20, 6};
constexpr TreeStyle kPrintedStyle{"|   ", "attr", 1, 40, "val", 1, 8, 12, 55, 0};

std::string numbered(const char* prefix, unsigned digits, unsigned long long number) {
  std::string text = std::to_string(number);
  if (text.size() < digits) text.insert(0, digits - text.size(), '0');
  return prefix + text;
}

struct TreeWriter {
  TreeStyle style;
  std::mt19937_64 random;
  unsigned long long values;
  unsigned long long linesLeft;
  const char* lineEnd;
  bool unterminated;  // no line end after the last line
  Output& out;

  std::string value() { return numbered(style.valuePrefix, style.valueDigits, random() % values); }

  std::string classValue() {
    if (style.classes == 0) return value();
    return "class" + std::to_string(random() % style.classes);
  }

  // One test and the subtree under it.
  void grow(unsigned depth) {
    const unsigned attribute = static_cast<unsigned>(random() % style.attributes);
    const unsigned branches = 2 + static_cast<unsigned>(random() % 3);
    for (unsigned b = 0; b < branches && linesLeft > 0; ++b) {
      std::string line;
      for (unsigned level = 0; level < depth; ++level) line += style.levelMarker;
      line += numbered(style.attributePrefix, style.attributeDigits, attribute) + " = " + value();
      --linesLeft;
      const bool leaf = depth >= style.deepestLevel || linesLeft == 0 ||
                        random() % 100 < style.leafPercent + style.leafPercentPerLevel * depth;
      if (leaf) {
        char count[32];
        std::snprintf(count, sizeof count, " (%llu.0)", static_cast<unsigned long long>(1 + random() % 200));
        line += " : " + classValue() + count;
      }
      out.put(line + (linesLeft == 0 && unterminated ? "" : lineEnd));
      if (!leaf) grow(depth + 1);
    }
  }
};

unsigned long long number(const char* text) { return std::strtoull(text, nullptr, 10); }

int usage() {
  std::fputs("usage: generate_listing tree LINES SEED VALUES [crlf] [unterminated]\n"
             "       generate_listing printed LINES SEED VALUES\n"
             "       generate_listing chain|token|names|equals N\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string shape = argv[1];
  Output out;
  if ((shape == "tree" || shape == "printed") && argc >= 5) {
    bool crlf = false;
    bool unterminated = false;
    for (int i = 5; i < argc; ++i) {
      crlf = crlf || std::strcmp(argv[i], "crlf") == 0;
      unterminated = unterminated || std::strcmp(argv[i], "unterminated") == 0;
    }
    TreeWriter writer{shape == "tree" ? kTreeStyle : kPrintedStyle, std::mt19937_64(number(argv[3])), number(argv[4]),
                      number(argv[2]), crlf ? "\r\n" : "\n", unterminated, out};
    while (writer.linesLeft > 0) writer.grow(0);
    return 0;
  }
  const unsigned long long n = number(argv[2]);
  if (shape == "chain") {
    std::string markers;
    for (unsigned long long level = 0; level < n; ++level) {
      out.put(markers + "attribute = go\n");
      markers += "| ";
    }
    out.put(markers + "last = yes : accept (1.0)\n" + markers + "last = no : reject (1.0)\n");
  } else if (shape == "token") {
    const std::string block(1u << 20, 't');
    for (unsigned long long left = n; left > 0;) {
      const unsigned long long taken = left < block.size() ? left : block.size();
      out.put(block.substr(0, taken));
      left -= taken;
    }
  } else if (shape == "names") {
    for (unsigned long long i = 0; i < n; ++i) out.put(i % 8 == 7 ? "name\n" : "name ");
  } else if (shape == "equals") {
    for (unsigned long long i = 0; i < n; ++i) out.put(i % 16 == 15 ? "=\n" : "= ");
  } else {
    return usage();
  }
  return 0;
}
