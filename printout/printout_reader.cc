#include "printout/printout_reader.h"

#include "common/large_memory.h"
#include "printout/parallel.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

namespace quorvane::printout {
namespace {

std::uint64_t hashText(std::string_view text) {
  std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ text.size();
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    h = (h ^ word) * 0xff51afd7ed558ccdULL;
    h ^= h >> 29;
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, text.data() + i, text.size() - i);
  h = (h ^ tail) * 0xc4ceb9fe1a85ec53ULL;
  return h ^ (h >> 32);
}

// The codes 1, 2, ... of a list of texts, by text: open addressing over the
// codes, the texts kept once, in the list. Every attribute, value and class
// of a line is looked up here, so it is the reader's hot path.
class CodeIndex {
 public:
  // The code of `text` in `texts`, which gets it appended when it is new.
  std::size_t codeOf(std::string_view text, std::vector<std::string>& texts) {
    return codeOf(text, hashText(text), texts);
  }

  // The same, with hashText(text) already known.
  std::size_t codeOf(std::string_view text, std::uint64_t hash, std::vector<std::string>& texts) {
    if (slots_.empty()) slots_.resize(16);
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.code == 0) break;
      if (slot.hash == hash && texts[slot.code - 1] == text) return slot.code;
    }
    texts.emplace_back(text);
    if (2 * (texts.size() + 1) > slots_.size()) grow();
    mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].code != 0) i = (i + 1) & mask;
    slots_[i] = {hash, texts.size()};
    return texts.size();
  }

  // The code of `text`, or 0 when it is not in `texts`.
  std::size_t find(std::string_view text, const std::vector<std::string>& texts) const {
    return find(text, hashText(text), texts);
  }

  // The same, with hashText(text) already known.
  std::size_t find(std::string_view text, std::uint64_t hash, const std::vector<std::string>& texts) const {
    if (slots_.empty()) return 0;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.code == 0) return 0;
      if (slot.hash == hash && texts[slot.code - 1] == text) return slot.code;
    }
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t code = 0;  // 0: empty
  };

  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.code == 0) continue;
      std::size_t i = slot.hash & mask;
      while (slots_[i].code != 0) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number as the printout writes one: an optional sign, digits with
// an optional fraction (or a fraction alone), an optional exponent. Nothing
// else: no hex, no inf, no nan, no space.
std::optional<double> readNumber(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponentDigits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  // from_chars reads no '+', and reads the rest the same in every locale.
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  if (text[0] == '+' && first[0] == '-') return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// `(w)`, `(w/e)`, `[w]`, `[w/e]` without their brackets.
bool readCountPair(std::string_view text, double& weight, double& errors) {
  const std::size_t slash = text.find('/');
  const auto w = readNumber(text.substr(0, slash));
  if (!w) return false;
  weight = *w;
  errors = 0;
  if (slash == std::string_view::npos) return true;
  const auto e = readNumber(text.substr(slash + 1));
  if (!e) return false;
  errors = *e;
  return true;
}

// The end of a leaf line: `VALUE: CLASS (w/e) [hw/he]`, `VALUE : CLASS (w)`.
struct LeafTail {
  std::size_t colon = 0;  // where the colon stands in the text given
  std::string_view value;
  std::string_view className;
  std::size_t classOffset = 0;
  Counts counts;
};

std::optional<LeafTail> readLeafTail(std::string_view text) {
  LeafTail tail;
  std::size_t end = text.size();
  if (end > 0 && text[end - 1] == ']') {
    const std::size_t open = text.rfind('[', end - 1);
    if (open == std::string_view::npos) return std::nullopt;
    if (!readCountPair(text.substr(open + 1, end - 1 - open - 1), tail.counts.heldOutWeight,
                       tail.counts.heldOutErrors)) {
      return std::nullopt;
    }
    end = open;
    if (end > 0 && text[end - 1] == ' ') --end;
  }
  if (end == 0 || text[end - 1] != ')') return std::nullopt;
  const std::size_t open = text.rfind('(', end - 1);
  if (open == std::string_view::npos || open == 0 || text[open - 1] != ' ') return std::nullopt;
  if (!readCountPair(text.substr(open + 1, end - 1 - open - 1), tail.counts.weight, tail.counts.errors)) {
    return std::nullopt;
  }
  end = open - 1;
  // The class runs from the last ": " before the count, and is not empty.
  if (end < 3) return std::nullopt;
  const std::size_t colon = text.rfind(": ", end - 3);
  if (colon == std::string_view::npos) return std::nullopt;
  tail.colon = colon;
  tail.classOffset = colon + 2;
  tail.className = text.substr(colon + 2, end - colon - 2);
  std::size_t valueEnd = colon;
  if (valueEnd > 0 && text[valueEnd - 1] == ' ') --valueEnd;
  tail.value = text.substr(0, valueEnd);
  return tail;
}

// The first ` OP ` in `text`, for OP among = <= > < >=.
struct OperatorMatch {
  std::size_t position = 0;  // of the operator itself
  std::size_t size = 0;
  Test test = Test::Equal;
};

std::optional<OperatorMatch> findOperator(std::string_view text) {
  std::size_t space = 0;
  while ((space = text.find(' ', space)) != std::string_view::npos) {
    const std::size_t op = space + 1;
    if (op < text.size()) {
      const char c = text[op];
      if (c == '=' || c == '<' || c == '>') {
        const bool wide = op + 1 < text.size() && text[op + 1] == '=' && c != '=';
        const std::size_t size = wide ? 2 : 1;
        if (op + size < text.size() && text[op + size] == ' ' && space > 0) {
          OperatorMatch match;
          match.position = op;
          match.size = size;
          match.test = c == '=' ? Test::Equal
                       : c == '<' ? (wide ? Test::LessEqual : Test::Less)
                                  : (wide ? Test::GreaterEqual : Test::Greater);
          return match;
        }
      }
    }
    space = op;
  }
  return std::nullopt;
}

std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  out += text;
  out += '\'';
  return out;
}

