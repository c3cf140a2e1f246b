#include "classifier/number_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace quorvane::classifier {

std::string narrowType(std::size_t largest) {
  if (largest <= 0xff) return "uint8_t";
  if (largest <= 0xffff) return "uint16_t";
  if (largest <= 0xffffffffu) return "uint32_t";
  return "uint64_t";
}

namespace {

// A run of numbers in place: a part of a table is read where it lies, not
// copied (a tree's weights run to megabytes).
struct Numbers {
  const double* first;
  std::size_t count;
  const double* begin() const { return first; }
  const double* end() const { return first + count; }
};

bool fitsFloat(const double* numbers, std::size_t count) {
  return std::all_of(numbers, numbers + count, [](double x) {
    const double magnitude = std::fabs(x);
    return (x == 0 || (magnitude >= 1.1754943508222875e-38 && magnitude <= 3.4028234663852886e38)) &&
           static_cast<double>(static_cast<float>(x)) == x;
  });
}

}  // namespace

bool fitsFloat(const std::vector<double>& numbers) { return fitsFloat(numbers.data(), numbers.size()); }

std::size_t widthOf(std::size_t largest) { return largest <= 0xff ? 1 : largest <= 0xffff ? 2 : 4; }

namespace {

// Wholes of 16 bits, the few larger ones (a tree's heaviest nodes) apart.
NumberStore escapedWholes(const std::vector<std::size_t>& wholes, double divisor) {
  NumberStore s{NumberStore::Escaped, divisor, {}, {}, {}, {}, 0};
  s.numerators.reserve(wholes.size());
  for (std::size_t r = 0; r < wholes.size(); ++r) {
    if (wholes[r] < kEscape) {
      s.numerators.push_back(wholes[r]);
      continue;
    }
    s.numerators.push_back(kEscape);
    s.escaped.push_back(r);
    s.escapes.push_back(wholes[r]);
  }
  s.bytes = 2 * wholes.size() + (widthOf(wholes.size()) + 4) * s.escaped.size();
  return s;
}

constexpr std::size_t kLargestPart = 0xffffffffu;

bool wholesOver(const double* numbers, std::size_t count, double divisor, std::vector<std::size_t>& out) {
  out.clear();
  out.reserve(count);
  for (const double x : Numbers{numbers, count}) {
    if (!(x >= 0) || x * divisor > static_cast<double>(kLargestPart)) return false;
    const auto k = static_cast<std::size_t>(std::llround(x * divisor));
    const double back = divisor == 1 ? static_cast<double>(k) : static_cast<double>(k) / divisor;
    if (back != x || std::signbit(x)) return false;
    out.push_back(k);
  }
  return true;
}

// On x86 a long double's std::floor, and its conversion to a whole type,
// each set the x87 control word and set it back, which cost more than the
// rest of ratioOf's search (and tenfold more or less as its stack frame
// lay): the two below take the same values by arithmetic alone.

// floor(x) for x >= 0: the nearest whole number as (x + S) - S, S the power
// of two whose unit in the last place is 1, one less where that is above x;
// std::floor where x is that large, or where the arithmetic is held to
// fewer digits than a long double's.
long double floorOf(long double x) {
  static const long double shift = std::ldexp(1.0L, std::numeric_limits<long double>::digits - 1);
  if (!(x < shift)) return std::floor(x);
  const long double nearest = (x + shift) - shift;
  const long double below = nearest > x ? nearest - 1 : nearest;
  return below <= x && x - below < 1 ? below : std::floor(x);
}

// A whole long double of at least 0 as a std::size_t, through a double where
// that holds it exactly.
std::size_t wholeOf(long double whole) {
  return whole <= 9007199254740992.0L ? static_cast<std::size_t>(static_cast<double>(whole))
                                      : static_cast<std::size_t>(whole);
}

}  // namespace

