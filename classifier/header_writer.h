#ifndef QUORVANE_CLASSIFIER_HEADER_WRITER_H
#define QUORVANE_CLASSIFIER_HEADER_WRITER_H

// The writer of a classifier header, within the classifier: the plan of the
// model (classifier/header_plan.h) turned into text, one concept a file (the
// first comment, the tables, the row's input, the walk, the answers), each
// function of the header's written as the C it is, its slots filled in.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "classifier/c_text.h"
#include "classifier/header_plan.h"
#include "classifier/identifiers.h"
#include "classifier/model_header_writer.h"
#include "classifier/number_tables.h"
#include "common/prefetch.h"
#include "printout/model.h"

namespace quorvane::classifier::header_text {

using printout::Attribute;
using printout::Combination;
using printout::LinearModel;
using printout::MissingValues;
using printout::Model;
using printout::Node;
using printout::Term;
using printout::Test;
using printout::Tree;

/// `value` in decimal.
inline std::string number(std::size_t value) { return std::to_string(value); }

/// Writes the header of one model, which checkModel accepts, with a prefix
/// that prefixProblem accepts: write() once, for its pieces in order.
class HeaderWriter {
 public:
  // With a `stream`, the header goes to it as it is made.
  HeaderWriter(const Model& model, std::string_view prefix, std::string_view sourceName,
               const HeaderStream* stream = nullptr)
      : model_(model), source_(sourceName), names_(prefix), p_(prefix), layout_(ruleModel(model) ? Layout() : layOut(model)),
        stream_(stream) {}

  // The header, in pieces to be written one after another (none with a
  // stream, which has had them); once.
  std::vector<std::string> write();

 private:
  bool classes() const { return !model_.predictsNumber; }

  // Whether a row of numbers in the data set's column order can be read: the
  // columns are known, and so is every nominal attribute's declared list.
  static bool readsRows(const Model& model) {
    return !model.columns.empty() && std::all_of(model.attributes.begin(), model.attributes.end(), [](const Attribute& a) {
             return a.column != 0 && (a.numeric || a.valuesDeclared);
           });
  }
  std::size_t classCount() const { return model_.classes.size(); }
  std::string k() const { return number(classCount()); }
  std::string n(std::string_view tail) const { return names_.fixed(tail); }

  bool anyAttribute(bool numeric) const {
    return std::any_of(model_.attributes.begin(), model_.attributes.end(),
                       [numeric](const Attribute& a) { return a.numeric == numeric; });
  }

  bool anyOtherValues() const {
    return std::any_of(model_.attributes.begin(), model_.attributes.end(),
                       [](const Attribute& a) { return a.otherValues; });
  }

  std::size_t membersThat(MissingValues missing) const {
    return static_cast<std::size_t>(std::count_if(model_.members.begin(), model_.members.end(),
                                                  [missing](const Tree& t) { return t.missing == missing; }));
  }

  // A large header goes out in chunks handed on once they hold kChunkSize
  // bytes (where they end is part of the guard's fingerprint), each given
  // room for that and kChunkSlack more at once: a chunk grown by doubling
  // was copied twice over. A piece of text written between two calls of
  // flushIfLarge that runs past the room only grows the chunk.
  static constexpr std::size_t kChunkSize = std::size_t{1} << 20;
  static constexpr std::size_t kChunkSlack = std::size_t{1} << 18;

  void flushIfLarge() {
    if (out_.size() >= kChunkSize) flush();
  }

  // A stream takes the chunk at once, and its room is used again.
  void flush() {
    if (stream_ != nullptr) {
      if (!out_.empty()) {
        addToFingerprint(fingerprint_, out_);
        stream_->write(out_);
      }
      out_.clear();
      return;
    }
    if (!out_.empty()) chunks_.push_back(std::move(out_));
    out_ = std::string();
    out_.reserve(kChunkSize + kChunkSlack);
  }

  // Every name made from printed text, the classes first.
  void nameConstants();

  // ---- the first comment

  // The first comment and the guard (a fingerprint of all the text) before the pieces.
  std::vector<std::string> withTop();
  // The same to the stream, before the first chunk: the guard's place held
  // by as many bytes, written over once the fingerprint is known.
  void beginStream();

