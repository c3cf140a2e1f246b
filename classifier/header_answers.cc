// What the header answers: the spread over branches, the distribution, the vote, the numbers.

#include <algorithm>
#include <functional>
#include <string>

#include "classifier/c_text.h"
#include "classifier/header_writer.h"

namespace quorvane::classifier::header_text {

// Each level of NAME_part's table: the total and count of its children's
// weights, where each share is their quotient.
std::string HeaderWriter::openLevel(const std::string& level) const {
  if (!cold_.divide) return "";
  std::string text;
  appendFilled(text, R"c(        level[$l$].total = 0;
        level[$l$].count = 0;
        {
            size_t at = 0;
            $index$ d;
            for (d = $p$_sibling(level[$l$].node, &at); d != 0; d = $p$_sibling(level[$l$].node, &at)) {
                level[$l$].total += $weight$;
                ++level[$l$].count;
            }
        }
)c",
               {{"l", level},
                {"index", index_},
                {"p", p_},
                {"weight", weightOf("d")}});
  return text;
}

void HeaderWriter::writePart(const std::string& what, const std::string& parameters, const std::string& unused,
                             const std::function<std::string(const std::string&, const std::string&)>& leafGives) {
  appendFilled(out_, R"c(
/* $what$ */
static inline double $p$_part(const struct $p$_input *in, $index$ n, double p, $parameters$) {
)c",
               {{"what", what}, {"p", p_}, {"index", index_}, {"parameters", parameters}});
  if (!anyTest()) {
    // Every tree is one leaf: nothing to go down.
    appendFilled(out_, R"c($unused$    n = $p$_reach(in, n, tolerance);
    if ($n_is_leaf$) return $leaf$;
    return 0;
}
)c",
                 {{"unused", unused}, {"p", p_}, {"n_is_leaf", isLeaf("n")}, {"leaf", leafGives("n", "p")}});
    return;
  }
  const std::string share =
      cold_.divide ? "(level[top].total > 0 ? " + weightOf("c") + " / level[top].total : 1.0 / (double)level[top].count)"
                   : storedOf(n("shares"), n("divisors"), cold_.weightStore, cold_.shares, "c");
  appendFilled(out_, R"c(    struct {
        $index$ node;
        size_t at;
        double p;
        double sum;
$divided$    } level[$levels$];
    size_t top = 0;
$unused$    n = $p$_reach(in, n, tolerance);
    if ($n_is_leaf$) return $leaf_p$;
    for (;;) {
        /* Open the subtree of node n for a row of path weight p. */
        level[top].node = n;
        level[top].at = 0;
        level[top].p = p;
        level[top].sum = 0;
$open$        for (;;) {
            const $index$ c = $p$_sibling(level[top].node, &level[top].at);
            if (c == 0) {
                const double sum = level[top].sum;
                if (top == 0) return sum;
                --top;
                level[top].sum += sum;
                continue;
            }
            p = level[top].p * $share$;
            n = $p$_reach(in, c, tolerance);
            if (!($n_is_leaf$)) break;
            {
                /* A product and a sum in two statements, never fused into one. */
                const double part = $leaf_p$;
                level[top].sum += part;
            }
        }
        ++top;
    }
}
)c",
               {{"index", index_},
                {"divided", cold_.divide ? "        double total;\n        size_t count;\n" : ""},
                {"levels", number(partLevels())},
                {"unused", unused},
                {"p", p_},
                {"n_is_leaf", isLeaf("n")},
                {"leaf_p", leafGives("n", "p")},
                {"open", openLevel("top")},
                {"share", share}});
}

