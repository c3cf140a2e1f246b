// What the header answers: the spread over branches, the distribution, the vote, the numbers.

#include "classifier/header_writer.h"

#include <string>

#include "classifier/c_text.h"

namespace quorvane::classifier::header_text {

std::string HeaderWriter::sumLocals() const {
  if (!anyTest()) return "";
  return std::string("    double sum = 0;\n") + (cold_.divide ? "    double total = 0;\n    size_t count = 0;\n" : "") +
         "    size_t at = 0;\n    " + index_ + " c;\n";
}

std::string HeaderWriter::sumOfChildren(const std::string& arguments) const {
  if (!anyTest()) return "    return 0;\n";
  const std::string each = "    for (c = " + n("sibling") + "(n, &at); c != 0; c = " + n("sibling") + "(n, &at)) {\n";
  if (!cold_.divide) {
    return each +
           "        sum += " + n("part") + "(in, c, p * " + storedOf(n("shares"), n("divisors"), cold_.weightStore, cold_.shares, "c") +
           ", " + arguments + ");\n"
           "    }\n"
           "    return sum;\n";
  }
  const std::string weight = storedOf(n("weights"), n("divisors"), cold_.weightStore, cold_.weights, "c");
  return each +
         "        total += " + weight + ";\n"
         "        ++count;\n"
         "    }\n"
         "    at = 0;\n" + each +
         "        const double share = total > 0 ? " + weight + " / total : 1.0 / (double)count;\n"
         "        sum += " + n("part") + "(in, c, p * share, " + arguments + ");\n"
         "    }\n"
         "    return sum;\n";
}

void HeaderWriter::writeClassFunctions() {
  const std::string I = index_;
  const std::string members = number(model_.members.size());
  const std::string portion = storedOf(n("portions"), n("denominators"), cold_.portionStore, cold_.portions, "e");
  appendFilled(out_, R"c(
/* What the distribution of leaf l (0..) gives class k. */
static inline double $p$_portion(size_t l, int k) {
)c", {{"p", p_}});
  if (cold_.ownClassParts) {
    out_ += "    const size_t e = l;\n"
            "    return (int)" + n("answers") + "[l] == k + 1 ? " + portion + " : 0;\n"
            "}\n";
  } else {
    const std::string start = cold_.partsPerLeaf == 0 ? n("starts") + "[l]" : "l * " + number(cold_.partsPerLeaf);
    const std::string end = cold_.partsPerLeaf == 0 ? n("starts") + "[l + 1]" : "(l + 1) * " + number(cold_.partsPerLeaf);
    out_ += "    size_t e;\n"
            "    for (e = " + start + "; e < " + end + "; ++e) {\n"
            "        if ((int)" + n("kinds") + "[e] == k) return " + portion + ";\n"
            "    }\n"
            "    return 0;\n"
            "}\n";
  }
  const std::string scoresOf =
      layout_.scored.empty() ? std::string()
                             : "        if (scores && " + n("scored") + "[" + leafOf("n") + "] != 0) return p * " +
                                   n("scores") + "[" + n("scored") + "[" + leafOf("n") + "] - 1][k];\n";
  out_ += "\n/* What the subtree of node n gives class k for a row of path weight p: at the\n"
          " * leaf reached, p times its distribution (its class scores, when `scores` and\n"
          " * it has them); where the row's value is missing, the sum of what each child\n"
          " * gives with p times the child's share, child by child. */\n"
          "static inline double " + n("part") + "(const struct " + n("input") + " *in, " + I +
          " n, double p, int k, int scores, double tolerance) {\n" +
          sumLocals() +
          (layout_.scored.empty() ? "    (void)scores;\n" : "") +
          "    n = " + n("reach") + "(in, n, tolerance);\n"
          "    if (" + isLeaf("n") + ") {\n" + scoresOf +
          "        return p * " + n("portion") + "(" + leafOf("n") + ", k);\n"
          "    }\n" +
          sumOfChildren("k, scores, tolerance") + "}\n";
  out_ += "\n/* What tree m gives each class for *in, in class-code order. */\n"
          "static inline void " + n("answer") + "(const struct " + n("input") + " *in, " + I +
          " m, double *probability) {\n"
          "    const struct " + n("member") + " *t = &" + n("members") + "[m];\n"
          "    const " + I + " n = " + n("reach") + "(in, t->root, t->tolerance);\n"
          "    const int refused = t->whole && " + n("incomplete") + "(in);\n"
          "    int k;\n"
          "    for (k = 0; k < " + k() + "; ++k) {\n"
          "        if (refused) {\n"
          "            probability[k] = 0;\n"
          "        } else if (" + isLeaf("n") + ") {\n"
          "            probability[k] = " + n("portion") + "(" + leafOf("n") + ", k);\n"
          "        } else {\n"
          "            probability[k] = t->spread ? " + n("part") + "(in, n, 1.0, k, 0, t->tolerance) : 0;\n"
          "        }\n"
          "    }\n"
          "}\n";
  out_ += "\n/* The class tree m gives *in alone (1..; 0: none): the leaf's where one leaf is\n"
          " * reached; else from the leaves' summed parts by the tree's tie margin. */\n"
          "static inline int " + n("vote") + "(const struct " + n("input") + " *in, " + I + " m) {\n"
          "    const struct " + n("member") + " *t = &" + n("members") + "[m];\n"
          "    const " + I + " n = " + n("reach") + "(in, t->root, t->tolerance);\n"
          "    double best_sum;\n"
          "    int best = 0;\n"
          "    int k;\n"
          "    if (t->whole && " + n("incomplete") + "(in)) return 0;\n"
          "    if (" + isLeaf("n") + ") return (int)" + n("answers") + "[" + leafOf("n") + "];\n"
          "    if (!t->spread) return 0;\n"
          "    best_sum = " + n("part") + "(in, n, 1.0, 0, 1, t->tolerance);\n"
          "    for (k = 1; k < " + k() + "; ++k) {\n"
          "        const double sum = " + n("part") + "(in, n, 1.0, k, 1, t->tolerance);\n"
          "        if (sum - best_sum > t->tie_margin) {\n"
          "            best = k;\n"
          "            best_sum = sum;\n"
          "        }\n"
          "    }\n"
          "    /* The first largest: none when no sum is above 0. */\n"
          "    if (!(t->tie_margin > 0) && !(best_sum > 0)) return 0;\n"
          "    return best + 1;\n"
          "}\n";
  const std::string signature = "(const struct " + n("input") + " *in, double *probability) {\n";
  out_ += "\n/* Writes what each class gets for *in into probability[0.." + n("class_count") + " - 1], in\n"
          " * class-code order. */\n"
          "static inline void " + n("distribution") + signature;
  const bool firstLargest = model_.combination != Combination::Single;
  switch (model_.combination) {
    case Combination::Single:
      out_ += "    " + n("answer") + "(in, 0, probability);\n";
      break;
    case Combination::Mean:
      appendFilled(out_, R"c(    double part[$classes$];
    double total = 0;
    $index$ m;
    int k;
    for (k = 0; k < $classes$; ++k) probability[k] = 0;
    for (m = 0; m < $members$; ++m) {
        $p$_answer(in, m, part);
        for (k = 0; k < $classes$; ++k) probability[k] += part[k];
    }
    for (k = 0; k < $classes$; ++k) total += probability[k];
    for (k = 0; k < $classes$; ++k) probability[k] = fabs(total) < 1e-6 ? 0 : probability[k] / total;
)c", {{"classes", k()}, {"index", index_}, {"members", members}, {"p", p_}});
      break;
    case Combination::Vote:
      if (model_.members.size() == 1) {
        out_ += "    " + n("answer") + "(in, 0, probability);\n";
        break;
      }
      appendFilled(out_, R"c(    double sums[$classes$];
    double largest;
    double total = 0;
    $index$ m;
    int k;
    for (k = 0; k < $classes$; ++k) sums[k] = 0;
    for (m = 0; m < $members$; ++m) {
        const int c = $p$_vote(in, m);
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
)c", {{"classes", k()}, {"index", index_}, {"members", members}, {"p", p_}});
      break;
    case Combination::Additive:
      break;
  }
  out_ += "}\n";
  appendFilled(out_, R"c(
/* The class code of *in: 1..$p$_class_count in class-code order; 0 for none. */
static inline int $p$_classify(const struct $p$_input *in) {
)c", {{"p", p_}});
  if (!firstLargest) {
    out_ += "    return " + n("vote") + "(in, 0);\n}\n";
  } else {
    appendFilled(out_, R"c(    double probability[$classes$];
    int best = 0;
    int k;
    $p$_distribution(in, probability);
    for (k = 1; k < $classes$; ++k) {
        if (probability[k] > probability[best]) best = k;
    }
    return probability[best] > 0 ? best + 1 : 0;
}
)c", {{"classes", k()}, {"p", p_}});
  }
  appendFilled(out_, R"c(
/* The class of `code` as printed; "" for 0 or a code out of range. */
static inline const char *$p$_class_name(int code) {
    return code >= 1 && code <= $classes$ ? $p$_classes[code - 1] : "";
}
)c", {{"classes", k()}, {"p", p_}});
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
)c", {{"index", index_}, {"p", p_}});
  if (nominal) {
    out_ += std::string(numeric ? "        if (term->count != 0) {\n" : "        {\n") +
            "            const int code = " + readCode("term->attribute - 1") + ";\n"
            "            " + I + " i;\n"
            "            if (code == 0) return " + n("nan") + "();\n"
            "            for (i = 0; i < term->count; ++i) {\n"
            "                if ((int)" + n("codes") + "[term->codes + i] == code) x = 1;\n"
            "            }\n"
            "        }";
    out_ += numeric ? " else {\n" : "\n";
  } else {
    out_ += "        {\n";
  }
  if (numeric) {
    out_ += "            x = " + readNumber("term->attribute - 1") + ";\n"
            "            if (" + n("missing") + "(x)) return " + n("nan") + "();\n"
            "        }\n";
  }
  if (!numeric && !nominal) out_ += "            (void)in;\n        }\n";
  appendFilled(out_, R"c(        x *= term->coefficient;
        sum += x;
    }
    return sum + model->intercept;
}
)c", {});
}