  // Lines of the first comment, wrapped at about 78 columns, each line after
  // the first begun with `margin`.
  void addWrapped(std::string& out, const std::string& text, std::string_view margin = " * ") const;

  // The first comment: what made the header, what it declares, how it answers.
  std::string topComment() const;

  // The first comment's paragraphs on how the header answers.
  std::vector<std::string> explanation() const;

  // Whether the members of struct NAME_input are numbered by the data set's
  // columns: where every attribute's column is known (a mix of columns and
  // places could number two members alike).
  bool byColumn() const;

  // The stack the full entry points take: one call of NAME_part a level
  // where a row goes down every branch, as measured on Cortex-M
  // (docs/performance.md).
  std::string stackText() const;

  // What a missing value does, in words.
  std::string missingText() const;

  // How the members make one answer, in words.
  std::string combinationText() const;

  // ---- constants and the input

  // The constants as enums of at most 1000 (C compilers need take no more
  // in one), codes from 1.
  void writeEnum(const std::vector<std::string>& names, const std::vector<std::string>& printed);

  // The class count, the row's column count and the class and value codes.
  void writeConstants();

  // struct NAME_input: a member an attribute.
  void writeInput();

  // ---- tables

  // A table of printed names as string literals, `what` its comment.
  void writeNames(const std::string& table, const std::string& what, const std::vector<const std::string*>& names);

  // The names of attributes, values and classes, and where each attribute lies.
  void writeAttributeTables();

  // The layout's row of reference v (1..), and a member's root.
  const NodeRow& rowOf(std::size_t v) const { return layout_.nodes[known_.rows[v - 1]]; }
  std::size_t root(std::size_t member) const { return known_.refs[layout_.roots[member]]; }
  std::size_t refOf(std::size_t layoutRow) const { return layoutRow == 0 ? 0 : known_.refs[layoutRow]; }

  bool anyMissingTest() const {
    return std::any_of(layout_.nodes.begin(), layout_.nodes.end(), [](const NodeRow& row) { return row.test == 7; });
  }

  // The test that leads to node c, where a header needs it: in the node
  // table for a scan, else in a table of its own where a test is for
  // missing values.
  std::string testOf(const std::string& c) const {
    return testsInTable() ? n("nodes") + "[" + c + "].test" : n("tests") + "[" + c + "]";
  }

  // The cold tables by reference: numbers of scanned tests, weights or shares, tests, children.
  void writeNodeTable();

  // The value codes of the tests on codes and of the indicators, where read.
  void writeCodeTable();

  // Ends a table row: its comma unless `last`, then the node's printed line
  // as a comment ("the root" for a root that is no printed line), the rows'
  // comments lined up.
  void endNodeRow(const Node& node, bool root, bool last);

  // Whether the leaves' classes lie two to a byte in NAME_answers: where
  // every class code fits in four bits and that saves more than
  // NAME_class_of's code.
  bool answersPacked() const { return classCount() < 16 && known_.answers.size() > 64; }

  // The class of a row that reaches leaf `l` (0..) alone, as an int in C.
  std::string classOf(const std::string& l) const {
    return answersPacked() ? n("class_of") + "(" + l + ")" : "(int)" + n("answers") + "[" + l + "]";
  }

  // The leaves' answers, parts, classes of parts, and class scores.
  void writeLeafTables();

  // A table of numbers as storeNumbers holds them; `below` names the
  // denominators' table of a store of ratios.
  void writeStoredNumbers(const std::string& name, const std::string& below, const NumberStore& store,
                          const std::vector<double>& numbers, const std::string& what);

  // Row `row` of a table of writeStoredNumbers as a double, exactly.
  std::string storedOf(const std::string& name, const std::string& below, const NumberStore& store,
                       const std::vector<double>& numbers, const std::string& row) const;