void HeaderWriter::writeClassFunctions() {
  const std::string I = index_;
  const std::string members = number(model_.members.size());
  // A leaf's part over its weight, where the parts are held so.
  const std::string portion =
      cold_.portionStore.form == NumberStore::OverOthers
          ? "(double)" + n("portions") + "[e] / " + leafWeightOf("l")
          : storedOf(n("portions"), n("denominators"), cold_.portionStore, cold_.portions, "e");
  appendFilled(out_, R"c(
/* What the distribution of leaf l (0..) gives class k. */
static inline double $p$_portion(size_t l, int k) {
)c",
               {{"p", p_}});
  if (cold_.restShared) {
    appendFilled(out_, R"c(    const size_t e = l;
    const double own = $portion$;
    /* The other classes share the rest equally. */
    return $class_of_l$ == k + 1 ? own : (1 - own) / $others$;
}
)c",
                 {{"p", p_}, {"portion", portion}, {"others", number(classCount() - 1)}, {"class_of_l", classOf("l")}});
  } else if (cold_.ownClassParts) {
    appendFilled(out_, R"c(    const size_t e = l;
    return $class_of_l$ == k + 1 ? $portion$ : 0;
}
)c",
                 {{"p", p_}, {"portion", portion}, {"class_of_l", classOf("l")}});
  } else {
    const std::string start = cold_.partsPerLeaf == 0 ? n("starts") + "[l]" : "l * " + number(cold_.partsPerLeaf);
    const std::string end =
        cold_.partsPerLeaf == 0 ? n("starts") + "[l + 1]" : "(l + 1) * " + number(cold_.partsPerLeaf);
    appendFilled(out_, R"c(    size_t e;
    for (e = $start$; e < $end$; ++e) {
        if ((int)$p$_kinds[e] == k) return $portion$;
    }
    return 0;
}
)c",
                 {{"start", start}, {"end", end}, {"p", p_}, {"portion", portion}});
  }
  const auto leafGives = [this](const std::string& v, const std::string& q) {
    const std::string parts = q + " * " + n("portion") + "(" + leafOf(v) + ", k)";
    if (layout_.scored.empty()) return parts;
    const std::string row = n("scored") + "[" + leafOf(v) + "]";
    return "(scores && " + row + " != 0 ? " + q + " * " + n("scores") + "[" + row + " - 1][k] : " + parts + ")";
  };
  writePart("What the subtree of node n gives class k for a row of path weight p: at the\n"
            " * leaf reached, p times its distribution (its class scores, when `scores` and\n"
            " * it has them); where the row's value is missing, the sum of what each child\n"
            " * gives with p times the child's share, child by child. The subtrees open lie\n"
            " * in a table of " + number(partLevels()) + " levels, the deepest inner node's depth plus 1: no\n"
            " * recursion.",
            "int k, int scores, double tolerance", layout_.scored.empty() ? "    (void)scores;\n" : "", leafGives);
  appendFilled(out_, R"c(
/* What tree m gives each class for *in, in class-code order. */
static inline void $p$_answer(const struct $p$_input *in, $index$ m, double *probability) {
    const struct $p$_member *t = &$p$_members[m];
    const $index$ n = $p$_reach(in, t->root, t->tolerance);
    const int refused = t->whole && $p$_incomplete(in);
    int k;
    for (k = 0; k < $classes$; ++k) {
        if (refused) {
            probability[k] = 0;
        } else if ($n_is_leaf$) {
            probability[k] = $p$_portion($leaf_of_n$, k);
        } else {
            probability[k] = t->spread ? $p$_part(in, n, 1.0, k, 0, t->tolerance) : 0;
        }
    }
}
)c",
               {{"p", p_}, {"index", I}, {"classes", k()}, {"n_is_leaf", isLeaf("n")}, {"leaf_of_n", leafOf("n")}});
  appendFilled(out_, R"c(
/* The class tree m gives *in alone (1..; 0: none): the leaf's where one leaf is
 * reached; else from the leaves' summed parts by the tree's tie margin. */
static inline int $p$_vote(const struct $p$_input *in, $index$ m) {
    const struct $p$_member *t = &$p$_members[m];
    const $index$ n = $p$_reach(in, t->root, t->tolerance);
    double best_sum;
    int best = 0;
    int k;
    if (t->whole && $p$_incomplete(in)) return 0;
    if ($n_is_leaf$) return $class_of_n$;
    if (!t->spread) return 0;
    best_sum = $p$_part(in, n, 1.0, 0, 1, t->tolerance);
    for (k = 1; k < $classes$; ++k) {
        const double sum = $p$_part(in, n, 1.0, k, 1, t->tolerance);
        if (sum - best_sum > t->tie_margin) {
            best = k;
            best_sum = sum;
        }
    }
    /* The first largest: none when no sum is above 0. */
    if (!(t->tie_margin > 0) && !(best_sum > 0)) return 0;
    return best + 1;
}
)c",
               {{"p", p_}, {"index", I}, {"n_is_leaf", isLeaf("n")}, {"class_of_n", classOf(leafOf("n"))}, {"classes", k()}});
  const std::string signature = "(const struct " + n("input") + " *in, double *probability) {\n";
  appendFilled(out_, R"c(
/* Writes what each class gets for *in into probability[0..$p$_class_count - 1], in
 * class-code order. */
static inline void $p$_distribution$signature$)c",
               {{"p", p_}, {"signature", signature}});
  const bool firstLargest = model_.combination != Combination::Single;
  switch (model_.combination) {
    case Combination::Single:
      out_ += "    " + n("answer") + "(in, 0, probability);\n";
      break;
    case Combination::Mean:
      writeMeanOfMembers(index_, n("answer") + "(in, m, part)");
      break;
    case Combination::Vote:
      if (model_.members.size() == 1) {
        out_ += "    " + n("answer") + "(in, 0, probability);\n";
        break;
      }
      writeWeightedVote(index_, n("vote") + "(in, m)");
      break;
    case Combination::Additive:
      break;
  }
  out_ += "}\n";
  appendFilled(out_, R"c(
/* The class code of *in: 1..$p$_class_count in class-code order; 0 for none. */
static inline int $p$_classify(const struct $p$_input *in) {
)c",
               {{"p", p_}});
  if (!firstLargest) {
    out_ += "    return " + n("vote") + "(in, 0);\n}\n";
  } else {
    writeClassifyByDistribution();
  }
  writeClassName();
}

