#include "classifier/number_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvane::classifier {
namespace {

// Each number read back as a header reads it, by the store's form.
double readBack(const NumberStore& store, const std::vector<double>& numbers, std::size_t r) {
  switch (store.form) {
    case NumberStore::Wholes:
      return store.divisor == 1 ? static_cast<double>(store.numerators[r])
                                : static_cast<double>(store.numerators[r]) / store.divisor;
    case NumberStore::Ratios:
      return static_cast<double>(store.numerators[r]) / static_cast<double>(store.denominators[r]);
    case NumberStore::Escaped: {
      std::size_t k = store.numerators[r];
      for (std::size_t i = 0; i < store.escaped.size(); ++i) {
        if (store.escaped[i] == r) k = store.escapes[i];
      }
      return store.divisor == 1 ? static_cast<double>(k) : static_cast<double>(k) / store.divisor;
    }
    case NumberStore::Floats:
      return static_cast<double>(static_cast<float>(numbers[r]));
    default:
      return numbers[r];
  }
}

TEST(NumberTablesTest, EachTableInTheFewestBytesThatReadBackExactly) {
  struct Case {
    const char* what;
    std::vector<double> numbers;
    bool divide;
    NumberStore::Form form;
    double divisor;
    std::size_t bytes;
  };
  const Case cases[] = {
      {"small wholes", {0, 3, 200}, true, NumberStore::Wholes, 1, 3},
      {"tenths", {0.5, 1.5, 20.1}, true, NumberStore::Wholes, 10, 3},
      {"tenths without division", {0.5, 1.5, 20.1}, false, NumberStore::Doubles, 1, 24},
      {"halves as floats without division", {0.5, 1.5, 20.25}, false, NumberStore::Floats, 1, 12},
      {"one large whole apart", {1, 2, 3, 4, 5, 6, 7, 100000}, true, NumberStore::Escaped, 1, 16 + 5},
      {"shares of whole weights", {1.0 / 3, 2.0 / 3, 5.0 / 7}, true, NumberStore::Ratios, 1, 6},
      {"shares found again", {1.0 / 3, 2.0 / 3, 1.0 / 3, 5.0 / 7, 2.0 / 3, 300.0 / 7}, true, NumberStore::Ratios, 1, 18},
      {"a number of full precision", {0.1234567891234, 2}, true, NumberStore::Doubles, 1, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NumberStore store = storeNumbers(c.numbers, c.divide, true);
    EXPECT_EQ(store.form, c.form);
    EXPECT_EQ(store.divisor, c.divisor);
    EXPECT_EQ(store.bytes, c.bytes);
    for (std::size_t r = 0; r < c.numbers.size(); ++r) EXPECT_EQ(readBack(store, c.numbers, r), c.numbers[r]) << r;
  }
}

TEST(NumberTablesTest, APartOfATableReadInPlaceAsTheSameNumbersCopied) {
  // The inner nodes' weights (large wholes, one escaped) and the leaves'
  // (tenths), one table: each part stored as it would be alone.
  const std::vector<double> weights = {0, 120000, 7, 9, 3, 0.5, 1.5, 2.5};
  for (const std::size_t split : {std::size_t{0}, std::size_t{5}, weights.size()}) {
    SCOPED_TRACE(split);
    const std::vector<double> head(weights.begin(), weights.begin() + static_cast<std::ptrdiff_t>(split));
    const std::vector<double> tail(weights.begin() + static_cast<std::ptrdiff_t>(split), weights.end());
    for (const bool escapes : {false, true}) {
      const NumberStore inner = storeNumbers(weights.data(), split, true, escapes);
      const NumberStore leaves = storeNumbers(weights.data() + split, weights.size() - split, true, escapes);
      const NumberStore innerCopied = storeNumbers(head, true, escapes);
      const NumberStore leavesCopied = storeNumbers(tail, true, escapes);
      EXPECT_EQ(inner.form, innerCopied.form);
      EXPECT_EQ(inner.bytes, innerCopied.bytes);
      EXPECT_EQ(inner.numerators, innerCopied.numerators);
      EXPECT_EQ(inner.escapes, innerCopied.escapes);
      EXPECT_EQ(leaves.form, leavesCopied.form);
      EXPECT_EQ(leaves.divisor, leavesCopied.divisor);
      EXPECT_EQ(leaves.numerators, leavesCopied.numerators);
    }
  }
  const NumberStore inner = storeNumbers(weights.data(), 5, true, true);
  EXPECT_EQ(inner.form, NumberStore::Escaped);
  EXPECT_EQ(inner.escapes, std::vector<std::size_t>{120000});
  const NumberStore leaves = storeNumbers(weights.data() + 5, 3, true, true);
  EXPECT_EQ(leaves.form, NumberStore::Wholes);
  EXPECT_EQ(leaves.divisor, 10);
  EXPECT_EQ(leaves.numerators, (std::vector<std::size_t>{5, 15, 25}));
}

TEST(NumberTablesTest, NarrowTypesAndFloats) {
  EXPECT_EQ(narrowType(255), "uint8_t");
  EXPECT_EQ(narrowType(256), "uint16_t");
  EXPECT_EQ(narrowType(65536), "uint32_t");
  EXPECT_EQ(widthOf(65535), 2u);
  EXPECT_TRUE(fitsFloat({0, 0.5, -3}));
  EXPECT_FALSE(fitsFloat({0.1}));
  EXPECT_FALSE(fitsFloat({1e-40})) << "a float below full precision";
  std::size_t p = 0, q = 0;
  ASSERT_TRUE(ratioOf(10.77 / 41.73, 0xffff, p, q));
  EXPECT_EQ(static_cast<double>(p) / static_cast<double>(q), 10.77 / 41.73);
  EXPECT_FALSE(ratioOf(0.1234567891234, 0xffff, p, q));
}

// The continued fraction as std::floor takes it, which ratioOf's own floor,
// by arithmetic alone, must match term for term.
bool ratioByFloor(double x, std::size_t largest, std::size_t& p, std::size_t& q) {
  long double rest = x;
  long double h0 = 0, h1 = 1, k0 = 1, k1 = 0;
  for (int term = 0; term < 64; ++term) {
    const long double a = std::floor(rest);
    if (a > static_cast<long double>(largest)) return false;
    const long double h2 = a * h1 + h0, k2 = a * k1 + k0;
    if (h2 > static_cast<long double>(largest) || k2 > static_cast<long double>(largest)) return false;
    p = static_cast<std::size_t>(h2);
    q = static_cast<std::size_t>(k2);
    if (static_cast<double>(p) / static_cast<double>(q) == x) return true;
    const long double fraction = rest - a;
    if (fraction == 0) return false;
    rest = 1 / fraction;
    h0 = h1, h1 = h2, k0 = k1, k1 = k2;
  }
  return false;
}

TEST(NumberTablesTest, RatiosAsTheContinuedFractionFindsThem) {
  // Quotients of whole numbers, numbers just off a whole one (a term's floor
  // one below its nearest whole number), and numbers of no small ratio,
  // under bounds a term passes or not.
  std::vector<double> numbers = {0, 1, 0.5, 1.0 / 3, 65535, 65535.5, 1 - 1e-16, 2 - 4.4e-16, 1e-300, 0.1234567891234};
  std::uint64_t seed = 12345;
  const auto next = [&seed] { return (seed = seed * 6364136223846793005u + 1442695040888963407u) >> 33; };
  for (int i = 0; i < 20000; ++i) {
    numbers.push_back(static_cast<double>(next() % 70000) / static_cast<double>(1 + next() % 70000));
  }
  for (const double x : numbers) {
    for (const std::size_t largest : {std::size_t{0xff}, std::size_t{0xffff}, std::size_t{0xffffffffu}, SIZE_MAX}) {
      std::size_t p = 0, q = 0, expectedP = 0, expectedQ = 0;
      const bool expected = ratioByFloor(x, largest, expectedP, expectedQ);
      ASSERT_EQ(ratioOf(x, largest, p, q), expected) << x << " within " << largest;
      if (!expected) continue;
      ASSERT_EQ(p, expectedP) << x << " within " << largest;
      ASSERT_EQ(q, expectedQ) << x << " within " << largest;
    }
  }
}

}  // namespace
}  // namespace quorvane::classifier
