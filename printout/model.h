#ifndef QUORVANE_PRINTOUT_MODEL_H
#define QUORVANE_PRINTOUT_MODEL_H

// What a printout holds, read: the contract between the readers (one per
// layout family) and the header writer. Every reader turns what its family
// prints into this one form, with the family's arithmetic already done
// (smoothed or unsmoothed distributions, missing-value shares, the class a
// leaf predicts), so that the writer computes the same thing for every family.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::printout {

/// An attribute the model tests or uses. A nominal one lists the values the
/// printout names, in order of first occurrence: value code k is
/// values[k - 1], and 0 means missing. A numeric one has no values.
struct Attribute {
  std::string name;
  bool numeric = false;
  std::vector<std::string> values;
  /// Whether a value the printout never names is still a known value (code
  /// values.size() + 1): the attribute has a test that takes "every other
  /// value" (`!=`, a value set's complement, an indicator that is 0). When
  /// false, such a value is not valid for the attribute.
  bool otherValues = false;
  /// The attribute's 1-based column in the data set when the order of the
  /// data set's columns is known (a run's `Attributes:` list, or a data set
  /// given by the user); 0 when it is not.
  std::size_t column = 0;
  /// Whether `values` are every value the data set declares, in its order
  /// (value code k is the declared value of 0-based index k - 1).
  bool valuesDeclared = false;

  // ---- The other tree families (alternating trees, leaves of class models)
  /// Met only as a bare `[A]` term of a leaf's logistic model, which is a
  /// number or the value index (0, 1) of a two-valued nominal attribute: read
  /// as numeric unless the data set declares it nominal of two values.
  bool bareTerm = false;
};

/// How a node is reached from its parent.
enum class Test : unsigned char {
  In,            ///< the value code is one of Node::values (`= v`, `=(v1)|(v2)`, an indicator that is 1)
  NotIn,         ///< the value is known and its code is none of Node::values (`!= v`, an indicator that is 0)
  LessEqual,     ///< value <= Node::number
  Greater,       ///< value > Node::number
  Less,          ///< value < Node::number
  GreaterEqual,  ///< value >= Node::number
  Missing,       ///< the value is missing (a stump's third branch)
};

/// A term of a linear model: coefficient times the attribute's number, or
/// times 1 when a nominal attribute's code is one of `values` and 0 when it
/// is another known value (an indicator).
struct Term {
  double coefficient = 0;
  std::size_t attribute = 0;  ///< index into Model::attributes
  std::vector<std::size_t> values;  ///< the value codes of an indicator; empty for a numeric attribute
};

/// A linear model: intercept plus the sum of the terms. Any term whose
/// attribute is missing makes the whole prediction unknown (NAN).
struct LinearModel {
  std::size_t number = 0;  ///< as printed: `LM num: k`
  std::size_t line = 0;    ///< where its block starts
  double intercept = 0;
  std::vector<Term> terms;
};

// ---- Rule models (MemberKind::RuleList)

/// What a condition of a rule does with a missing value.
enum class MissingCondition : unsigned char {
  Fails,       ///< the condition does not hold
  Holds,       ///< the condition holds (the learner reads a missing value as one the condition names)
  Unanswered,  ///< the member gives the row no answer (what the learner does depends on what is not printed)
  /// The learner reads a missing value as the attribute's first declared
  /// value: the condition holds when an In test lists code 1 (fails
  /// otherwise, NotIn the reverse) where Attribute::valuesDeclared, and is
  /// Unanswered where the declared values are not known.
  FirstValue,
};

/// One condition of a rule: a test on one attribute, as Node's tests read
/// (Test::Missing holds only for a missing value, whatever `missing` says).
struct Condition {
  std::size_t attribute = 0;  ///< index into Model::attributes
  Test test = Test::In;
  double number = 0;                ///< of a numeric test
  std::vector<std::size_t> values;  ///< value codes (1..) of an In or NotIn test
  MissingCondition missing = MissingCondition::Fails;
};

// ---- end of the rule models' block

