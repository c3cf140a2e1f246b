#include "printout/caveats.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "printout/model_builder.h"

namespace quorvane::printout {
namespace {

// The first node of the model that tests `attribute`, as (line, column of
// the name in that line); (1, 1) when no node prints it.
std::pair<std::size_t, std::size_t> whereUsed(const Model& model, const Lines& lines, std::size_t attribute,
                                              std::size_t valueCode = 0) {
  const std::string& name = model.attributes[attribute].name;
  const std::string* value = valueCode == 0 ? nullptr : &model.attributes[attribute].values[valueCode - 1];
  for (const Tree& tree : model.members) {
    for (std::size_t i = 1; i < tree.nodes.size(); ++i) {
      const Node& node = tree.nodes[i];
      if (node.attribute != attribute || node.splitModel != 0 || node.line == 0) continue;
      if (value != nullptr && std::find(node.values.begin(), node.values.end(), valueCode) == node.values.end()) {
        continue;
      }
      const std::string_view line = lines.at(node.line - 1);
      const std::size_t found = line.find(value != nullptr ? *value : name);
      return {node.line, found == std::string_view::npos ? 1 : found + 1};
    }
    for (const LinearModel& linear : tree.linearModels) {
      for (const Term& term : linear.terms) {
        if (term.attribute == attribute) return {linear.line == 0 ? 1 : linear.line, 1};
      }
    }
  }
  return {1, 1};
}

std::optional<std::size_t> columnNamed(const DataSet& data, const std::string& name) {
  for (std::size_t c = 0; c < data.columns.size(); ++c) {
    if (data.columns[c].name == name) return c;
  }
  return std::nullopt;
}

bool usesAsAttribute(const Model& model, const std::string& name) {
  return std::any_of(model.attributes.begin(), model.attributes.end(),
                     [&](const Attribute& a) { return a.name == name; });
}

// The class column: the last one the model does not test that can hold its
// answers (nominal with every class of the model, or numeric).
std::size_t classColumnOf(const DataSet& data, const Model& model) {
  for (std::size_t c = data.columns.size(); c-- > 0;) {
    const DataColumn& column = data.columns[c];
    if (usesAsAttribute(model, column.name) || column.numeric != model.predictsNumber) continue;
    const bool holdsClasses = std::all_of(model.classes.begin(), model.classes.end(), [&](const std::string& k) {
      return std::find(column.values.begin(), column.values.end(), k) != column.values.end();
    });
    if (holdsClasses) return c;
  }
  const std::size_t line = model.members.front().line == 0 ? 1 : model.members.front().line;
  throw InputError(line, 1,
                   std::string("the data set has no ") +
                       (model.predictsNumber ? "numeric attribute, apart from those the model tests, for the number "
                                               "it predicts"
                                             : "nominal attribute, apart from those the model tests, that declares "
                                               "every class the model names"));
}

// A vector of codes (a condition's, a term's) or a node's CodeList.
template <typename Codes>
void remapCodes(Codes& codes, const std::vector<std::size_t>& newCode) {
  for (auto& code : codes) code = static_cast<std::remove_reference_t<decltype(code)>>(newCode[code]);
}

// Gives a nominal attribute the declared values, in declared order.
void declareValues(Model& model, const Lines& lines, std::size_t a, const DataColumn& column) {
  Attribute& attribute = model.attributes[a];
  std::vector<std::size_t> newCode(attribute.values.size() + 2, 0);
  for (std::size_t k = 0; k < attribute.values.size(); ++k) {
    const auto found = std::find(column.values.begin(), column.values.end(), attribute.values[k]);
    if (found == column.values.end()) {
      const auto [line, at] = whereUsed(model, lines, a, k + 1);
      throw InputError(line, at,
                       "the data set declares no value " + quoted(attribute.values[k]) + " of " +
                           quoted(attribute.name) + " (line " + std::to_string(column.line) + ")");
    }
    newCode[k + 1] = static_cast<std::size_t>(found - column.values.begin()) + 1;
  }
  for (Tree& tree : model.members) {
    for (std::size_t i = 1; i < tree.nodes.size(); ++i) {
      if (tree.nodes[i].attribute == a) remapCodes(tree.nodes[i].values, newCode);
    }
    // A rule list's rules, the first included, hold their tests in conditions.
    for (Node& rule : tree.nodes) {
      if (!rule.hasExtras()) continue;
      for (Condition& condition : rule.conditions()) {
        if (condition.attribute == a) remapCodes(condition.values, newCode);
      }
    }
    for (LinearModel& linear : tree.linearModels) {
      for (Term& term : linear.terms) {
        if (term.attribute == a) remapCodes(term.values, newCode);
      }
    }
    // The other tree families: the logits' indicators, the labels' values.
    for (ClassModel& classModel : tree.classModels) {
      for (LinearModel& linear : classModel.logits) {
        for (Term& term : linear.terms) {
          if (term.attribute == a) remapCodes(term.values, newCode);
        }
      }
      for (CountTable& table : classModel.tables) {
        for (CountLabel& label : table.labels) {
          if (table.attribute == a) label.code = newCode[label.code];
        }
      }
    }
  }
  attribute.values = column.values;
  attribute.valuesDeclared = true;
  // Every known value is declared now: none is left for "any other".
  attribute.otherValues = false;
}

// The decimals a number is printed with, or nothing when it is printed with
// an exponent (in full).
std::optional<std::size_t> decimalsOf(std::string_view text) {
  if (text.find_first_of("eE") != std::string_view::npos) return std::nullopt;
  const std::size_t point = text.find('.');
  return point == std::string_view::npos ? 0 : text.size() - point - 1;
}

// The first word of `printed` that reads as `number`, without the signs and
// brackets around it.
// Whether `c` parts the words of a printed line around its numbers.
bool partsWords(char c) {
  switch (c) {
    case ' ': case ':': case '(': case ')': case '[': case ']': case '/': case '|': case '=': case '<': case '>':
      return true;
    default:
      return false;
  }
}

// Whether `word` can be a number as printed (a digit, or a sign or point and
// a digit, first): only such words are read.
bool startsNumber(std::string_view word) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (word.empty()) return false;
  if (digit(word[0])) return true;
  return word.size() > 1 && (word[0] == '-' || word[0] == '+' || word[0] == '.') && (digit(word[1]) || word[1] == '.');
}

std::optional<std::string_view> printedNumber(std::string_view printed, double number) {
  std::size_t i = 0;
  while (i < printed.size()) {
    while (i < printed.size() && partsWords(printed[i])) ++i;
    const std::size_t start = i;
    while (i < printed.size() && !partsWords(printed[i])) ++i;
    const std::string_view word = printed.substr(start, i - start);
    if (!startsNumber(word)) continue;
    if (const std::optional<double> value = readNumber(word); value && *value == number) return word;
  }
  return std::nullopt;
}

// Numbers printed with at most this many decimals, some of them with that
// many, are taken as rounded in print (numbers printed in full carry more).
constexpr std::size_t kMostRoundedDecimals = 4;

std::string formatNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

double halfUnitValue(std::size_t decimals) { return 0.5 * std::pow(10.0, -static_cast<double>(decimals)); }

std::string halfUnit(std::size_t decimals) { return formatNumber(halfUnitValue(decimals)); }

struct Bound {
  double value = 0;
  std::size_t line = 0;
};

// Split points on an attribute that equal an ancestor's on it, or leave a
// branch no value: the learner's two split points differ where the
// printout's are equal.
void checkNestedSplits(const Tree& tree, const Model& model, Warnings& warnings) {
  // Per node, the interval its numeric ancestors leave for each attribute.
  struct Interval {
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
    bool lowIncluded = false;
    bool highIncluded = false;
    std::size_t lowLine = 0;
    std::size_t highLine = 0;
  };
  // What a numeric test leaves its subtree, [its index, end): per
  // attribute, the tests open above the node at hand, the nearest last. A
  // walk up every node's ancestors cost a tree's depth a node.
  struct Open {
    std::size_t end = 0;
    Interval interval;
  };
  std::vector<std::vector<Open>> open(model.attributes.size());
  for (std::size_t i = 1; i < tree.nodes.size(); ++i) {
    const Node& node = tree.nodes[i];
    const bool upper = node.test == Test::LessEqual || node.test == Test::Less;
    const bool lower = node.test == Test::Greater || node.test == Test::GreaterEqual;
    // A constructed split compares a class's probability, no attribute.
    if ((!upper && !lower) || node.splitModel != 0) continue;
    std::vector<Open>& above = open[node.attribute];
    while (!above.empty() && above.back().end <= i) above.pop_back();
    const Interval interval = above.empty() ? Interval() : above.back().interval;
    // The interval below this node: its own bound replaces one it does not
    // exceed (the nearest test of equal bounds names the line).
    Open opened{node.end, interval};
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    if (upper && node.number < kInfinity && !(node.number > interval.high)) {
      opened.interval.high = node.number;
      opened.interval.highIncluded = node.test == Test::LessEqual;
      opened.interval.highLine = node.line;
    }
    if (lower && node.number > -kInfinity && !(node.number < interval.low)) {
      opened.interval.low = node.number;
      opened.interval.lowIncluded = node.test == Test::GreaterEqual;
      opened.interval.lowLine = node.line;
    }
    above.push_back(opened);
    const double t = node.number;
    const bool equalsBound = (interval.lowLine != 0 && t == interval.low) || (interval.highLine != 0 && t == interval.high);
    const bool empty = upper ? t < interval.low || (t == interval.low && !(interval.lowIncluded && node.test == Test::LessEqual))
                             : t > interval.high || (t == interval.high && !(interval.highIncluded && node.test == Test::GreaterEqual));
    if (!equalsBound && !empty) continue;
    const std::size_t boundLine = t == interval.low ? interval.lowLine : interval.highLine;
    const std::string& name = model.attributes[node.attribute].name;
    warnings.add("nested split points", node.line, 1,
                 "the split point " + formatNumber(t) + " on " + quoted(name) +
                     (empty ? " leaves this branch no value" : " is that of line " + std::to_string(boundLine)) +
                     ": the printout rounds split points, and the learner's differ here; rows near " +
                     formatNumber(t) + " may be answered otherwise than by the learner",
                 "Split points are rounded in print: the one at line " + std::to_string(node.line) +
                     " repeats or contradicts an enclosing one, so rows near it may be answered otherwise than by "
                     "the learner.");
    return;
  }
}

// The most decimals of the numbers in a role, and whether any is not whole.
struct Printed {
  std::size_t decimals = 0;
  bool inFull = false;  // some number printed with an exponent or more than kMostRoundedDecimals
  bool fractional = false;
  std::size_t line = 0;  // of the first number with `decimals` decimals
  // `text` is a number as printed; one pass over it, as every leaf's
  // numbers come here.
  void add(std::string_view text, std::size_t at) {
    std::size_t d = 0;
    bool afterPoint = false;
    bool notWhole = false;
    for (const char c : text) {
      if (c == 'e' || c == 'E') {
        inFull = true;
        return;
      }
      if (c == '.') {
        afterPoint = true;
      } else if (afterPoint) {
        ++d;
        notWhole = notWhole || c != '0';
      }
    }
    if (d > kMostRoundedDecimals) {
      inFull = true;
      return;
    }
    fractional = fractional || notWhole;
    if (d > decimals) {
      decimals = d;
      line = at;
    } else if (line == 0) {
      line = at;
    }
  }
  // One decimal is as likely a number printed in full as one rounded.
  bool rounded() const { return !inFull && fractional && decimals >= 2; }
};

// The numbers of a leaf's counts: `(W/E)`, `(W)`, `(A|C)`, `[HW/HE]`, `(M/R)`.
void addCounts(std::string_view printed, std::size_t line, Printed& counts) {
  // The last '(' or '[', byte by byte from the end: a search for either of
  // a set looked each byte up in the set by a call.
  std::size_t open = printed.size();
  while (open > 0 && printed[open - 1] != '(' && printed[open - 1] != '[') --open;
  if (open == 0) return;
  --open;
  std::size_t start = printed.rfind('(');
  if (start == std::string_view::npos) start = open;
  std::string_view rest = printed.substr(start);
  std::size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && partsWords(rest[i])) ++i;
    const std::size_t begin = i;
    while (i < rest.size() && !partsWords(rest[i])) ++i;
    const std::string_view word = rest.substr(begin, i - begin);
    if (startsNumber(word) && std::all_of(word.begin(), word.end(), [](char c) {
          return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
        })) {
      counts.add(word, line);
    }
  }
}

