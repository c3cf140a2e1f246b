// The header of the other tree families: an alternating tree (the values of
// every node whose tests all hold, summed per class), and a tree whose
// leaves name models of classes (logistic functions, naive-Bayes counts)
// that compute the leaf's distribution for the row. Both walk one table of
// the nodes in printed order, each node's subtree ending where its row says.

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "classifier/c_text.h"
#include "classifier/header_plan.h"
#include "classifier/header_writer.h"

namespace quorvane::classifier::header_text {
namespace {


// The first member: an ensemble's are of one family, of one split tolerance.
const Tree& firstMember(const Model& model) { return model.members.front(); }

bool alternating(const Model& model) { return firstMember(model).kind == printout::MemberKind::Alternating; }

// Whether the model is an ensemble of these trees (averaged or voted, its
// members of one family, as the reader checks): the members are written one
// after another in each table.
bool ensemble(const Model& model) {
  return model.members.size() > 1 || model.combination != printout::Combination::Single;
}

bool anyModel(const Model& model, bool naiveBayes) {
  return std::any_of(model.members.begin(), model.members.end(), [naiveBayes](const Tree& tree) {
    return std::any_of(tree.classModels.begin(), tree.classModels.end(),
                       [naiveBayes](const printout::ClassModel& m) { return m.naiveBayes == naiveBayes; });
  });
}

bool anyNode(const Model& model, bool (*is)(const Node&)) {
  return std::any_of(model.members.begin(), model.members.end(),
                     [is](const Tree& tree) { return std::any_of(tree.nodes.begin(), tree.nodes.end(), is); });
}

// A functional tree's splits on constructed values, and its leaves of one
// class (no model of their own).
bool anyConstructedSplit(const Model& model) {
  return anyNode(model, [](const Node& node) { return node.splitModel != 0; });
}

bool anyClassLeaf(const Model& model) {
  if (alternating(model)) return false;
  return anyNode(model, [](const Node& node) { return node.leaf && node.classModel == 0; });
}

// Where each member's nodes and models start in the tables of all of them.
struct Places {
  std::vector<std::size_t> nodes;
  std::vector<std::size_t> models;
  std::size_t nodeCount = 0;
  std::size_t modelCount = 0;
};

Places placesOf(const Model& model) {
  Places places;
  for (const Tree& tree : model.members) {
    places.nodes.push_back(places.nodeCount);
    places.models.push_back(places.modelCount);
    places.nodeCount += tree.nodes.size();
    places.modelCount += tree.classModels.size();
  }
  return places;
}

// "member 2, " before what a table's comment names in an ensemble.
std::string memberWords(const Model& model, std::size_t member) {
  return ensemble(model) ? "member " + std::to_string(member + 1) + ", " : std::string();
}

}  // namespace

bool HeaderWriter::familyModel(const Model& model) {
  return std::any_of(model.members.begin(), model.members.end(), [](const Tree& tree) {
    return tree.kind == printout::MemberKind::Alternating || !tree.classModels.empty();
  });
}

std::vector<std::string> HeaderWriter::familyExplanation() const {
  std::vector<std::string> out;
  const Tree& tree = firstMember(model_);
  if (ensemble(model_)) {
    const bool mean = model_.combination == printout::Combination::Mean;
    out.push_back("An ensemble of " + number(model_.members.size()) + " such trees, one after another in " +
                  n("steps") + " from the roots " + n("members") + " lists; each is written as below. " +
                  (mean ? "The distribution is the mean of the members' distributions"
                        : "Each member votes its class (its first largest sum) with its weight in " + n("weights") +
                              "; the probabilities are exp(votes - the largest) normalised") +
                  " (" + n("answer") + "). A member that gives a row no answer gives the ensemble none.");
  }
  if (alternating(model_)) {
    out.push_back("An alternating tree: each class's sum starts at the root's value, and every node whose test and "
                  "whose ancestors' tests all hold for the row adds its value (in " + n("scores") +
                  "); a value missing at a test holds neither branch, so the row skips that splitter and every "
                  "node under it, as the learner does. The probabilities are exp(sum) normalised; a tree of two "
                  "classes prints one value s a node, P(first) = 1/(1+e^s), held here as the sums -s/2 and s/2.");
  } else {
    out.push_back("One tree whose leaves name models of classes (in " + n("steps") +
                  "): the first branch whose test holds is taken down to a leaf, and the leaf's model gives the "
                  "distribution for the row. A value missing at a split would be shared by weights the printout "
                  "does not hold: there is no answer, " + n("classify") + " gives 0 and " + n("distribution") +
                  " all 0.");
    if (anyModel(model_, false)) {
      out.push_back("A logistic leaf: F[c] = the intercept + the sum of each coefficient times its value (a "
                    "`[A=V]` term 1 when A is V, else 0), per class; the probabilities exp(F) normalised. The "
                    "coefficients are the printed ones (2 decimals): probabilities can differ slightly from the "
                    "learner's. A value missing in a term: no answer (the learner puts a mean in its place that "
                    "the printout does not hold).");
    }
    if (anyConstructedSplit(model_)) {
      out.push_back("A split on a constructed value `Nc#i` compares the probability of class c (from 0, in class-code "
                    "order) that its logistic model `FT_Nc#i` gives the row, computed as a leaf's; a value missing in "
                    "that model's terms holds neither branch: no answer.");
    }
    if (anyClassLeaf(model_)) {
      out.push_back("A leaf `Class=c` gives class c (from 0, in class-code order) probability 1.");
    }
    if (anyModel(model_, true)) {
      out.push_back("A naive-Bayes leaf: P(c) is proportional to its prior times, for each attribute of known "
                    "value, the count of the value's label and class over the class's total (the counts hold the "
                    "Laplace 1); a missing value is skipped there. A number's label is the interval (low, high] "
                    "that holds it.");
    }
    if (tree.splitTolerance > 0) {
      out.push_back("A test `<= t` holds when the value is at most t or below t by less than " +
                    doubleText(tree.splitTolerance) + "; `> t` holds when that one does not.");
    }
  }
  out.push_back("The class: the first with the largest probability; 0 when there is no answer. " + n("classify_known") +
                " is " + n("classify") + " where every value the answer reads is known, and 0 at a missing one; "
                "neither recurses.");
  return out;
}

void HeaderWriter::writeFamilyTables() {
  const Places places = placesOf(model_);
  const std::size_t count = places.nodeCount;
  const std::size_t classes = classCount();
  std::size_t largest = count;
  for (const Tree& tree : model_.members) {
    for (const printout::ClassModel& m : tree.classModels) {
      std::size_t terms = 0;
      for (const LinearModel& f : m.logits) terms += f.terms.size();
      std::size_t labels = 0;
      for (const printout::CountTable& t : m.tables) labels += t.labels.size();
      largest = std::max(largest, places.modelCount * (classes + m.tables.size()) + terms + labels);
    }
  }
  familyIndex_ = largest * 4 <= 65535 ? "uint_least16_t" : "uint_least32_t";
  const std::string I = familyIndex_;
  // A functional tree's constructed splits and leaves of one class are told
  // by codes past the others', a constructed split's model in a member of
  // its own.
  const bool constructed = anyConstructedSplit(model_);
  const std::string what =
      constructed || anyClassLeaf(model_)
          ? R"c(
/* Per node in printed order ($order$): where the value its test reads
 * lies in struct $p$_input, its test (1 = code, 2 != code, 3 <= number,
 * 4 > number, 5 < number, 6 >= number, 7 and 8 the probability of class
 * `code` by logistic model `split` - 1 <= and > number; 0 for the root),
 * one past the last node of its subtree, and for a leaf 1 + its model, or
 * $models$ + its class code for a leaf of one class. */)c"
          : R"c(
/* Per node in printed order ($order$): where the value its test reads
 * lies in struct $p$_input, its test (1 = code, 2 != code, 3 <= number,
 * 4 > number, 5 < number, 6 >= number; 0 for the root), one past the last
 * node of its subtree, and for a leaf 1 + its model (0 for none). */)c";
  appendFilled(out_, what,
               {{"p", p_},
                {"models", number(places.modelCount)},
                {"order", ensemble(model_) ? "member after member, each from its root" : "0 the root"}});
  appendFilled(out_, R"c(
static const struct $p$_step {
    size_t offset;
    unsigned char test;
    int code;
    double number;
    $index$ end;
    $index$ model;
$split$} $p$_steps[$count$] = {
)c",
               {{"p", p_},
                {"index", I},
                {"count", number(count)},
                {"split", constructed ? "    " + I + " split;\n" : ""}});
  for (std::size_t member = 0; member < model_.members.size(); ++member) {
    const Tree& tree = model_.members[member];
    const std::size_t base = places.nodes[member];
    const std::size_t models = places.models[member];
    for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
      const Node& node = tree.nodes[i];
      out_ += "    {";
      if (i > 0 && node.splitModel != 0) {
        out_ += "0, " + number(node.test == printout::Test::LessEqual ? 7 : 8) + ", " + number(node.splitClass) + ", ";
      } else {
        out_ += i == 0 ? "0" : "offsetof(struct " + n("input") + ", " + members_[node.attribute] + ")";
        out_ += ", " + number(i == 0 ? 0 : testCode(node.test)) + ", ";
        out_ += number(i == 0 || node.values.empty() ? 0 : node.values.front()) + ", ";
      }
      appendDouble(out_, i == 0 ? 0 : node.number);
      std::size_t model = 0;
      if (node.leaf && !alternating(model_)) {
        model = node.classModel != 0 ? models + node.classModel : places.modelCount + node.classCode;
      }
      out_ += ", " + number(base + node.end) + ", " + number(model);
      if (constructed) out_ += ", " + number(node.splitModel == 0 ? 0 : models + node.splitModel);
      out_ += "}";
      out_ += base + i + 1 < count ? ", " : "  ";
      appendComment(out_, node.printed.empty() ? memberWords(model_, member) + "the root" : std::string(node.printed));
      out_ += "\n";
      flushIfLarge();
    }
  }
  out_ += "};\n";
  if (alternating(model_)) {
    out_ += "\n/* Per node: what it adds to each class's sum, in class-code order. */\nstatic const double " +
            n("scores") + "[" + number(count) + "][" + k() + "] = {\n";
    std::size_t row = 0;
    for (const Tree& tree : model_.members) {
      for (const Node& node : tree.nodes) {
        out_ += "    {";
        for (std::size_t c = 0; c < classes; ++c) {
          if (c > 0) out_ += ", ";
          appendDouble(out_, node.scores()[c]);
        }
        out_ += ++row < count ? "}," : "}";
        out_ += "\n";
      }
    }
    out_ += "};\n";
  } else {
    if (anyModel(model_, false)) writeLogisticTables();
    if (anyModel(model_, true)) writeBayesTables();
  }
  if (ensemble(model_)) writeFamilyMembers(places.nodes);
}

