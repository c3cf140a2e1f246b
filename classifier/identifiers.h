#ifndef QUORVANE_CLASSIFIER_IDENTIFIERS_H
#define QUORVANE_CLASSIFIER_IDENTIFIERS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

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

/// Why `prefix` cannot begin the names of a header, or "" when it can. A
/// prefix must be a C identifier; every name of a header lies at file scope,
/// where C reserves to the implementation every name that begins with `_`,
/// and C++ reserves every name that holds `__` anywhere, which a prefix
/// ending in `_` would make (`P__input`). The text names the rule broken.
std::string prefixProblem(std::string_view prefix);

/// The member of a header's input structure for the attribute at `index`
/// (from 0) printed as `printed`: `a`, index + 1, then `_` and
/// identifierFragment(printed) unless that is empty (`a1_outlook`,
/// `a3_SIZE_MAX`, `a4`). Unique by the index. The macros of the C, C++ and
/// POSIX headers are words or begin with a capital or `_`; none has this form,
/// and the only macro a header defines (its guard) ends in `_`, which no
/// member does.
std::string memberName(std::size_t index, std::string_view printed);

/// The names one header declares at file scope (functions, types, tables,
/// enumerators, its include guard), made so that two headers of different
/// prefixes never declare one name, whatever their printouts hold. Only a
/// prefix Q that is a prefix P, `_` and s can declare a name of P: P_t is
/// Q_u where t is s_u, a tail of P that ends in `_` and a tail of Q. So:
/// - a fixed name is the prefix, `_` and one of fixedTails(), none of which
///   ends in `_` and another;
/// - a name made from printed text ends in `_` and the prefix's length
///   (`tree_class_yes_4`), which no fixed name does, and which Q's longer
///   prefix makes another number;
/// - the guard ends in `_`, which no other name (and no member of the input
///   structure) does, and holds a fingerprint of the header, so that a
///   second header of the same prefix is compiled, and fails on the names
///   the first declared, instead of being dropped.
class HeaderNames {
 public:
  /// `prefix` must be one that prefixProblem accepts.
  explicit HeaderNames(std::string_view prefix);

  const std::string& prefix() const { return prefix_; }

  /// The prefix, `_` and `tail`, which must be one of fixedTails() (throws
  /// std::logic_error otherwise).
  std::string fixed(std::string_view tail) const;

  /// A name made from printed text: the prefix, then `stem` (when not empty)
  /// and identifierFragment(printed) (when not empty), each after a `_`; then
  /// `_2`, `_3`, ... when that name was made before (the first free one); then
  /// `_` and the prefix's length.
  std::string made(std::string_view stem, std::string_view printed);

  /// Room for `count` more names made: a large tree's values are hundreds
  /// of thousands, and the set grown name by name rehashed them all again.
  void expect(std::size_t count) { made_.reserve(made_.size() + count); }

  /// The include guard: the prefix, `_header_`, `fingerprint` as 16 hex
  /// digits, and `_`.
  std::string guard(std::uint64_t fingerprint) const;

  /// Every tail a fixed name may have.
  static const std::vector<std::string_view>& fixedTails();

 private:
  std::string prefix_;
  std::string marker_;  // `_` and the prefix's length
  std::unordered_set<std::string> made_;
};

/// The default prefix for a printout at `path`: its base name up to the
/// first `.`, made a fragment; `model` when that is empty; `model_` in front
/// when it starts with a digit. prefixProblem accepts every such prefix.
std::string prefixFromPath(std::string_view path);

}  // namespace quorvane::classifier

#endif