void HeaderWriter::writeMeanOfMembers(const std::string& index, const std::string& answer) {
  appendFilled(out_, R"c(    double part[$classes$];
    double total = 0;
    $index$ m;
    int k;
    for (k = 0; k < $classes$; ++k) probability[k] = 0;
    for (m = 0; m < $members$; ++m) {
        $answer$;
        for (k = 0; k < $classes$; ++k) probability[k] += part[k];
    }
    for (k = 0; k < $classes$; ++k) total += probability[k];
    for (k = 0; k < $classes$; ++k) probability[k] = fabs(total) < 1e-6 ? 0 : probability[k] / total;
)c",
               {{"classes", k()}, {"index", index}, {"members", number(model_.members.size())}, {"answer", answer}});
}

void HeaderWriter::writeWeightedVote(const std::string& index, const std::string& vote) {
  appendFilled(out_, R"c(    double sums[$classes$];
    double largest;
    double total = 0;
    $index$ m;
    int k;
    for (k = 0; k < $classes$; ++k) sums[k] = 0;
    for (m = 0; m < $members$; ++m) {
        const int c = $vote$;
        sums[c == 0 ? 0 : c - 1] += $p$_members[m].weight;
    }
    largest = sums[0];
    for (k = 1; k < $classes$; ++k) {
        if (sums[k] > largest) largest = sums[k];
    }
    for (k = 0; k < $classes$; ++k) {
        probability[k] = exp(sums[k] - largest);
        total += probability[k];
    }
    for (k = 0; k < $classes$; ++k) probability[k] /= total;
)c",
               {{"classes", k()}, {"index", index}, {"members", number(model_.members.size())}, {"p", p_}, {"vote", vote}});
}

void HeaderWriter::writeClassifyByDistribution() {
  appendFilled(out_, R"c(    double probability[$classes$];
    int best = 0;
    int k;
    $p$_distribution(in, probability);
    for (k = 1; k < $classes$; ++k) {
        if (probability[k] > probability[best]) best = k;
    }
    return probability[best] > 0 ? best + 1 : 0;
}
)c",
               {{"classes", k()}, {"p", p_}});
}

void HeaderWriter::writeClassName() {
  appendFilled(out_, R"c(
/* The class of `code` as printed; "" for 0 or a code out of range. */
static inline const char *$p$_class_name(int code) {
    return code >= 1 && code <= $classes$ ? $p$_classes[code - 1] : "";
}
)c",
               {{"classes", k()}, {"p", p_}});
}