std::string HeaderWriter::leafNumber(const std::string& v) const {
  const std::string row = leafOf(v);
  const std::string outcome = numberOf(n("outcomes"), known_.outcomes, row);
  if (layout_.models.empty()) return outcome;
  return "(" + n("linked") + "[" + row + "] != 0 ? " + n("linear") + "(in, (" + index_ + ")(" + n("linked") + "[" + row +
         "] - 1)) : " + outcome + ")";
}

void HeaderWriter::writeNumberFunctions() {
  const std::string I = index_;
  if (!layout_.models.empty()) writeLinear();
  const std::string leafValue = leafNumber("n");
  out_ += "\n/* What the subtree of node n gives a row of path weight p: at the leaf\n"
          " * reached, p times its number; where the row's value is missing, the sum of\n"
          " * what each child gives with p times the child's share, child by child. */\n"
          "static inline double " + n("part") + "(const struct " + n("input") + " *in, " + I +
          " n, double p, double tolerance) {\n" +
          sumLocals() +
          "    n = " + n("reach") + "(in, n, tolerance);\n"
          "    if (" + isLeaf("n") + ") return p * " + leafValue + ";\n" +
          sumOfChildren("tolerance") + "}\n";
  out_ += "\n/* The number tree m gives *in; NAN where a missing value leaves it none. */\n"
          "static inline double " + n("estimate") + "(const struct " + n("input") + " *in, " + I + " m) {\n"
          "    const struct " + n("member") + " *t = &" + n("members") + "[m];\n"
          "    const " + I + " n = " + n("reach") + "(in, t->root, t->tolerance);\n"
          "    if (t->whole && " + n("incomplete") + "(in)) return " + n("nan") + "();\n"
          "    if (" + isLeaf("n") + ") return " + leafValue + ";\n"
          "    return t->spread ? " + n("part") + "(in, n, 1.0, t->tolerance) : " + n("nan") + "();\n"
          "}\n";
  const std::string members = number(model_.members.size());
  appendFilled(out_, R"c(
/* The number the model gives *in; NAN for none. */
static inline double $p$_predict(const struct $p$_input *in) {
)c", {{"p", p_}});
  out_ += numberCombination(n("estimate"), I);
}

std::string HeaderWriter::numberCombination(const std::string& tree, const std::string& index) const {
  const std::string members = number(model_.members.size());
  switch (model_.combination) {
    case Combination::Mean:
      return "    double sum = 0;\n"
             "    " + index + " m;\n"
             "    for (m = 0; m < " + members + "; ++m) sum += " + tree + "(in, m);\n"
             "    return sum / " + members + ";\n}\n";
    case Combination::Additive:
      return "    double prediction = " + doubleText(model_.constant) + ";\n"
             "    " + index + " m;\n"
             "    for (m = 0; m < " + members + "; ++m) {\n"
             "        const double step = " + tree + "(in, m) * " + doubleText(model_.shrinkage) + ";\n"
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
    return n("walk") + "(in, " + number(root(0)) + (tolerance ? ", " + doubleText(model_.members[0].splitTolerance) : "") + ")";
  }
  return n("walk") + "(in, " + n("members") + "[" + member + "].root" + (tolerance ? ", " + n("members") + "[" + member + "].tolerance" : "") + ")";
}

std::string HeaderWriter::refusedOf(const std::string& member) const {
  if (membersThat(MissingValues::RowRefused) == 0) return "0";
  if (model_.members.size() == 1) return n("incomplete") + "(in)";
  return "(" + n("members") + "[" + member + "].whole && " + n("incomplete") + "(in))";
}

std::string HeaderWriter::orRefused() const {
  return membersThat(MissingValues::RowRefused) == 0 ? "" : " || " + refusedOf(model_.members.size() == 1 ? "0" : "m");
}

void HeaderWriter::writeKnownClassFunction() {
  const std::string K = k();
  const std::string members = number(model_.members.size());
  const std::string head = "\n/* The class code of *in as " + n("classify") + " gives it where every value on the\n"
                           " * row's way (through every tree) is known; 0 at the first one missing. */\n"
                           "static inline int " + n("classify_known") + "(const struct " + n("input") + " *in) {\n";
  if (model_.combination == Combination::Single) {
    out_ += head +
            "    const size_t v = " + walkOf("0") + ";\n"
            "    if (!(" + isLeaf("v") + ")" + orRefused() + ") return 0;\n"
            "    return (int)" + n("answers") + "[" + leafOf("v") + "];\n"
            "}\n";
    return;
  }
  if (model_.combination == Combination::Vote && model_.members.size() == 1) {
    // The first largest of the leaf's distribution; 0 when none is above 0.
    out_ += head +
            "    const size_t v = " + walkOf("0") + ";\n"
            "    double best_part;\n"
            "    int best = 0;\n"
            "    int k;\n"
            "    if (!(" + isLeaf("v") + ")" + orRefused() + ") return 0;\n"
            "    best_part = " + n("portion") + "(" + leafOf("v") + ", 0);\n"
            "    for (k = 1; k < " + K + "; ++k) {\n"
            "        const double part = " + n("portion") + "(" + leafOf("v") + ", k);\n"
            "        if (part > best_part) {\n"
            "            best = k;\n"
            "            best_part = part;\n"
            "        }\n"
            "    }\n"
            "    return best_part > 0 ? best + 1 : 0;\n"
            "}\n";
    return;
  }
  if (model_.combination == Combination::Vote) {
    out_ += "\n/* The class tree m votes for *in (0: none); -1 at a missing value on its way. */\n"
            "static inline int " + n("ballot") + "(const struct " + n("input") + " *in, size_t m) {\n"
            "    const size_t v = " + walkOf("m") + ";\n"
            "    if (!(" + isLeaf("v") + ")) return -1;\n"
            "    if (" + refusedOf("m") + ") return 0;\n"
            "    return (int)" + n("answers") + "[" + leafOf("v") + "];\n"
            "}\n";
    // The arithmetic of NAME_distribution and NAME_classify, step for step.
    out_ += head +
            "    double sums[" + K + "];\n"
            "    double probability[" + K + "];\n"
            "    double largest;\n"
            "    double total = 0;\n"
            "    size_t m;\n"
            "    int best = 0;\n"
            "    int k;\n"
            "    for (k = 0; k < " + K + "; ++k) sums[k] = 0;\n"
            "    for (m = 0; m < " + members + "; ++m) {\n"
            "        const int c = " + n("ballot") + "(in, m);\n"
            "        if (c < 0) return 0;\n"
            "        sums[c == 0 ? 0 : c - 1] += " + n("members") + "[m].weight;\n"
            "    }\n"
            "    largest = sums[0];\n"
            "    for (k = 1; k < " + K + "; ++k) {\n"
            "        if (sums[k] > largest) largest = sums[k];\n"
            "    }\n"
            "    for (k = 0; k < " + K + "; ++k) {\n"
            "        probability[k] = exp(sums[k] - largest);\n"
            "        total += probability[k];\n"
            "    }\n"
            "    for (k = 0; k < " + K + "; ++k) probability[k] /= total;\n"
            "    for (k = 1; k < " + K + "; ++k) {\n"
            "        if (probability[k] > probability[best]) best = k;\n"
            "    }\n"
            "    return probability[best] > 0 ? best + 1 : 0;\n"
            "}\n";
    return;
  }
  // Mean: the members' distributions summed in order, then divided by the
  // total, as NAME_distribution does.
  out_ += head +
          "    double probability[" + K + "];\n"
          "    double total = 0;\n"
          "    size_t m;\n"
          "    int best = 0;\n"
          "    int k;\n"
          "    for (k = 0; k < " + K + "; ++k) probability[k] = 0;\n"
          "    for (m = 0; m < " + members + "; ++m) {\n"
          "        const size_t v = " + walkOf("m") + ";\n"
          "        const int refused = " + refusedOf("m") + ";\n"
          "        if (!(" + isLeaf("v") + ")) return 0;\n"
          "        for (k = 0; k < " + K + "; ++k) probability[k] += refused ? 0 : " + n("portion") + "(" + leafOf("v") + ", k);\n"
          "    }\n"
          "    for (k = 0; k < " + K + "; ++k) total += probability[k];\n"
          "    for (k = 0; k < " + K + "; ++k) probability[k] = fabs(total) < 1e-6 ? 0 : probability[k] / total;\n"
          "    for (k = 1; k < " + K + "; ++k) {\n"
          "        if (probability[k] > probability[best]) best = k;\n"
          "    }\n"
          "    return probability[best] > 0 ? best + 1 : 0;\n"
          "}\n";
}

void HeaderWriter::writeKnownNumberFunctions() {
  const std::string value = leafNumber("v");
  out_ += "\n/* The number tree m gives *in with every value on its way known; NAN at the\n"
          " * first one missing. */\n"
          "static inline double " + n("guess") + "(const struct " + n("input") + " *in, size_t m) {\n"
          "    const size_t v = " + walkOf("m") + ";\n";
  if (model_.members.size() == 1) out_ += "    (void)m;\n";
  out_ += "    if (!(" + isLeaf("v") + ")" + orRefused() + ") return " + n("nan") + "();\n"
          "    return " + value + ";\n"
          "}\n";
  const std::string members = number(model_.members.size());
  appendFilled(out_, R"c(
/* The number $p$_predict gives *in where every value on the row's way
 * (through every tree) is known; NAN at the first one missing. */
static inline double $p$_predict_known(const struct $p$_input *in) {
)c", {{"p", p_}});
  out_ += numberCombination(n("guess"), "size_t");
}

}  // namespace quorvane::classifier::header_text
