#include "classifier/number_tables.h"

#include <gtest/gtest.h>

#include <cstddef>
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

}  // namespace
}  // namespace quorvane::classifier
