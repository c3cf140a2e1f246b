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

  /// Makes room for `more` names beyond those taken.
  void reserve(std::size_t more) { taken_.reserve(taken_.size() + more); }

  /// Marks `name` as taken, so that make() never returns it.
  void take(std::string name);

  /// Returns `stem`, a `_` (unless `stem` is empty or ends in one, or the
  /// fragment is empty), and identifierFragment(printed); and takes it. A
  /// result that is empty or starts with a digit gets an `x` in front; a C or
  /// C++ keyword, a standard macro or a name reserved to the implementation
  /// (`_` and a capital, two `_`) gets a `_` behind; a name taken gets `_2`,
  /// `_3`, ... behind (the first free one).
  std::string make(std::string_view stem, std::string_view printed);

  /// The second half of make(): `candidate` as made by identifierCandidate,
  /// or the first free numbered form of it; taken. The candidates of many
  /// texts can be made side by side, and only taken in turn.
  std::string takeFree(std::string candidate);

 private:
  std::unordered_set<std::string> taken_;
};

/// The first half of IdentifierSet::make(): `stem`, the fragment of
/// `printed` and the keyword handling, before any collision is looked for.
std::string identifierCandidate(std::string_view stem, std::string_view printed);

/// `printed` made a fragment of an identifier: letters and digits are kept;
/// `<`, `>`, `=` and `+` are spelled `lt`, `gt`, `eq` and `plus`; every
/// other run of bytes (`_` among them) becomes one `_` between the parts
/// around it, none at either end. Cut at 40 bytes. May be empty or start
/// with a digit; no keyword or collision handling.
std::string identifierFragment(std::string_view printed);

/// The default prefix for a printout at `path`: its base name up to the
/// first `.`, made a fragment; `model` when that is empty; `model_` in front
/// when it starts with a digit.
std::string prefixFromPath(std::string_view path);

}  // namespace quorvane::classifier

#endif
