#include "classifier/dot_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "printout/model.h"

namespace quorvane::classifier {
namespace {

using printout::Attribute;
using printout::Combination;
using printout::LinearModel;
using printout::Model;
using printout::Node;
using printout::Test;
using printout::Tree;

// Light colours that black text reads well on, one a class code (from 1),
// taken in turn again past the twelfth class; the legend tells them apart
// then.
constexpr std::array<std::string_view, 12> kClassColours = {
    "#8dd3c7", "#ffffb3", "#bebada", "#fb8072", "#80b1d3", "#fdb462",
    "#b3de69", "#fccde5", "#d9d9d9", "#bc80bd", "#ccebc5", "#ffed6f"};
constexpr std::string_view kNoClassColour = "#ffffff";
constexpr std::string_view kNumberColour = "#cfe2f3";
constexpr std::string_view kLinearModelColour = "#fff2cc";
constexpr std::string_view kFont = "Helvetica,Arial,sans-serif";

std::string_view classColour(std::size_t classCode) {
  if (classCode == 0) return kNoClassColour;
  return kClassColours[(classCode - 1) % kClassColours.size()];
}

bool isContinuation(std::string_view text, std::size_t at) {
  return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

// The length of the UTF-8 character that starts at `at`, or 0 where the
// bytes there are none (overlong forms and surrogates included), so that
// Graphviz, which reads its input as UTF-8, is never handed a broken one.
std::size_t utf8Length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + 1 >= text.size()) return 0;
  const auto second = static_cast<unsigned char>(text[at + 1]);
  if (second < low || second > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (!isContinuation(text, at + k)) return 0;
  }
  return length;
}

void appendHexEscape(std::string& out, unsigned char byte) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

// `text` as it is to be seen: valid UTF-8 and line feeds kept, other control
// bytes and bytes of no UTF-8 character spelled `\xHH`.
std::string shownText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const std::size_t length = utf8Length(text, at);
    if (byte == '\n' || (length == 1 && byte >= 0x20 && byte != 0x7F) || length > 1) {
      shown.append(text.substr(at, length));
      at += length;
    } else {
      appendHexEscape(shown, byte);
      ++at;
    }
  }
  return shown;
}

// The lines of a label as one DOT string: each line shown as it is, a line
// feed inside one a line break, every line centred or, with `leftJustified`,
// set flush left. A backslash is doubled so that no `\N`, `\G` or `\l` of
// Graphviz's is made of the text, and `&` is written `&amp;` because
// Graphviz reads entities in labels: `&lt;` in a name stays `&lt;`.
std::string dotLabel(const std::vector<std::string>& lines, bool leftJustified = false) {
  std::string label = "\"";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0 && !leftJustified) label += "\\n";
    for (const char byte : shownText(lines[i])) {
      switch (byte) {
        case '"': label += "\\\""; break;
        case '\\': label += "\\\\"; break;
        case '\n': label += leftJustified ? "\\l" : "\\n"; break;
        case '&': label += "&amp;"; break;
        default: label += byte;
      }
    }
    if (leftJustified) label += "\\l";
  }
  return label + "\"";
}

std::string dotLabel(std::string text) { return dotLabel(std::vector<std::string>{std::move(text)}); }

// The shortest text that reads back as `number`, as split points and values
// are printed.
std::string formatNumber(double number) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
  return std::string(buffer.data(), result.ptr);
}

// A number to `digits` significant digits: probabilities and weights are
// for the eye, and some readers store weights as shares of long fractions.
std::string formatRounded(double number, int digits) {
  std::array<char, 32> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), number, std::chars_format::general, digits);
  return std::string(buffer.data(), result.ptr);
}

std::string formatShare(double share) { return formatRounded(share, 3); }
std::string formatWeight(double weight) { return formatRounded(weight, 4); }

std::string valueName(const Attribute& attribute, std::size_t code) {
  if (code >= 1 && code <= attribute.values.size()) return attribute.values[code - 1];
  if (code == attribute.values.size() + 1 && attribute.otherValues) return "(any other value)";
  return "(value " + std::to_string(code) + ")";
}