void HeaderWriter::writeTermValue(bool numeric, bool nominal, const std::string& attribute,
                                  const std::string& index) {
  if (nominal) {
    appendFilled(out_, R"c($open_indicator$            const int code = $read_code_term_attribute$;
            $index$ i;
            if (code == 0) return $p$_nan();
            for (i = 0; i < term->count; ++i) {
                if ((int)$p$_codes[term->codes + i] == code) x = 1;
            }
        })c",
                 {{"open_indicator", std::string(numeric ? "        if (term->count != 0) {\n" : "        {\n")},
                  {"read_code_term_attribute", readCode(attribute)},
                  {"index", index},
                  {"p", p_}});
    out_ += numeric ? " else {\n" : "\n";
  } else {
    out_ += "        {\n";
  }
  if (numeric) {
    appendFilled(out_, R"c(            x = $read_number_term_attribute$;
            if ($p$_missing(x)) return $p$_nan();
        }
)c",
                 {{"read_number_term_attribute", readNumber(attribute)}, {"p", p_}});
  }
  if (!numeric && !nominal) out_ += "            (void)in;\n        }\n";
}

void HeaderWriter::writeLinear() {
  const std::string I = index_;
  const bool numeric = anyAttribute(true);
  const bool nominal = anyAttribute(false);
  appendFilled(out_, R"c(
/* Linear model m for *in; NAN when the value of one of its terms is missing. */
static inline double $p$_linear(const struct $p$_input *in, $index$ m) {
    const struct $p$_model *model = &$p$_models[m];
    double sum = 0;
    $index$ t;
    for (t = model->terms; t < model->terms + model->count; ++t) {
        const struct $p$_term *term = &$p$_terms[t];
        double x = 0;
)c",
               {{"index", index_}, {"p", p_}});
  writeTermValue(numeric, nominal, "term->attribute - 1", I);
  appendFilled(out_, R"c(        x *= term->coefficient;
        sum += x;
    }
    return sum + model->intercept;
}
)c",
               {});
}

std::string HeaderWriter::leafNumber(const std::string& v) const {
  const std::string row = leafOf(v);
  const std::string outcome = numberOf(n("outcomes"), known_.outcomes, row);
  if (layout_.models.empty()) return outcome;
  // Appended piece by piece: gcc 12 warns falsely of an overlap in a
  // literal + string (-Wrestrict) in release builds.
  std::string text = "(";
  text += n("linked");
  text += "[" + row + "] != 0 ? " + n("linear") + "(in, (" + index_ + ")(" + n("linked") + "[" + row + "] - 1)) : ";
  text += outcome;
  return text + ")";
}

void HeaderWriter::writeNumberFunctions() {
  const std::string I = index_;
  if (!layout_.models.empty()) writeLinear();
  const std::string leafValue = leafNumber("n");
  writePart("What the subtree of node n gives a row of path weight p: at the leaf\n"
            " * reached, p times its number; where the row's value is missing, the sum of\n"
            " * what each child gives with p times the child's share, child by child. The\n"
            " * subtrees open lie in a table of " + number(partLevels()) + " levels, the deepest inner node's\n"
            " * depth plus 1: no recursion.",
            "double tolerance", "", [this](const std::string& v, const std::string& q) { return q + " * " + leafNumber(v); });
  appendFilled(out_, R"c(
/* The number tree m gives *in; NAN where a missing value leaves it none. */
static inline double $p$_estimate(const struct $p$_input *in, $index$ m) {
    const struct $p$_member *t = &$p$_members[m];
    const $index$ n = $p$_reach(in, t->root, t->tolerance);
    if (t->whole && $p$_incomplete(in)) return $p$_nan();
    if ($n_is_leaf$) return $leaf_value$;
    return t->spread ? $p$_part(in, n, 1.0, t->tolerance) : $p$_nan();
}
)c",
               {{"p", p_}, {"index", I}, {"n_is_leaf", isLeaf("n")}, {"leaf_value", leafValue}});
  const std::string members = number(model_.members.size());
  appendFilled(out_, R"c(
/* The number the model gives *in; NAN for none. */
static inline double $p$_predict(const struct $p$_input *in) {
)c",
               {{"p", p_}});
  out_ += numberCombination(n("estimate"), I);
}