// The decimals of the coefficients of the linear models printed from
// `linear.line` on: the block's lines up to its intercept.
void addCoefficients(const LinearModel& linear, const Lines& lines, Printed& coefficients) {
  if (linear.line == 0) return;
  for (std::size_t i = linear.line; i < lines.size() && !isBlank(lines[i]); ++i) {
    const std::string_view line = lines[i];
    if (line.empty() || (line[0] != '\t' && line[0] != ' ')) continue;
    std::string_view body = trimmed(line);
    if (startsWith(body, "+ ") || startsWith(body, "- ")) body.remove_prefix(2);
    const std::string_view number = body.substr(0, body.find(' '));
    if (readNumber(number)) coefficients.add(number, i + 1);
  }
}

// Each column's known values, sorted once, so that the rows near a split
// point are counted by two binary searches however many splits there are.
class SortedColumns {
 public:
  explicit SortedColumns(const DataSet& data) : data_(data), sorted_(data.columns.size()) {}

  // The largest magnitude of column `c`'s known values; NAN when it has none.
  double largestMagnitude(std::size_t c) {
    const std::vector<double>& values = column(c);
    return values.empty() ? std::nan("") : std::max(std::fabs(values.front()), std::fabs(values.back()));
  }

  // The rows whose value of column `c` lies within `half` of `t` and is not
  // `t`: they may fall on the other side of the learner's split.
  std::size_t rowsNear(std::size_t c, double t, double half) {
    const std::vector<double>& values = column(c);
    const auto low = std::lower_bound(values.begin(), values.end(), t - half);
    const auto high = std::upper_bound(values.begin(), values.end(), t + half);
    const auto equal = std::equal_range(low, high, t);
    return static_cast<std::size_t>((high - low) - (equal.second - equal.first));
  }