  // The weight of the node of reference `v`, and of leaf `l` (0..), as C
  // expressions of a double; where the weights are read (cold_.divide).
  std::string weightOf(const std::string& v) const {
    if (cold_.leafWeightsApart) return n("weight") + "(" + v + ")";
    return storedOf(n("weights"), n("divisors"), cold_.weightStore, cold_.weights, v);
  }
  std::string leafWeightOf(const std::string& l) const {
    if (cold_.leafWeightsApart) {
      const auto leaves = cold_.weights.begin() + static_cast<std::ptrdiff_t>(known_.inner + 1);
      return storedOf(n("masses"), "", cold_.leafWeightStore, std::vector<double>(leaves, cold_.weights.end()), l);
    }
    return storedOf(n("weights"), n("divisors"), cold_.weightStore, cold_.weights, l + " + " + firstLeaf());
  }

  // The weights of the nodes where they are read: one table by reference,
  // or the inner nodes' and the leaves' apart, with NAME_weight.
  void writeWeights(const std::string& nodes);

  // The linear models and their terms, where the leaves name any.
  void writeLinearModelTables();

  // Per tree: tie margin, tolerance, vote weight, root, and what a missing value does.
  void writeMemberTable();

  // ---- functions

  // The mark of a missing number, and how it is told: by its bits, so that
  // a header built where every number may be taken as finite (-ffast-math,
  // -Ofast), and isnan folds to 0, still tells it.
  void writeMissingMark();

  // The missing mark, NAME_clear and NAME_incomplete.
  void writeClear();

  // For the trees that answer no row with a value missing anywhere.
  void writeIncomplete();

  // NAME_find, NAME_parse where a number is read, and NAME_set.
  void writeSet();

  // NAME_parse: a decimal number as C writes one, alike in every locale.
  void writeParse();

  // What reads a value of the row: the code of a nominal attribute, the
  // number of a numeric one, or NAN / -1 for the kind the header lacks.
  std::string readCode(const std::string& attribute) const {
    return "*(const int *)((const char *)in + " + n("attributes") + "[" + attribute + "].offset)";
  }
  std::string readNumber(const std::string& attribute) const {
    return "*(const double *)((const char *)in + " + n("attributes") + "[" + attribute + "].offset)";
  }

  // The test, the branch taken, and the walk down a tree.
  void writeWalk();

  // Where NAME_walk steps every node itself, it stops only where the value
  // is missing or where a known value has no child, not even one for missing
  // values: what remains for the cold tables is the child for missing values.
  void writeMissingBranch();

  // Whether the node table holds the tests: for NAME_pick, at the nodes
  // NAME_walk does not step itself.
  bool testsInTable() const { return known_.any(kTests); }

  // NAME_reach: the hot walk, and NAME_branch only at a node where it stops
  // (a value missing, or known and taken by no test but a child for missing
  // values).
  void writeReach();

  bool anyTest() const { return layout_.nodes.size() > model_.members.size(); }

  // The end of NAME_part: the sum of what node n's children give, child by
  // child, with `arguments` after the path weight. A model whose trees are
  // all one leaf never gets there (and has no row after a root for a
  // compiler to find out of range).
  // The levels of NAME_part's table: the deepest inner node's depth, plus 1.
  std::size_t partLevels() const { return layout_.partLevels; }

  // What a level of NAME_part's table (its index `level`, as C) is given
  // when opened: where the shares are weights read by a division, the total
  // and count of its children's.
  std::string openLevel(const std::string& level) const;

  // NAME_part, commented with `what`, taking `parameters` after the path
  // weight (`unused` marks those it does not read): the sum over the leaves
  // a row reaches below node n of leafGives(reference, path weight), the
  // subtrees open held in a table of partLevels() levels.
  void writePart(const std::string& what, const std::string& parameters, const std::string& unused,
                 const std::function<std::string(const std::string&, const std::string&)>& leafGives);

  // The full entry points of a model of classes and what they call.
  void writeClassFunctions();