std::string HeaderWriter::numberCombination(const std::string& tree, const std::string& index) const {
  const std::string members = number(model_.members.size());
  switch (model_.combination) {
    case Combination::Mean:
      return "    double sum = 0;\n"
             "    " +
             index +
             " m;\n"
             "    for (m = 0; m < " +
             members + "; ++m) sum += " + tree +
             "(in, m);\n"
             "    return sum / " +
             members + ";\n}\n";
    case Combination::Additive:
      return "    double prediction = " + doubleText(model_.constant) +
             ";\n"
             "    " +
             index +
             " m;\n"
             "    for (m = 0; m < " +
             members +
             "; ++m) {\n"
             "        const double step = " +
             tree + "(in, m) * " + doubleText(model_.shrinkage) +
             ";\n"
             "        prediction += step;\n"
             "    }\n"
             "    return prediction;\n}\n";
    default:
      return "    return " + tree + "(in, 0);\n}\n";
  }
}

std::string HeaderWriter::walkOf(const std::string& member) const {
  const bool tolerance = walkTakesTolerance();
  if (model_.members.size() == 1) {
    return n("walk") + "(in, " + number(root(0)) +
           (tolerance ? ", " + doubleText(model_.members[0].splitTolerance) : "") + ")";
  }
  return n("walk") + "(in, " + n("members") + "[" + member + "].root" +
         (tolerance ? ", " + n("members") + "[" + member + "].tolerance" : "") + ")";
}

std::string HeaderWriter::refusedOf(const std::string& member) const {
  if (membersThat(MissingValues::RowRefused) == 0) return "0";
  if (model_.members.size() == 1) return n("incomplete") + "(in)";
  std::string text = "(";  // piece by piece, as in leafNumber
  text += n("members");
  text += "[" + member + "].whole && " + n("incomplete") + "(in))";
  return text;
}

std::string HeaderWriter::orRefused() const {
  return membersThat(MissingValues::RowRefused) == 0 ? "" : " || " + refusedOf(model_.members.size() == 1 ? "0" : "m");
}

