// The self-test program's text, from its plan (check_plan.h): tables, and
// fixed C with $slots$ filled in.

#include "classifier/check_writer.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "classifier/c_text.h"

namespace quorvane::classifier {
namespace {

using printout::DataSet;
using printout::Model;
using printout::Predictions;

// How many rows that differ the program shows.
constexpr std::size_t kRowsShown = 10;

// Text for a comment, as every comment of a header is made.
std::string commentText(std::string_view text) {
  std::string out;
  appendCommentText(out, text);
  return out;
}

// `text`, lines of paragraphs, as a C comment of lines within 79 columns.
std::string wrappedComment(std::string_view text) {
  std::string out = "/*";
  std::size_t column = 2;
  bool first = true;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string_view paragraph = text.substr(at, end - at);
    at = end + 1;
    if (!first) out += "\n *";
    column = 2;
    first = false;
    std::size_t word = 0;
    while (word < paragraph.size()) {
      std::size_t next = paragraph.find(' ', word);
      if (next == std::string_view::npos) next = paragraph.size();
      const std::string_view piece = paragraph.substr(word, next - word);
      if (column > 2 && column + 1 + piece.size() > 79) {
        out += "\n *";
        column = 2;
      }
      out += ' ';
      out += piece;
      column += 1 + piece.size();
      word = next + 1;
    }
  }
  return out + "\n */\n";
}

// The narrowest unsigned type of C99 that holds `largest`.
std::string_view typeFor(std::size_t largest) {
  if (largest <= 0xff) return "unsigned char";
  if (largest <= 0xffff) return "unsigned short";
  return "unsigned long";
}

// ---------------------------------------------------------------------------
// The text.

template <typename Each>
void appendTable(std::string& out, std::string_view type, std::string_view name, std::size_t count, Each each,
                 std::string_view comment) {
  out += "/* ";
  out += comment;
  out += " */\nstatic const ";
  out += type;
  out += ' ';
  out += name;
  out += "[] = {";
  std::size_t width = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t before = out.size();
    if (i > 0) out += ',';
    if (width > 100) {
      out += "\n  ";
      width = 0;
    }
    each(out, i);
    width += out.size() - before;
  }
  out += "};\n\n";
}

void appendNumber(std::string& out, std::size_t value) { out += std::to_string(value); }

// The first comment, a paragraph a line, wrapped where it is written.
constexpr std::string_view kOpeningComment =
    "The self-test of $header$, written by quorvane-classifier $version$ from the printout $printout$ and the data "
    "set $data$: $expectation$. Do not edit it by hand: write it again.\n"
    "\n"
    "Each row of the data set is set through $p$_clear and $p$_set, from text as the data set writes it, and "
    "answered by $answers$. The program prints how many rows agree and the first that do not, with both answers, "
    "and exits with 0 only when every row agrees. It reads no file and writes through printf alone, so it runs "
    "where the header runs.\n";

constexpr std::string_view kOpening = R"c(#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "$header$"

enum { $c$_rows = $rows$, $c$_coded = $coded$, $c$_texts = $texts$, $c$_decimals = $decimals$, $c$_scale = $scale$ };

)c";

// Setting a row and printing numbers: the same in every program.
constexpr std::string_view kSetRow = R"c(/* How many values of the data set the header does not know, and takes for
 * missing ($p$_set gave 0). */
static unsigned long $c$_unknown;

/* Sets row r of the data set into *in, every value from text. */
static void $c$_set_row(struct $p$_input *in, size_t r) {
$set_declarations$  $p$_clear(in);
$set_coded$$set_texts$}

)c";

constexpr std::string_view kPrintNumber = R"c(/* Whether x is NAN, by its bits: -ffast-math lets compilers take x != x for
 * false. The header's doubles are IEEE 754 binary64. */