 private:
  const std::vector<double>& column(std::size_t c) {
    std::vector<double>& values = sorted_[c];
    if (values.empty() && !filled_.count(c)) {
      filled_.insert(c);
      for (std::size_t r = 0; r < data_.rowCount; ++r) {
        const double v = data_.cells[r * data_.columns.size() + c];
        if (!std::isnan(v)) values.push_back(v);
      }
      std::sort(values.begin(), values.end());
    }
    return values;
  }

  const DataSet& data_;
  std::vector<std::vector<double>> sorted_;
  std::set<std::size_t> filled_;
};

// How much a prediction of `linear` can move when each printed coefficient
// is off by up to `half`: the sum over its terms of half times the largest
// magnitude the term's value takes in the data, plus half for the intercept.
std::optional<double> largestChange(const LinearModel& linear, const Model& model, SortedColumns& columns,
                                    double half) {
  double change = half;
  for (const Term& term : linear.terms) {
    if (!term.values.empty()) {
      change += half;
      continue;
    }
    const std::size_t column = model.attributes[term.attribute].column;
    if (column == 0) return std::nullopt;
    const double largest = columns.largestMagnitude(column - 1);
    if (!std::isnan(largest)) change += half * largest;
  }
  return change;
}

void checkSplitsAgainstData(const Tree& tree, const Model& model, SortedColumns& columns, Warnings& warnings) {
  for (std::size_t i = 1; i < tree.nodes.size(); ++i) {
    const Node& node = tree.nodes[i];
    if (node.test != Test::LessEqual && node.test != Test::Less && node.test != Test::Greater &&
        node.test != Test::GreaterEqual) {
      continue;
    }
    if (node.splitModel != 0) continue;
    const Attribute& attribute = model.attributes[node.attribute];
    if (attribute.column == 0) continue;
    const std::optional<std::string_view> text = printedNumber(node.printed, node.number);
    const std::optional<std::size_t> decimals = text ? decimalsOf(*text) : std::nullopt;
    if (!decimals || *decimals > 6) continue;
    const std::size_t rows = columns.rowsNear(attribute.column - 1, node.number, halfUnitValue(*decimals));
    if (rows == 0) continue;
    warnings.add("split points near the data", node.line, 1,
                 "the split point " + std::string(*text) + " on " + quoted(attribute.name) + " is printed with " +
                     std::to_string(*decimals) + " decimals, and " + std::to_string(rows) +
                     " rows of the data set lie within " + halfUnit(*decimals) +
                     " of it: the learner's own split point may send them the other way",
                 "Split points are rounded in print: rows of the data set within their rounding (the first at line " +
                     std::to_string(node.line) + ") may be answered otherwise than by the learner.");
    return;
  }
}

}  // namespace

