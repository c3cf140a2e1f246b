// How the header walks a tree: the walk with every value known, the tests, the children of a node.

#include <algorithm>
#include <string>
#include <vector>

#include "classifier/c_text.h"
#include "classifier/header_writer.h"

namespace quorvane::classifier::header_text {

void HeaderWriter::writeWalk() {
  const std::string I = index_;
  const bool numeric = anyAttribute(true);
  const bool nominal = anyAttribute(false);
  if (!testsInTable()) {
    writeMissingBranch();
    return;
  }
  appendFilled(out_, R"c(
/* Whether the test that leads to node *c holds for *in: 1 or 0, and 0 when the
 * value it reads is missing. */
static inline int $p$_holds(const struct $p$_input *in, const struct $p$_node *c, double tolerance) {
)c",
               {{"p", p_}});
  if (!numeric) out_ += "    (void)tolerance;\n";
  if (nominal) {
    appendFilled(out_, R"c($open_codes$        const int code = $read_code_c_attribute$;
        $index$ i;
        if (code == 0) return 0;
        for (i = 0; i < c->count; ++i) {
            if ((int)$p$_codes[c->codes + i] == code) return c->test == 1;
        }
        return c->test == 2;
    }
)c",
                 {{"open_codes", std::string(numeric ? "    if (c->test == 1 || c->test == 2) {\n" : "    {\n")},
                  {"read_code_c_attribute", readCode("c->attribute - 1")},
                  {"index", I},
                  {"p", p_}});
  }
  if (numeric) {
    appendFilled(out_, R"c(    {
        const double v = $read_number_c_attribute$;
        const double t = $threshold$;
        if ($p$_missing(v)) return 0;
        switch (c->test) {
        case 3: return v <= t || v - t < tolerance;
        case 4: return !(v <= t || v - t < tolerance);
        case 5: return v < t;
        default: return v >= t;
        }
    }
)c",
                 {{"read_number_c_attribute", readNumber("c->attribute - 1")},
                  {"threshold", numberOf(n("numbers"), cold_.numbers, "c - " + n("nodes"))},
                  {"p", p_}});
  }
  if (!numeric && !nominal) out_ += "    (void)in;\n    (void)c;\n    return 0;\n";
  out_ += "}\n";
  appendFilled(out_, R"c(
/* The child of node n that a row takes: the first whose test holds, else the
 * child for a missing value if n has one; 0 when there is none (the value is
 * missing, or known and taken by no test). */
static inline $index$ $p$_branch(const struct $p$_input *in, $index$ n, double tolerance) {
    $index$ missing = 0;
    $index$ c;
    size_t at = 0;
    for (c = $p$_sibling(n, &at); c != 0; c = $p$_sibling(n, &at)) {
        if ($p$_nodes[c].test == 7) {
            missing = c;
        } else if ($p$_holds(in, &$p$_nodes[c], tolerance)) {
            return c;
        }
    }
    return missing;
}
)c",
               {{"index", index_}, {"p", p_}});
}

void HeaderWriter::writeMissingBranch() {
  const std::string I = index_;
  appendFilled(out_, R"c(
/* The child of node n that a row takes where $p$_walk stops at n: the
 * (last) child for a missing value if n has one; 0 when there is none. */
static inline $index$ $p$_branch(const struct $p$_input *in, $index$ n, double tolerance) {
    $index$ missing = 0;
    $index$ c;
    (void)in;
    (void)tolerance;
)c",
               {{"index", index_}, {"p", p_}});
  if (!anyMissingTest()) {
    appendFilled(out_, R"c(    (void)n;
    (void)missing;
    (void)c;
    return 0;
}
)c",
                 {});
    return;
  }
  appendFilled(out_, R"c(    size_t at = 0;
    for (c = $p$_sibling(n, &at); c != 0; c = $p$_sibling(n, &at)) {
        if ($test_of_c$ == 7) missing = c;
    }
    return missing;
}
)c",
               {{"p", p_}, {"test_of_c", testOf("c")}});
}

void HeaderWriter::writeReach() {
  const std::string I = index_;
  appendFilled(out_, R"c(
/* The leaf a row reaches from node n, or the node where it stops: one whose
 * branch the row's values do not tell. */
static inline $index$ $p$_reach(const struct $p$_input *in, $index$ n, double tolerance) {
)c",
               {{"index", index_}, {"p", p_}});
  if (!anyTest()) {
    // Every tree is one leaf: nothing to walk.
    appendFilled(out_, R"c(    (void)in;
    (void)tolerance;
    return n;
}
)c",
                 {});
    return;
  }
  const std::string walkTolerance = walkTakesTolerance() ? ", tolerance" : "";
  appendFilled(out_, R"c(    for (;;) {
        $index$ c;
        n = ($index$)$p$_walk(in, n$tolerance_argument$);
        if ($n_is_leaf$) return n;
        c = $p$_branch(in, n, tolerance);
        if (c == 0) return n;
        n = c;
    }
}
)c",
               {{"index", I}, {"p", p_}, {"tolerance_argument", walkTolerance}, {"n_is_leaf", isLeaf("n")}});
}