void HeaderWriter::writeFamilyMembers(const std::vector<std::size_t>& roots) {
  std::string rows;
  std::string weights;
  for (std::size_t m = 0; m < model_.members.size(); ++m) {
    rows += (m == 0 ? "    " : ", ") + number(roots[m]);
    if (model_.combination == printout::Combination::Vote) {
      weights += m == 0 ? "    " : ", ";
      appendDouble(weights, model_.weights[m]);
    }
  }
  appendFilled(out_, R"c(
/* Per member: its root's row in $p$_steps (its nodes run to the root's end). */
static const $index$ $p$_members[$count$] = {
$rows$
};
)c",
               {{"p", p_}, {"index", familyIndex_}, {"count", number(model_.members.size())}, {"rows", rows}});
  if (model_.combination != printout::Combination::Vote) return;
  appendFilled(out_, R"c(
/* Per member: the weight of its vote. */
static const double $p$_weights[$count$] = {
$weights$
};
)c",
               {{"p", p_}, {"count", number(model_.members.size())}, {"weights", weights}});
}

void HeaderWriter::writeLogisticTables() {
  const std::string I = familyIndex_;
  std::string logits;
  std::string terms;
  std::size_t term = 0;
  std::size_t rows = 0;
  for (std::size_t member = 0; member < model_.members.size(); ++member) {
    for (const printout::ClassModel& m : model_.members[member].classModels) {
      for (std::size_t c = 0; c < m.logits.size(); ++c) {
        const LinearModel& f = m.logits[c];
        logits += rows++ == 0 ? "    {" : ",\n    {";
        appendDouble(logits, f.intercept);
        logits += ", " + number(term) + ", " + number(term + f.terms.size()) + "} ";
        const std::string name = m.constructed.empty() ? number(m.number) : m.constructed;
        appendComment(logits, memberWords(model_, member) + "model " + name + ", " + model_.classes[c]);
        for (const printout::Term& t : f.terms) {
          terms += term++ == 0 ? "    {" : ",\n    {";
          terms += "offsetof(struct " + n("input") + ", " + members_[t.attribute] + "), " +
                   number(t.values.empty() ? 0 : t.values.front()) + ", ";
          appendDouble(terms, t.coefficient);
          terms += "}";
        }
      }
    }
  }
  if (term == 0) terms = "    {0, 0, 0} /* none */";
  appendFilled(out_, R"c(
/* Per logistic model and class: the intercept, and where its terms start
 * and end in $p$_terms. */
static const struct $p$_logit {
    double intercept;
    $index$ first;
    $index$ end;
} $p$_logits[$rows$] = {
$logits$
};

/* Per term: where its value lies in struct $p$_input, the value code of an
 * indicator (1 for that value, 0 for another; 0 for a number), and its
 * coefficient. */
static const struct $p$_term {
    size_t offset;
    int code;
    double coefficient;
} $p$_terms[$terms_count$] = {
$terms$
};
)c",
               {{"p", p_},
                {"index", I},
                {"rows", number(rows)},
                {"logits", logits},
                {"terms_count", number(std::max<std::size_t>(term, 1))},
                {"terms", terms}});
}

