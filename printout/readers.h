#ifndef QUORVANE_PRINTOUT_READERS_H
#define QUORVANE_PRINTOUT_READERS_H

// The readers of the layout families, and what they share. Each reads one
// part of a printout into the model through its builder and throws
// InputError at the first line it cannot read. The calling convention: `at`
// is, on entry, the index of the part's first line (its title line, or the
// tree's first line for a tree cut out without its title); on return, the
// index of the first line after what the reader read (the part's last totals
// line, or the blank line that ends a part without totals, is read).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printout/lines.h"
#include "printout/model.h"
#include "printout/model_builder.h"

namespace quorvane::printout {

/// What a read warns of: where the printout cannot fix an answer. One
/// warning a kind, at the first line that shows it, with the caveat that
/// kind puts in the header's first comment.
class Warnings {
 public:
  /// Records a warning of `kind` at `line` and `column`, and its caveat,
  /// unless one of that kind is recorded already.
  void add(std::string_view kind, std::size_t line, std::size_t column, std::string message, std::string caveat);
  /// Whether a warning of `kind` is recorded.
  bool has(std::string_view kind) const;
  const std::vector<Diagnostic>& diagnostics() const { return diagnostics_; }
  const std::vector<std::string>& caveats() const { return caveats_; }

 private:
  std::vector<std::string> kinds_;
  std::vector<Diagnostic> diagnostics_;
  std::vector<std::string> caveats_;
};

/// What the text around the model tells the readers.
struct ReadOptions {
  /// Laplace leaves: `-A` on the `Options:` line or the `Scheme:` line.
  bool laplace = false;
  /// The shrinkage of an additive ensemble: `-S` on the `Options:` line; 1
  /// when absent.
  double shrinkage = 1;
  /// Whether the model predicts classes or a number, as the evaluation tells
  /// (a confusion matrix or "Correctly Classified Instances": classes;
  /// "Correlation coefficient": a number); Unknown when nothing tells, and a
  /// reader then decides by what its leaves hold.
  enum class Target { Unknown, Classes, Number } target = Target::Unknown;
  /// Whether the learner's options are known (an `Options:` or `Scheme:`
  /// line, or the user's): when not, the defaults above are assumptions,
  /// which a reader that relies on one warns of at `modelLine`.
  bool optionsShown = false;
  std::size_t modelLine = 1;
  /// Where the readers record their warnings; never null during a read.
  Warnings* warnings = nullptr;
  /// Whether a data set is given (--data), which tells what a bare `[A]`
  /// term of a logistic model is.
  bool dataGiven = false;
};

/// Warns, once, that the printout shows no options and that `assumption`
/// is taken, unless the options are shown.
void warnOptionAssumed(const ReadOptions& options, std::string_view kind, const std::string& assumption);

/// One tree printout of any single-tree layout (families A to D, the
/// regression tree and the model tree), found by its look at `at`: a title
/// and its rule, or a tree cut out alone; alternating trees and trees whose
/// leaves name models of classes too. Sets builder.model().predictsNumber.
Tree readTreePrintout(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder);

/// A. Pruned trees: `|   ` markers, `<=` `>` `=` `!=` tests, leaves `: CLASS
/// (W/E)`, grafted leaves `(A|C)`, Laplace leaves; and the same layout with
/// ` : ` leaves, `<` `>=` tests and held-out counts `[HW/HE]`, for classes or
/// (a regression tree) numbers.
Tree readPrunedTree(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder);

/// B. CART-style and best-first trees: `|  ` markers, `<` `>=` tests, value
/// sets, leaves `: CLASS(M/R)`, `: null`.
Tree readCartTree(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder);

/// C. ID3-style trees: `|  ` markers, `=` tests, leaves `: CLASS` or `: null`.
Tree readId3Tree(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder);

/// D. Decision stumps, of classes (with their class distributions) or of a
/// number.
Tree readStump(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder);

/// Model trees and the regression trees of the same learner (`LMk` leaves
/// and `LM num: k` blocks, or numbers at the leaves).
Tree readModelTree(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder);

/// Whether the tree whose first line is at `first` has leaves that name models
/// of classes (`: LM_k:A/B (N)`, `: FT_k:A/B (N)`, `: NB k`).
bool leavesNameModels(const Lines& lines, std::size_t first);

/// Logistic model trees, functional trees and trees with naive-Bayes leaves:
/// the pruned-tree layout whose leaves name models, the totals and the
/// models' blocks after the tree.
Tree readLeafModelTree(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder);

/// Whether the line at `first` is an alternating tree's root (`: VALUE` or
/// `: V1,V2,...`) with a splitter `|  (k)...` below it.
bool startsAlternatingTree(const Lines& lines, std::size_t first);

/// An alternating tree, of two classes or more: its title (if any), root,
/// splitters, legend and sizes.
Tree readAlternatingTree(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder);

/// Whether the part at `at` is an ensemble's title (the fixed lines that
/// open one: `All the base classifiers: `, `AdaBoostM1: ...`, ...).
bool startsEnsemble(const Lines& lines, std::size_t at);

/// Refuses, saying what it is, an input that is no printout: an empty one, a
/// saved model in binary form, a compressed file.
void refuseOtherInputs(std::string_view text);

/// Refuses, at the line that shows it and naming its kind, a model that is
/// no tree and no rule model (a support-vector machine, a network, a
/// nearest-neighbour search, a Bayes model, a linear or logistic function),
/// from `at` on; returns when the lines show none.
void refuseOtherModelKinds(const Lines& lines, std::size_t at);

/// The families of rule models, each read by a reader of its own.
enum class RuleFamily : unsigned char { RuleList, DecisionList, OneRule, RippleDown, Conjunctive, Prism, DecisionTable };

/// The family of the rule model in the part that starts at `at`, told by the
/// first line that shows one; nothing when none does. Refuses, at that line
/// and naming its kind, a rule model that is not read.
std::optional<RuleFamily> findRuleModel(const Lines& lines, std::size_t at);

/// A rule model of `family` at `at` (its title, or its first line where it
/// has none), read by its family's reader.
Tree readRuleModel(RuleFamily family, const Lines& lines, std::size_t& at, const ReadOptions& options,
                   ModelBuilder& builder);

/// RIPPER-style rule lists: `(A <= x) and (B = v) => class=C (W/E)` a line.
Tree readRuleList(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder);

/// Ripple-down rules: a default class and indented `Except` exceptions.
Tree readRippleDown(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder);

/// A single conjunctive rule and its class distributions, covered and not.
Tree readConjunctiveRule(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder);

/// Decision lists of partial trees: `A <= x AND` lines, rules apart by blank
/// lines, `: CLASS (W/E)` last.
Tree readDecisionList(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder);

/// One-attribute rules: `ATTR:`, then `\tV\t-> CLASS` or intervals a line.
Tree readOneRule(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder);

/// Where the arrow `-> ` of a line of one-attribute rules starts: after an
/// indent, the value or interval and a tab (or spaces); npos for no such line.
std::size_t oneRuleArrow(std::string_view line);

/// Decision tables with their rules printed: padded columns of intervals
/// and values, the class last.
Tree readDecisionTable(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder);

/// `If A = v` / `   and B = w` ... ` then CLASS` rules (PRISM-style).
Tree readPrismRules(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder);

/// Whether the part at `at` is a learner wrapped in a filter: a line that
/// names the learner and the filter (`... on data filtered through F`), then
/// `Filtered Header`.
bool startsWrappedLearner(const Lines& lines, std::size_t at);

/// A learner wrapped in a filter, at its naming line: the filter must only
/// remove attributes (else a refusal that names it), the filtered header
/// declares the classes, and the learner's printout follows.
Tree readWrappedLearner(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder);

/// An ensemble: its title, its members (each read with readTreePrintout,
/// wrapped or not) and its trailer. Fills the model's members, combination,
/// weights, constant and shrinkage.
void readEnsemble(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder);

}  // namespace quorvane::printout

#endif