  // NAME_linear: a linear model for a row.
  void writeLinear();
  /// The rest of NAME_classify where it is the first class of the largest
  /// share of NAME_distribution (none when that share is 0).
  void writeClassifyByDistribution();
  /// NAME_class_name.
  void writeClassName();
  /// The body of NAME_distribution of an averaged ensemble: the members'
  /// distributions summed, then divided by their total (all 0 within 1e-6
  /// of none); `index` the members' loop type, `answer` the C call that
  /// writes member m's into part.
  void writeMeanOfMembers(const std::string& index, const std::string& answer);
  /// The body of NAME_distribution of a weighted vote: each member's weight
  /// added to the class it gives (none counts for the first), then
  /// exp(sum - largest) normalised; `vote` the C call of member m's class.
  void writeWeightedVote(const std::string& index, const std::string& vote);
  /// The body of a linear model's loop over its terms that sets x to the
  /// value of *term (its number, or 1 or 0 for an indicator), `attribute`
  /// the C expression of its attribute's index, `index` the loop's type;
  /// returns NAN from the function where the value is missing.
  void writeTermValue(bool numeric, bool nominal, const std::string& attribute, const std::string& index);

  // The number of the leaf at node n: its printed number, or what its
  // linear model gives the row.
  std::string leafNumber(const std::string& v) const;

  // The full entry point of a model of a number and what it calls.
  void writeNumberFunctions();

  // The body of a function that combines the numbers of the trees, each
  // from `tree`(in, m) with m of type `index`, as the model combines them;
  // the closing brace included.
  std::string numberCombination(const std::string& tree, const std::string& index) const;

  // ---- the walk with every value known

  bool anyTolerance() const {
    return std::any_of(model_.members.begin(), model_.members.end(), [](const Tree& t) { return t.splitTolerance > 0; });
  }

  // Whether NAME_walk needs the tree's split tolerance: for a scan, or a
  // `<= t` whose tolerance could not be made a threshold of its own.
  bool walkTakesTolerance() const { return anyTolerance() && (known_.any(kTests) || known_.tolerant); }

  // The comment of reference v's row, whose printed line is `printed`: that
  // line ("the root" for a root that is no printed line), after its tree in
  // an ensemble.
  void appendNodeComment(std::size_t v, std::string_view printed) {
    out_ += "/* ";
    if (model_.members.size() > 1) {
      out_ += "tree ";
      appendNumber(out_, layout_.memberOf(known_.rows[v - 1]) + 1);
      out_ += ": ";
    }
    appendCommentText(out_, printed.empty() ? std::string_view("the root") : printed);
    out_ += " */";
  }

  // The printed lines of the references below `count`, found node by node.
  std::vector<std::string_view> printedLines(std::size_t count) const;

  // An array of `values`, each written by format(at, value) (which takes
  // kNumberRoom chars at most), sixteen a line, or one a line with its
  // node's comment where nodeComments_ asks for it.
  template <typename Value, typename Format>
  void writeHotArray(const std::string& type, const std::string& name, const std::vector<Value>& values,
                     const std::string& what, Format format) {
    out_ += "\n/* " + what + " */\nstatic const " + type + " " + name + "[" +
            number(std::max<std::size_t>(values.size(), 1)) + "] = {";
    if (values.empty()) out_ += "0 /* none */";
    const bool commented = nodeComments_ && values.size() == nodeCommentRows_;
    // A commented array's rows go by reference, which orders the inner
    // nodes by group rather than as the nodes lie: each comment is a row, a
    // node and a text that no cache holds. Where the array begins at
    // reference 0 (the inner nodes first) the lines are found node by node
    // beforehand, each text then asked for some rows ahead; the leaves'
    // rows lie in order, and their nodes and texts are asked for ahead, each
    // step from what the one before brought in. Eight rows ahead: four left
    // the texts of a tree of a million nodes still arriving late.
    constexpr std::size_t kAhead = 8;
    const std::size_t end = nodeCommentsFrom_ + values.size();
    const std::vector<std::string_view> lines =
        commented && nodeCommentsFrom_ == 0 ? printedLines(values.size()) : std::vector<std::string_view>();
    // A line's cells are made in a buffer and appended at once: appended
    // piece by piece, a table of a million cells cost a call each piece.
    char line[16 * (kNumberRoom + 6)];
    char* at = line;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (!lines.empty()) {
        if (i + kAhead < lines.size()) prefetch(lines[i + kAhead].data());
      } else if (commented) {
        const std::size_t v = nodeCommentsFrom_ + i;
        if (v + 3 * kAhead < end) prefetch(&layout_.nodes[known_.rows[v + 3 * kAhead - 1]]);
        if (v + 2 * kAhead < end) prefetch(&rowOf(v + 2 * kAhead).node->printed);
        if (v + kAhead < end) prefetch(rowOf(v + kAhead).node->printed.data());
      }
      if (commented || i % 16 == 0) {
        std::memcpy(at, "\n    ", 5);
        at += 5;
      } else {
        *at++ = ' ';
      }
      at = format(at, values[i]);
      if (i + 1 < values.size()) *at++ = ',';
      if (commented && nodeCommentsFrom_ + i > 0) {
        *at++ = ' ';
        if (i + 1 == values.size()) *at++ = ' ';
        out_.append(line, at);
        at = line;
        const std::size_t v = nodeCommentsFrom_ + i;
        appendNodeComment(v, lines.empty() ? rowOf(v).node->printed : lines[i]);
      }
      // The chunks end where they did: where they end is part of the guard.
      if (commented || i % 16 == 15) {
        out_.append(line, at);
        at = line;
        flushIfLarge();
      }
    }
    out_.append(line, at);
    out_ += "\n};\n";
  }

