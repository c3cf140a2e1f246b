#include "translator/tree_translator.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "translator/token_reader.h"
#include "translator/value_definitions.h"

namespace quorvane {

namespace {

// The conditions still open, as the level of each test line that opened
// one, innermost last. Levels rise strictly from the bottom up.
using OpenLevels = std::vector<std::size_t>;

// Closes every open condition at `level` or deeper with one line of
// n tabs, n "}" and "else", so that the next test starts the else branch of
// the outermost condition closed: its sibling.
void closeConditions(std::size_t level, OpenLevels& open, LineList& lines) {
  std::size_t closed = 0;
  while (!open.empty() && open.back() >= level) {
    open.pop_back();
    ++closed;
  }
  if (closed == 0) return;
  lines.appendRepeated('\t', closed);
  lines.appendRepeated('}', closed);
  lines.appendPiece("else");
  lines.endLine();
}

}  // namespace

std::error_code translateTree(const std::string& listingPath, std::string_view nameVariableIf,
                              std::string_view nameVariableResult, LineList& lines) {
  TokenReader reader;
  reader.open(listingPath);
  if (reader.error()) return reader.error();

  // One pass reads the listing once, front to back, so that a pipe or a
  // listing that changes meanwhile still gives one consistent header: the
  // function is built in `body` while the values are gathered, and the
  // definition block goes in front of it at the end.
  LineList body;
  ValueList values;
  body.append("void out(){");
  std::string_view holder;
  std::string current;        // the line under construction, up to its test or leaf
  std::size_t depth = 0;      // name tokens since the loop began or the last leaf
  std::size_t level = 0;      // level markers in current since it was last emptied
  OpenLevels open;
  while (!reader.atEnd() && !reader.hasFailed()) {
    holder = {};
    reader.readToken(holder);
    switch (classifyToken(holder)) {
      case TokenClass::Count:
        current.clear();
        level = 0;
        break;
      case TokenClass::Level:
        current += '\t';
        ++level;
        break;
      case TokenClass::Test:
        reader.readToken(holder);
        if (!containsValue(holder, values)) appendValue(holder, values);
        // The close line goes before the test line, which is still in current.
        closeConditions(level, open, body);
        body.appendPiece(current);
        body.appendPiece(" == ");
        body.appendPiece(holder);
        body.appendPiece("){");
        body.endLine();
        open.push_back(level);
        current.clear();
        level = 0;
        break;
      case TokenClass::Leaf:
        reader.readToken(holder);
        if (!containsValue(holder, values)) appendValue(holder, values);
        body.appendPiece(current);
        body.appendRepeated('\t', depth + 1);
        body.appendPiece(nameVariableResult);
        body.appendPiece(" = ");
        body.appendPiece(holder);
        body.appendPiece(";");
        body.endLine();
        depth = 0;
        current.clear();
        level = 0;
        break;
      case TokenClass::Name:
        ++depth;
        current += "if(";
        current += nameVariableIf;
        current += holder;
        break;
    }
  }
  if (reader.error()) return reader.error();
  closeConditions(0, open, body);
  body.append("{}");
  body.append("}");
  defineValues(values, lines);
  lines.splice(std::move(body));
  return {};
}

}  // namespace quorvane