std::vector<std::string> declaredClasses(const DataSet& data, const Model& model) {
  const std::size_t c = classColumnOf(data, model);
  return model.predictsNumber ? std::vector<std::string>() : data.columns[c].values;
}

void useColumnOrder(const std::vector<std::string>& columns, Model& model) {
  if (columns.empty()) return;
  std::vector<std::size_t> found(model.attributes.size(), 0);
  for (std::size_t a = 0; a < model.attributes.size(); ++a) {
    const auto at = std::find(columns.begin(), columns.end(), model.attributes[a].name);
    if (at == columns.end()) return;
    found[a] = static_cast<std::size_t>(at - columns.begin()) + 1;
  }
  for (std::size_t a = 0; a < model.attributes.size(); ++a) model.attributes[a].column = found[a];
  model.columns = columns;
  // The learner's class is the last column unless it says otherwise, which
  // the list does not show.
  model.classColumn = usesAsAttribute(model, columns.back()) ? 0 : columns.size();
}

// A bare `[A]` term of a leaf's logistic model, of an attribute the data set
// declares nominal: the value index of a two-valued attribute (0 its first
// declared value, 1 the second), held as an indicator of the second.
void useValueIndex(Model& model, std::size_t a, const DataColumn& column) {
  std::size_t line = 1;
  for (const Tree& tree : model.members) {
    for (const ClassModel& classModel : tree.classModels) {
      for (const LinearModel& linear : classModel.logits) {
        for (const Term& term : linear.terms) {
          if (term.attribute == a) line = linear.line;
        }
      }
    }
  }
  const Attribute& attribute = model.attributes[a];
  if (column.values.size() != 2) {
    throw InputError(line, 1,
                     "the term " + quoted("[" + attribute.name + "]") + " is a number or the value index of a "
                     "two-valued attribute, and the data set declares " + quoted(attribute.name) + " with " +
                         std::to_string(column.values.size()) + " values (line " + std::to_string(column.line) + ")");
  }
  for (Tree& tree : model.members) {
    for (ClassModel& classModel : tree.classModels) {
      for (LinearModel& linear : classModel.logits) {
        for (Term& term : linear.terms) {
          if (term.attribute == a) term.values = {2};
        }
      }
    }
  }
  model.attributes[a].numeric = false;
  model.attributes[a].values = column.values;
  model.attributes[a].valuesDeclared = true;
}