  // A table of whole numbers (std::size_t or PlanEntry) in their narrowest type.
  template <typename Whole>
  void writeIndexArray(const std::string& name, const std::vector<Whole>& values, const std::string& what) {
    const std::size_t largest = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    writeHotArray(narrowType(largest), name, values, what, [](char* at, std::size_t v) { return formatNumber(at, v); });
  }

  // Numbers as floats where every one reads back the same through a float:
  // widened to double, each is the printed number again.
  void writeNumberArray(const std::string& name, const std::vector<double>& values, const std::string& what);

  // Row `row` of a number array as a double, exactly.
  std::string numberOf(const std::string& name, const std::vector<double>& values, const std::string& row) const {
    return fitsFloat(values) ? n("widen") + "(" + name + "[" + row + "])" : name + "[" + row + "]";
  }

  // Where doubles are done in software, a float's conversion routine comes
  // with the software addition: the double is made from the float's bits.
  void writeWiden();

  // The reference of a leaf's first row, as text: leaf l is reference
  // firstLeaf() + l.
  std::string firstLeaf() const { return number(known_.inner + 1); }
  std::string isLeaf(const std::string& v) const { return v + " > " + number(known_.inner); }
  std::string leafOf(const std::string& v) const { return v + " - " + firstLeaf(); }

  // What NAME_tested holds a member's offset over: the size of an int where
  // that makes the table's type narrower (every member, an int or a double,
  // lies at a multiple of it where a double takes a multiple of an int,
  // which the header checks), else 1. Planned for an int of 4 bytes: a
  // smaller int makes every offset smaller in proportion.
  std::size_t testedStride() const {
    const std::size_t largest = 8 * model_.attributes.size() + 8;
    return widthOf(largest / 4) < widthOf(largest) ? 4 : 1;
  }

  // The hot arrays of the walk with every value known.
  void writeKnownTables();

  // How the cold walk finds a node's children: for the nodes the walk's
  // arrays list, from those, in the order printed; for the others, from a
  // table of their children.
  void writeFamilies();

  // The child above the threshold of numeric node v of group g, as C: a
  // pair's the leaf after its child below, another's from NAME_above.
  std::string aboveOf(KnownGroup g) const;

  // The same for NAME_walk, given the child below as `below`: a read that
  // stays in its table whatever v is, so that both children are read before
  // the compare and it picks one without a branch.
  std::string aboveRead(KnownGroup g) const;

  // Whether some numeric node prints its child above the threshold first:
  // where none does, no table of their orders.
  bool anyAboveFirst() const;

  // NAME_sibling: the children of an inner node one after another.
  void writeSibling();

  // The comment's lines on the groups of references of inner nodes.
  std::string groupText() const;

