// Ensembles: a fixed title line, then the members, each a whole tree
// printout of its own (read by readTreePrintout), apart by blank lines, then
// a trailer. By title:
//
//   `All the base classifiers: `, `Decorate base classifiers: `
//       the members' mean; trailers `Out of bag error: E`,
//       `Number of classifier in the ensemble: N`
//   `X: Base classifiers and their weights: `
//       a weighted vote: after each member `Weight: W`; members never built
//       print one line (`No classifier built`, `X: No model built yet.`);
//       trailer `Number of performed Iterations: N`
//   `X: No boosting possible, one classifier used!`
//       one member, on the next line
//   `Additive Regression`
//       a constant model (`... predicts class value: C`), `Base classifier
//       ...`, `N models generated.`, then `Model number k` and a member each
//
// A member may be wrapped: a line naming the learner and its filter, a blank,
// `Filtered Header` and an @relation/@attribute/@data block (whose class
// attribute declares the class order), `Classifier Model`, then the member.
// The ensemble ends where the text after the model starts (`Time taken to
// build model`, an `=== ` heading) or at the end of the input: every other
// line there is read as one more member, and refused if it is none.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "printout/readers.h"

namespace quorvane::printout {
namespace {

enum class Layout { None, Mean, Vote, OneOfBoosting, Additive };

constexpr std::string_view kFilteredHeader = "Filtered Header";
constexpr std::string_view kClassifierModel = "Classifier Model";
constexpr std::string_view kWeight = "Weight: ";
constexpr std::string_view kOutOfBag = "Out of bag error: ";
constexpr std::string_view kMemberCount = "Number of classifier in the ensemble: ";
constexpr std::string_view kIterations = "Number of performed Iterations: ";
constexpr std::string_view kModelNumber = "Model number ";
constexpr std::string_view kModelsGenerated = " models generated.";
constexpr std::string_view kPredictsValue = " predicts class value: ";

Layout layoutOf(std::string_view line) {
  const std::string_view title = withoutTrailingBlanks(line);
  if (title == "All the base classifiers:" || title == "Decorate base classifiers:") return Layout::Mean;
  if (endsWith(title, ": Base classifiers and their weights:")) return Layout::Vote;
  if (endsWith(title, ": No boosting possible, one classifier used!")) return Layout::OneOfBoosting;
  if (title == "Additive Regression") return Layout::Additive;
  return Layout::None;
}

/// Where the text after the model starts: the build time, the evaluation's
/// headings, the end of the input.
bool endsModel(const Lines& lines, std::size_t at) {
  return at >= lines.size() || startsWith(lines[at], "Time taken to build model") || startsWith(lines[at], "=== ");
}

/// A boosted member that was never built prints this one line.
bool isUnbuiltMember(std::string_view line) {
  const std::string_view text = trimmed(line);
  return text == "No classifier built" || text == "No model built yet." || endsWith(text, ": No model built yet.");
}

bool isTrailer(std::string_view line) {
  return startsWith(line, kOutOfBag) || startsWith(line, kMemberCount) || startsWith(line, kIterations);
}

/// `-0.608petallength_1-0.6petalwidth_0+0.521sepalwidth_2_0`: a coefficient
/// glued to a name, as members fitted on rotated data name their inputs.
bool namesLinearCombination(std::string_view name) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
    return i - start;
  };
  if (i < name.size() && (name[i] == '-' || name[i] == '+')) ++i;
  if (digits() == 0 || i >= name.size() || name[i] != '.') return false;
  ++i;
  if (digits() == 0 || i >= name.size()) return false;
  const char next = name[i];
  return (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next == '_';
}

/// The column of `text` in line `lineNumber` (1 when it is not there).
std::size_t columnIn(const Lines& lines, std::size_t lineNumber, std::string_view text) {
  if (lineNumber == 0 || text.empty()) return 1;
  const std::size_t found = lines.at(lineNumber - 1).find(text);
  return found == std::string_view::npos ? 1 : found + 1;
}

constexpr std::string_view kFilteredThrough = " on data filtered through ";

/// Filters that only remove attributes: a tree of the attributes left
/// computes on the data's own values.
bool removesAttributesOnly(std::string_view filterClass) {
  const std::size_t dot = filterClass.rfind('.');
  const std::string_view name = dot == std::string_view::npos ? filterClass : filterClass.substr(dot + 1);
  return name == "Remove" || name == "RemoveByName" || name == "RemoveType" || name == "RemoveUseless";
}

/// Refuses, at the filter's name, a filter that changes the values the tree
/// sees: the printout does not hold its parameters (a centre, a scale, cut
/// points), so no header could apply it.
void checkFilterRemovesOnly(const Lines& lines, std::size_t at) {
  const std::string_view line = lines.at(at);
  const std::size_t through = line.find(kFilteredThrough);
  if (through == std::string_view::npos) {
    throw InputError(at + 1, 1, "expected the wrapped learner's '... on data filtered through FILTER', not " +
                                    quoted(line));
  }
  std::string_view filter = trimmed(line.substr(through + kFilteredThrough.size()));
  const std::string_view filterClass = filter.substr(0, filter.find_first_of(" \t"));
  if (filterClass.empty()) failAt(lines, at, line.substr(line.size()), "the wrapped learner names no filter");
  if (removesAttributesOnly(filterClass)) return;
  failAt(lines, at, filterClass,
         "the learner is wrapped in the filter " + quoted(filterClass) +
             ", which changes the values before the tree sees them, and the printout does not hold the filter's "
             "parameters: only a learner whose filter removes attributes can be read");
}

std::string formatShrinkage(double shrinkage) {
  std::string text = std::to_string(shrinkage);
  while (text.size() > 1 && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

/// An attribute of a wrapped member's filtered header.
struct HeaderAttribute {
  std::string name;
  bool numeric = false;
  bool nominal = false;
  std::vector<std::string> values;  // of a nominal one
  std::size_t line = 0;
};

/// A quoted (`'...'`, `"..."`, with backslash escapes) or bare word at the
/// start of `text`, which is left after it. Bare words end at a space, a tab
/// or one of `stops`.
std::optional<std::string> readWord(std::string_view& text, std::string_view stops) {
  std::string word;
  if (!text.empty() && (text.front() == '\'' || text.front() == '"')) {
    const char quote = text.front();
    std::size_t i = 1;
    for (; i < text.size() && text[i] != quote; ++i) {
      if (text[i] != '\\' || i + 1 == text.size()) {
        word += text[i];
        continue;
      }
      const char escaped = text[++i];
      word += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped == 'r' ? '\r' : escaped;
    }
    if (i == text.size()) return std::nullopt;
    text.remove_prefix(i + 1);
    return word;
  }
  std::size_t end = 0;
  while (end < text.size() && text[end] != ' ' && text[end] != '\t' && stops.find(text[end]) == std::string_view::npos) {
    ++end;
  }
  word = std::string(text.substr(0, end));
  text.remove_prefix(end);
  return word;
}

std::string lowercase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

/// `@attribute NAME TYPE`, TYPE a word or `{V1,V2,...}`.
HeaderAttribute readHeaderAttribute(std::string_view line, std::size_t lineNumber) {
  std::string_view rest = trimmed(line.substr(std::string_view("@attribute").size()));
  HeaderAttribute attribute;
  attribute.line = lineNumber;
  const std::optional<std::string> name = readWord(rest, "");
  if (!name || name->empty()) {
    throw InputError(lineNumber, 1, "cannot read the filtered header's attribute: expected @attribute NAME TYPE");
  }
  attribute.name = *name;
  rest = trimmed(rest);
  if (startsWith(rest, "{")) {
    attribute.nominal = true;
    rest.remove_prefix(1);
    while (true) {
      rest = trimmed(rest);
      if (startsWith(rest, "}")) break;
      const std::optional<std::string> value = readWord(rest, ",}");
      if (!value) throw InputError(lineNumber, Lines::columnOf(line, rest), "a quote left open in a value list");
      attribute.values.push_back(*value);
      rest = trimmed(rest);
      if (startsWith(rest, ",")) {
        rest.remove_prefix(1);
      } else if (!startsWith(rest, "}")) {
        throw InputError(lineNumber, rest.empty() ? line.size() + 1 : Lines::columnOf(line, rest),
                         "expected ',' or '}' in the value list of " + quoted(attribute.name));
      }
    }
    return attribute;
  }
  const std::string type = lowercase(rest.substr(0, rest.find_first_of(" \t")));
  attribute.numeric = type == "numeric" || type == "real" || type == "integer" || type == "date";
  if (type.empty()) throw InputError(lineNumber, line.size() + 1, "the attribute " + quoted(*name) + " has no type");
  return attribute;
}

/// The attribute names a tree tests or computes with.
std::vector<std::size_t> attributesUsed(const Tree& tree, std::vector<std::size_t>& lineOf) {
  std::vector<std::size_t> used;
  lineOf.clear();
  for (std::size_t i = 1; i < tree.nodes.size(); ++i) {
    used.push_back(tree.nodes[i].attribute);
    lineOf.push_back(tree.nodes[i].line);
  }
  for (const LinearModel& model : tree.linearModels) {
    for (const Term& term : model.terms) {
      used.push_back(term.attribute);
      lineOf.push_back(model.line);
    }
  }
  return used;
}

class EnsembleReader {
 public:
  EnsembleReader(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder)
      : lines_(lines), at_(at), options_(options), builder_(builder), model_(builder.model()) {}

  void read() {
    titleLine_ = at_ + 1;
    const Layout layout = layoutOf(lines_.at(at_));
    if (layout == Layout::None) throw InputError(at_ + 1, 1, "no ensemble title: " + quoted(lines_.at(at_)));
    ++at_;
    switch (layout) {
      case Layout::Mean:
        readMembers(false);
        finishMean();
        break;
      case Layout::Vote:
        options_.target = ReadOptions::Target::Classes;
        readMembers(true);
        finishVote();
        break;
      case Layout::OneOfBoosting:
        options_.target = ReadOptions::Target::Classes;
        readOneOfBoosting();
        break;
      case Layout::Additive:
        options_.target = ReadOptions::Target::Number;
        readAdditive();
        break;
      case Layout::None:
        break;
    }
    expectEndOfModel();
    // Blank lines after the last line read are no part of the ensemble.
    while (at_ > titleLine_ && lines_.blankAt(at_ - 1)) --at_;
    declareClasses();
  }

  /// A wrapped learner alone, not in an ensemble.
  Tree readWrapped() {
    const std::size_t start = at_;
    std::vector<HeaderAttribute> header = readFilteredHeader();
    Tree tree = readTreePrintout(lines_, at_, options_, builder_);
    if (at_ == start) throw InputError(start + 1, 1, "no model read at this line");
    checkAgainstHeader(tree, header, start);
    model_.members.push_back(std::move(tree));
    declareClasses();
    Tree read = std::move(model_.members.back());
    model_.members.pop_back();
    return read;
  }

 private:
  void declareClasses() {
    if (declaredClasses_.empty()) return;
    declareClassOrder(model_, declaredClasses_);
    builder_.markClassesDeclared();
  }

  void skipBlanks() {
    while (lines_.blankAt(at_)) ++at_;
  }

  /// Members (and, for a vote, their weights) up to the trailer or the end.
  void readMembers(bool weighted) {
    skipBlanks();
    while (!endsModel(lines_, at_) && !isTrailer(lines_[at_])) {
      const std::size_t entryLine = at_ + 1;
      if (isUnbuiltMember(lines_[at_])) {
        if (!weighted) throw InputError(entryLine, 1, "a member that was never built, in an ensemble that averages");
        if (!firstUnbuilt_) firstUnbuilt_ = entryLine;
        ++at_;
      } else {
        if (firstUnbuilt_) {
          throw InputError(entryLine, 1,
                           "a member built after one that was not (line " + std::to_string(*firstUnbuilt_) + ")");
        }
        readMember();
      }
      ++printedMembers_;
      skipBlanks();
      if (weighted) readWeight();
    }
    if (printedMembers_ == 0) refuseNoMembers();
    readTrailers();
  }

  void readWeight() {
    if (at_ >= lines_.size()) failAtEnd(lines_, "the ensemble ends before its last member's 'Weight: W'");
    const std::string_view line = lines_[at_];
    if (!startsWith(line, kWeight)) {
      throw InputError(at_ + 1, 1, "expected the member's 'Weight: W', not " + quoted(line));
    }
    const double weight = numberAt(line, withoutTrailingBlanks(line.substr(kWeight.size())), at_ + 1);
    if (!firstUnbuilt_) model_.weights.push_back(weight);
    ++at_;
    skipBlanks();
  }

  void refuseNoMembers() const {
    throw InputError(titleLine_, 1, "the ensemble prints no members: no tree to read");
  }

  /// The trailer lines after the members; their counts must be those read.
  void readTrailers() {
    while (at_ < lines_.size() && isTrailer(lines_[at_])) {
      const std::string_view line = lines_[at_];
      if (startsWith(line, kOutOfBag)) {
        numberAt(line, withoutTrailingBlanks(line.substr(kOutOfBag.size())), at_ + 1);
      } else {
        const std::size_t prefix = startsWith(line, kMemberCount) ? kMemberCount.size() : kIterations.size();
        const std::string_view countText = withoutTrailingBlanks(line.substr(prefix));
        const std::optional<std::size_t> count = readCount(countText);
        if (!count) throw InputError(at_ + 1, prefix + 1, quoted(countText) + " is not a count");
        if (*count != printedMembers_) {
          throw InputError(at_ + 1, prefix + 1,
                           "the ensemble prints " + std::to_string(printedMembers_) + " members, but counts " +
                               std::to_string(*count));
        }
      }
      ++at_;
      skipBlanks();
    }
  }

  /// One member, wrapped or not, at at_ (blank lines before it skipped).
  void readMember() {
    skipBlanks();
    if (at_ >= lines_.size()) failAtEnd(lines_, "the ensemble ends where a member should start");
    std::optional<std::vector<HeaderAttribute>> header;
    if (isWrapped()) header = readFilteredHeader();
    const std::size_t start = at_;
    Tree tree = readTreePrintout(lines_, at_, options_, builder_);
    if (at_ == start) throw InputError(start + 1, 1, "no ensemble member read at this line");
    checkPredictionKind(start);
    refuseLinearCombinations(tree);
    if (header) checkAgainstHeader(tree, *header, start);
    model_.members.push_back(std::move(tree));
  }

  /// The members predict one kind of thing: the first member's, which the
  /// later ones are then read as.
  void checkPredictionKind(std::size_t start) {
    if (!membersPredictNumber_) {
      membersPredictNumber_ = model_.predictsNumber;
      if (options_.target == ReadOptions::Target::Unknown) {
        options_.target = model_.predictsNumber ? ReadOptions::Target::Number : ReadOptions::Target::Classes;
      }
    } else if (*membersPredictNumber_ != model_.predictsNumber) {
      throw InputError(start + 1, 1, "an ensemble whose members predict classes and numbers both");
    }
  }

  void refuseLinearCombinations(const Tree& tree) const {
    for (std::size_t i = 1; i < tree.nodes.size(); ++i) {
      const std::string& name = model_.attributes[tree.nodes[i].attribute].name;
      if (namesLinearCombination(name)) {
        throw InputError(tree.nodes[i].line, columnIn(lines_, tree.nodes[i].line, name),
                         "the members test linear combinations of attributes (" + quoted(name) +
                             "): a rotation of the data that the printout does not hold");
      }
    }
  }

  bool isWrapped() const { return startsWrappedLearner(lines_, at_); }

  /// From the line naming the wrapped learner to `Classifier Model`; at_ is
  /// left at the member's first line.
  std::vector<HeaderAttribute> readFilteredHeader() {
    checkFilterRemovesOnly(lines_, at_);
    ++at_;
    skipBlanks();
    ++at_;  // `Filtered Header`
    skipBlanks();
    if (at_ >= lines_.size()) failAtEnd(lines_, "the printout ends inside a filtered header");
    if (!startsWith(lowercase(lines_[at_].substr(0, 9)), "@relation")) {
      throw InputError(at_ + 1, 1, "expected the filtered header's @relation line, not " + quoted(lines_[at_]));
    }
    ++at_;
    std::vector<HeaderAttribute> attributes;
    while (true) {
      skipBlanks();
      if (at_ >= lines_.size()) failAtEnd(lines_, "the printout ends inside a filtered header, before @data");
      const std::string_view line = lines_[at_];
      const std::string keyword = lowercase(line.substr(0, 10));
      if (keyword == "@attribute" && line.size() > 10 && (line[10] == ' ' || line[10] == '\t')) {
        attributes.push_back(readHeaderAttribute(lines_[at_], at_ + 1));
      } else if (withoutTrailingBlanks(keyword) == "@data") {
        ++at_;
        break;
      } else {
        throw InputError(at_ + 1, 1, "expected @attribute or @data in the filtered header, not " + quoted(lines_[at_]));
      }
      ++at_;
    }
    skipBlanks();
    if (at_ >= lines_.size()) failAtEnd(lines_, "the printout ends after a filtered header, before its member");
    if (withoutTrailingBlanks(lines_[at_]) != kClassifierModel) {
      throw InputError(at_ + 1, 1,
                       "expected 'Classifier Model' after the filtered header's @data, not " + quoted(lines_[at_]));
    }
    ++at_;
    skipBlanks();
    if (at_ >= lines_.size()) failAtEnd(lines_, "the printout ends after 'Classifier Model', before the member");
    return attributes;
  }

  /// A wrapped member uses only attributes its header declares, as declared;
  /// its class attribute (nominal, unused, holding the member's classes)
  /// gives the class order.
  void checkAgainstHeader(const Tree& tree, const std::vector<HeaderAttribute>& header, std::size_t start) {
    std::vector<std::size_t> lineOf;
    const std::vector<std::size_t> used = attributesUsed(tree, lineOf);
    std::unordered_set<std::string> usedNames;
    for (std::size_t u = 0; u < used.size(); ++u) {
      const Attribute& attribute = model_.attributes[used[u]];
      usedNames.insert(attribute.name);
      const auto declared = std::find_if(header.begin(), header.end(),
                                         [&](const HeaderAttribute& h) { return h.name == attribute.name; });
      if (declared == header.end()) {
        throw InputError(lineOf[u], columnIn(lines_, lineOf[u], attribute.name),
                         "the member uses " + quoted(attribute.name) + ", which its filtered header does not declare");
      }
      if (attribute.numeric ? !declared->numeric : !declared->nominal) {
        throw InputError(lineOf[u], columnIn(lines_, lineOf[u], attribute.name),
                         "the member uses " + quoted(attribute.name) + " as " +
                             (attribute.numeric ? "numeric" : "nominal") + ", but its filtered header (line " +
                             std::to_string(declared->line) + ") declares it otherwise");
      }
    }
    if (model_.predictsNumber) return;
    std::unordered_set<std::string> classes;
    for (const Node& node : tree.nodes) {
      if (node.leaf && node.classCode != 0) classes.insert(model_.classes[node.classCode - 1]);
    }
    const HeaderAttribute* chosen = nullptr;
    for (const HeaderAttribute& attribute : header) {
      if (!attribute.nominal || usedNames.count(attribute.name) != 0) continue;
      const bool holdsClasses = std::all_of(classes.begin(), classes.end(), [&](const std::string& c) {
        return std::find(attribute.values.begin(), attribute.values.end(), c) != attribute.values.end();
      });
      if (!holdsClasses) continue;
      if (chosen != nullptr && chosen->values != attribute.values) {
        throw InputError(attribute.line, 1,
                         "cannot tell the class attribute of the filtered header: " + quoted(chosen->name) + " or " +
                             quoted(attribute.name));
      }
      chosen = &attribute;
    }
    if (chosen == nullptr) {
      throw InputError(start + 1, 1, "the member's filtered header declares no attribute that holds its classes");
    }
    for (const std::string& value : chosen->values) checkName(value, chosen->line, columnIn(lines_, chosen->line, value));
    if (declaredClasses_.empty()) {
      declaredClasses_ = chosen->values;
      declaredLine_ = chosen->line;
    } else if (declaredClasses_ != chosen->values) {
      throw InputError(chosen->line, 1,
                       "the class order differs from that of the filtered header at line " +
                           std::to_string(declaredLine_));
    }
  }

  // What the members are, in words: trees or rule models.
  std::string membersWord() const {
    const bool rules = !model_.members.empty() && model_.members.front().kind == MemberKind::RuleList;
    return rules ? "rule models" : "trees";
  }

  void finishMean() {
    model_.combination = Combination::Mean;
    model_.weights.clear();
    model_.kind = "an ensemble: the mean of " + std::to_string(model_.members.size()) + " " + membersWord() +
                  (model_.predictsNumber ? "' predictions" : "' class distributions");
  }

  /// With u the position of the first member never built, the learner uses
  /// the first max(1, u - 1) members; one member alone answers by itself.
  void finishVote() {
    if (model_.predictsNumber) throw InputError(titleLine_, 1, "a weighted vote of trees that predict numbers");
    std::size_t used = model_.members.size();
    if (firstUnbuilt_) {
      const std::size_t u = model_.members.size();
      if (u == 0) throw InputError(*firstUnbuilt_, 1, "no member of the boosted ensemble was built");
      used = std::max<std::size_t>(1, u - 1);
    }
    model_.members.resize(used);
    model_.weights.resize(used);
    if (used == 1) {
      model_.combination = Combination::Single;
      model_.weights.clear();
      model_.kind = "a boosted ensemble that uses one tree";
      return;
    }
    model_.combination = Combination::Vote;
    model_.kind = "an ensemble: a weighted vote of " + std::to_string(used) + " boosted " + membersWord();
    if (used < printedMembers_) {
      model_.kind += " (of " + std::to_string(printedMembers_) + " printed; the later ones are not used)";
    }
  }

  /// The one member follows the title line directly.
  void readOneOfBoosting() {
    skipBlanks();
    if (endsModel(lines_, at_)) refuseNoMembers();
    readMember();
    printedMembers_ = 1;
    skipBlanks();
    readTrailers();
    model_.combination = Combination::Single;
    model_.weights.clear();
    model_.kind = "a boosted ensemble that uses one tree";
  }

  void readAdditive() {
    skipBlanks();
    if (endsModel(lines_, at_)) failAtEnd(lines_, "the additive ensemble ends before its constant model");
    ++at_;  // the constant model's title
    skipBlanks();
    readConstant();
    skipBlanks();
    if (at_ >= lines_.size()) failAtEnd(lines_, "the additive ensemble ends before 'Base classifier ...'");
    if (!startsWith(lines_[at_], "Base classifier")) {
      throw InputError(at_ + 1, 1, "expected 'Base classifier ...', not " + quoted(lines_[at_]));
    }
    ++at_;
    skipBlanks();
    const std::size_t count = readModelCount();
    if (count == 0) refuseNoMembers();
    for (std::size_t k = 0; k < count; ++k) {
      skipBlanks();
      const std::string expected = std::string(kModelNumber) + std::to_string(k);
      if (at_ >= lines_.size()) {
        failAtEnd(lines_, "the additive ensemble ends before " + quoted(expected) + ": it counts " +
                              std::to_string(count) + " models");
      }
      if (withoutTrailingBlanks(lines_[at_]) != expected) {
        throw InputError(at_ + 1, 1, "expected " + quoted(expected) + ", not " + quoted(lines_[at_]));
      }
      ++at_;
      readMember();
      printedMembers_ = k + 1;
    }
    skipBlanks();
    if (!model_.predictsNumber) throw InputError(titleLine_, 1, "an additive ensemble of trees that predict classes");
    model_.combination = Combination::Additive;
    model_.shrinkage = options_.shrinkage;
    warnOptionAssumed(options_, "shrinkage", "the shrinkage is taken as " + formatShrinkage(options_.shrinkage) +
                                                 ", as without -S");
    model_.weights.clear();
    model_.kind = "an ensemble: a constant plus " + std::to_string(count) + " trees' predictions times a shrinkage";
  }

  void readConstant() {
    if (at_ >= lines_.size()) failAtEnd(lines_, "the additive ensemble ends before its constant");
    const std::string_view line = lines_[at_];
    const std::size_t found = line.find(kPredictsValue);
    if (found == std::string_view::npos) {
      throw InputError(at_ + 1, 1, "expected the constant model's '... predicts class value: C', not " + quoted(line));
    }
    model_.constant = numberAt(line, withoutTrailingBlanks(line.substr(found + kPredictsValue.size())), at_ + 1);
    model_.predictsNumber = true;
    ++at_;
  }

  std::size_t readModelCount() {
    if (at_ >= lines_.size()) failAtEnd(lines_, "the additive ensemble ends before 'N models generated.'");
    const std::string_view line = withoutTrailingBlanks(lines_[at_]);
    if (!endsWith(line, kModelsGenerated)) {
      throw InputError(at_ + 1, 1, "expected 'N models generated.', not " + quoted(lines_[at_]));
    }
    const std::string_view countText = line.substr(0, line.size() - kModelsGenerated.size());
    const std::optional<std::size_t> count = readCount(countText);
    if (!count) throw InputError(at_ + 1, 1, quoted(countText) + " is not a count");
    ++at_;
    return *count;
  }

  /// After the ensemble, only the text after a model: anything else would be
  /// a part of the model left unread.
  void expectEndOfModel() {
    std::size_t next = at_;
    while (lines_.blankAt(next)) ++next;
    if (endsModel(lines_, next)) return;
    throw InputError(next + 1, 1, "text after the ensemble's last member and trailer: " + quoted(lines_[next]));
  }

  const Lines& lines_;
  std::size_t& at_;
  ReadOptions options_;
  ModelBuilder& builder_;
  Model& model_;
  std::size_t titleLine_ = 0;
  std::size_t printedMembers_ = 0;  // built or not
  std::optional<std::size_t> firstUnbuilt_;  // its line
  std::optional<bool> membersPredictNumber_;
  std::vector<std::string> declaredClasses_;
  std::size_t declaredLine_ = 0;
};

}  // namespace

bool startsEnsemble(const Lines& lines, std::size_t at) { return layoutOf(lines.at(at)) != Layout::None; }

bool startsWrappedLearner(const Lines& lines, std::size_t at) {
  std::size_t next = at + 1;
  while (lines.blankAt(next)) ++next;
  return lines.at(next) == kFilteredHeader;
}

Tree readWrappedLearner(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder) {
  return EnsembleReader(lines, at, options, builder).readWrapped();
}

void readEnsemble(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder) {
  EnsembleReader(lines, at, options, builder).read();
}

}  // namespace quorvane::printout
