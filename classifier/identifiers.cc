#include "classifier/identifiers.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quorvane::classifier {
namespace {

// Bounds the fragment alone: stems, prefixes, numbers and endings come on top, so a finished name
// can be longer.
constexpr std::size_t kMaxFragment = 40;

// Plain ranges, because isalpha depends on the locale and is undefined for the negative values a
// char above 127 may have.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// C99, C11, C23 and C++20 keywords and alternative tokens, and the object
// macros of the headers the classifier includes (and a few every program
// meets), none of which a member may be named.
constexpr std::string_view kReserved[] = {
    "alignas", "alignof", "and", "and_eq", "asm", "atomic_cancel", "atomic_commit", "atomic_noexcept", "auto",
    "bitand", "bitor", "bool", "break", "case", "catch", "char", "char8_t", "char16_t", "char32_t", "class",
    "compl", "concept", "const", "consteval", "constexpr", "constinit", "const_cast", "continue", "co_await",
    "co_return", "co_yield", "decltype", "default", "delete", "do", "double", "dynamic_cast", "else", "enum",
    "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if", "inline", "int", "long",
    "mutable", "namespace", "new", "noexcept", "not", "not_eq", "nullptr", "operator", "or", "or_eq", "private",
    "protected", "public", "reflexpr", "register", "reinterpret_cast", "requires", "restrict", "return", "short",
    "signed", "sizeof", "static", "static_assert", "static_cast", "struct", "switch", "synchronized", "template",
    "this", "thread_local", "throw", "true", "try", "typedef", "typeid", "typename", "typeof", "typeof_unqual",
    "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
    "complex", "imaginary", "noreturn", "I", "NULL", "EOF", "NAN", "INFINITY", "HUGE_VAL", "HUGE_VALF",
    "HUGE_VALL", "FP_NAN", "FP_INFINITE", "FP_ZERO", "FP_NORMAL", "FP_SUBNORMAL", "FP_ILOGB0", "FP_ILOGBNAN",
    "MATH_ERRNO", "MATH_ERREXCEPT", "math_errhandling", "EDOM", "ERANGE", "EILSEQ", "errno", "EXIT_SUCCESS",
    "EXIT_FAILURE", "RAND_MAX", "MB_CUR_MAX", "LC_ALL", "LC_COLLATE", "LC_CTYPE", "LC_MONETARY", "LC_NUMERIC",
    "LC_TIME", "offsetof", "assert", "stdin", "stdout", "stderr", "BUFSIZ", "FILENAME_MAX", "unix", "linux",
    "M_PI", "M_E", "M_SQRT2", "M_LN2"};

bool isReserved(std::string_view name) {
  // Every value of a large tree is looked up here: a hashed set, not a scan.
  static const std::unordered_set<std::string_view> reserved(std::begin(kReserved), std::end(kReserved));
  if (reserved.count(name) != 0) return true;
  // Reserved to the implementation everywhere: _ and a capital, and (in C++)
  // any name holding two underscores in a row.
  return name.size() > 1 && name[0] == '_' && (name[1] == '_' || (name[1] >= 'A' && name[1] <= 'Z'));
}

}  // namespace

bool isIdentifier(std::string_view text) {
  if (text.empty()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A digit is refused only at index 0: "a1" passes, "1a" does not.
    if (!isLetter(c) && c != '_' && !(isDigit(c) && i > 0)) return false;
  }
  return true;
}

std::string identifierFragment(std::string_view printed) {
  std::string out;
  bool separator = false;  // a run of other bytes waits for its '_'
  // The '_' is written only when a later part arrives and something stands before it, so none can
  // lead, trail or double: " a--b " gives "a_b".
  auto append = [&](std::string_view part) {
    if (separator && !out.empty()) out += '_';
    separator = false;
    out += part;
  };
  for (const char c : printed) {
    if (isLetter(c) || isDigit(c)) {
      append(std::string_view(&c, 1));
      continue;
    }
    const std::string_view spelled = c == '<' ? "lt" : c == '>' ? "gt" : c == '=' ? "eq" : c == '+' ? "plus" : "";
    // Set before the test for a spelling, so a symbol is also parted from what precedes it: "<="
    // gives "lt_eq".
    separator = true;
    if (spelled.empty()) continue;
    // Spelled symbols stand apart from both sides: "a+b" gives "a_plus_b".
    append(spelled);
    separator = true;
  }
  // The cut may fall just behind a '_', which is then dropped. Texts that agree in their first 40
  // bytes give one fragment; telling them apart is left to the callers.
  if (out.size() > kMaxFragment) {
    out.resize(kMaxFragment);
    while (!out.empty() && out.back() == '_') out.pop_back();
  }
  return out;
}

void IdentifierSet::take(std::string name) { taken_.insert(std::move(name)); }

std::string identifierCandidate(std::string_view stem, std::string_view printed) {
  std::string name(stem);
  const std::string fragment = identifierFragment(printed);
  if (!name.empty() && name.back() != '_' && !fragment.empty()) name += '_';
  if (!name.empty() && name.back() == '_' && fragment.empty()) name.pop_back();
  name += fragment;
  // Comes before the keyword test, which must see the final spelling. With an empty stem, "3"
  // becomes "x3", "int" becomes "int_" and "" becomes "x", so the result is never empty.
  if (name.empty() || isDigit(name[0])) name = "x" + name;
  if (isReserved(name)) name += '_';
  return name;
}

std::string IdentifierSet::make(std::string_view stem, std::string_view printed) {
  return takeFree(identifierCandidate(stem, printed));
}