  // NAME_walk: the leaf a row reaches with every value on its way known.
  void writeKnownWalk();

  // The opening of NAME_walk that asks the cache for every line of the row,
  // on processors with a cache, where the row is of 1 KB or less; nothing on
  // others.
  void writeRowFetch();

  // What a member's walk is given: its root and tolerance, from the member
  // table in an ensemble, written out for one tree.
  std::string walkOf(const std::string& member) const;
  // Whether tree `member` refuses the row for a value missing anywhere, as C; "0" where none may.
  std::string refusedOf(const std::string& member) const;

  // " || " and whether tree m refuses the row, where a tree may.
  std::string orRefused() const;

  // NAME_classify_known.
  void writeKnownClassFunction();

  // NAME_guess and NAME_predict_known.
  void writeKnownNumberFunctions();

  // NAME_classify_row, NAME_distribution_row or NAME_predict_row: a row of
  // numbers, the data set's columns in order, made a struct NAME_input.
  void writeRowEntries();

  // ---- the other tree families (classifier/header_families.cc)

  /// Whether the model is an alternating tree or a tree whose leaves name
  /// models of classes: its header is written by the functions below.
  static bool familyModel(const Model& model);
  std::vector<std::string> familyExplanation() const;
  void writeFamilyTables();
  /// An ensemble's: each member's root in the node table, each vote's weight.
  void writeFamilyMembers(const std::vector<std::size_t>& roots);
  void writeLogisticTables();
  void writeBayesTables();
  void writeFamilyFunctions();
  void writeLeafModelFunctions();
  /// An ensemble's NAME_answer: the members' mean distribution, or their votes.
  void writeFamilyAnswer();
  std::string familyIndex_;
  std::string familyBound_;  // how a naive-Bayes interval's high end is read

  // ---- rule models (classifier/header_rules.cc)

  /// Whether the model's members are rule lists (MemberKind::RuleList).
  static bool ruleModel(const Model& model) {
    return !model.members.empty() && model.members.front().kind == printout::MemberKind::RuleList;
  }
  bool ruleModel() const { return ruleModel(model_); }

  // The index type of the rule tables, and which kinds of conditions there are.
  void planRules();

  // The conditions, the rules, their answers and the member table.
  void writeRuleTables();
  void writeConditionTable();
  void writeRuleTable();
  void writeRuleDistributions();
  void writeRuleModels();  // the linear models of rules of numbers
  void writeRuleMembers();

  // NAME_holds, NAME_pick and the entry points of classes or a number.
  void writeRuleFunctions();
  void writeRuleClassFunctions();
  void writeRuleNumberFunctions();

  // The first comment's paragraphs on how the rules answer, and the stack.
  std::vector<std::string> ruleExplanation() const;
  std::string ruleStackText() const;

  bool ruleNumeric_ = false;  // some condition reads a number
  bool ruleNominal_ = false;  // some condition or indicator reads a value code
  std::vector<std::size_t> ruleCodes_;  // the value codes of the conditions and the indicators, in order
  std::size_t ruleConditionCodes_ = 0;  // how many of ruleCodes_ are the conditions'

  // ---- end of the rule models' block

  const Model& model_;
  std::string_view source_;
  HeaderNames names_;
  std::string p_;
  Layout layout_;
  std::string index_;
  std::vector<std::string> chunks_;
  std::string out_;
  std::vector<std::string> classConstants_;
  std::vector<std::string> members_;
  std::vector<std::vector<std::string>> valueConstants_;
  KnownPlan known_;
  bool widenWritten_ = false;
  bool rowEntries_ = false;
  ColdPlan cold_;
  bool nodeComments_ = false;  // each row of the next array by reference, with its node's printed line:
  std::size_t nodeCommentRows_ = 0;   // of an array of these many rows,
  std::size_t nodeCommentsFrom_ = 0;  // its first row that reference's
  const HeaderStream* stream_ = nullptr;
  std::uint64_t fingerprint_ = kFingerprintStart;  // of the text streamed so far
  std::size_t guardAt_ = 0;                        // where the guard's place starts
};

}  // namespace quorvane::classifier::header_text

#endif