template <typename Codes>  // a term's vector of codes, or a node's CodeList
std::string valueList(const Attribute& attribute, const Codes& codes) {
  std::string list;
  for (const std::size_t code : codes) {
    if (!list.empty()) list += ", ";
    list += valueName(attribute, code);
  }
  return list;
}

// The test that leads to `node`, as its branch is labelled: `<= 2.5`,
// `= sunny`, `in {a, b}`, ...
std::string testText(const Attribute& attribute, const Node& node) {
  switch (node.test) {
    case Test::In:
      return node.values.size() == 1 ? "= " + valueList(attribute, node.values)
                                     : "in {" + valueList(attribute, node.values) + "}";
    case Test::NotIn:
      return node.values.size() == 1 ? "!= " + valueList(attribute, node.values)
                                     : "not in {" + valueList(attribute, node.values) + "}";
    case Test::LessEqual: return "<= " + formatNumber(node.number);
    case Test::Greater: return "> " + formatNumber(node.number);
    case Test::Less: return "< " + formatNumber(node.number);
    case Test::GreaterEqual: return ">= " + formatNumber(node.number);
    case Test::Missing: return "is missing";
  }
  return "";
}

std::vector<std::size_t> childrenOf(const Tree& tree, std::size_t index) {
  std::vector<std::size_t> children;
  for (std::size_t child = index + 1; child < tree.nodes[index].end; child = tree.nodes[child].end) {
    children.push_back(child);
  }
  return children;
}

// The attribute every branch of a node tests, which then names the node;
// none when they test different ones (each branch then names its own).
std::optional<std::size_t> sharedAttribute(const Tree& tree, const std::vector<std::size_t>& children) {
  if (children.empty()) return std::nullopt;
  const std::size_t attribute = tree.nodes[children.front()].attribute;
  for (const std::size_t child : children) {
    if (tree.nodes[child].attribute != attribute) return std::nullopt;
  }
  return attribute;
}

// Appended piece by piece: gcc 12 warns of an overlap (falsely) in
// "m" + std::to_string(...) at -O2.
std::string memberId(std::size_t member, const char* kind, std::size_t index) {
  std::string id = "m";
  id += std::to_string(member);
  id += kind;
  id += std::to_string(index);
  return id;
}

std::string nodeId(std::size_t member, std::size_t index) { return memberId(member, "n", index); }

std::string linearModelId(std::size_t member, std::size_t index) { return memberId(member, "lm", index); }

// Where the node was printed, for its tooltip; empty for a root that is no
// printed line.
std::string printedAt(const Node& node) {
  if (node.line == 0) return "";
  return " tooltip=" + dotLabel("line " + std::to_string(node.line) + ": " + std::string(node.printed));
}

// A class leaf's distribution, the classes it gives anything to, three to a
// line.
std::vector<std::string> distributionLines(const Model& model, const Node& leaf) {
  std::vector<std::string> lines;
  std::size_t onLine = 0;
  for (std::size_t c = 0; c < leaf.distribution.size() && c < model.classes.size(); ++c) {
    if (leaf.distribution[c] == 0) continue;
    if (onLine % 3 == 0) {
      lines.emplace_back();
    } else {
      lines.back() += ", ";
    }
    lines.back() += model.classes[c] + " " + formatShare(leaf.distribution[c]);
    ++onLine;
  }
  return lines;
}

