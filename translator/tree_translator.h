#ifndef QUORVANE_TRANSLATOR_TREE_TRANSLATOR_H
#define QUORVANE_TRANSLATOR_TREE_TRANSLATOR_H

#include <string>
#include <string_view>
#include <system_error>

#include "translator/line_list.h"
#include "translator/space_mask.h"

namespace quorvane {

/// Appends the whole header for the listing at `listingPath` to `lines`: the
/// definition block, then "void out(){", one line per test, a line per leaf
/// and a close line wherever conditions end, then "{}" and "}". Conditions
/// compare `nameVariableIf` followed by the attribute name with the test
/// value; leaves assign the class value to `nameVariableResult`.
///
/// The listing is opened once and read once, front to back, so it may be a
/// pipe or a FIFO; the header follows from exactly the bytes read.
///
/// Every token is handled by fixed rules, so an ill-formed listing still
/// gives a header. Returns why the listing could not be opened or read to its
/// end, or an empty code; on an error `lines` is unfinished and not to be
/// written. `scan` chooses how white space is found; the header is the same
/// either way.
std::error_code translateTree(const std::string& listingPath, std::string_view nameVariableIf,
                              std::string_view nameVariableResult, LineList& lines,
                              SpaceScan scan = bestSpaceScan());

}  // namespace quorvane

#endif
