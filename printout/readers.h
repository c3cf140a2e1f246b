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
#include <string>

#include "printout/lines.h"
#include "printout/model.h"
#include "printout/model_builder.h"

namespace quorvane::printout {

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
};

/// One tree printout of any single-tree layout (families A to D, the
/// regression tree and the model tree), found by its look at `at`: a title
/// and its rule, or a tree cut out alone. Refuses, at their line, the
/// printouts no header can compute (leaves that name models, alternating
/// trees, naive-Bayes leaves). Sets builder.model().predictsNumber.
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

/// Whether the part at `at` is an ensemble's title (the fixed lines that
/// open one: `All the base classifiers: `, `AdaBoostM1: ...`, ...).
bool startsEnsemble(const Lines& lines, std::size_t at);

/// An ensemble: its title, its members (each read with readTreePrintout,
/// wrapped or not) and its trailer. Fills the model's members, combination,
/// weights, constant and shrinkage.
void readEnsemble(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder);

}  // namespace quorvane::printout

#endif