bool isBlank(std::string_view line) {
  for (const char c : line) {
    if (c != ' ' && c != '\t') return false;
  }
  return true;
}

bool isMatrixNumber(char c) { return isDigit(c) || c == '.' || c == ' ' || c == '\t'; }

// `  0 49  1 |  b = Iris-versicolor`: the class after "= ", or nothing.
std::optional<std::string_view> readMatrixClass(std::string_view line) {
  const std::size_t bar = line.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  bool number = false;
  for (std::size_t i = 0; i < bar; ++i) {
    if (!isMatrixNumber(line[i])) return std::nullopt;
    number = number || isDigit(line[i]);
  }
  if (!number) return std::nullopt;
  std::size_t i = bar + 1;
  while (i < line.size() && line[i] == ' ') ++i;
  const std::size_t label = i;
  while (i < line.size() && line[i] != ' ') ++i;
  if (i == label || line.substr(i, 3) != " = ") return std::nullopt;
  return line.substr(i + 3);
}

// What a line holds, found without the reader's state, so that the lines of a
// large printout are looked at on several threads before the reader takes
// them in order.
struct ParsedLine {
  std::string_view line;  // without its line end
  bool blank = false;
  std::size_t level = 0;         // level markers
  std::size_t contentBegin = 0;  // where the test starts
  std::optional<OperatorMatch> op;
  std::optional<LeafTail> tail;  // of the text after the operator
  std::optional<double> number;  // the value, for a numeric test
  std::uint64_t attributeHash = 0;
  std::uint64_t valueHash = 0;
  std::uint64_t classHash = 0;
  // The codes of the attribute, the value and the class as the reader knew
  // them before the line's batch; 0 for a text it did not know yet.
  std::size_t attributeCode = 0;
  std::size_t valueCode = 0;
  std::size_t classCode = 0;
};

void parseLine(std::string_view line, ParsedLine& parsed) {
  parsed = ParsedLine();
  parsed.line = line;
  parsed.blank = isBlank(line);
  if (parsed.blank) return;
  // Level markers: '|' and the spaces after it.
  std::size_t i = 0;
  while (i + 1 < line.size() && line[i] == '|' && line[i + 1] == ' ') {
    ++parsed.level;
    ++i;
    while (i < line.size() && line[i] == ' ') ++i;
  }
  parsed.contentBegin = i;
  const std::string_view content = line.substr(i);
  parsed.op = findOperator(content);
  if (!parsed.op) return;
  const std::string_view attributeName = content.substr(0, parsed.op->position - 1);
  const std::string_view rest = content.substr(parsed.op->position + parsed.op->size + 1);
  parsed.tail = readLeafTail(rest);
  const std::string_view value = parsed.tail ? parsed.tail->value : rest;
  parsed.attributeHash = hashText(attributeName);
  parsed.valueHash = hashText(value);
  if (parsed.tail) parsed.classHash = hashText(parsed.tail->className);
  if (parsed.op->test != Test::Equal) parsed.number = readNumber(value);
}