void HeaderWriter::writeBayesTables() {
  // Every member's models, one after another.
  std::vector<std::pair<std::size_t, const printout::ClassModel*>> models;
  for (std::size_t member = 0; member < model_.members.size(); ++member) {
    for (const printout::ClassModel& m : model_.members[member].classModels) models.emplace_back(member, &m);
  }
  const std::size_t classes = classCount();
  std::string priors;
  std::string starts = "    0";
  std::string tables;
  std::string shares;
  std::vector<double> bounds;
  std::vector<std::size_t> codes;
  std::size_t table = 0;
  std::size_t label = 0;
  const auto row = [&](std::string& out, const std::vector<double>& values) {
    out += out.empty() ? "    {" : ",\n    {";
    for (std::size_t c = 0; c < classes; ++c) {
      if (c > 0) out += ", ";
      appendDouble(out, values[c]);
    }
    out += "}";
  };
  for (const auto& [member, model] : models) {
    const printout::ClassModel& m = *model;
    row(priors, m.priors);
    for (const printout::CountTable& t : m.tables) {
      const Attribute& attribute = model_.attributes[t.attribute];
      tables += table++ == 0 ? "    {" : ",\n    {";
      tables += "offsetof(struct " + n("input") + ", " + members_[t.attribute] + "), " +
                (attribute.numeric ? "1, " : "0, ") + number(label) + ", " + number(t.labels.size()) + ", " +
                number(attribute.numeric ? bounds.size() : codes.size()) + "} ";
      appendComment(tables, memberWords(model_, member) + "leaf " + number(m.number) + ": " + attribute.name);
      for (std::size_t l = 0; l < t.labels.size(); ++l) {
        const printout::CountLabel& at = t.labels[l];
        // The intervals follow one another (the reader checks it): each is
        // told by its high end, the last takes every larger number.
        if (attribute.numeric && l + 1 < t.labels.size()) bounds.push_back(at.high);
        if (!attribute.numeric) codes.push_back(at.code);
        // The label's count over the class's total, divided here as the
        // header would divide it: the same double.
        std::vector<double> parts(classes, 0.0);
        for (std::size_t c = 0; c < classes; ++c) parts[c] = at.counts[c] / t.totals[c];
        row(shares, parts);
        ++label;
      }
    }
    starts += ", " + number(table);
  }
  appendFilled(out_, R"c(
/* Per naive-Bayes model: each class's prior, in class-code order. */
static const double $p$_priors[$models$][$classes$] = {
$priors$
};

/* Per naive-Bayes model, and one after the last: where its attributes start
 * in $p$_tables. */
static const $index$ $p$_starts[$starts_count$] = {
$starts$
};

/* Per attribute of a model: where its value lies in struct $p$_input,
 * whether it is a number, where its labels' rows start in $p$_shares and how
 * many there are, and where its labels start in $p$_bounds (the high ends of
 * its intervals, but the last's) or $p$_codes (its values' codes). */
static const struct $p$_table {
    size_t offset;
    int numeric;
    $index$ first;
    $index$ count;
    $index$ at;
} $p$_tables[$tables_count$] = {
$tables$
};

/* Per label: each class's count (the Laplace 1 included) over the class's
 * total count of the label's attribute. */
static const double $p$_shares[$labels_count$][$classes$] = {
$shares$
};
)c",
               {{"p", p_},
                {"index", familyIndex_},
                {"models", number(models.size())},
                {"classes", k()},
                {"priors", priors},
                {"starts_count", number(models.size() + 1)},
                {"starts", starts},
                {"tables_count", number(table)},
                {"tables", tables},
                {"labels_count", number(label)},
                {"shares", shares}});
  familyBound_ = numberOf(n("bounds"), bounds, "table->at + l");
  if (anyAttribute(true)) {
    writeNumberArray(n("bounds"), bounds,
                     "Per interval of a number, but an attribute's last: its high end.");
  }
  if (anyAttribute(false)) writeIndexArray(n("codes"), codes, "Per label of a nominal attribute: its value's code.");
}