void applyDataSet(const DataSet& data, const Lines& lines, Model& model) {
  for (std::size_t a = 0; a < model.attributes.size(); ++a) {
    const Attribute& attribute = model.attributes[a];
    const std::optional<std::size_t> c = columnNamed(data, attribute.name);
    if (!c) {
      const auto [line, at] = whereUsed(model, lines, a);
      throw InputError(line, at, "the data set declares no attribute " + quoted(attribute.name));
    }
    const DataColumn& column = data.columns[*c];
    if (attribute.bareTerm && attribute.numeric && !column.numeric) useValueIndex(model, a, column);
    if (column.numeric != attribute.numeric) {
      const auto [line, at] = whereUsed(model, lines, a);
      throw InputError(line, at,
                       "the model uses " + quoted(attribute.name) + " as " +
                           (attribute.numeric ? "numeric" : "nominal") + ", but the data set declares it " +
                           (column.numeric ? "numeric" : "nominal") + " (line " + std::to_string(column.line) + ")");
    }
    if (!attribute.numeric) declareValues(model, lines, a, column);
    model.attributes[a].column = *c + 1;
  }
  const std::size_t classColumn = classColumnOf(data, model);
  if (!model.predictsNumber) {
    for (const std::string& name : data.columns[classColumn].values) {
      checkName(name, data.columns[classColumn].line, 1);
    }
    declareClassOrder(model, data.columns[classColumn].values);
  }
  model.columns.clear();
  for (const DataColumn& column : data.columns) model.columns.push_back(column.name);
  model.classColumn = classColumn + 1;
}