// Where each line of `text` starts, and one entry more: line i is
// [starts[i], starts[i + 1] - 1), its line end excluded (a last line without
// one ends the text). Found on several threads: for a large printout the
// search for line ends is a pass over all of it.
std::vector<std::size_t> lineStarts(std::string_view text) {
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  const std::size_t pieces = std::max<std::size_t>(1, (text.size() + kPiece - 1) / kPiece);
  const auto eachNewline = [&](std::size_t piece, const auto& use) {
    const char* c = text.data() + piece * kPiece;
    const char* const end = text.data() + std::min(text.size(), (piece + 1) * kPiece);
    for (; (c = static_cast<const char*>(std::memchr(c, '\n', static_cast<std::size_t>(end - c)))); ++c) {
      use(static_cast<std::size_t>(c - text.data()));
    }
  };
  // before[p]: the line ends before piece p.
  std::vector<std::size_t> before(pieces + 1, 0);
  forEachInParallel(pieces, 1, [&](std::size_t p) { eachNewline(p, [&](std::size_t) { ++before[p + 1]; }); });
  for (std::size_t p = 0; p < pieces; ++p) before[p + 1] += before[p];
  const std::size_t newlines = before[pieces];
  const bool unended = !text.empty() && text.back() != '\n';
  std::vector<std::size_t> starts;
  reserveLargeTouched(starts, newlines + (unended ? 1 : 0) + 1);
  starts.resize(newlines + (unended ? 1 : 0) + 1);
  forEachInParallel(pieces, 1, [&](std::size_t p) {
    std::size_t line = before[p];
    eachNewline(p, [&](std::size_t at) { starts[++line] = at + 1; });
  });
  if (unended) starts.back() = text.size() + 1;
  return starts;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Reads `text` and keeps it as the tree's text, which the nodes then point
  // into instead of a copy of their lines.
  explicit Reader(std::string&& text) : owned_(true) {
    result_.tree.text = std::move(text);
    text_ = result_.tree.text;
  }

  ReadResult read() {
    const std::vector<std::size_t> starts = lineStarts(text_);
    const std::size_t lines = starts.size() - 1;
    // One node a line at most, and the root.
    reserveLargeTouched(result_.tree.nodes, lines + 1);
    if (!owned_) reserveLarge(result_.tree.text, text_.size());
    result_.tree.nodes.emplace_back();  // the root
    open_.push_back({0, 0, 0, false});
    bool started = false;
    bool ended = false;
    std::size_t lineNumber = 0;
    // Lines are taken in batches: looked at on several threads, then read in
    // order.
    constexpr std::size_t kBatch = 1 << 16;
    constexpr std::size_t kBlock = 1 << 12;
    std::vector<ParsedLine> parsed;
    reserveLarge(parsed, std::min(lines, kBatch));
    const auto lineAt = [&](std::size_t index) {
      std::string_view line = text_.substr(starts[index], starts[index + 1] - 1 - starts[index]);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      return line;
    };
    // The first batches are small: their texts are looked up before the
    // reader knows any, and what a batch does not find is read in order.
    std::size_t batchSize = 2 * kBlock;
    for (std::size_t first = 0; first < lines && !full() && !matrixDone_;) {
      const std::size_t count = std::min(batchSize, lines - first);
      batchSize = std::min(2 * batchSize, kBatch);
      parsed.resize(count);
      if (!ended) {
        forEachInParallel(count, kBlock, [&](std::size_t k) {
          parseLine(lineAt(first + k), parsed[k]);
          lookUpCodes(parsed[k]);
        });
      }
      first += count;
      for (std::size_t k = 0; k < count && !full(); ++k) {
        const std::string_view line = lineAt(lineNumber);
        ++lineNumber;
        if (ended) {
          readMatrixLine(line);
          if (matrixDone_) break;
          continue;
        }
        if (!started) {
          if (!startsTree(line)) continue;
          started = true;
        }
        if (!readTreeLine(parsed[k], lineNumber)) {
          ended = true;
          finishTree();
          readMatrixLine(line);
        }
      }
    }
    if (!started) {
      result_.errors.push_back({1, 1, "no tree found"});
      result_.tree = DecisionTree();
      return std::move(result_);
    }
    if (!ended) finishTree();
    declareClasses();
    if (result_.errors.size() > kMaxErrors) result_.errors.resize(kMaxErrors);
    return std::move(result_);
  }

 private:
  struct Open {
    std::size_t node;
    std::size_t column;          // where its test starts in its line
    std::size_t childAttribute;  // 1 + the attribute its children test; 0 before the first
    bool unreadable;             // no error for a missing child below a line already reported
  };

  bool full() const { return result_.errors.size() >= kMaxErrors; }

  // Finds the codes a line's texts already have. The tables are only read
  // here, so that lines are looked up on several threads at once; the
  // lookups, most of the time of reading a line in order, then leave only
  // the new texts to that.
  void lookUpCodes(ParsedLine& parsed) const {
    if (!parsed.op) return;
    const std::string_view content = parsed.line.substr(parsed.contentBegin);
    const std::string_view attributeName = content.substr(0, parsed.op->position - 1);
    parsed.attributeCode = attributeCodes_.find(attributeName, parsed.attributeHash, attributeNames_);
    if (parsed.tail) parsed.classCode = classCodes_.find(parsed.tail->className, parsed.classHash, leafClasses_);
    if (parsed.attributeCode == 0 || parsed.op->test != Test::Equal) return;
    const Attribute& attribute = result_.tree.attributes[parsed.attributeCode - 1];
    if (attribute.numeric) return;
    const std::string_view value =
        parsed.tail ? parsed.tail->value : content.substr(parsed.op->position + parsed.op->size + 1);
    parsed.valueCode = valueCodes_[parsed.attributeCode - 1].find(value, parsed.valueHash, attribute.values);
  }

  void error(std::size_t line, std::size_t column, std::string message) {
    if (!full()) result_.errors.push_back({line, column, std::move(message)});
  }

  // The first tree line: a test at the top level, or a leaf alone. Titles,
  // rules, an "Options: ..." line and statistics are none.
  static bool startsTree(std::string_view line) {
    if (line.empty() || line[0] == ' ' || line[0] == '\t' || line[0] == '|') return false;
    if (line.substr(0, 8) == "Options:") return false;
    if (line[0] == ':') return readLeafTail(line).has_value() && line.size() > 1 && line[1] == ' ';
    return findOperator(line).has_value();
  }

  // Reads one line of the tree block; false when it is no tree line (the block
  // ends before it).
  bool readTreeLine(const ParsedLine& parsed, std::size_t lineNumber) {
    const std::string_view line = parsed.line;
    if (parsed.blank) return false;
    if (rootIsLeaf_) return false;
    std::size_t level = parsed.level;
    const std::string_view content = line.substr(parsed.contentBegin);
    const std::size_t column = parsed.contentBegin + 1;
    const bool leafAlone = !content.empty() && content[0] == ':';
    if (level == 0 && leafAlone && result_.tree.nodes.size() == 1) return readRootLeaf(content, lineNumber);
    const auto& op = parsed.op;
    if (level == 0 && (line[0] == ' ' || line[0] == '\t' || (!op && !leafAlone))) return false;
    if (level > lastLevel_ + 1) {
      // The column of the first marker beyond one level deeper.
      std::size_t tooDeep = 1;
      for (std::size_t i = 0, markers = 0; i < line.size(); ++i) {
        if (line[i] == '|' && ++markers == lastLevel_ + 2) {
          tooDeep = i + 1;
          break;
        }
      }
      error(lineNumber, tooDeep, "level jumps from " + std::to_string(lastLevel_) + " to " + std::to_string(level) +
                                     ": a line goes at most one level deeper than the line above");
      level = lastLevel_ + 1;
    }
    closeTo(level);
    lastLevel_ = level;
    if (open_.size() < level + 1) {
      // Left out of the tree, so that it gives no other error.
      error(lineNumber, column, "test below a leaf: a line goes one level deeper only below a test without a leaf");
      return true;
    }
    if (!op) {
      if (leafAlone) {
        error(lineNumber, column, "leaf without a test: only a tree that is one leaf is printed so");
      } else {
        error(lineNumber, column,
              "cannot read tree line: expected ATTRIBUTE OPERATOR VALUE, the operator one of = <= > < >= with a "
              "space on each side");
      }
      addUnreadable(column);
      return true;
    }
    readTest(parsed, content, column, level, lineNumber);
    return true;
  }

  bool readRootLeaf(std::string_view content, std::size_t lineNumber) {
    const auto tail = readLeafTail(content);
    if (!tail || tail->colon != 0) {
      error(lineNumber, 1, "leaf without a test: only a tree that is one leaf is printed so");
      return true;
    }
    Node& root = result_.tree.nodes[0];
    root.leaf = true;
    root.classCode = classCode(tail->className, hashText(tail->className), 0, lineNumber, 1 + tail->classOffset);
    root.counts = tail->counts;
    setText(root, content, lineNumber);
    rootIsLeaf_ = true;
    return true;
  }

  void readTest(const ParsedLine& parsed, std::string_view content, std::size_t column, std::size_t level,
                std::size_t lineNumber) {
    const OperatorMatch& op = *parsed.op;
    const std::size_t index = result_.tree.nodes.size();
    Node& node = result_.tree.nodes.emplace_back();
    node.test = op.test;
    setText(node, content, lineNumber);
    const std::string_view attributeName = content.substr(0, op.position - 1);
    const std::size_t valueOffset = op.position + op.size + 1;
    std::string_view value = content.substr(valueOffset);
    const auto& tail = parsed.tail;
    if (tail) {
      value = tail->value;
      node.leaf = true;
      node.counts = tail->counts;
      node.classCode = classCode(tail->className, parsed.classHash, parsed.classCode, lineNumber,
                                 column + valueOffset + tail->classOffset);
    }
    bool fine = checkSize(attributeName, lineNumber, column) && checkSize(value, lineNumber, column + valueOffset);

    // The attribute, its kind, and the attribute of the node's other tests.
    Open& parent = open_[level];
    const bool numeric = op.test != Test::Equal;
    auto& attributes = result_.tree.attributes;
    std::size_t attribute = 0;
    if (fine && parent.childAttribute != 0 && attributeNames_[parent.childAttribute - 1] == attributeName) {
      // A sibling tests its siblings' attribute: no lookup needed.
      attribute = parent.childAttribute;
    } else if (fine) {
      attribute = parsed.attributeCode != 0 ? parsed.attributeCode
                                            : attributeCodes_.codeOf(attributeName, parsed.attributeHash, attributeNames_);
      if (attribute > attributes.size()) {
        attributes.push_back({std::string(attributeName), numeric, {}});
        valueCodes_.emplace_back();
      }
    }
    if (attribute != 0) {
      const Attribute& known = attributes[attribute - 1];
      if (parent.childAttribute != 0 && parent.childAttribute != attribute) {
        error(lineNumber, column,
              "test on " + quoted(attributeName) + " beside tests on " +
                  quoted(attributes[parent.childAttribute - 1].name) + ": the tests of one node share one attribute");
        fine = false;
      }
      if (fine && known.numeric != numeric) {
        error(lineNumber, column + op.position,
              std::string(numeric ? "numeric test on nominal attribute " : "nominal test on numeric attribute ") +
                  quoted(attributeName));
        fine = false;
      }
      node.attribute = attribute - 1;
    }
    if (fine && numeric) {
      if (parsed.number) {
        node.number = *parsed.number;
      } else {
        error(lineNumber, column + valueOffset, quoted(value) + " is not a number");
      }
    } else if (fine) {
      node.valueCode = parsed.valueCode != 0 && parsed.attributeCode == attribute
                           ? parsed.valueCode
                           : valueCodes_[attribute - 1].codeOf(value, parsed.valueHash, attributes[attribute - 1].values);
    }
    if (parent.childAttribute == 0) parent.childAttribute = attribute;
    if (node.leaf) {
      node.end = index + 1;
    } else {
      open_.push_back({index, column, 0, false});
    }
  }

  // An unreadable line stands for a node whose children may follow: no tree
  // comes of it, but the lines below are still checked.
  void addUnreadable(std::size_t column) {
    const std::size_t index = result_.tree.nodes.size();
    result_.tree.nodes.emplace_back();
    open_.push_back({index, column, 0, true});
  }

  bool checkSize(std::string_view text, std::size_t lineNumber, std::size_t column) {
    if (text.size() <= kMaxTextSize) return true;
    error(lineNumber, column, "text longer than 4000 bytes");
    return false;
  }

  // The code of a leaf's class; `known` is its code when looked up already
  // (0: not known then).
  std::size_t classCode(std::string_view name, std::uint64_t hash, std::size_t known, std::size_t lineNumber,
                        std::size_t column) {
    if (!checkSize(name, lineNumber, column)) return 0;
    return known != 0 ? known : classCodes_.codeOf(name, hash, leafClasses_);
  }

  void setText(Node& node, std::string_view content, std::size_t lineNumber) {
    node.line = lineNumber;
    node.textSize = content.size();
    if (owned_) {
      node.textBegin = static_cast<std::size_t>(content.data() - text_.data());
      return;
    }
    node.textBegin = result_.tree.text.size();
    result_.tree.text.append(content);
    result_.tree.text += '\n';
  }

  // Closes every open node deeper than `level`: their subtrees end here.
  void closeTo(std::size_t level) {
    while (open_.size() > level + 1) close();
  }

  void close() {
    const Open top = open_.back();
    open_.pop_back();
    Node& node = result_.tree.nodes[top.node];
    node.end = result_.tree.nodes.size();
    if (top.node != 0 && node.end == top.node + 1 && !top.unreadable) {
      error(node.line, top.column, "test has no leaf and no line one level deeper below it");
    }
  }

  void finishTree() {
    if (rootIsLeaf_) {
      result_.tree.nodes[0].end = 1;
      return;
    }
    while (open_.size() > 1) close();
    result_.tree.nodes[0].end = result_.tree.nodes.size();
  }

  void readMatrixLine(std::string_view line) {
    if (matrixDone_) return;
    const auto name = readMatrixClass(line);
    if (name) {
      matrixClasses_.emplace_back(*name);
    } else if (!matrixClasses_.empty()) {
      matrixDone_ = true;
    }
  }

  // Classes in the matrix's order, then the leaves' classes the matrix lacks;
  // leaf codes follow.
  void declareClasses() {
    if (!result_.errors.empty()) return;
    std::vector<std::string>& classes = result_.tree.classes;
    CodeIndex declared;
    for (const std::string& name : matrixClasses_) {
      if (name.size() <= kMaxTextSize) declared.codeOf(name, classes);
    }
    std::vector<std::size_t> codes(leafClasses_.size() + 1, 0);
    bool same = true;
    for (std::size_t i = 0; i < leafClasses_.size(); ++i) {
      codes[i + 1] = declared.codeOf(leafClasses_[i], classes);
      same = same && codes[i + 1] == i + 1;
    }
    if (same) return;
    std::vector<Node>& nodes = result_.tree.nodes;
    forEachInParallel(nodes.size(), std::size_t{1} << 16, [&](std::size_t i) {
      if (nodes[i].leaf) nodes[i].classCode = codes[nodes[i].classCode];
    });
  }

  bool owned_ = false;
  std::string_view text_;
  ReadResult result_;
  std::vector<Open> open_;
  std::size_t lastLevel_ = 0;
  bool rootIsLeaf_ = false;
  std::vector<std::string> attributeNames_;
  CodeIndex attributeCodes_;
  std::vector<CodeIndex> valueCodes_;
  CodeIndex classCodes_;
  std::vector<std::string> leafClasses_;
  std::vector<std::string> matrixClasses_;
  bool matrixDone_ = false;
};

}  // namespace

std::string_view testText(Test test) {
  switch (test) {
    case Test::Equal: return "=";
    case Test::LessEqual: return "<=";
    case Test::Greater: return ">";
    case Test::Less: return "<";
    case Test::GreaterEqual: return ">=";
  }
  return "=";
}

ReadResult readPrintout(std::string_view text) { return Reader(text).read(); }

ReadResult readOwnedPrintout(std::string&& text) { return Reader(std::move(text)).read(); }

std::string formatDiagnostic(std::string_view sourceName, const Diagnostic& d) {
  std::string out(sourceName);
  out += ':';
  out += std::to_string(d.line);
  out += ':';
  out += std::to_string(d.column);
  out += ": error: ";
  out += d.message;
  return out;
}

}  // namespace quorvane::printout