std::vector<std::string> leafLines(const Model& model, const Tree& tree, std::size_t index) {
  const Node& leaf = tree.nodes[index];
  std::vector<std::string> lines;
  if (model.predictsNumber) {
    if (leaf.linearModel != 0 && leaf.linearModel <= tree.linearModels.size()) {
      lines.push_back("LM " + std::to_string(tree.linearModels[leaf.linearModel - 1].number));
    } else {
      lines.push_back(formatNumber(leaf.value));
    }
  } else if (leaf.classCode >= 1 && leaf.classCode <= model.classes.size()) {
    lines.push_back(model.classes[leaf.classCode - 1]);
  } else {
    lines.push_back("no class");
  }
  // The root's weight is unused: it has no siblings to share a row with; a
  // functional tree's leaf of one class has none (a row is never shared).
  if (index != 0 && tree.classModels.empty()) lines.push_back("weight " + formatWeight(leaf.weight));
  // A leaf that gives its own class everything says so by its class alone.
  const bool pure = leaf.classCode >= 1 && leaf.classCode <= leaf.distribution.size() &&
                    leaf.distribution[leaf.classCode - 1] == 1;
  if (!model.predictsNumber && !pure) {
    for (std::string& line : distributionLines(model, leaf)) lines.push_back(std::move(line));
  }
  return lines;
}

std::string_view leafColour(const Model& model, const Node& leaf) {
  return model.predictsNumber ? kNumberColour : classColour(leaf.classCode);
}

std::string termText(const Model& model, const printout::Term& term) {
  const Attribute& attribute = model.attributes[term.attribute];
  if (term.values.empty()) return attribute.name;
  std::string indicator = attribute.name + "=";
  for (std::size_t i = 0; i < term.values.size(); ++i) {
    if (i > 0) indicator += ",";
    indicator += valueName(attribute, term.values[i]);
  }
  return indicator;
}

// A part after the first of a sum: its sign, a space, its magnitude.
std::string signedPart(double number) {
  return (number < 0 ? "- " : "+ ") + formatNumber(number < 0 ? -number : number);
}

// A linear model as the model trees print theirs: one term a line, the
// intercept last.
std::vector<std::string> linearModelLines(const Model& model, const LinearModel& linear) {
  std::vector<std::string> lines{"LM " + std::to_string(linear.number) + " ="};
  for (const printout::Term& term : linear.terms) {
    const bool first = lines.size() == 1;
    const std::string coefficient = first ? formatNumber(term.coefficient) : signedPart(term.coefficient);
    lines.push_back(coefficient + " * " + termText(model, term));
  }
  lines.push_back(lines.size() == 1 ? formatNumber(linear.intercept) : signedPart(linear.intercept));
  return lines;
}

// The other tree families: an alternating tree's node shows what it adds to
// each class's sum; a leaf of a class model names its model.
std::vector<std::string> familyLines(const Model& model, const Tree& tree, const Node& node) {
  if (tree.kind == printout::MemberKind::Alternating) {
    std::vector<std::string> lines;
    for (std::size_t c = 0; c < node.scores().size() && c < model.classes.size(); ++c) {
      lines.push_back(model.classes[c] + " " + formatNumber(node.scores()[c]));
    }
    return lines;
  }
  const printout::ClassModel& leafModel = tree.classModels[node.classModel - 1];
  return {(leafModel.naiveBayes ? "naive Bayes " : "logistic model ") + std::to_string(leafModel.number)};
}

void writeNode(std::string& out, const Model& model, const Tree& tree, std::size_t member, std::size_t index,
               std::string_view indent) {
  const Node& node = tree.nodes[index];
  out += indent;
  out += nodeId(member, index);
  if (tree.kind == printout::MemberKind::Alternating || node.classModel != 0) {
    out += " [label=" + dotLabel(familyLines(model, tree, node)) + printedAt(node) + "];\n";
    return;
  }
  if (node.leaf) {
    out += " [label=" + dotLabel(leafLines(model, tree, index)) + " fillcolor=\"" +
           std::string(leafColour(model, node)) + "\"";
  } else {
    const std::vector<std::size_t> children = childrenOf(tree, index);
    const std::optional<std::size_t> attribute = sharedAttribute(tree, children);
    std::string name = attribute ? model.attributes[*attribute].name : "";
    // A functional tree's split on a constructed value: a class's probability.
    const Node& first = tree.nodes[children.front()];
    if (first.splitModel != 0) name = tree.classModels[first.splitModel - 1].constructed;
    out += " [shape=ellipse style=solid label=" + dotLabel(name);
  }
  out += printedAt(node) + "];\n";
}