void HeaderWriter::writeSibling() {
  const KnownPlan& plan = known_;
  if (!anyTest()) return;
  const std::string I = index_;
  const std::string link = n("links") + "[v - " + number(plan.numeric() + 1) + "]";
  const auto range = [](std::size_t first, std::size_t last) {
    if (first == last) return "v == " + number(first);
    return first == 1 ? "v <= " + number(last) : "(v >= " + number(first) + " && v <= " + number(last) + ")";
  };
  appendFilled(out_, R"c(
/* The child of inner node v after the *at before it, in the order printed;
 * 0 after the last. *at (0 for the first) goes on. */
static inline $index$ $p$_sibling(size_t v, size_t *at) {
)c",
               {{"index", index_}, {"p", p_}});
  std::vector<std::string> numeric;
  for (const KnownGroup g : {kBelow, kAtMost}) {
    if (plan.anyImplied(g)) numeric.push_back(range(plan.start(g), plan.implied[g]));
  }
  if (!numeric.empty()) {
    // The child above in the group of v, where there are two.
    const std::string above = numeric.size() == 1     ? aboveOf(plan.anyImplied(kBelow) ? kBelow : kAtMost)
                              : !plan.any(kAtMost)    ? aboveOf(kBelow)
                                                      : "(v <= " + number(plan.ends[kBelow]) + " ? " + aboveOf(kBelow) +
                                                         " : " + aboveOf(kAtMost) + ")";
    if (anyAboveFirst()) {
      appendFilled(out_, R"c(    if ($first$$or_second$) {
        const size_t j = (*at)++;
        const unsigned below_first = ($p$_orders[(v - 1) >> 3] >> ((v - 1) & 7u)) & 1u;
        if (j > 1) return 0;
        return (j == 0) == (below_first != 0) ? $p$_below[v - 1] : $above$;
    }
)c",
                   {{"first", numeric[0]},
                    {"or_second", (numeric.size() > 1 ? " || " + numeric[1] : "")},
                    {"p", p_},
                    {"above", above}});
    } else {
      appendFilled(out_, R"c(    if ($first$$or_second$) {
        const size_t j = (*at)++;
        if (j > 1) return 0;
        return j == 0 ? $p$_below[v - 1] : $above$;
    }
)c",
                   {{"first", numeric[0]},
                    {"or_second", (numeric.size() > 1 ? " || " + numeric[1] : "")},
                    {"p", p_},
                    {"above", above}});
    }
  }
  if (plan.anyImplied(kTable)) {
    appendFilled(out_, R"c(    if ($range_start_k_table$) {
        const size_t k = $link$;
        size_t code = *at;
        while (++code <= $p$_kids[k] && $p$_kids[k + 1 + code] == 0) {
        }
        *at = code;
        return code <= $p$_kids[k] ? $p$_kids[k + 1 + code] : 0;
    }
)c",
                 {{"range_start_k_table", range(plan.start(kTable), plan.implied[kTable])}, {"link", link}, {"p", p_}});
  }
  if (plan.anyImplied(kList)) {
    appendFilled(out_, R"c(    if ($range_start_k_list$) {
        const size_t j = $link$ + (*at)++;
        return $p$_named[j] != 0 ? $p$_chosen[j] : 0;
    }
)c",
                 {{"range_start_k_list", range(plan.start(kList), plan.implied[kList])}, {"link", link}, {"p", p_}});
  }
  if (plan.any(kRun)) {
    appendFilled(out_, R"c(    if ($range$) {
        const size_t j = (*at)++;
        return $p$_named[$link$ + j] != 0 ? ($index$)($p$_firsts[v - $start$] + j) : 0;
    }
)c",
                 {{"range", range(plan.start(kRun), plan.ends[kRun])},
                  {"link", link},
                  {"p", p_},
                  {"index", index_},
                  {"start", number(plan.start(kRun))}});
  }
  std::vector<std::size_t> listedGroups;
  for (std::size_t g = 0; g < kGroups; ++g) {
    if (plan.anyListed(static_cast<KnownGroup>(g))) listedGroups.push_back(g);
  }
  if (listedGroups.empty()) {
    out_ += "    return 0;\n}\n";
    return;
  }
  out_ += "    {\n        size_t f;\n";
  for (std::size_t i = 0; i < listedGroups.size(); ++i) {
    const std::size_t g = listedGroups[i];
    const std::string set = "f = v - " + number(plan.familyOffset(g)) + ";\n";
    if (i + 1 == listedGroups.size()) {
      out_ += std::string(i == 0 ? "        " : "        else ") + set;
    } else {
      out_ += std::string(i == 0 ? "        if" : "        else if") + " (v <= " + number(plan.ends[g]) + ") " + set;
    }
  }
  appendFilled(out_, R"c(        if ($p$_families[f] + *at >= $p$_families[f + 1]) return 0;
        return $p$_family[$p$_families[f] + (*at)++];
    }
}
)c",
               {{"p", p_}});
}