void HeaderWriter::writeFamilyFunctions() {
  const Tree& tree = firstMember(model_);
  const bool numeric = anyAttribute(true);
  const bool nominal = anyAttribute(false);
  std::string holds;
  if (nominal) {
    holds += R"c(    if (s->test <= 2) {
        const int code = *(const int *)((const char *)in + s->offset);
        if (code == 0) return 0;
        return s->test == 1 ? code == s->code : code != s->code;
    }
)c";
  }
  if (numeric) {
    holds += R"c(    {
        const double x = *(const double *)((const char *)in + s->offset);
        if ($p$_missing(x)) return 0;
        switch (s->test) {
        case 3: return x <= s->number || x - s->number < $tolerance$;
        case 4: return !(x <= s->number || x - s->number < $tolerance$);
        case 5: return x < s->number;
        default: return x >= s->number;
        }
    }
)c";
  } else {
    holds += "    return 0;\n";
  }
  std::string body;
  appendFilled(body, holds, {{"p", p_}, {"tolerance", doubleText(tree.splitTolerance)}});
  std::string absent;
  const std::string code = "*(const int *)((const char *)in + s->offset) == 0";
  const std::string x = n("missing") + "(*(const double *)((const char *)in + s->offset))";
  if (numeric && nominal) {
    absent = "    if (s->test <= 2) return " + code + ";\n    return " + x + ";\n";
  } else {
    absent = "    return " + (nominal ? code : x) + ";\n";
  }
  std::string normalise;
  // A vote's probabilities are exp of its sums, whatever its members are.
  if (!alternating(model_) && anyModel(model_, true) && model_.combination != printout::Combination::Vote) {
    appendFilled(normalise, R"c(
/* Makes the products s[0..$classes$ - 1] (above 0) probabilities: each over
 * their total. */
static inline void $p$_normalise(double *s) {
    double sum = 0;
    int k;
    for (k = 0; k < $classes$; ++k) sum += s[k];
    for (k = 0; k < $classes$; ++k) s[k] /= sum;
}
)c",
                 {{"p", p_}, {"classes", k()}});
  } else {
    appendFilled(normalise, R"c(
/* Makes the sums s[0..$classes$ - 1] probabilities: exp(s[k] - max s) over the
 * total of these. */
static inline void $p$_normalise(double *s) {
    double largest = s[0];
    double sum = 0;
    int k;
    for (k = 1; k < $classes$; ++k) {
        if (s[k] > largest) largest = s[k];
    }
    for (k = 0; k < $classes$; ++k) {
        s[k] = exp(s[k] - largest);
        sum += s[k];
    }
    for (k = 0; k < $classes$; ++k) s[k] /= sum;
}
)c",
                 {{"p", p_}, {"classes", k()}});
  }
  appendFilled(out_, R"c(
/* Whether the test that leads to node i holds for *in; never where the value
 * it reads is missing. */
static inline int $p$_holds(const struct $p$_input *in, size_t i) {
    const struct $p$_step *s = &$p$_steps[i];
$body$}

/* Whether the value that the test leading to node i reads is missing. */
static inline int $p$_absent(const struct $p$_input *in, size_t i) {
    const struct $p$_step *s = &$p$_steps[i];
$absent$}

$normalise$)c",
               {{"p", p_}, {"classes", k()}, {"body", body}, {"absent", absent}, {"normalise", normalise}});
  // An ensemble's member is the tree of the nodes from its root to the
  // root's end.
  const bool several = ensemble(model_);
  if (alternating(model_)) {
    appendFilled(out_, R"c(
/* Writes each class's sum for *in into s[0..$p$_class_count - 1]: the $whose$
 * values, and those of every node whose tests on its way all hold. Returns 1
 * (an alternating tree answers every row, a missing value skipping its
 * splitter), or 0 where `known` and a value a reached splitter reads is
 * missing. */
static inline int $p$_sums(const struct $p$_input *in, $root_parameter$double *s, int known) {
    size_t n = $first$;
    int k;
    for (k = 0; k < $classes$; ++k) s[k] = $p$_scores[$root$][k];
    while (n < $end$) {
        if (!$p$_holds(in, n)) {
            if (known && $p$_absent(in, n)) return 0;
            n = $p$_steps[n].end;
            continue;
        }
        for (k = 0; k < $classes$; ++k) s[k] += $p$_scores[n][k];
        ++n;
    }
    return 1;
}
)c",
                 {{"p", p_},
                  {"classes", k()},
                  {"whose", several ? "member's root's (at node\n * `root`)" : "root's"},
                  {"root_parameter", several ? "size_t root, " : ""},
                  {"first", several ? "root + 1" : "1"},
                  {"root", several ? "root" : "0"},
                  {"end", several ? n("steps") + "[root].end" : number(tree.nodes.size())}});
  } else {
    writeLeafModelFunctions();
  }
  if (several) writeFamilyAnswer();
  // The sums are made probabilities by exp for alternating and logistic
  // models, by their total for naive Bayes; the class is the first largest
  // sum, which those keep in order, so that a program that only classifies
  // links no exp.
  const bool mean = model_.combination == printout::Combination::Mean;
  appendFilled(out_, R"c(
/* Writes what each class gets for *in into probability[0..$p$_class_count - 1], in
 * class-code order: $made$; all 0 where
 * there is no answer. */
static inline void $p$_distribution(const struct $p$_input *in, double *probability) {
    int k;
    if ($p$_$sums$(in, probability, 0)) {
$normalise$        return;
    }
    for (k = 0; k < $classes$; ++k) probability[k] = 0;
}
)c",
               {{"p", p_},
                {"classes", k()},
                {"made", !several ? "its sums made probabilities (" + n("normalise") + ")"
                         : mean   ? "the members' mean (" + n("answer") + ")"
                                  : "its votes made probabilities (" + n("normalise") + ")"},
                {"sums", several ? "answer" : "sums"},
                {"normalise", several && mean ? "" : "        " + n("normalise") + "(probability);\n"}});
  appendFilled(out_, R"c(
/* The class code of *in: 1..$p$_class_count in class-code order, the first with
 * the largest sum (and so the largest probability); 0 for none, and where
 * `known` at a value the answer reads that is missing. */
static inline int $p$_decide(const struct $p$_input *in, int known) {
    double s[$classes$];
    int best = 0;
    int k;
    if (!$p$_$sums$(in, s, known)) return 0;
    for (k = 1; k < $classes$; ++k) {
        if (s[k] > s[best]) best = k;
    }
    return best + 1;
}

/* The class code of *in: 1..$p$_class_count in class-code order; 0 for none. */
static inline int $p$_classify(const struct $p$_input *in) {
    return $p$_decide(in, 0);
}

/* The class of `code` as printed; "" for 0 or a code out of range. */
static inline const char *$p$_class_name(int code) {
    return code >= 1 && code <= $classes$ ? $p$_classes[code - 1] : "";
}

/* The class code of *in as $p$_classify gives it where every value its answer
 * reads is known; 0 at a missing one. */
static inline int $p$_classify_known(const struct $p$_input *in) {
    return $p$_decide(in, 1);
}
)c",
               {{"p", p_}, {"classes", k()}, {"sums", several ? "answer" : "sums"}});
}

