#include "translator/value_definitions.h"

#include "translator/token_reader.h"

namespace quorvane {

bool containsValue(std::string_view value, const ValueList& list) {
  return list.index.find(value) != list.index.end();
}

void appendValue(std::string_view value, ValueList& list) {
  list.ordered.push_back(&*list.index.emplace(value).first);
}

std::error_code defineValues(const std::string& listingPath, LineList& lines) {
  TokenReader reader;
  reader.open(listingPath);
  // This pass never empties the holder: a read that finds nothing leaves the
  // last token in it, and acting on that token again adds nothing new.
  std::string_view holder;
  ValueList values;
  while (!reader.atEnd() && !reader.hasFailed()) {
    reader.readToken(holder);
    const TokenClass tokenClass = classifyToken(holder);
    if (tokenClass != TokenClass::Test && tokenClass != TokenClass::Leaf) continue;
    reader.readToken(holder);
    if (!containsValue(holder, values)) appendValue(holder, values);
  }
  if (reader.error()) return reader.error();

  lines.append("");
  std::string line;
  for (const std::string* value : values.ordered) {
    line.assign("#define ");
    line += *value;
    line += " 0";
    lines.append(line);
  }
  lines.append("");
  return {};
}

}  // namespace quorvane
