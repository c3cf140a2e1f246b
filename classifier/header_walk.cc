// How the header walks a tree: the walk with every value known, the tests, the children of a node.

#include "classifier/header_writer.h"

#include <string>
#include <vector>

#include "classifier/c_text.h"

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
)c", {{"p", p_}});
  if (!numeric) out_ += "    (void)tolerance;\n";
  if (nominal) {
    out_ += std::string(numeric ? "    if (c->test == 1 || c->test == 2) {\n" : "    {\n") +
            "        const int code = " + readCode("c->attribute - 1") + ";\n"
            "        " + I + " i;\n"
            "        if (code == 0) return 0;\n"
            "        for (i = 0; i < c->count; ++i) {\n"
            "            if ((int)" + n("codes") + "[c->codes + i] == code) return c->test == 1;\n"
            "        }\n"
            "        return c->test == 2;\n"
            "    }\n";
  }
  if (numeric) {
    out_ += "    {\n"
            "        const double v = " + readNumber("c->attribute - 1") + ";\n"
            "        const double t = " + numberOf(n("numbers"), cold_.numbers, "c - " + n("nodes")) + ";\n"
            "        if (" + n("missing") + "(v)) return 0;\n"
            "        switch (c->test) {\n"
            "        case 3: return v <= t || v - t < tolerance;\n"
            "        case 4: return !(v <= t || v - t < tolerance);\n"
            "        case 5: return v < t;\n"
            "        default: return v >= t;\n"
            "        }\n"
            "    }\n";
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
)c", {{"index", index_}, {"p", p_}});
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
)c", {{"index", index_}, {"p", p_}});
  if (!anyMissingTest()) {
    appendFilled(out_, R"c(    (void)n;
    (void)missing;
    (void)c;
    return 0;
}
)c", {});
    return;
  }
  out_ += "    size_t at = 0;\n"
          "    for (c = " + n("sibling") + "(n, &at); c != 0; c = " + n("sibling") + "(n, &at)) {\n"
          "        if (" + testOf("c") + " == 7) missing = c;\n"
          "    }\n"
          "    return missing;\n"
          "}\n";
}

void HeaderWriter::writeReach() {
  const std::string I = index_;
  appendFilled(out_, R"c(
/* The leaf a row reaches from node n, or the node where it stops: one whose
 * branch the row's values do not tell. */
static inline $index$ $p$_reach(const struct $p$_input *in, $index$ n, double tolerance) {
)c", {{"index", index_}, {"p", p_}});
  if (!anyTest()) {
    // Every tree is one leaf: nothing to walk.
    out_ += "    (void)in;\n    (void)tolerance;\n    return n;\n}\n";
    return;
  }
  const std::string walkTolerance = walkTakesTolerance() ? ", tolerance" : "";
  out_ += "    for (;;) {\n"
          "        " + I + " c;\n"
          "        n = (" + I + ")" + n("walk") + "(in, n" + walkTolerance + ");\n"
          "        if (" + isLeaf("n") + ") return n;\n"
          "        c = " + n("branch") + "(in, n, tolerance);\n"
          "        if (c == 0) return n;\n"
          "        n = c;\n"
          "    }\n"
          "}\n";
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
)c", {{"index", index_}, {"p", p_}});
  std::vector<std::string> numeric;
  for (const KnownGroup g : {kBelow, kAtMost}) {
    if (plan.anyImplied(g)) numeric.push_back(range(plan.start(g), plan.implied[g]));
  }
  if (!numeric.empty()) {
    out_ += "    if (" + numeric[0] + (numeric.size() > 1 ? " || " + numeric[1] : "") + ") {\n"
            "        const size_t j = (*at)++;\n"
            "        const unsigned below_first = (" + n("orders") + "[(v - 1) >> 3] >> ((v - 1) & 7u)) & 1u;\n"
            "        if (j > 1) return 0;\n"
            "        return (j == 0) == (below_first != 0) ? " + n("below") + "[v - 1] : " + n("above") + "[v - 1];\n"
            "    }\n";
  }
  if (plan.anyImplied(kTable)) {
    out_ += "    if (" + range(plan.start(kTable), plan.implied[kTable]) + ") {\n"
            "        const size_t k = " + link + ";\n"
            "        size_t code = *at;\n"
            "        while (++code <= " + n("kids") + "[k] && " + n("kids") + "[k + 1 + code] == 0) {\n"
            "        }\n"
            "        *at = code;\n"
            "        return code <= " + n("kids") + "[k] ? " + n("kids") + "[k + 1 + code] : 0;\n"
            "    }\n";
  }
  if (plan.anyImplied(kList)) {
    out_ += "    if (" + range(plan.start(kList), plan.implied[kList]) + ") {\n"
            "        const size_t j = " + link + " + (*at)++;\n"
            "        return " + n("named") + "[j] != 0 ? " + n("chosen") + "[j] : 0;\n"
            "    }\n";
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
)c", {{"p", p_}});
}