void HeaderWriter::writeFamilyAnswer() {
  const bool mean = model_.combination == printout::Combination::Mean;
  appendFilled(out_, mean ? R"c(
/* Writes the mean of the members' distributions for *in into
 * s[0..$p$_class_count - 1] (their sum over its total). Returns 0 (no answer)
 * where a member gives none, and where `known` at a value that a member's
 * answer reads that is missing. */
static inline int $p$_answer(const struct $p$_input *in, double *s, int known) {
    double part[$classes$];
    double total = 0;
    size_t m;
    int k;
    for (k = 0; k < $classes$; ++k) s[k] = 0;
    for (m = 0; m < $members$; ++m) {
        if (!$p$_sums(in, $p$_members[m], part, known)) return 0;
        $p$_normalise(part);
        for (k = 0; k < $classes$; ++k) s[k] += part[k];
    }
    for (k = 0; k < $classes$; ++k) total += s[k];
    for (k = 0; k < $classes$; ++k) s[k] /= total;
    return 1;
}
)c"
                          : R"c(
/* Writes each class's votes for *in into s[0..$p$_class_count - 1]: the
 * weights of the members whose class it is (a member's first largest sum).
 * Returns 0 (no answer) where a member gives none, and where `known` at a
 * value that a member's answer reads that is missing. */
static inline int $p$_answer(const struct $p$_input *in, double *s, int known) {
    double part[$classes$];
    size_t m;
    int k;
    for (k = 0; k < $classes$; ++k) s[k] = 0;
    for (m = 0; m < $members$; ++m) {
        int best = 0;
        if (!$p$_sums(in, $p$_members[m], part, known)) return 0;
        for (k = 1; k < $classes$; ++k) {
            if (part[k] > part[best]) best = k;
        }
        s[best] += $p$_weights[m];
    }
    return 1;
}
)c",
               {{"p", p_}, {"classes", k()}, {"members", number(model_.members.size())}});
}