typedef char $c$_double_is_64_bits[sizeof(double) == 8 ? 1 : -1];
static int $c$_is_nan(double x) {
  uint64_t bits;
  memcpy(&bits, &x, sizeof bits);
  return (bits & UINT64_C(0x7ff0000000000000)) == UINT64_C(0x7ff0000000000000) &&
         (bits & UINT64_C(0x000fffffffffffff)) != 0;
}

/* Prints x with $c$_decimals decimals, without printf's floating point,
 * which the small C libraries of devices leave out. */
static void $c$_print_number(double x) {
  unsigned long whole_high, whole_low, part;
  double rest;
  if ($c$_is_nan(x)) {
    printf("?");
    return;
  }
  if (x < 0) {
    printf("-");
    x = -x;
  }
  if (x >= 1e18) {
    printf("(1e18 or more)");
    return;
  }
  x += 0.5 / (double)$c$_scale;
  whole_high = (unsigned long)(x / 1e9);
  rest = x - (double)whole_high * 1e9;
  whole_low = (unsigned long)rest;
  part = (unsigned long)((rest - (double)whole_low) * (double)$c$_scale);
  if (part >= $c$_scale) part = $c$_scale - 1;
  if (whole_high > 0) {
    printf("%lu%09lu", whole_high, whole_low);
  } else {
    printf("%lu", whole_low);
  }
  if ($c$_decimals > 0) {
    char digits[16];
    int d;
    for (d = $c$_decimals - 1; d >= 0; --d) {
      digits[d] = (char)('0' + part % 10);
      part /= 10;
    }
    digits[$c$_decimals] = '\0';
    printf(".%s", digits);
  }
}

)c";

constexpr std::string_view kSetCoded = R"c(  for (j = 0; j < $c$_coded; ++j) {
    unsigned long code = $c$_codes[r * $c$_coded + j];
    if (code != 0 && !$p$_set(in, $c$_coded_attributes[j], $c$_values[j][code - 1])) ++$c$_unknown;
  }
)c";

constexpr std::string_view kSetTexts = R"c(  {
    size_t piece = $first_piece$;
    const char *text = $c$_numbers[piece];
    for (j = 0; j < $c$_texts; ++j) {
      char number[64];
      size_t n;
      if (*text == '\0') text = $c$_numbers[++piece];
      n = strcspn(text, ",");
      if (n < sizeof number && !(n == 1 && text[0] == '?')) {
        memcpy(number, text, n);
        number[n] = '\0';
        if (!$p$_set(in, $c$_text_attributes[j], number)) ++$c$_unknown;
      }
      text += n + (text[n] == ',');
    }
  }
)c";

constexpr std::string_view kClassesMain = R"c(/* Whether the header's distribution p agrees with row r's: 1 when each
 * class is within half a unit of the learner's last printed decimal, 2 when
 * only within the share the header gives no class, 0 when not. */
static int $c$_shares_agree(const double *p, size_t r) {
$shares_agree$}

static void $c$_print_class(int code) {
  if (code == 0) {
    printf("no class");
  } else if (code > $p$_class_count) {
    printf("a class the header does not know");
  } else {
    printf("%s", $p$_class_name(code));
  }
}