bool shareUnplaced(std::vector<double>& parts, std::size_t own) {
  if (parts.size() <= 2 || own >= parts.size()) return false;
  double sum = 0;
  for (const double p : parts) sum += p;
  const double unplaced = 1 - sum;
  if (sum <= 0 || unplaced <= 1e-9) return false;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k != own) parts[k] += unplaced / static_cast<double>(parts.size() - 1);
  }
  return true;
}

void warnUnplacedErrors(Warnings* warnings, std::size_t line, std::size_t classes) {
  // Said once, at the first such leaf: a leaf after it builds no message.
  if (warnings == nullptr || warnings->has("unplaced errors")) return;
  warnings->add("unplaced errors", line == 0 ? 1 : line, 1,
                "the leaf's misclassified rows are of classes the printout does not name (a model of " +
                    std::to_string(classes) +
                    " classes): their share is split equally among the other classes, so the distribution, and the "
                    "class of a row that reaches several leaves, are estimates",
                "Leaves print how many of their rows are of other classes but not of which: that share is split "
                "equally among the other classes, so distributions, and the class of a row that reaches several "
                "leaves, are estimates.");
}

void warnRoundedDistributions(Warnings& warnings, std::size_t line, std::size_t decimals) {
  warnings.add("rounded distributions", line, 1,
               "the rule's class distributions are printed with " + std::to_string(decimals) +
                   " decimals: a probability can differ from the learner's by up to " + halfUnit(decimals),
               "The rule's class distributions are printed with " + std::to_string(decimals) +
                   " decimals: probabilities can differ from the learner's by up to " + halfUnit(decimals) + ".");
}

void shareUnplacedErrors(Model& model, Warnings& warnings) {
  if (model.predictsNumber || model.classes.size() <= 2) return;
  for (Tree& tree : model.members) {
    for (Node& node : tree.nodes) {
      if (!node.leaf || node.classCode == 0) continue;
      const bool shared = shareUnplaced(node.distribution, node.classCode - 1);
      if (node.hasExtras()) shareUnplaced(node.classScores(), node.classCode - 1);
      if (shared) {
        model.sharedErrors = true;
        warnUnplacedErrors(&warnings, node.line, model.classes.size());
      }
    }
  }
}

