#ifndef QUORVANE_PRINTOUT_PRINTOUT_READER_H
#define QUORVANE_PRINTOUT_PRINTOUT_READER_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "printout/decision_tree.h"

namespace quorvane::printout {

/// One input error: where it is (line and column counted from 1, the column
/// in bytes) and what it is. The messages, word for word ('X' stands for the
/// text as printed, between single quotes):
///
///   cannot read tree line: expected ATTRIBUTE OPERATOR VALUE, the operator one of = <= > < >= with a space on each side
///       a line inside the tree that is no test (column: where the test should start)
///   leaf without a test: only a tree that is one leaf is printed so
///       a line `: class (w)` inside a tree with tests (column: the colon)
///   level jumps from L to M: a line goes at most one level deeper than the line above
///       (column: the first level marker too many)
///   test on 'X' beside tests on 'Y': the tests of one node share one attribute
///       (column: the attribute)
///   test below a leaf: a line goes one level deeper only below a test without a leaf
///       (column: where the test starts)
///   numeric test on nominal attribute 'X'
///   nominal test on numeric attribute 'X'
///       an attribute tested both ways, reported at the second kind (column: the operator)
///   'X' is not a number
///       the value of a numeric test (column: the value)
///   test has no leaf and no line one level deeper below it
///       (column: where the test starts)
///   text longer than 4000 bytes
///       an attribute, value or class longer than a C string literal may portably be (column: where it starts)
///   no tree found
///       the input holds no tree line (line 1, column 1)
struct Diagnostic {
  std::size_t line = 0;
  std::size_t column = 0;
  std::string message;
};

/// The tree read, and the errors met. Success when `errors` is empty; then
/// the tree has at least one node, one class, and a class on every leaf. At
/// most kMaxErrors errors are reported; reading stops at the last.
struct ReadResult {
  DecisionTree tree;
  std::vector<Diagnostic> errors;
};

inline constexpr std::size_t kMaxErrors = 20;

/// The longest attribute, value or class the reader accepts, in bytes.
inline constexpr std::size_t kMaxTextSize = 4000;

/// Reads a tree printout, whole or only the tree cut out of it. The tree is
/// the first block of tree lines after any title and rule; the only other
/// part read is a confusion matrix after it, for the order of the classes.
ReadResult readPrintout(std::string_view text);

/// Reads as readPrintout does, but keeps `text` itself as the tree's text
/// instead of a copy of the tree lines (for a large input, half the memory).
ReadResult readOwnedPrintout(std::string&& text);

/// Formats `d` as compilers do: "SOURCE:LINE:COLUMN: error: MESSAGE" (no line
/// end).
std::string formatDiagnostic(std::string_view sourceName, const Diagnostic& d);

}  // namespace quorvane::printout

#endif