bool ratioOf(double x, std::size_t largest, std::size_t& p, std::size_t& q) {
  if (!(x >= 0) || std::signbit(x) || !std::isfinite(x)) return false;
  long double rest = x;
  long double h0 = 0, h1 = 1, k0 = 1, k1 = 0;
  for (int term = 0; term < 64; ++term) {
    const long double a = floorOf(rest);
    if (a > static_cast<long double>(largest)) return false;
    const long double h2 = a * h1 + h0, k2 = a * k1 + k0;
    if (h2 > static_cast<long double>(largest) || k2 > static_cast<long double>(largest)) return false;
    p = wholeOf(h2);
    q = wholeOf(k2);
    if (static_cast<double>(p) / static_cast<double>(q) == x) return true;
    const long double fraction = rest - a;
    if (fraction == 0) return false;
    rest = 1 / fraction;
    h0 = h1, h1 = h2, k0 = k1, k1 = k2;
  }
  return false;
}

namespace {

// The ratios of 16-bit numbers last found, by the bits of the number: a
// table's numbers repeat (the parts of small counts), and a search of the
// continued fraction costs a few dozen divisions.
class RatioCache {
 public:
  bool ratioOf(double x, std::size_t& p, std::size_t& q) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    Entry& entry = entries_[(bits * 0x9e3779b97f4a7c15u) >> (64 - kBits)];
    if (entry.found && entry.bits == bits) {
      p = entry.p;
      q = entry.q;
      return true;
    }
    if (!classifier::ratioOf(x, 0xffff, p, q)) return false;
    entry = {bits, static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(q), true};
    return true;
  }

 private:
  static constexpr int kBits = 12;
  struct Entry {
    std::uint64_t bits = 0;
    std::uint32_t p = 0, q = 0;
    bool found = false;
  };
  std::vector<Entry> entries_ = std::vector<Entry>(std::size_t{1} << kBits);
};

std::size_t largestOf(const std::vector<std::size_t>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

}  // namespace

NumberStore storeNumbers(const std::vector<double>& numbers, bool divide, bool escapes) {
  return storeNumbers(numbers.data(), numbers.size(), divide, escapes);
}

NumberStore storeNumbers(const double* numbers, std::size_t count, bool divide, bool escapes) {
  NumberStore best;
  best.bytes = 8 * count;
  const auto consider = [&](NumberStore&& candidate) {
    if (candidate.bytes < best.bytes) best = std::move(candidate);
  };
  // The wholes are moved into the store only where it is the best so far:
  // a table of a million is 8 MB a copy.
  const auto wholesOf = [&](double divisor, std::vector<std::size_t>& wholes) {
    const std::size_t largest = largestOf(wholes);
    NumberStore escaped;
    const bool anyEscaped = escapes && largest > 0xffff;
    if (anyEscaped) escaped = escapedWholes(wholes, divisor);
    const std::size_t bytes = widthOf(largest) * count;
    if (bytes < best.bytes) best = NumberStore{NumberStore::Wholes, divisor, std::move(wholes), {}, {}, {}, bytes};
    if (anyEscaped) consider(std::move(escaped));
  };
  std::vector<std::size_t> wholes;
  if (wholesOver(numbers, count, 1, wholes)) wholesOf(1, wholes);
  if (fitsFloat(numbers, count)) consider(NumberStore{NumberStore::Floats, 1, {}, {}, {}, {}, 4 * count});
  for (const double divisor : {10.0, 100.0, 1000.0}) {
    if (divide && wholesOver(numbers, count, divisor, wholes)) {
      wholesOf(divisor, wholes);
      break;
    }
  }
  if (divide && best.bytes > 2 * count) {
    NumberStore s{NumberStore::Ratios, 1, {}, {}, {}, {}, 0};
    s.numerators.reserve(count);
    s.denominators.reserve(count);
    RatioCache ratios;
    for (const double x : Numbers{numbers, count}) {
      std::size_t p = 0, q = 1;
      if (!ratios.ratioOf(x, p, q)) return best;
      s.numerators.push_back(p);
      s.denominators.push_back(q);
    }
    s.bytes = (widthOf(largestOf(s.numerators)) + widthOf(largestOf(s.denominators))) * count;
    consider(std::move(s));
  }
  return best;
}

}  // namespace quorvane::classifier