/// The text of a model's nodes (what each printed), kept in blocks that
/// never move: a node's `printed` is a view of it, one block holding many
/// lines where a string a node cost a block of memory each. It only grows.
class TextStore {
 public:
  /// A copy of `text` that lasts as long as the store.
  std::string_view keep(std::string_view text) {
    if (text.empty()) return {};
    if (text.size() > room_) {
      const std::size_t size = std::max(text.size(), kBlockSize);
      blocks_.push_back(std::make_unique<char[]>(size));
      next_ = blocks_.back().get();
      room_ = size;
    }
    char* const copy = next_;
    std::copy(text.begin(), text.end(), copy);
    next_ += text.size();
    room_ -= text.size();
    return {copy, text.size()};
  }

 private:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 16;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;  // the first free byte of the last block
  std::size_t room_ = 0;  // and how many follow it
};

/// What a node of some families holds besides a tree's node (see the
/// accessors of Node): held apart, so that a tree of a million nodes is a
/// walk over nodes a third smaller where none of it is used.
struct NodeExtras {
  std::vector<double> classScores;
  std::vector<double> scores;
  std::vector<Condition> conditions;
};

/// A node's NodeExtras, or none: made on first use, copied whole with the
/// node.
class NodeExtrasBox {
 public:
  NodeExtrasBox() = default;
  NodeExtrasBox(const NodeExtrasBox& other) : extras_(copied(other)) {}
  NodeExtrasBox(NodeExtrasBox&&) noexcept = default;
  NodeExtrasBox& operator=(const NodeExtrasBox& other) {
    if (this != &other) extras_ = copied(other);
    return *this;
  }
  NodeExtrasBox& operator=(NodeExtrasBox&&) noexcept = default;
  ~NodeExtrasBox() = default;

  /// Whether extras were made.
  bool held() const { return extras_ != nullptr; }
  /// The extras, or empty ones when none were made.
  const NodeExtras& get() const { return extras_ ? *extras_ : none(); }
  /// The extras, made when there are none.
  NodeExtras& made() {
    if (!extras_) extras_ = std::make_unique<NodeExtras>();
    return *extras_;
  }

 private:
  static const NodeExtras& none() {
    static const NodeExtras empty;
    return empty;
  }
  static std::unique_ptr<NodeExtras> copied(const NodeExtrasBox& other) {
    return other.extras_ ? std::make_unique<NodeExtras>(*other.extras_) : nullptr;
  }
  std::unique_ptr<NodeExtras> extras_;
};

/// What a naive-Bayes leaf counts of one attribute: per label, the counts of
/// each class (the Laplace 1 included), and their totals.
struct CountLabel {
  std::size_t code = 0;  ///< a nominal label's value code; 0 for an interval of numbers
  double low = 0;        ///< an interval (low, high] of numbers; -inf and inf for `All`
  double high = 0;
  std::vector<double> counts;  ///< per class, in class-code order
};

/// One attribute's counts at a naive-Bayes leaf.
struct CountTable {
  std::size_t attribute = 0;  ///< index into Model::attributes
  std::size_t line = 0;       ///< of its name
  std::vector<CountLabel> labels;
  std::vector<double> totals;  ///< per class: the `[total]` line
};

/// The model a leaf names that gives its distribution for the row.
struct ClassModel {
  std::size_t number = 0;  ///< as printed: `LM_k`, `FT_k`, `Leaf number: k`
  std::size_t line = 0;    ///< where its block starts
  bool naiveBayes = false;
  /// Logistic: per class in class-code order, F (a term of a missing value
  /// makes the row unanswered); the probabilities are exp(F) normalised.
  std::vector<LinearModel> logits;
  /// Naive Bayes: per class, the prior; P(c) is proportional to the prior
  /// times, per attribute of known value, count(label, c) / total(c).
  std::vector<double> priors;
  std::vector<CountTable> tables;
  /// Whether `priors` are the printed ones (2 decimals), the counts not
  /// giving them.
  bool priorsPrinted = false;
  /// The most decimals of the logistic coefficients as printed, or 0 when
  /// they are printed in full.
  std::size_t decimals = 0;
  /// A functional tree's model of a constructed value that splits compare
  /// (its name as printed, `N1#3`, its block `FT_N1#3:`); empty for a model
  /// that leaves name.
  std::string constructed;
};

