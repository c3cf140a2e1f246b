// The header's first comment: what made it, what it declares, how it answers.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "classifier/c_text.h"
#include "classifier/header_writer.h"

namespace quorvane::classifier::header_text {

void HeaderWriter::addWrapped(std::string& out, const std::string& text, std::string_view margin) const {
  const std::size_t left = margin.size();
  std::size_t column = left;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::size_t word = end - start;
    if (column > left && column + 1 + word > 78) {
      out += '\n';
      out += margin;
      column = left;
    } else if (column > left) {
      out += ' ';
      ++column;
    }
    out.append(text, start, word);
    column += word;
    start = end + 1;
  }
  out += '\n';
}

std::string HeaderWriter::topComment() const {
  std::string top = "/* A classifier header made by quorvane-classifier " QUORVANE_VERSION " from the printout\n * ";
  std::string source;
  appendCommentText(source,
                    std::string(source_) + ": " + (model_.kind.empty() ? std::string("a model") : model_.kind) + ".");
  addWrapped(top, source);
  top += " * Do not edit it by hand: make it again from the printout.\n *\n";
  std::vector<std::pair<std::string, std::string>> parts = {
      {"struct " + n("input"), "one row: a member per attribute"},
      {n("clear"), "makes every attribute of a row missing"},
      {n("set"), "sets one attribute of a row from text"},
      {n("nan"), "the mark of a missing number (NAN)"},
      {n("missing"), "whether a number is missing, also under -ffast-math"}};
  if (classes()) {
    parts.push_back({n("class_count"), "the number of classes (an enum constant)"});
    parts.push_back({n("distribution"), "what each class gets for a row, in class-code order"});
    parts.push_back({n("classify"), "the class code of a row (1..; 0: none)"});
    parts.push_back({n("classify_known"), "the same where every value on the row's way is known (0 at a missing one)"});
    parts.push_back({n("class_name"), "the class of a code, as printed"});
  } else {
    parts.push_back({n("predict"), "the number for a row (NAN: none)"});
    parts.push_back(
        {n("predict_known"), "the same where every value on the row's way is known (NAN at a missing one)"});
  }
  if (rowEntries_) {
    parts.push_back({n("column_count"), "the number of the data set's columns (an enum constant)"});
    if (classes()) {
      parts.push_back({n("classify_row"), "the class code of a row of numbers in the data set's column order"});
      parts.push_back({n("distribution_row"), "what each class gets for such a row"});
    } else {
      parts.push_back({n("predict_row"), "the number for a row of numbers in the data set's column order"});
    }
  }
  const std::size_t width = std::max<std::size_t>(26, p_.size() + 20);
  for (const auto& [part, what] : parts) {
    std::string line = " *   " + part;
    line.append(part.size() + 1 < width ? width - part.size() : 1, ' ');
    top += line + what + "\n";
  }
  top += " *\n";
  for (const std::string& paragraph : explanation()) {
    top += " * ";
    std::string text;
    appendCommentText(text, paragraph);
    addWrapped(top, text);
    top += " *\n";
  }
  if (!model_.caveats.empty()) {
    top += " * What this header assumes:\n";
    for (const std::string& caveat : model_.caveats) {
      top += " * - ";
      std::string text;
      appendCommentText(text, caveat);
      addWrapped(top, text, " *   ");
    }
    top += " *\n";
  }
  top.resize(top.size() - 3);  // the last " *\n"
  top += " */\n";
  return top;
}

