#ifndef QUORVANE_CLASSIFIER_IDENTIFIERS_H
#define QUORVANE_CLASSIFIER_IDENTIFIERS_H

#include <string>
#include <string_view>
#include <unordered_set>

namespace quorvane::classifier {

/// Whether `text` is a C identifier: a letter or `_`, then letters, digits
/// and `_` (ASCII only).
bool isIdentifier(std::string_view text);

/// A set of C identifiers made from printed text, none twice. Every
/// identifier a header holds in one name space (file scope; the members of
/// its input structure) comes from one set, so that none collides with
/// another, with a name the set was given as taken, or with a C or C++
/// keyword or a macro of the standard headers the classifier includes.
class IdentifierSet {
 public:
  IdentifierSet() = default;

  /// Marks `name` as taken, so that make() never returns it.
  void take(std::string name);

  /// Returns `stem` followed by `printed` made an identifier, and takes it.
  /// Letters and digits are kept, `<`, `>`, `=` and `+` are spelled `lt`,
  /// `gt`, `eq` and `plus`, and every other run of bytes becomes one `_`
  /// (none at either end, never two in a row); the part made from `printed`
  /// is cut at 40 bytes. A result that does not start with a letter or `_`
  /// gets an `x` in front; one that is a keyword or macro, an `_` behind;
  /// one that is taken, `_2`, `_3`, ... behind.
  std::string make(std::string_view stem, std::string_view printed);

 private:
  std::unordered_set<std::string> taken_;
};

/// `printed` made an identifier fragment by the rules of IdentifierSet::make
/// (possibly empty), with no keyword or collision handling.
std::string identifierFragment(std::string_view printed);

}  // namespace quorvane::classifier

#endif
