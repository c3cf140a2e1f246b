#ifndef QUORVANE_CLASSIFIER_NUMBER_TABLES_H
#define QUORVANE_CLASSIFIER_NUMBER_TABLES_H

// How a header holds a table of numbers in the fewest bytes from which each
// number reads back bit for bit, and the narrowest types of its tables.

#include <cstddef>
#include <string>
#include <vector>

namespace quorvane::classifier {

/// The narrowest of uint8_t, uint16_t, uint32_t and uint64_t that holds every
/// value up to `largest`.
std::string narrowType(std::size_t largest);

/// The bytes of narrowType(largest) below 64 bits: 1, 2 or 4.
std::size_t widthOf(std::size_t largest);

/// Whether every number reads back the same through a float and is 0 or a
/// float of full precision (which a header widens to a double by its bits).
bool fitsFloat(const std::vector<double>& numbers);

/// A table of numbers as a header holds it; each form's comment gives the C
/// expression that reads a number back.
struct NumberStore {
  enum Form {
    Doubles,  ///< the numbers themselves
    Floats,   ///< as floats, widened back
    Wholes,   ///< numerators[r] / divisor (divisor 1: no division)
    Ratios,   ///< numerators[r] / denominators[r]
    Escaped,  ///< as Wholes in 16 bits, kEscape standing for escapes[i] of row escaped[i]
    /// numerators[r] over a number the header holds in another table (a
    /// leaf's part over the leaf's weight); made by its user, never by
    /// storeNumbers
    OverOthers,
  } form = Doubles;
  double divisor = 1;
  std::vector<std::size_t> numerators;
  std::vector<std::size_t> denominators;
  std::vector<std::size_t> escaped;
  std::vector<std::size_t> escapes;
  std::size_t bytes = 0;  ///< what the table takes (as doubles: 8 a number)
};

/// The numerator of an Escaped row whose whole number lies among the escapes.
inline constexpr std::size_t kEscape = 0xffff;

/// The form of fewest bytes for `numbers`: `divide` allows the forms read by
/// a division (wholes over 10, 100 or 1000, ratios of 16-bit numbers),
/// `escapes` the 16-bit wholes with the few larger ones apart.
NumberStore storeNumbers(const std::vector<double>& numbers, bool divide, bool escapes);

/// The same for the `count` numbers from `numbers`, read in place.
NumberStore storeNumbers(const double* numbers, std::size_t count, bool divide, bool escapes);

/// p / q with p, q at most `largest` whose quotient rounds to x, from the
/// continued fraction of x; false, p and q unspecified, when none is found.
bool ratioOf(double x, std::size_t largest, std::size_t& p, std::size_t& q);

}  // namespace quorvane::classifier

#endif