void HeaderWriter::writeKnownWalk() {
  const KnownPlan& plan = known_;
  const bool tolerance = walkTakesTolerance();
  const std::string toleranceParameter = tolerance ? ", double tolerance" : "";
  if (plan.any(kTests)) {
    const bool numeric = anyAttribute(true);
    const bool nominal = anyAttribute(false);
    out_ += "\n/* The child of node v that a row takes, as " + n("branch") + " finds it; 0 when a\n"
            " * value one of its tests reads is missing. */\n"
            "static inline size_t " + n("pick") + "(const struct " + n("input") + " *in, size_t v" +
            toleranceParameter + ") {\n"
            "    " + index_ + " c;\n"
            "    size_t at = 0;\n"
            "    for (c = " + n("sibling") + "(v, &at); c != 0; c = " + n("sibling") + "(v, &at)) {\n"
            "        const " + index_ + " a = (" + index_ + ")(" + n("nodes") + "[c].attribute - 1);\n"
            "        if (" + n("nodes") + "[c].test == 7) continue;\n";
    if (numeric && nominal) {
      out_ += "        if (" + n("attributes") + "[a].numeric ? " + n("missing") + "(" + readNumber("a") + ") : " + readCode("a") +
              " == 0) return 0;\n";
    } else if (numeric) {
      out_ += "        if (" + n("missing") + "(" + readNumber("a") + ")) return 0;\n";
    } else {
      out_ += "        if (" + readCode("a") + " == 0) return 0;\n";
    }
    out_ += "    }\n"
            "    return " + n("branch") + "(in, (" + index_ + ")v, " + (tolerance ? "tolerance" : "0.0") + ");\n"
            "}\n";
  }
  out_ += "\n/* The leaf a row reaches from node v with every value on its way known, or\n"
          " * the inner node where it stops: at the first value missing, or known and\n"
          " * taken by no branch. */\n"
          "static inline size_t " + n("walk") + "(const struct " + n("input") + " *in, size_t v" +
          toleranceParameter + ") {\n";
  if (plan.inner == 0) {
    out_ += "    (void)in;\n    return v;\n}\n";
    return;
  }
  out_ += "    for (;;) {\n"
          "        if (" + isLeaf("v") + ") return v;\n";
  // Each group but the last is told by its last reference.
  std::size_t last = kGroups;
  while (!plan.any(static_cast<KnownGroup>(last - 1))) --last;
  const auto open = [&](KnownGroup g) {
    return g + 1 == last ? std::string("        {\n") : "        if (v <= " + number(plan.ends[g]) + ") {\n";
  };
  const std::string t = numberOf(n("thresholds"), plan.thresholds, "v - 1");
  const std::string value = "*(const double *)((const char *)in + " + n("tested") + "[v - 1])";
  const std::string code = "*(const int *)((const char *)in + " + n("tested") + "[v - 1])";
  const std::string link = n("links") + "[v - " + number(plan.numeric() + 1) + "]";
  if (plan.any(kBelow)) {
    out_ += open(kBelow) +
            "            const double x = " + value + ";\n"
            "            if (" + n("missing") + "(x)) return v;\n"
            "            v = x < " + t + " ? " + n("below") + "[v - 1] : " + n("above") + "[v - 1];\n"
            "            continue;\n"
            "        }\n";
  }
  if (plan.any(kAtMost)) {
    out_ += open(kAtMost) +
            "            const double x = " + value + ";\n"
            "            if (" + n("missing") + "(x)) return v;\n"
            "            v = x <= " + t + (plan.tolerant ? " || x - " + t + " < tolerance" : "") + " ? " + n("below") +
            "[v - 1] : " + n("above") + "[v - 1];\n"
            "            continue;\n"
            "        }\n";
  }
  if (plan.any(kTable)) {
    out_ += open(kTable) +
            "            const size_t k = " + link + ";\n"
            "            const int code = " + code + ";\n"
            "            const unsigned u = (unsigned)code;\n"
            "            size_t c;\n"
            "            if (code == 0) return v;\n"
            "            c = " + n("kids") + "[k + 1 + (u <= " + n("kids") + "[k] ? u : 0u)];\n"
            "            if (c == 0) return v;\n"
            "            v = c;\n"
            "            continue;\n"
            "        }\n";
  }
  if (plan.any(kList)) {
    out_ += open(kList) +
            "            const int code = " + code + ";\n"
            "            const unsigned u = (unsigned)code;\n"
            "            size_t j = " + link + ";\n"
            "            if (code == 0) return v;\n"
            "            while (" + n("named") + "[j] != 0 && " + n("named") + "[j] != u) ++j;\n"
            "            if (" + n("chosen") + "[j] == 0) return v;\n"
            "            v = " + n("chosen") + "[j];\n"
            "            continue;\n"
            "        }\n";
  }
  if (plan.any(kTests)) {
    out_ += open(kTests) +
            "            const size_t c = " + n("pick") + "(in, v" + (tolerance ? ", tolerance" : "") + ");\n"
            "            if (c == 0) return v;\n"
            "            v = c;\n"
            "        }\n";
  }
  out_ += "    }\n}\n";
}

}  // namespace quorvane::classifier::header_text