$distribution_helpers$int main(void) {
  struct $p$_input in;
  double p[$p$_class_count];
  double expected[$p$_class_count];
  unsigned long classes = 0, shares = 0, unassigned = 0, rounded = 0, bounded = 0, unanswered = 0, agree = 0;
  unsigned long shown = 0;
  size_t r;
  for (r = 0; r < $c$_rows; ++r) {
    int k, code, class_agrees, shares_agree;
    $c$_set_row(&in, r);
    code = $p$_classify(&in);
    $p$_distribution(&in, p);
    class_agrees = code == (int)$c$_expected[r];
$unanswered_row$    shares_agree = $c$_shares_agree(p, r);
    classes += (unsigned long)class_agrees;
    shares += (unsigned long)(shares_agree != 0);
    unassigned += (unsigned long)(shares_agree == 2);
    rounded += (unsigned long)(shares_agree == 3);
    bounded += (unsigned long)(shares_agree == 4);
    if (class_agrees && shares_agree) {
      ++agree;
      continue;
    }
    if (shown++ == $shown$) printf("(and more rows that differ)\n");
    if (shown > $shown$) continue;
    printf("row %lu (line %lu): $learner_gives$ ", (unsigned long)r + 1, (unsigned long)$c$_lines[r]);
    $c$_print_class((int)$c$_expected[r]);
$print_expected$    printf(", the header ");
    $c$_print_class(code);
$print_header$    printf("\n");
    (void)k;
    (void)expected;
  }
  printf("$title$\n");
  printf("rows checked: %lu\n", (unsigned long)$c$_rows);
  printf("classes: %lu of %lu agree\n", classes, (unsigned long)$c$_rows);
  (void)shares;
  (void)unassigned;
  (void)rounded;
  (void)bounded;
$print_shares$  if (unanswered > 0) {
    printf("no answer: %lu rows where the printout does not fix the answer (the header answers none there, as "
           "it documents)\n", unanswered);
  }
  if ($c$_unknown > 0) printf("values the header does not know, taken for missing: %lu\n", $c$_unknown);
  printf("%lu of %lu agree\n", agree, (unsigned long)($c$_rows - unanswered));
  return agree + unanswered == $c$_rows ? 0 : 1;
}
)c";

constexpr std::string_view kDistributionHelpers = R"c(static double $c$_nan(void) { return NAN; }

static void $c$_print_distribution(const double *p) {
  int k;
  printf(" (");
  for (k = 0; k < $p$_class_count; ++k) {
    if (k > 0) printf(", ");
    $c$_print_number(p[k]);
  }
  printf(")");
}

)c";

constexpr std::string_view kNumbersMain = R"c(int main(void) {
  struct $p$_input in;
  const double tolerance = 0.5 / (double)$c$_scale;
  unsigned long agree = 0, rounded = 0, shown = 0;
  size_t r;
  for (r = 0; r < $c$_rows; ++r) {
    double x, difference;
    $c$_set_row(&in, r);
    x = $p$_predict(&in);
    if (!$c$_known[r] || $c$_is_nan(x)) {
      if (!$c$_known[r] && $c$_is_nan(x)) {
        ++agree;
        continue;
      }
    } else {
      difference = x > $c$_expected[r] ? x - $c$_expected[r] : $c$_expected[r] - x;
      /* The expected number is printed with $c$_decimals decimals. */
      if (difference <= tolerance * (1 + 1e-9) + 1e-12 * (x < 0 ? -x : x)) {
        ++agree;
        continue;
      }
      if (difference <= tolerance + $rounding$) {
        ++agree;
        ++rounded;
        continue;
      }
    }
    if (shown++ == $shown$) printf("(and more rows that differ)\n");
    if (shown > $shown$) continue;
    printf("row %lu (line %lu): $learner_gives$ ", (unsigned long)r + 1, (unsigned long)$c$_lines[r]);
    $c$_print_number($c$_known[r] ? $c$_expected[r] : $c$_nan());
    printf(", the header ");
    $c$_print_number(x);
    printf("\n");
  }
  printf("$title$\n");
  printf("rows checked: %lu\n", (unsigned long)$c$_rows);
  printf("numbers: %lu of %lu within %s (the printed %d decimals)\n", agree - rounded, (unsigned long)$c$_rows,
         "$tolerance$", $c$_decimals);
$print_rounded$  if ($c$_unknown > 0) printf("values the header does not know, taken for missing: %lu\n", $c$_unknown);
  printf("%lu of %lu agree\n", agree, (unsigned long)$c$_rows);
  return agree == $c$_rows ? 0 : 1;
}
)c";