std::vector<std::string> HeaderWriter::explanation() const {
  std::vector<std::string> out;
  const bool family = familyModel(model_);
  if (ruleModel()) out = ruleExplanation();
  if (family) out = familyExplanation();
  if (!family && !ruleModel()) out.push_back(combinationText());
  if (!family && !ruleModel()) out.push_back(missingText());
  const bool margin =
      std::any_of(model_.members.begin(), model_.members.end(), [](const Tree& t) { return t.tieMargin > 0; });
  const bool tolerance = !ruleModel() &&
      std::any_of(model_.members.begin(), model_.members.end(), [](const Tree& t) { return t.splitTolerance > 0; });
  if (tolerance && !family) {
    out.push_back(
        "A test `<= t` holds when the value is at most t or below t by less than the tree's split "
        "tolerance (in the member table); `> t` holds when that one does not.");
  }
  if (classes() && !family && !ruleModel()) {
    std::string decide =
        "A tree reached by a row at one leaf (every value on its way known) gives that leaf's distribution and "
        "class. Otherwise the class is decided from the leaves' summed parts (class scores in place of the "
        "distribution where a leaf has them): ";
    decide += margin ? "the first class, then each later class whose sum exceeds the best so far by more than "
                       "the tree's tie margin."
                     : "the first class with the largest sum; 0 when no sum is above 0.";
    if (margin &&
        std::any_of(model_.members.begin(), model_.members.end(), [](const Tree& t) { return t.tieMargin == 0; })) {
      decide += " In a tree of no tie margin: the first largest sum; 0 when none is above 0.";
    }
    out.push_back(decide);
  }
  if (anyOtherValues() && !ruleModel()) {
    out.push_back(n("set") +
                  " takes, for an attribute whose codes below say so, any text other than its printed "
                  "values as one more known value, its last code (the number of printed values + 1): the tree "
                  "tests it as a value none of its tests names. For the other attributes such text is no value: " +
                  n("set") + " returns 0 and leaves the attribute missing.");
  }
  out.push_back("Names. Every name this header declares begins with " + p_ +
                "_. Functions, types and tables "
                "have fixed names; a name made from printed text (a class or value constant) ends in _" +
                number(p_.size()) + ", the length of the prefix " + p_ +
                ", so that a header whose prefix begins with " + p_ + "_ (such as " + p_ +
                "_set) makes names of another ending, and no two headers of different "
                "prefixes declare one name, whatever their printouts hold. Two printed names that make one "
                "name are told apart by _2, _3, ... before that ending. The include guard (the only macro, and "
                "the only name that ends in _) holds a fingerprint of this header: a second header of the "
                "prefix " +
                p_ +
                " in one translation unit does not compile (its names are declared twice), "
                "instead of being dropped; give each model its own prefix. Member k of struct " +
                n("input") + " is a, k, _ and the attribute's name made an identifier (a1_outlook, a3_SIZE_MAX), k " +
                (byColumn() ? "the attribute's column in the data set" : "its place among the attributes") +
                ": no macro of the C, C++ or POSIX headers has that form, so none can change a member.");
  if (rowEntries_) {
    const std::string entries = classes() ? n("classify_row") + " and " + n("distribution_row") : n("predict_row");
    out.push_back("Rows of numbers: row[i] of " + entries + " is column i + 1 of the data set (" + n("column_count") +
                  " cells, the class's included and ignored), a number as it is, a nominal value as its "
                  "0-based index in the values the data set declares, a missing one as NAN (or " +
                  n("nan") + "()); an index that is no declared value is missing.");
  }
  out.push_back(ruleModel() ? ruleStackText() : stackText());
  return out;
}

bool HeaderWriter::byColumn() const {
  return !model_.attributes.empty() && std::all_of(model_.attributes.begin(), model_.attributes.end(),
                                                   [](const Attribute& a) { return a.column != 0; });
}