std::string IdentifierSet::takeFree(std::string candidate) {
  // insert reports whether the name was new, so one lookup both tests and takes it.
  if (taken_.insert(candidate).second) return candidate;
  // Counting starts at 2 on every call and skips numbers already used: with "a" and "a_2" taken,
  // "a" gives "a_3".
  for (std::size_t n = 2;; ++n) {
    std::string numbered = candidate;
    // back() needs a candidate that is not empty, which identifierCandidate guarantees. A
    // keyword's trailing '_' is reused, so a second "int_" becomes "int_2", without a double
    // underscore.
    if (numbered.back() != '_') numbered += '_';
    numbered += std::to_string(n);
    if (taken_.insert(numbered).second) return numbered;
  }
}

std::string prefixProblem(std::string_view prefix) {
  // Must come first: it refuses the empty prefix, on which prefix[0] and back() below would be
  // invalid. A keyword passes, since no name is ever the bare prefix.
  if (!isIdentifier(prefix)) {
    return "the prefix must be a C identifier: a letter or '_', then letters, digits and '_'";
  }
  if (prefix[0] == '_') {
    return "the prefix must not begin with '_': C reserves such names at file scope to the implementation";
  }
  if (prefix.find("__") != std::string_view::npos) {
    return "the prefix must not hold '__': C++ reserves such names to the implementation";
  }
  if (prefix.back() == '_') {
    return "the prefix must not end in '_': its names would hold '__', which C++ reserves to the implementation";
  }
  return "";
}

std::string memberName(std::size_t index, std::string_view printed) {
  // Appended piece by piece: gcc 12 warns falsely (-Wrestrict) on "_" + a
  // temporary string in a release build.
  std::string name = "a";
  name += std::to_string(index + 1);
  // The '_' ends the index's digits, so attribute 0 printed "1" gives "a1_1", distinct from "a11"
  // at index 10.
  const std::string fragment = identifierFragment(printed);
  if (!fragment.empty()) name.append("_").append(fragment);
  return name;
}

HeaderNames::HeaderNames(std::string_view prefix)
    : prefix_(prefix), marker_(std::string("_").append(std::to_string(prefix.size()))) {}

const std::vector<std::string_view>& HeaderNames::fixedTails() {
  // What a header declares besides the names made from printed text: its
  // interface, then its types, tables and helpers. Only class_count and
  // class_name hold a '_', and neither "count" nor "name" is a tail.
  static const std::vector<std::string_view> tails = {
      "input", "clear", "set", "class_count", "distribution", "classify", "class_name", "predict",
      "attribute", "attributes", "names", "values", "classes", "node", "nodes", "codes", "tests",
      "weights", "weight", "masses", "shares", "divisors", "heavy", "heft", "heaviness", "orders", "families", "family", "sibling",
      "answers", "starts", "kinds", "portions", "denominators", "portion", "scored", "scores",
      "member", "members", "model", "models", "term", "terms",
      "find", "parse", "holds", "branch", "reach", "part", "answer", "vote", "estimate", "linear",
      "incomplete", "classify_known", "predict_known", "walk", "pick", "ballot", "guess",
      "tested", "fits", "below", "above", "links", "thresholds", "kids", "outcomes", "linked", "named",
      "chosen", "widen", "numbers", "nan", "missing", "rule", "rules", "condition", "conditions", "distributions",
      "firsts", "column_count", "code_of", "class_of", "from_row", "classify_row", "distribution_row", "predict_row",
      // The other tree families.
      "step", "steps", "sums", "decide", "absent", "normalise", "logistic", "logit", "logits", "bayes", "place", "priors",
      "table", "tables", "bounds"};
  return tails;
}

std::string HeaderNames::fixed(std::string_view tail) const {
  const std::vector<std::string_view>& tails = fixedTails();
  if (std::find(tails.begin(), tails.end(), tail) == tails.end()) {
    throw std::logic_error("not a fixed name of a header: " + std::string(tail));
  }
  return prefix_ + "_" + std::string(tail);
}

std::string HeaderNames::made(std::string_view stem, std::string_view printed) {
  std::string core = prefix_;
  if (!stem.empty()) core.append("_").append(stem);
  const std::string fragment = identifierFragment(printed);
  if (!fragment.empty()) core.append("_").append(fragment);
  if (const auto first = made_.insert(core + marker_); first.second) return *first.first;
  for (std::size_t n = 2;; ++n) {
    std::string numbered = core + "_" + std::to_string(n) + marker_;
    if (const auto free = made_.insert(std::move(numbered)); free.second) return *free.first;
  }
}

std::string HeaderNames::guard(std::uint64_t fingerprint) const {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string digits(16, '0');
  // Fills from the right, lowest four bits first, and keeps leading zeros: 0x1f gives fourteen
  // zeros, then "1f".
  for (std::size_t i = 16; i-- > 0; fingerprint >>= 4) digits[i] = kHex[fingerprint & 15];
  return prefix_ + "_header_" + digits + "_";
}

std::string prefixFromPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Without a '.', find returns npos and the whole base name stays. "data/golf.out" gives "golf";
  // ".names" gives an empty base and so "model".
  base = base.substr(0, base.find('.'));
  std::string prefix = identifierFragment(base);
  if (prefix.empty()) return "model";
  // A leading digit is the one thing in a nonempty fragment that prefixProblem would refuse:
  // "3way.txt" becomes "model_3way".
  if (isDigit(prefix[0])) prefix.insert(0, "model_");
  return prefix;
}

}  // namespace quorvane::classifier