void writeBranches(std::string& out, const Model& model, const Tree& tree, std::size_t member, std::size_t index,
                   std::string_view indent) {
  const std::vector<std::size_t> children = childrenOf(tree, index);
  const bool named = sharedAttribute(tree, children).has_value();
  for (const std::size_t child : children) {
    const Node& node = tree.nodes[child];
    out += indent;
    out += nodeId(member, index) + " -> " + nodeId(member, child) + " [label=";
    if (node.splitModel != 0) {
      // A number's test: no attribute's values to name.
      out += dotLabel(testText(Attribute{}, node)) + "];\n";
      continue;
    }
    const Attribute& attribute = model.attributes[node.attribute];
    const std::string test = testText(attribute, node);
    out += dotLabel(named ? test : attribute.name + " " + test) + "];\n";
  }
}

void writeLinearModels(std::string& out, const Model& model, const Tree& tree, std::size_t member,
                       std::string_view indent) {
  for (std::size_t k = 0; k < tree.linearModels.size(); ++k) {
    const LinearModel& linear = tree.linearModels[k];
    out += indent;
    out += linearModelId(member, k) + " [shape=note label=" + dotLabel(linearModelLines(model, linear), true) +
           " fillcolor=\"" + std::string(kLinearModelColour) + "\"";
    if (linear.line != 0) out += " tooltip=" + dotLabel("line " + std::to_string(linear.line));
    out += "];\n";
  }
  for (std::size_t index = 0; index < tree.nodes.size(); ++index) {
    const Node& node = tree.nodes[index];
    if (!node.leaf || node.linearModel == 0 || node.linearModel > tree.linearModels.size()) continue;
    out += indent;
    out += nodeId(member, index) + " -> " + linearModelId(member, node.linearModel - 1) +
           " [style=dashed arrowhead=none];\n";
  }
}

// A condition of a rule, as its node shows it: `petallength <= 2.5`.
std::string conditionText(const Model& model, const printout::Condition& condition) {
  Node test;
  test.test = condition.test;
  test.number = condition.number;
  test.values = condition.values;
  const Attribute& attribute = model.attributes[condition.attribute];
  return attribute.name + " " + testText(attribute, test);
}

// A rule list: a node a rule (its conditions, then its answer), an edge
// `else` to the rule tried when it does not hold and `holds` to its first
// exception.
void writeRules(std::string& out, const Model& model, const Tree& tree, std::size_t member, std::string_view indent) {
  std::vector<std::size_t> enclosing{tree.nodes.size()};
  for (std::size_t index = 0; index < tree.nodes.size(); ++index) {
    const Node& rule = tree.nodes[index];
    std::vector<std::string> lines;
    for (const printout::Condition& condition : rule.conditions()) lines.push_back(conditionText(model, condition));
    if (lines.empty()) lines.push_back("always");
    std::vector<std::string> answer = leafLines(model, tree, index);
    answer.front() = "=> " + answer.front();
    // A rule shares no row with its siblings: no weight to show.
    answer.erase(std::remove_if(answer.begin(), answer.end(),
                                [](const std::string& line) { return line.rfind("weight ", 0) == 0; }),
                 answer.end());
    lines.insert(lines.end(), answer.begin(), answer.end());
    out += indent;
    out += nodeId(member, index) + " [label=" + dotLabel(lines) + " fillcolor=\"" + std::string(leafColour(model, rule)) +
           "\"" + printedAt(rule) + "];\n";
  }
  for (std::size_t index = 0; index < tree.nodes.size(); ++index) {
    while (enclosing.back() <= index) enclosing.pop_back();
    const Node& rule = tree.nodes[index];
    if (rule.end > index + 1) {
      out += indent;
      out += nodeId(member, index) + " -> " + nodeId(member, index + 1) + " [label=\"holds\"];\n";
    }
    if (rule.end < enclosing.back()) {
      out += indent;
      out += nodeId(member, index) + " -> " + nodeId(member, rule.end) + " [label=\"else\" style=dashed];\n";
    }
    if (rule.end > index + 1) enclosing.push_back(rule.end);
  }
  if (model.predictsNumber) writeLinearModels(out, model, tree, member, indent);
}