std::string HeaderWriter::stackText() const {
  const std::string full = classes() ? n("classify") + " and " + n("distribution") : n("predict");
  const std::string known = classes() ? n("classify_known") : n("predict_known");
  if (membersThat(MissingValues::Spread) == 0 || !anyTest()) {
    return "Stack: " + full + " and " + known + " do not recurse, and hold no table of their own.";
  }
  // A level on a 32-bit Cortex-M: the node, where its children stand, the
  // path weight and the sum, and the children's total weight and count
  // where the shares are divided.
  const std::size_t level = index_ == "uint_least64_t" ? (cold_.divide ? 48 : 32) : (cold_.divide ? 40 : 24);
  const std::size_t table = level * partLevels();
  return "Stack: nothing recurses. Where a value is missing, " + full + (classes() ? " go" : " goes") +
         " down every branch in " + n("part") +
         ", which keeps the subtrees open in a table of its own of " + number(partLevels()) +
         " levels (the deepest inner node's depth, plus 1), " + number(level) + " bytes a level on Cortex-M: " +
         number(table) + " bytes. Measured with gcc -Os, the rest is about 160 bytes on Cortex-M4F and about 550 "
         "on Cortex-M0+, whose double arithmetic is software: about " + number(table + 160) + " and " +
         number(table + 550) + " bytes in all. " + known + " takes a few dozen.";
}

std::string HeaderWriter::missingText() const {
  const std::string none =
      classes() ? n("classify") + " gives 0 and " + n("distribution") + " all 0" : n("predict") + " gives NAN";
  const std::string weights = !cold_.divide             ? n("shares")
                              : cold_.leafWeightsApart ? n("weights") + " and " + n("masses")
                                                       : n("weights");
  const std::string spread = "the row goes down every branch, each with its share of the training weight (in " +
                             weights +
                             "), and the "
                             "parts of the leaves it reaches are summed, child by child";
  const std::string unanswered = "there is no answer: " + none;
  const std::size_t spreading = membersThat(MissingValues::Spread);
  std::string text =
      "A value missing at a test without a branch for missing values (or a known value no branch "
      "of the test takes): ";
  if (spreading == model_.members.size()) {
    text += spread + ".";
  } else if (spreading == 0) {
    text += unanswered + (model_.members.size() > 1 ? " from that tree." : ".");
  } else {
    text += "in the trees whose member row says so, " + spread + "; in the others " + unanswered + " from that tree.";
  }
  if (membersThat(MissingValues::RowRefused) != 0) {
    text +=
        " A tree whose member row has `whole` set answers no row with any attribute missing, tested on the "
        "row's way or not (the learner refuses such a row): " +
        none + (model_.members.size() > 1 ? " from that tree." : ".");
  }
  if (model_.predictsNumber && !layout_.models.empty()) {
    text +=
        " A leaf's linear model gives NAN when the value of one of its terms is missing: the learner puts a "
        "training mean in its place, which the printout does not hold, and a wrong number would be worse.";
  }
  return text;
}

std::string HeaderWriter::combinationText() const {
  const std::string members = number(model_.members.size());
  switch (model_.combination) {
    case Combination::Single:
      return model_.predictsNumber ? "One tree: the number of the leaf a row reaches, or the linear model it names."
                                   : "One tree: its leaves give the distribution and the class.";
    case Combination::Mean:
      if (model_.predictsNumber) return "The mean of " + members + " trees' numbers: their sum over " + members + ".";
      return "The mean of " + members +
             " trees' distributions: their sum, each class divided by the sum of all "
             "(all 0 when that is within 1e-6 of 0). The class: the first largest; 0 when all are 0.";
    case Combination::Vote:
      if (model_.members.size() == 1) {
        return "One boosted tree: its own distribution; the class: its first largest, 0 when all are 0.";
      }
      return members +
             " boosted trees vote: each for the class it gives alone, with its weight (in the member "
             "table); S[c] is the sum of the weights that vote c (a tree of no class votes for the first, as the "
             "learner counts it). The probability of c is exp(S[c] - max S) / the sum of exp(S[d] - max S); the "
             "class: the first largest. The weights are printed with 2 decimals at most: classes whose sums tie "
             "within that rounding cannot be told apart as the learner does.";
    case Combination::Additive:
      return "Additive: " + doubleText(model_.constant) + ", then each of " + members +
             " trees' numbers times the shrinkage " + doubleText(model_.shrinkage) + " added in turn.";
  }
  return "";
}

}  // namespace quorvane::classifier::header_text