/// A code, index, line number or count of a node, held in 32 bits and read
/// and written as a std::size_t, so that a tree of a million nodes takes
/// less memory. None passes 2^32 - 1: Lines refuses a printout of more
/// lines, and a node's codes, indices and counts never pass its lines.
class Index32 {
 public:
  constexpr Index32() = default;
  constexpr Index32(std::size_t value) : value_(static_cast<std::uint32_t>(value)) {}  // read as a size_t
  constexpr operator std::size_t() const { return value_; }
  Index32& operator+=(std::size_t n) { return *this = *this + n; }
  Index32& operator-=(std::size_t n) { return *this = *this - n; }
  Index32& operator++() { return *this += 1; }

 private:
  std::uint32_t value_ = 0;
};

/// The value codes of a node's test, read as a list of std::size_t (range
/// for, size(), operator[]): most tests name one or two, held in the list
/// itself, where a vector cost a block of memory a node; more are held in a
/// block of their own.
class CodeList {
 public:
  using value_type = std::uint32_t;
  using const_iterator = const std::uint32_t*;
  using iterator = std::uint32_t*;

  CodeList() = default;
  CodeList(std::initializer_list<std::size_t> codes) { assign(codes.begin(), codes.end()); }
  CodeList(const std::vector<std::size_t>& codes) { assign(codes.begin(), codes.end()); }  // read as a vector
  CodeList(const CodeList& other) { assign(other.begin(), other.end()); }
  CodeList(CodeList&& other) noexcept { take(other); }
  CodeList& operator=(const CodeList& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  CodeList& operator=(CodeList&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  ~CodeList() { release(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const std::uint32_t* begin() const { return data(); }
  const std::uint32_t* end() const { return data() + size_; }
  /// The codes to rewrite in place (each must stay within 32 bits).
  std::uint32_t* begin() { return mutableData(); }
  std::uint32_t* end() { return mutableData() + size_; }
  std::size_t operator[](std::size_t i) const { return data()[i]; }
  std::size_t front() const { return data()[0]; }
  std::size_t back() const { return data()[size_ - 1]; }

  /// Adds `code` (a value code, which fits 32 bits: see Index32) at the end.
  void push_back(std::size_t code) {
    if (size_ == capacity()) grow(2 * size_);
    mutableData()[size_++] = static_cast<std::uint32_t>(code);
  }
  void clear() { size_ = 0; }

  friend bool operator==(const CodeList& a, const CodeList& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }
  friend bool operator!=(const CodeList& a, const CodeList& b) { return !(a == b); }

 private:
  static constexpr std::uint32_t kInline = 2;

  template <typename Iterator>
  void assign(Iterator first, Iterator last) {
    size_ = 0;
    grow(static_cast<std::size_t>(last - first));
    for (; first != last; ++first) mutableData()[size_++] = static_cast<std::uint32_t>(*first);
  }
  std::size_t capacity() const { return heapCapacity_ == 0 ? kInline : heapCapacity_; }
  const std::uint32_t* data() const { return heapCapacity_ == 0 ? store_.codes : store_.heap; }
  std::uint32_t* mutableData() { return heapCapacity_ == 0 ? store_.codes : store_.heap; }
  // Room for at least `count` codes, those held kept.
  void grow(std::size_t count) {
    if (count <= capacity()) return;
    auto* const heap = new std::uint32_t[count];
    std::copy(begin(), end(), heap);
    release();
    store_.heap = heap;
    heapCapacity_ = static_cast<std::uint32_t>(count);
  }
  void release() {
    if (heapCapacity_ != 0) delete[] store_.heap;
    heapCapacity_ = 0;
  }
  void take(CodeList& other) {
    store_ = other.store_;
    size_ = other.size_;
    heapCapacity_ = other.heapCapacity_;
    other.size_ = 0;
    other.heapCapacity_ = 0;
  }

  union Store {
    std::uint32_t codes[kInline];
    std::uint32_t* heap;
  } store_{};
  std::uint32_t size_ = 0;
  std::uint32_t heapCapacity_ = 0;  // 0: the codes are held in store_.codes
};

/// One node of a tree. Nodes are stored in pre-order: node 0 is the root, a
/// node's subtree is the nodes [its index, end), its first child (if any)
/// follows it, and each child's end is where its next sibling starts.
/// (The members are ordered for size, not by meaning: the 32-bit ones
/// together, then the two bytes.)
struct Node {
  /// The test that leads here from the parent; unused for the root.
  double number = 0;  ///< of a numeric test
  CodeList values;    ///< value codes (1..) of an In or NotIn test
  /// This node's share when a value missing at its parent's test sends a
  /// row down every branch: weight / (the sum of its siblings' weights,
  /// its own included). A row goes down every branch with such a share only
  /// where the parent has no Missing child.
  double weight = 0;

  /// A leaf of a tree of classes: what it gives each class, in class-code
  /// order (Model::classes.size() entries), when a row reaches it alone; what
  /// NAME_distribution returns then. Rows that reach several leaves get the
  /// sum of these, each times the row's share of that leaf.
  std::vector<double> distribution;
  /// A leaf of a tree of numbers: its printed value, or when linearModel is
  /// not 0, Tree::linearModels[linearModel - 1] computed for the row.
  double value = 0;

  /// Where the node was printed (see `line`) after its level markers: text
  /// kept in Model::texts (ModelBuilder::keep), or a literal.
  std::string_view printed;

  Index32 attribute;  ///< of the test that leads here: index into Model::attributes
  /// The class a row that reaches this leaf alone is given (1..); 0 for a
  /// leaf of no class (the learner predicts none there).
  Index32 classCode;
  Index32 linearModel;  ///< see `value`

  // ---- The other tree families (alternating trees, leaves of class models)
  /// A leaf of a tree of classes whose distribution its model computes for
  /// the row: Tree::classModels[classModel - 1]; 0 for a leaf of counts, or
  /// of one class alone (a functional tree's `: Class=c`: its distribution).
  Index32 classModel;
  /// A test of a functional tree on a constructed value (`N1#3 <= 0.5`):
  /// the LessEqual or Greater test compares, instead of an attribute's value
  /// (`attribute` unused), the probability of class code splitClass that the
  /// logistic model Tree::classModels[splitModel - 1] gives the row; a value
  /// missing in that model's terms holds neither branch. 0: a test on an
  /// attribute.
  Index32 splitModel;
  Index32 splitClass;

  Index32 end;  ///< one past the last node of the subtree
  // ---- Rule models (MemberKind::RuleList): a node is a rule; its answer is
  // a leaf's (distribution, classCode, value, linearModel), `end` is one
  // past the last of its exceptions (see Tree), and its tests are
  // conditions().
  // ---- end of the rule models' block
  /// Where the node was printed (1-based line; 0 for a root that is no
  /// printed line).
  Index32 line;

  Test test = Test::In;  ///< of the test that leads here
  bool leaf = false;

  // ---- What only some families' nodes hold, kept apart (see NodeExtras):
  // the const accessors give an empty list where a node holds none, the
  // others make the node's extras first.
  /// When not empty: what the leaf gives each class for deciding the class
  /// instead of `distribution` (a learner that predicts from unsmoothed
  /// counts but gives smoothed probabilities).
  const std::vector<double>& classScores() const { return extras_.get().classScores; }
  std::vector<double>& classScores() { return extras_.made().classScores; }
  /// A node of an alternating tree (the root, or a splitter's branch with its
  /// prediction node): the value it adds to each class's sum, in class-code
  /// order, when every test on its path holds.
  const std::vector<double>& scores() const { return extras_.get().scores; }
  std::vector<double>& scores() { return extras_.made().scores; }
  /// A rule's conditions, every one of which must hold for it to answer
  /// (none: it always holds).
  const std::vector<Condition>& conditions() const { return extras_.get().conditions; }
  std::vector<Condition>& conditions() { return extras_.made().conditions; }
  /// Whether the node holds any extras (none: all three lists are empty).
  bool hasExtras() const { return extras_.held(); }

 private:
  NodeExtrasBox extras_;
};

/// What a tree does with a row whose value is missing at a test that has no
/// Missing branch.
enum class MissingValues : unsigned char {
  Spread,     ///< down every branch with its Node::weight share, the leaves' parts summed
  Unanswered, ///< no answer: class 0 and a distribution of all 0, or NAN for a number
  /// No answer (as Unanswered) for a row with any attribute of the model
  /// missing, tested on its way or not: the learner refuses such a row.
  RowRefused,
};

/// One tree. A tree that is one leaf is the root alone.
/// What a member of a model is. Each kind other than Tree keeps what it
/// needs in a block of its own in Tree (and Node), and the writer has a unit
/// a kind.
enum class MemberKind : unsigned char {
  Tree,         ///< tests down to a leaf (its leaves may name models of their own)
  RuleList,     ///< rules tried in order, the first that holds answering
  Alternating,  ///< prediction values summed over every splitter a row reaches
};

struct Tree {
  MemberKind kind = MemberKind::Tree;
  std::vector<Node> nodes;  ///< pre-order; never empty once read
  MissingValues missing = MissingValues::Spread;
  /// How the class is decided from summed parts: the first class whose sum
  /// exceeds the best so far by more than this (0: the first largest).
  double tieMargin = 0;
  /// A LessEqual test holds when value - number < this or value <= number,
  /// and a Greater test holds when that LessEqual test would not (0: the
  /// plain compares).
  double splitTolerance = 0;
  std::vector<LinearModel> linearModels;  ///< what leaves with a linearModel refer to
  // ---- The other tree families (alternating trees, leaves of class models)
  std::vector<ClassModel> classModels;    ///< what leaves with a classModel refer to
  /// An alternating tree's prediction values: the most decimals printed, or
  /// 0 when they are printed in full.
  std::size_t scoreDecimals = 0;
  std::size_t line = 0;                   ///< where the tree (or its title) starts
  // ---- Rule models (MemberKind::RuleList): `nodes` are the rules, every one
  // a leaf, in the order printed. Rules [0, nodes.size()) are tried in turn:
  // one that holds gives its answer unless one of its exceptions (the rules
  // after it, to its `end`) holds, which are tried the same way; one that
  // does not hold passes to the rule at its `end`. A flat list has every
  // `end` one past its rule: the first rule that holds answers. No rule
  // holding: no answer (class 0, all 0, NAN). splitTolerance applies to the
  // conditions' LessEqual and Greater tests as to a tree's.
  // ---- end of the rule models' block
};

/// How an ensemble's members make one answer.
enum class Combination : unsigned char {
  Single,    ///< one tree: its answer
  Mean,      ///< the mean of the members' distributions (sum, then divide by the sum; a sum within 1e-6 of 0 gives all 0), or of their numbers
  Vote,      ///< each member votes its class with its weight; probabilities exp(S[c] - max S) / sum exp(S[d] - max S)
  Additive,  ///< constant + shrinkage times the sum of the members' numbers
};

/// A whole model: one tree or an ensemble of trees over one set of
/// attributes and classes.
struct Model {
  bool predictsNumber = false;
  std::vector<Attribute> attributes;  ///< in order of first occurrence
  /// Class code k is classes[k - 1], in the order the data declares them
  /// (which breaks ties), else in order of first occurrence. Empty for a
  /// model that predicts a number.
  std::vector<std::string> classes;
  std::vector<Tree> members;  ///< one for Combination::Single
  Combination combination = Combination::Single;
  std::vector<double> weights;  ///< a Vote member's weight, by member
  double constant = 0;          ///< of Combination::Additive
  double shrinkage = 1;         ///< of Combination::Additive
  std::string kind;             ///< what the printout is, in words (for the header's first comment)
  /// The data set's column names in order, the class's included, when that
  /// order is known (see Attribute::column); empty when it is not.
  std::vector<std::string> columns;
  std::size_t classColumn = 0;  ///< the class's 1-based column in `columns`; 0 when unknown
  /// What the printout could not fix and the header therefore assumes or
  /// estimates, one sentence each (printed precision, options not shown,
  /// error mass of no named class): stated in the header's first comment.
  std::vector<std::string> caveats;
  /// Whether some leaf's errors were of no class the printout names and
  /// were shared equally among the leaf's other classes: those classes'
  /// shares are estimates.
  bool sharedErrors = false;
  // ---- Rule models
  /// Whether some rule's distribution is only bounded by the printout (a
  /// decision table's entries): its class has the largest share of the
  /// learner's, and gets all of it here.
  bool boundedDistributions = false;
  // ---- end of the rule models' block
  /// What the nodes' `printed` views: shared by the copies of the model, so
  /// that a copied node's text lasts as long as any of them.
  std::shared_ptr<TextStore> texts = std::make_shared<TextStore>();
};

}  // namespace quorvane::printout

#endif