std::string HeaderWriter::aboveOf(KnownGroup g) const {
  const KnownPlan& plan = known_;
  const std::string pair = "(" + index_ + ")(" + n("below") + "[v - 1] + 1)";
  const std::string other = n("above") + "[v - " + number(1 + plan.pairedThrough(g)) + "]";
  if (!plan.anyPaired(g)) return other;
  if (!plan.anyUnpaired(g)) return pair;
  return "(v <= " + number(plan.pairs[g]) + " ? " + pair + " : " + other + ")";
}

std::string HeaderWriter::aboveRead(KnownGroup g) const {
  const KnownPlan& plan = known_;
  const std::string start = number(1 + plan.pairedThrough(g));
  if (!plan.anyPaired(g)) return n("above") + "[v - " + start + "]";
  if (!plan.anyUnpaired(g)) return "below + 1";
  const std::string pairs = number(plan.pairs[g]);
  return "v <= " + pairs + " ? below + 1 : " + n("above") + "[v <= " + pairs + " ? 0 : v - " + start + "]";
}

bool HeaderWriter::anyAboveFirst() const {
  const KnownPlan& plan = known_;
  return std::any_of(plan.orders.begin(), plan.orders.end(), [](std::size_t order) { return order == 0; });
}

void HeaderWriter::writeRowFetch() {
  // A row of 8 bytes an attribute at most (a member is a double or an int).
  constexpr std::size_t kFetchedRow = 1024;
  if (8 * model_.attributes.size() > kFetchedRow) return;
  appendFilled(out_, R"c(#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__))
    {
        /* Every line of the row asked of the cache at once: each value the
         * walk reads would else wait for its line in turn, the place of the
         * next one known only once the value before it is read. A row that
         * does not start a line ends in one more. */
        size_t line;
        for (line = 0; line < sizeof *in; line += 64) __builtin_prefetch((const char *)in + line);
        __builtin_prefetch((const char *)in + sizeof *in - 1);
    }
#endif
)c",
               {});
}

