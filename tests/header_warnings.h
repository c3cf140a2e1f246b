#ifndef QUORVANE_TESTS_HEADER_WARNINGS_H
#define QUORVANE_TESTS_HEADER_WARNINGS_H

// The warnings the tests compile the classifier's headers with, as errors:
// the project's own and those of the strictest users found (string
// literals, to be joined into compile commands).

/// For C, gcc and clang alike.
#define QUORVANE_HEADER_C_WARNINGS                                                                \
  "-Wall -Wextra -Wpedantic -Werror -Wconversion -Wshadow -Wfloat-equal -Wdouble-promotion " \
  "-Wstrict-prototypes"

/// For C++, gcc and clang alike; g++ adds QUORVANE_HEADER_GXX_WARNINGS.
#define QUORVANE_HEADER_CXX_WARNINGS \
  "-Wall -Wextra -Wpedantic -Werror -Wconversion -Wshadow -Wfloat-equal -Wdouble-promotion -Wold-style-cast"

/// What only g++ knows.
#define QUORVANE_HEADER_GXX_WARNINGS "-Wuseless-cast"

#endif