void HeaderWriter::writeLeafModelFunctions() {
  const bool logistic = anyModel(model_, false);
  const bool bayes = anyModel(model_, true);
  if (logistic) {
    appendFilled(out_, R"c(
/* Writes logistic model m's functions for *in into s: F = the intercept plus
 * each coefficient times its value (an indicator 1 or 0). Returns 0 where a
 * term's value is missing. */
static inline int $p$_logistic(const struct $p$_input *in, size_t m, double *s) {
    int k;
    for (k = 0; k < $classes$; ++k) {
        const struct $p$_logit *f = &$p$_logits[m * $classes$ + (size_t)k];
        double sum = f->intercept;
        size_t t;
        for (t = f->first; t < f->end; ++t) {
            const struct $p$_term *term = &$p$_terms[t];
            double x;
            if (term->code != 0) {
                const int code = *(const int *)((const char *)in + term->offset);
                if (code == 0) return 0;
                x = code == term->code ? 1 : 0;
            } else {
                x = *(const double *)((const char *)in + term->offset);
                if ($p$_missing(x)) return 0;
            }
            sum += term->coefficient * x;
        }
        s[k] = sum;
    }
    return 1;
}
)c",
                 {{"p", p_}, {"classes", k()}});
  }
  if (anyConstructedSplit(model_)) {
    appendFilled(out_, R"c(
/* Whether the test that leads to node i holds for *in: $p$_holds, or for a
 * test on a constructed value (7 and 8), the probability of class `code` by
 * logistic model `split` - 1 compared as `<=` and `>` are; neither holds
 * where a value that model reads is missing. */
static inline int $p$_branch(const struct $p$_input *in, size_t i) {
    const struct $p$_step *s = &$p$_steps[i];
    double p[$classes$];
    double x;
    if (s->test < 7) return $p$_holds(in, i);
    if (!$p$_logistic(in, (size_t)s->split - 1, p)) return 0;
    $p$_normalise(p);
    x = p[s->code - 1];
    return (x <= s->number || x - s->number < $tolerance$) == (s->test == 7);
}
)c",
                 {{"p", p_}, {"classes", k()}, {"tolerance", doubleText(firstMember(model_).splitTolerance)}});
  }
  if (bayes) {
    // A header whose attributes are all of one kind reads no member of the
    // other.
    std::string placeNumbers;
    std::string placeValues;
    if (anyAttribute(true)) {
      appendFilled(placeNumbers, R"c(    if (table->numeric) {
        const double x = *(const double *)((const char *)in + table->offset);
        if ($p$_missing(x)) return table->count;
        for (l = 0; l + 1 < table->count; ++l) {
            if (x <= $bound$) return l;
        }
        return table->count - 1;
    }
)c",
                   {{"p", p_}, {"bound", familyBound_}});
    }
    if (anyAttribute(false)) {
      appendFilled(placeValues, R"c(    if (!table->numeric) {
        const int code = *(const int *)((const char *)in + table->offset);
        for (l = 0; l < table->count; ++l) {
            if (code != 0 && (int)$p$_codes[table->at + l] == code) return l;
        }
    }
)c",
                   {{"p", p_}});
    }
    appendFilled(out_, R"c(
/* Which label of attribute table t of a naive-Bayes model holds the value of
 * *in (0..); the table's count where it is missing or no label holds it. */
static inline size_t $p$_place(const struct $p$_input *in, size_t t) {
    const struct $p$_table *table = &$p$_tables[t];
    size_t l;
$numbers$$values$    return table->count;
}

/* Writes naive-Bayes model m's products for *in into s: each class's prior
 * times, per attribute of known value, the label's count over the class's
 * total (scaled up where they all grow small). Returns 0 where they are all
 * 0, and where `known` at a missing value. */
static inline int $p$_bayes(const struct $p$_input *in, size_t m, double *s, int known) {
    size_t t;
    int k;
    for (k = 0; k < $classes$; ++k) s[k] = $p$_priors[m][k];
    for (t = $p$_starts[m]; t < $p$_starts[m + 1]; ++t) {
        const size_t l = $p$_place(in, t);
        double largest = 0;
        if (l == $p$_tables[t].count) {
            if (known) return 0;
            continue;
        }
        for (k = 0; k < $classes$; ++k) {
            s[k] *= $p$_shares[$p$_tables[t].first + l][k];
            if (s[k] > largest) largest = s[k];
        }
        if (largest < 1e-75) {
            for (k = 0; k < $classes$; ++k) s[k] *= 1e75;
        }
    }
    for (k = 0; k < $classes$; ++k) {
        if (s[k] > 0) return 1;
    }
    return 0;
}
)c",
                 {{"p", p_}, {"classes", k()}, {"numbers", placeNumbers}, {"values", placeValues}});
  }
  // The leaves name models of one kind (the reader refuses a mix).
  std::string sumsComment;
  appendFilled(sumsComment,
               logistic ? R"c(
/* Writes the sums of *in into s[0..$p$_class_count - 1], in class-code order:
 * from the first branch whose test holds down to a leaf, the leaf's logistic
 * functions. Returns 0 (no answer) where a value is missing at a split or in
 * a term of the functions. */
)c"
                        : R"c(