std::string toleranceText(std::size_t decimals) {
  std::string text = "0.";
  for (std::size_t d = 0; d < decimals; ++d) text += '0';
  text += '5';
  if (decimals == 0) text = "0.5";
  return text;
}

void appendStringTable(std::string& out, std::string_view name, const std::vector<std::string>& texts,
                       std::string_view comment) {
  appendTable(
      out, "char *const", name, texts.size(), [&](std::string& o, std::size_t i) { appendStringLiteral(o, texts[i]); },
      comment);
}

void appendSizeTable(std::string& out, std::string_view name, const std::vector<std::size_t>& values,
                     std::string_view comment) {
  const std::size_t largest = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
  appendTable(
      out, typeFor(largest), name, values.size(), [&](std::string& o, std::size_t i) { appendNumber(o, values[i]); },
      comment);
}

}  // namespace

std::string writeCheckProgram(const Model& model, const DataSet& data, const Predictions* predictions,
                              std::string_view prefix, const CheckSources& sources) {
  const Plan plan = makeCheckPlan(model, data, predictions);
  // The program's own names begin with a word the header's prefix does not
  // begin with, so that the two never meet.
  const std::string c = prefix.substr(0, 5) == "check" ? "test" : "check";
  const std::string p(prefix);
  const std::string header = p + ".h";
  const std::string expectation =
      plan.fromPredictions ? "it checks the header against the learner's predictions in " +
                                 commentText(sources.predictions)
                           : "without the learner's predictions, it checks the header against the data set's "
                             "class column (an accuracy report, not an agreement check)";
  const std::string title =
      plan.fromPredictions
          ? "self-test of " + header + " against the learner's predictions"
          : "accuracy report of " + header + ": the expected answers are the data set's class column, not the "
            "learner's predictions";
  std::vector<std::pair<std::string_view, std::string>> slots = {
      {"header", header},
      {"version", QUORVANE_VERSION},
      {"printout", commentText(sources.printout)},
      {"data", commentText(sources.data)},
      {"expectation", expectation},
      {"p", p},
      {"c", c},
      {"answers", plan.numbers ? p + "_predict" : p + "_classify and " + p + "_distribution"},
      {"rows", std::to_string(plan.rows)},
      {"coded", std::to_string(plan.coded.size())},
      {"texts", std::to_string(plan.texts.size())},
      {"decimals", std::to_string(plan.decimals)},
      {"scale", std::to_string(plan.scale)},
      {"shown", std::to_string(kRowsShown)},
      {"title", title},
      {"learner_gives", plan.fromPredictions ? "the learner gives" : "the data set has"},
      {"tolerance", toleranceText(plan.decimals)},
      {"shared_errors", model.sharedErrors ? "1" : "0"},
      {"bounded", model.boundedDistributions ? "1" : "0"},
  };
  const auto fill = [&](std::string_view text) {
    std::vector<Slot> views;
    for (const auto& [name, value] : slots) views.emplace_back(name, value);
    std::string out;
    appendFilled(out, text, views);
    return out;
  };

  std::string out = wrappedComment(fill(kOpeningComment)) + fill(kOpening);
  out.reserve(out.size() + plan.rows * (plan.coded.size() * 2 + 16) +
              (plan.numberPieces.empty() ? 0 : plan.rows * (plan.numberPieces[0].size() + 8)));
  std::vector<std::string> codedNames;
  std::vector<std::string> textNames;
  for (const UsedColumn& column : plan.coded) codedNames.push_back(column.attribute);
  for (const UsedColumn& column : plan.texts) textNames.push_back(column.attribute);
  if (!plan.coded.empty()) {
    appendStringTable(out, c + "_coded_attributes", codedNames,
                      "The model's attributes that are nominal in the data set, in its column order.");
    for (std::size_t j = 0; j < plan.coded.size(); ++j) {
      appendStringTable(out, c + "_values_" + std::to_string(j + 1), data.columns[plan.coded[j].data].values,
                        "The values of " + commentText(plan.coded[j].attribute) + " as the data set declares them.");
    }
    appendTable(
        out, "char *const *const", c + "_values", plan.coded.size(),
        [&](std::string& o, std::size_t j) { o += c + "_values_" + std::to_string(j + 1); }, "Each one's values.");
    appendSizeTable(out, c + "_codes", plan.codes,
                    "Each row's nominal values, row after row: 0 missing, k the k-th value.");
  }
  if (!plan.texts.empty()) {
    appendStringTable(out, c + "_text_attributes", textNames,
                      "The model's attributes that are numbers in the data set, in its column order.");
    appendStringTable(out, c + "_numbers", plan.numberPieces,
                      plan.firstPiece.empty() ? "Each row's numbers, as text, comma-separated: ? missing."
                                               : "The rows' numbers, as text, comma-separated (? missing), in pieces.");
    if (!plan.firstPiece.empty()) appendSizeTable(out, c + "_first_piece", plan.firstPiece, "The first piece of each row.");
  }
  appendSizeTable(out, c + "_lines", plan.lines, "The line of the data set each row is on.");

  std::string agree;
  if (plan.numbers) {
    appendTable(
        out, "double", c + "_expected", plan.rows,
        [&](std::string& o, std::size_t r) { o += shortestText(plan.expectedNumber[r]); },
        plan.fromPredictions ? "The number the learner predicts for each row." : "Each row's number in the data set.");
    std::vector<std::size_t> known(plan.known.begin(), plan.known.end());
    appendSizeTable(out, c + "_known", known, "Whether that number is known (the learner printed ? for 0).");
    if (plan.anyRounding) {
      appendTable(
          out, "double", c + "_rounding", plan.rows,
          [&](std::string& o, std::size_t r) {
            // Rounded up, so that the bound stays one.
            o += shortestText(plan.rounding[r] * (1 + 1e-9) + std::numeric_limits<double>::denorm_min());
          },
          "The most by which the printout's rounding of its numbers can move each row's answer.");
    }
  } else {
    appendSizeTable(out, c + "_expected", plan.expectedClass,
                    plan.fromPredictions ? "The class the learner predicts for each row, as the header's code: 0 "
                                           "none; past the last, a class the header does not know."
                                         : "Each row's class in the data set, as the header's code: 0 missing; past "
                                           "the last, a class the header does not know.");
    if (plan.distributions || plan.probabilities) {
      appendSizeTable(out, c + "_shares", plan.shares,
                      plan.distributions
                          ? "The learner's distribution of each row, in the header's class order, times " +
                                std::to_string(plan.scale) + ": " + std::to_string(plan.scale + 1) + " not printed."
                          : "The learner's probability of the class it predicts, times " + std::to_string(plan.scale) +
                                ": " + std::to_string(plan.scale + 1) + " not printed.");
    }
  }

  // A model may read no attribute at all (a tree that is one leaf).
  slots.emplace_back("set_declarations",
                     plan.coded.empty() && plan.texts.empty() ? "  (void)r;\n" : "  size_t j;\n");
  slots.emplace_back("set_coded", plan.coded.empty() ? std::string() : fill(kSetCoded));
  slots.emplace_back("first_piece", plan.firstPiece.empty() ? std::string("r") : c + "_first_piece[r]");
  slots.emplace_back("set_texts", plan.texts.empty() ? std::string() : fill(kSetTexts));
  out += fill(kSetRow);
  if (plan.numbers || plan.distributions || plan.probabilities) out += fill(kPrintNumber);
  if (plan.numbers) {
    std::string printed;
    if (plan.valueLeaves) printed = "leaves printed with " + std::to_string(plan.leafDecimals) + " decimals";
    if (plan.linearModels) {
      printed += printed.empty() ? "" : ", ";
      printed += "coefficients with " + std::to_string(plan.coefficientDecimals);
    }
    slots.emplace_back("printed_rounding", printed);
    slots.emplace_back("rounding", plan.anyRounding ? c + "_rounding[r]" : "0");
    slots.emplace_back(
        "print_rounded",
        plan.anyRounding
            ? fill("  if (rounded > 0) {\n"
                   "    printf(\"numbers: %lu more within the printout's own rounding of its numbers ($printed_rounding$): only that rounding explains "
                   "their difference\\n\", rounded);\n  }\n")
            : std::string());
    out += "static double " + c + "_nan(void) { return NAN; }\n\n";
    out += fill(kNumbersMain);
    return out;
  }
  // A row the header answers none, all 0, where a value of the model is
  // missing: not fixed by the printout, counted apart.
  if (plan.anyIncomplete) {
    appendSizeTable(out, c + "_incomplete", plan.incomplete, "Whether a value of the model's is missing in each row.");
  }
  // The rounding bounds only the learner's distributions, compared where
  // the predictions give them.
  const bool slack = plan.anySlack && plan.distributions;
  if (slack) {
    appendTable(
        out, "double", c + "_slack", plan.rows,
        [&](std::string& o, std::size_t r) { o += shortestText(plan.slack[r] * (1 + 1e-9)); },
        "The most by which the printout's rounding of its values, coefficients or priors can move each row's "
        "probabilities.");
  }
  slots.emplace_back("slack", slack ? c + "_slack[r]" : "0.0");
  // A row the header answers none where the printout does not fix it (a
  // value missing that it cannot place; a table's row of no entry and no
  // priors) is counted apart, not as a fault; any other row answered none
  // is one.
  const std::string incompleteRow = plan.anyIncomplete ? c + "_incomplete[r]" : "0";
  const std::string completeRow = model.boundedDistributions ? "1" : "0";
  slots.emplace_back("unanswered_when", "(" + incompleteRow + " || " + completeRow + ")");
  slots.emplace_back(
      "unanswered_row",
      plan.anyIncomplete || model.boundedDistributions
          ? fill("    if (code == 0 && $c$_expected[r] != 0 && $unanswered_when$) {\n"
                 "      int none = 1;\n"
                 "      for (k = 0; k < $p$_class_count; ++k) none = none && p[k] == 0;\n"
                 "      if (none) {\n"
                 "        ++unanswered;\n"
                 "        continue;\n"
                 "      }\n"
                 "    }\n")
          : std::string());
  std::string sharesAgree;
  std::string printExpected;
  std::string printHeader;
  std::string printShares;
  if (plan.distributions) {
    // Where a leaf's errors are of no class the printout names, the header
    // shares them equally among the leaf's other classes: the share of the
    // learner's class is fixed, the others' are estimates (2), not faults.
    sharesAgree = fill(
        "  const double tolerance = 0.5 / (double)$c$_scale * (1 + 1e-9);\n"
        "  const int estimated = $shared_errors$;\n"
        "  const int code = (int)$c$_expected[r];\n"
        "  int k, exact = 1;\n"
        "  for (k = 0; k < $p$_class_count; ++k) {\n"
        "    unsigned long share = $c$_shares[r * $p$_class_count + (size_t)k];\n"
        "    double difference;\n"
        "    if (share > $c$_scale) continue;\n"
        "    difference = (double)share / (double)$c$_scale - p[k];\n"
        "    if (difference >= -tolerance && difference <= tolerance) continue;\n"
        "    if ($slack$ > 0 && difference >= -tolerance - $slack$ && difference <= tolerance + $slack$) {\n"
        "      exact = exact == 1 ? 3 : exact;\n"
        "      continue;\n"
        "    }\n"
        "    if (estimated && k + 1 != code) {\n"
        "      exact = 0;\n"
        "      continue;\n"
        "    }\n"
        "    /* Where the printout only bounds the distribution: the learner's\n"
        "     * class has the largest share, as the header's has. */\n"
        "    if (!$bounded$ || code < 1 || code > $p$_class_count) return 0;\n"
        "    for (k = 0; k < $p$_class_count; ++k) {\n"
        "      if ($c$_shares[r * $p$_class_count + (size_t)k] > $c$_shares[r * $p$_class_count + (size_t)(code - 1)]) return 0;\n"
        "    }\n"
        "    return 4;\n"
        "  }\n"
        "  return exact == 1 ? 1 : exact == 3 ? 3 : 2;\n");
    printExpected = fill(
        "    for (k = 0; k < $p$_class_count; ++k) {\n"
        "      unsigned long share = $c$_shares[r * $p$_class_count + (size_t)k];\n"
        "      expected[k] = share > $c$_scale ? $c$_nan() : (double)share / (double)$c$_scale;\n"
        "    }\n"
        "    $c$_print_distribution(expected);\n");
    printHeader = fill("    $c$_print_distribution(p);\n");
    printShares = fill(
        "  printf(\"distributions: %lu of %lu within %s (the printed %d decimals)\\n\", shares - unassigned - rounded - bounded, "
        "(unsigned long)$c$_rows, \"$tolerance$\", $c$_decimals);\n"
        "  if (bounded > 0) {\n"
        "    printf(\"distributions: %lu more where the printout only bounds them (the learner gives the class the "
        "largest share, the header all of it)\\n\", bounded);\n"
        "  }\n"
        "  if (unassigned > 0) {\n"
        "    printf(\"distributions: %lu more where only the estimated shares of a leaf's errors differ (of no "
        "class the printout names): the printout does not fix them\\n\", unassigned);\n"
        "  }\n"
        "  if (rounded > 0) {\n"
        "    printf(\"distributions: %lu more within the printout's own rounding of its values, coefficients or "
        "priors: only that rounding explains their difference\\n\", rounded);\n"
        "  }\n");
  } else if (plan.probabilities) {
    sharesAgree = fill(
        "  const double tolerance = 0.5 / (double)$c$_scale;\n"
        "  unsigned long share = $c$_shares[r];\n"
        "  int code = (int)$c$_expected[r];\n"
        "  double difference;\n"
        "  if (share > $c$_scale || code < 1 || code > $p$_class_count) return 1;\n"
        "  difference = p[code - 1] - (double)share / (double)$c$_scale;\n"
        "  if (difference < 0) difference = -difference;\n"
        "  return difference <= tolerance * (1 + 1e-9);\n");
    printExpected = fill(
        "    if ($c$_shares[r] <= $c$_scale) {\n"
        "      printf(\" (\");\n"
        "      $c$_print_number((double)$c$_shares[r] / (double)$c$_scale);\n"
        "      printf(\")\");\n"
        "    }\n");
    printHeader = fill(
        "    if ($c$_expected[r] >= 1 && (int)$c$_expected[r] <= $p$_class_count) {\n"
        "      printf(\" (\");\n"
        "      $c$_print_number(p[$c$_expected[r] - 1]);\n"
        "      printf(\" for the learner's class)\");\n"
        "    }\n");
    printShares = fill(
        "  printf(\"probabilities of the predicted class: %lu of %lu within %s (the printed %d decimals)\\n\", "
        "shares, (unsigned long)$c$_rows, \"$tolerance$\", $c$_decimals);\n");
  } else {
    sharesAgree = "  (void)p;\n  (void)r;\n  return 1;\n";
  }
  slots.emplace_back("distribution_helpers", plan.distributions ? fill(kDistributionHelpers) : std::string());
  slots.emplace_back("shares_agree", sharesAgree);
  slots.emplace_back("print_expected", printExpected);
  slots.emplace_back("print_header", printHeader);
  slots.emplace_back("print_shares", printShares);
  out += fill(kClassesMain);
  return out;
}

}  // namespace quorvane::classifier
