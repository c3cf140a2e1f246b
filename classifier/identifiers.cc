#include "classifier/identifiers.h"

namespace quorvane::classifier {

bool isIdentifier(std::string_view text) {
  if (text.empty()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !(digit && i > 0)) return false;
  }
  return true;
}

void IdentifierSet::take(std::string name) { taken_.insert(std::move(name)); }

std::string IdentifierSet::make(std::string_view stem, std::string_view printed) {
  std::string name(stem);
  name += identifierFragment(printed);
  taken_.insert(name);
  return name;
}

std::string identifierFragment(std::string_view printed) { return std::string(printed); }

}  // namespace quorvane::classifier