void HeaderWriter::writeKnownClassFunction() {
  const std::string K = k();
  const std::string members = number(model_.members.size());
  const std::string head = "\n/* The class code of *in as " + n("classify") +
                           " gives it where every value on the\n"
                           " * row's way (through every tree) is known; 0 at the first one missing. */\n"
                           "static inline int " +
                           n("classify_known") + "(const struct " + n("input") + " *in) {\n";
  if (model_.combination == Combination::Single) {
    appendFilled(out_, R"c($head$    const size_t v = $walk_of_0$;
    if (!($v_is_leaf$)$or_refused$) return 0;
    return $class_of_v$;
}
)c",
                 {{"head", head},
                  {"walk_of_0", walkOf("0")},
                  {"v_is_leaf", isLeaf("v")},
                  {"or_refused", orRefused()},
                  {"p", p_},
                  {"class_of_v", classOf(leafOf("v"))}});
    return;
  }
  if (model_.combination == Combination::Vote && model_.members.size() == 1) {
    // The first largest of the leaf's distribution; 0 when none is above 0.
    appendFilled(out_, R"c($head$    const size_t v = $walk_of_0$;
    double best_part;
    int best = 0;
    int k;
    if (!($v_is_leaf$)$or_refused$) return 0;
    best_part = $p$_portion($leaf_of_v$, 0);
    for (k = 1; k < $classes$; ++k) {
        const double part = $p$_portion($leaf_of_v$, k);
        if (part > best_part) {
            best = k;
            best_part = part;
        }
    }
    return best_part > 0 ? best + 1 : 0;
}
)c",
                 {{"head", head},
                  {"walk_of_0", walkOf("0")},
                  {"v_is_leaf", isLeaf("v")},
                  {"or_refused", orRefused()},
                  {"p", p_},
                  {"leaf_of_v", leafOf("v")},
                  {"classes", K}});
    return;
  }
  if (model_.combination == Combination::Vote) {
    appendFilled(out_, R"c(
/* The class tree m votes for *in (0: none); -1 at a missing value on its way. */
static inline int $p$_ballot(const struct $p$_input *in, size_t m) {
    const size_t v = $walk_of_m$;
    if (!($v_is_leaf$)) return -1;
    if ($refused_of_m$) return 0;
    return $class_of_v$;
}
)c",
                 {{"p", p_},
                  {"walk_of_m", walkOf("m")},
                  {"v_is_leaf", isLeaf("v")},
                  {"refused_of_m", refusedOf("m")},
                  {"class_of_v", classOf(leafOf("v"))}});
    // The arithmetic of NAME_distribution and NAME_classify, step for step.
    appendFilled(out_, R"c($head$    double sums[$classes$];
    double probability[$classes$];
    double largest;
    double total = 0;
    size_t m;
    int best = 0;
    int k;
    for (k = 0; k < $classes$; ++k) sums[k] = 0;
    for (m = 0; m < $members$; ++m) {
        const int c = $p$_ballot(in, m);
        if (c < 0) return 0;
        sums[c == 0 ? 0 : c - 1] += $p$_members[m].weight;
    }
    largest = sums[0];
    for (k = 1; k < $classes$; ++k) {
        if (sums[k] > largest) largest = sums[k];
    }
    for (k = 0; k < $classes$; ++k) {
        probability[k] = exp(sums[k] - largest);
        total += probability[k];
    }
    for (k = 0; k < $classes$; ++k) probability[k] /= total;
    for (k = 1; k < $classes$; ++k) {
        if (probability[k] > probability[best]) best = k;
    }
    return probability[best] > 0 ? best + 1 : 0;
}
)c",
                 {{"head", head}, {"classes", K}, {"members", members}, {"p", p_}});
    return;
  }
  // Mean: the members' distributions summed in order, then divided by the
  // total, as NAME_distribution does.
  appendFilled(out_, R"c($head$    double probability[$classes$];
    double total = 0;
    size_t m;
    int best = 0;
    int k;
    for (k = 0; k < $classes$; ++k) probability[k] = 0;
    for (m = 0; m < $members$; ++m) {
        const size_t v = $walk_of_m$;
        const int refused = $refused_of_m$;
        if (!($v_is_leaf$)) return 0;
        for (k = 0; k < $classes$; ++k) probability[k] += refused ? 0 : $p$_portion($leaf_of_v$, k);
    }
    for (k = 0; k < $classes$; ++k) total += probability[k];
    for (k = 0; k < $classes$; ++k) probability[k] = fabs(total) < 1e-6 ? 0 : probability[k] / total;
    for (k = 1; k < $classes$; ++k) {
        if (probability[k] > probability[best]) best = k;
    }
    return probability[best] > 0 ? best + 1 : 0;
}
)c",
               {{"head", head},
                {"classes", K},
                {"members", members},
                {"walk_of_m", walkOf("m")},
                {"refused_of_m", refusedOf("m")},
                {"v_is_leaf", isLeaf("v")},
                {"p", p_},
                {"leaf_of_v", leafOf("v")}});
}

void HeaderWriter::writeKnownNumberFunctions() {
  const std::string value = leafNumber("v");
  appendFilled(out_, R"c(
/* The number tree m gives *in with every value on its way known; NAN at the
 * first one missing. */
static inline double $p$_guess(const struct $p$_input *in, size_t m) {
    const size_t v = $walk_of_m$;
)c",
               {{"p", p_}, {"walk_of_m", walkOf("m")}});
  if (model_.members.size() == 1) out_ += "    (void)m;\n";
  appendFilled(out_, R"c(    if (!($v_is_leaf$)$or_refused$) return $p$_nan();
    return $value$;
}
)c",
               {{"v_is_leaf", isLeaf("v")}, {"or_refused", orRefused()}, {"p", p_}, {"value", value}});
  const std::string members = number(model_.members.size());
  appendFilled(out_, R"c(
/* The number $p$_predict gives *in where every value on the row's way
 * (through every tree) is known; NAN at the first one missing. */
static inline double $p$_predict_known(const struct $p$_input *in) {
)c",
               {{"p", p_}});
  out_ += numberCombination(n("guess"), "size_t");
}

}  // namespace quorvane::classifier::header_text