/* Writes the sums of *in into s[0..$p$_class_count - 1], in class-code order:
 * from the first branch whose test holds down to a leaf, the leaf's
 * naive-Bayes products. Returns 0 (no answer) where a value is missing at a
 * split, where every product is 0, and where `known` at any value the leaf's
 * model reads that is missing. */
)c",
               {{"p", p_}});
  sumsComment.erase(0, 1);
  const bool several = ensemble(model_);
  if (several) {
    sumsComment.replace(sumsComment.find("Writes the sums of *in"), 22,
                        "Writes the sums of *in by the member whose root is node `root`\n *");
  }
  // A leaf of one class gives the others exp(-1000), which is 0 in double.
  std::string classLeaf;
  if (anyClassLeaf(model_)) {
    appendFilled(classLeaf, R"c(    if ($p$_steps[n].model > $models$) {
        int k;
        for (k = 0; k < $classes$; ++k) s[k] = (size_t)k + $models$ + 1 == $p$_steps[n].model ? 0 : -1000;
        return 1;
    }
)c",
                 {{"p", p_}, {"classes", k()}, {"models", number(placesOf(model_).modelCount)}});
  }
  appendFilled(out_, R"c(
$comment$static inline int $p$_sums(const struct $p$_input *in, $root_parameter$double *s, int known) {
    size_t n = $root$;
    while ($p$_steps[n].end != n + 1) {
        size_t c = n + 1;
        while (c < $p$_steps[n].end && !$p$_$test$(in, c)) c = $p$_steps[c].end;
        if (c >= $p$_steps[n].end) return 0;
        n = c;
    }
$class_leaf$    $unused$return $p$_$kind$(in, (size_t)$p$_steps[n].model - 1, s$known$);
}
)c",
               {{"p", p_},
                {"comment", sumsComment},
                {"root_parameter", several ? "size_t root, " : ""},
                {"root", several ? "root" : "0"},
                {"test", anyConstructedSplit(model_) ? "branch" : "holds"},
                {"class_leaf", classLeaf},
                {"kind", logistic ? "logistic" : "bayes"},
                // A logistic leaf answers no row with a value of its terms missing.
                {"unused", logistic ? "(void)known;\n    " : ""},
                {"known", logistic ? "" : ", known"}});
}

}  // namespace quorvane::classifier::header_text