void checkPrintedPrecision(const Model& model, const Lines& lines, const DataSet* data, Warnings& warnings) {
  Printed splits;
  Printed counts;
  Printed values;
  Printed coefficients;
  std::optional<SortedColumns> columns;
  if (data != nullptr) columns.emplace(*data);
  for (const Tree& tree : model.members) {
    checkNestedSplits(tree, model, warnings);
    if (columns && !warnings.has("split points near the data")) checkSplitsAgainstData(tree, model, *columns, warnings);
    // A stump (a branch for a missing value) prints its split in full.
    const bool stump = std::any_of(tree.nodes.begin(), tree.nodes.end(),
                                   [](const Node& node) { return node.test == Test::Missing; });
    for (const Node& node : tree.nodes) {
      const bool numeric = node.test == Test::LessEqual || node.test == Test::Less ||
                           node.test == Test::Greater || node.test == Test::GreaterEqual;
      if (numeric && node.line != 0 && !stump) {
        if (const auto text = printedNumber(node.printed, node.number)) splits.add(*text, node.line);
      }
      // A rule's conditions print their split points as a tree's tests do;
      // one-attribute rules print theirs in full.
      for (const Condition& condition : node.conditions()) {
        const bool ordered = condition.test == Test::LessEqual || condition.test == Test::Greater;
        if (!ordered || node.line == 0) continue;
        if (const auto text = printedNumber(node.printed, condition.number)) splits.add(*text, node.line);
      }
      if (!node.leaf || node.line == 0) continue;
      if (model.predictsNumber && node.linearModel == 0) {
        if (const auto text = printedNumber(node.printed, node.value)) values.add(*text, node.line);
      } else if (!model.predictsNumber && node.classModel == 0 && tree.kind != MemberKind::Alternating) {
        addCounts(node.printed, node.line, counts);
      }
    }
    for (const LinearModel& linear : tree.linearModels) addCoefficients(linear, lines, coefficients);
  }
  // With the data set, the split points were checked against its values.
  if (splits.rounded() && data == nullptr) {
    warnings.add("rounded split points", splits.line, 1,
                 "split points are printed with at most " + std::to_string(splits.decimals) +
                     " decimals: a value within " + halfUnit(splits.decimals) +
                     " of one may be answered otherwise than by the learner; give the data set with --data to check "
                     "its rows",
                 "Split points are printed with at most " + std::to_string(splits.decimals) +
                     " decimals: a value within " + halfUnit(splits.decimals) +
                     " of one may be answered otherwise than by the learner.");
  }
  if (counts.rounded()) {
    warnings.add("rounded counts", counts.line, 1,
                 "leaf counts are printed with " + std::to_string(counts.decimals) +
                     " decimals: the distributions computed from them can differ from the learner's by about " +
                     halfUnit(counts.decimals) + " a count",
                 "Leaf counts are printed with " + std::to_string(counts.decimals) +
                     " decimals: distributions can differ slightly from the learner's.");
  }
  if (values.rounded()) {
    warnings.add("rounded values", values.line, 1,
                 "leaf values are printed with " + std::to_string(values.decimals) +
                     " decimals: a prediction can differ from the learner's by up to " + halfUnit(values.decimals) +
                     " a tree",
                 "Leaf values are printed with " + std::to_string(values.decimals) +
                     " decimals: predictions can differ from the learner's by up to " + halfUnit(values.decimals) +
                     " a tree.");
  }
  if (coefficients.rounded()) {
    std::string bound = "give the data set with --data to bound by how much";
    if (data != nullptr) {
      double largest = 0;
      bool bounded = true;
      for (const Tree& tree : model.members) {
        for (const LinearModel& linear : tree.linearModels) {
          const std::optional<double> change =
              largestChange(linear, model, *columns, halfUnitValue(coefficients.decimals));
          bounded = bounded && change.has_value();
          if (change) largest = std::max(largest, *change);
        }
      }
      if (bounded) bound = "on the data set, by up to " + formatNumber(largest);
    }
    warnings.add("rounded coefficients", coefficients.line, 1,
                 "the linear models' coefficients are printed with " + std::to_string(coefficients.decimals) +
                     " decimals: a prediction can differ from the learner's; " + bound,
                 "Linear-model coefficients are printed with " + std::to_string(coefficients.decimals) +
                     " decimals: predictions can differ from the learner's (" + bound + ").");
  }
}

}  // namespace quorvane::printout