void writeTree(std::string& out, const Model& model, const Tree& tree, std::size_t member, std::string_view indent) {
  if (tree.kind == printout::MemberKind::RuleList) {
    writeRules(out, model, tree, member, indent);
    return;
  }
  for (std::size_t index = 0; index < tree.nodes.size(); ++index) {
    writeNode(out, model, tree, member, index, indent);
  }
  for (std::size_t index = 0; index < tree.nodes.size(); ++index) {
    if (!tree.nodes[index].leaf) writeBranches(out, model, tree, member, index, indent);
  }
  if (model.predictsNumber) writeLinearModels(out, model, tree, member, indent);
}

std::string memberTitle(const Model& model, std::size_t member) {
  std::string title = "member " + std::to_string(member + 1);
  if (model.combination == Combination::Vote && member < model.weights.size()) {
    title += ", weight " + formatNumber(model.weights[member]);
  }
  return title;
}

// How the members make one answer, under the title.
std::string combinationText(const Model& model) {
  const std::string members = std::to_string(model.members.size()) + " members";
  switch (model.combination) {
    case Combination::Single: return "";
    case Combination::Mean: return "the mean of " + members;
    case Combination::Vote: return "a vote of " + members + ", each with its weight";
    case Combination::Additive:
      return formatNumber(model.constant) + " + " + formatNumber(model.shrinkage) + " * the sum of " + members;
  }
  return "";
}

void writeLegend(std::string& out, const Model& model) {
  out += "  subgraph cluster_legend {\n    label=\"classes\";\n";
  for (std::size_t c = 1; c <= model.classes.size(); ++c) {
    out += "    class" + std::to_string(c) + " [label=" + dotLabel(model.classes[c - 1]) + " fillcolor=\"" +
           std::string(classColour(c)) + "\"];\n";
  }
  // In one row, in class-code order: unjoined, Graphviz would place them in
  // any order.
  if (model.classes.size() > 1) {
    std::string row;
    for (std::size_t c = 1; c <= model.classes.size(); ++c) row += (c > 1 ? " -> class" : "class") + std::to_string(c);
    out += "    {rank=same; " + row + " [style=invis];}\n";
  }
  out += "  }\n";
}

}  // namespace

std::string writeDot(const Model& model, std::string_view title) {
  std::vector<std::string> heading{std::string(title)};
  if (!model.kind.empty()) heading.push_back(model.kind);
  if (const std::string combination = combinationText(model); !combination.empty()) heading.push_back(combination);

  std::string out = "digraph model {\n";
  out += "  graph [label=" + dotLabel(heading) + " labelloc=t fontname=\"" + std::string(kFont) + "\"];\n";
  out += "  node [shape=box style=\"rounded,filled\" fillcolor=\"#ffffff\" fontname=\"" + std::string(kFont) +
         "\"];\n";
  out += "  edge [fontname=\"" + std::string(kFont) + "\" fontsize=10];\n";
  if (model.members.size() == 1 && model.combination == Combination::Single) {
    writeTree(out, model, model.members.front(), 0, "  ");
  } else {
    for (std::size_t member = 0; member < model.members.size(); ++member) {
      out += "  subgraph cluster_m" + std::to_string(member) + " {\n";
      out += "    label=" + dotLabel(memberTitle(model, member)) + ";\n";
      writeTree(out, model, model.members[member], member, "    ");
      out += "  }\n";
    }
  }
  if (!model.predictsNumber && !model.classes.empty()) writeLegend(out, model);
  out += "}\n";
  return out;
}

}  // namespace quorvane::classifier