void HeaderWriter::writeKnownWalk() {
  const KnownPlan& plan = known_;
  const bool tolerance = walkTakesTolerance();
  const std::string toleranceParameter = tolerance ? ", double tolerance" : "";
  if (plan.any(kTests)) {
    const bool numeric = anyAttribute(true);
    const bool nominal = anyAttribute(false);
    appendFilled(out_, R"c(
/* The child of node v that a row takes, as $p$_branch finds it; 0 when a
 * value one of its tests reads is missing. */
static inline size_t $p$_pick(const struct $p$_input *in, size_t v$tolerance_parameter$) {
    $index$ c;
    size_t at = 0;
    for (c = $p$_sibling(v, &at); c != 0; c = $p$_sibling(v, &at)) {
        const $index$ a = ($index$)($p$_nodes[c].attribute - 1);
        if ($p$_nodes[c].test == 7) continue;
)c",
                 {{"p", p_}, {"tolerance_parameter", toleranceParameter}, {"index", index_}});
    if (numeric && nominal) {
      out_ += "        if (" + n("attributes") + "[a].numeric ? " + n("missing") + "(" + readNumber("a") +
              ") : " + readCode("a") + " == 0) return 0;\n";
    } else if (numeric) {
      out_ += "        if (" + n("missing") + "(" + readNumber("a") + ")) return 0;\n";
    } else {
      out_ += "        if (" + readCode("a") + " == 0) return 0;\n";
    }
    appendFilled(out_, R"c(    }
    return $p$_branch(in, ($index$)v, $tolerance$);
}
)c",
                 {{"p", p_}, {"index", index_}, {"tolerance", (tolerance ? "tolerance" : "0.0")}});
  }
  appendFilled(out_, R"c(
/* The leaf a row reaches from node v with every value on its way known, or
 * the inner node where it stops: at the first value missing, or known and
 * taken by no branch. */
static inline size_t $p$_walk(const struct $p$_input *in, size_t v$tolerance_parameter$) {
)c",
               {{"p", p_}, {"tolerance_parameter", toleranceParameter}});
  if (plan.inner == 0) {
    appendFilled(out_, R"c(    (void)in;
    return v;
}
)c",
                 {});
    return;
  }
  writeRowFetch();
  appendFilled(out_, R"c(    for (;;) {
        if ($v_is_leaf$) return v;
)c",
               {{"v_is_leaf", isLeaf("v")}});
  // Each group but the last is told by its last reference.
  std::size_t last = kGroups;
  while (!plan.any(static_cast<KnownGroup>(last - 1))) --last;
  const auto open = [&](KnownGroup g) {
    return g + 1 == last ? std::string("        {\n") : "        if (v <= " + number(plan.ends[g]) + ") {\n";
  };
  const std::string t = numberOf(n("thresholds"), plan.thresholds, "v - 1");
  const std::string offset = (testedStride() == 1 ? "" : std::string("sizeof(int) * ")) + n("tested") + "[v - 1]";
  const std::string value = "*(const double *)((const char *)in + " + offset + ")";
  const std::string code = "*(const int *)((const char *)in + " + offset + ")";
  const std::string link = n("links") + "[v - " + number(plan.numeric() + 1) + "]";
  // Where every inner node is numeric, both children are read before the
  // compare, which then picks one without a branch: in a large tree of
  // numeric tests alone that is faster than a branch taken half the time; in
  // a small one the branch is learnt, and the select's code costs more than
  // it is worth; in a tree of other steps too, where the next step's kind is
  // a branch anyway, it is slower (as measured on x86-64).
  constexpr std::size_t kSelectFrom = 128;
  const bool select = plan.inner >= kSelectFrom && !plan.any(kTable) && !plan.any(kList) && !plan.any(kRun) &&
                      !plan.any(kTests);
  const std::string pick = select ? R"c(            const size_t below = $p$_below[v - 1];
            const size_t above = $above_read$;
            if ($p$_missing(x)) return v;
            v = x $compare$ ? below : above;
)c"
                                  : R"c(            if ($p$_missing(x)) return v;
            v = x $compare$ ? $p$_below[v - 1] : $above$;
)c";
  if (plan.any(kBelow)) {
    appendFilled(out_, "$open_k_below$            const double x = $value$;\n" + pick + "            continue;\n        }\n",
                 {{"open_k_below", open(kBelow)},
                  {"value", value},
                  {"p", p_},
                  {"compare", "< " + t},
                  {"above", aboveOf(kBelow)},
                  {"above_read", aboveRead(kBelow)}});
  }
  if (plan.any(kAtMost)) {
    appendFilled(out_, "$open_k_at_most$            const double x = $value$;\n" + pick + "            continue;\n        }\n",
                 {{"open_k_at_most", open(kAtMost)},
                  {"compare", "<= " + t + (plan.tolerant ? " || x - " + t + " < tolerance" : "")},
                  {"above", aboveOf(kAtMost)},
                  {"above_read", aboveRead(kAtMost)},
                  {"value", value},
                  {"p", p_}});
  }
  if (plan.any(kTable)) {
    appendFilled(out_, R"c($open_k_table$            const size_t k = $link$;
            const int code = $code$;
            const unsigned u = (unsigned)code;
            size_t c;
            if (code == 0) return v;
            c = $p$_kids[k + 1 + (u <= $p$_kids[k] ? u : 0u)];
            if (c == 0) return v;
            v = c;
            continue;
        }
)c",
                 {{"open_k_table", open(kTable)}, {"link", link}, {"code", code}, {"p", p_}});
  }
  if (plan.any(kList)) {
    appendFilled(out_, R"c($open_k_list$            const int code = $code$;
            const unsigned u = (unsigned)code;
            size_t j = $link$;
            if (code == 0) return v;
            while ($p$_named[j] != 0 && $p$_named[j] != u) ++j;
            if ($p$_chosen[j] == 0) return v;
            v = $p$_chosen[j];
            continue;
        }
)c",
                 {{"open_k_list", open(kList)}, {"code", code}, {"link", link}, {"p", p_}});
  }
  if (plan.any(kRun)) {
    appendFilled(out_, R"c($open$            const int code = $code$;
            const unsigned u = (unsigned)code;
            const size_t first = $link$;
            size_t j = first;
            if (code == 0) return v;
            while ($p$_named[j] != 0 && $p$_named[j] != u) ++j;
            if ($p$_named[j] == 0) return v;
            v = $p$_firsts[v - $start$] + (j - first);
            continue;
        }
)c",
                 {{"open", open(kRun)}, {"code", code}, {"link", link}, {"p", p_}, {"start", number(plan.start(kRun))}});
  }
  if (plan.any(kTests)) {
    appendFilled(out_, R"c($open_k_tests$            const size_t c = $p$_pick(in, v$tolerance_argument$);
            if (c == 0) return v;
            v = c;
        }
)c",
                 {{"open_k_tests", open(kTests)}, {"p", p_}, {"tolerance_argument", (tolerance ? ", tolerance" : "")}});
  }
  out_ += "    }\n}\n";
}

}  // namespace quorvane::classifier::header_text
