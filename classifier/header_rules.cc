// The header of a rule model: its conditions, rules and answers as tables,
// the rules tried in order, and the entry points of a tree's header.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "classifier/c_text.h"
#include "classifier/header_plan.h"
#include "classifier/header_writer.h"

namespace quorvane::classifier::header_text {
namespace {

using printout::Condition;
using printout::MissingCondition;


int missingCode(const Condition& condition, const Attribute& attribute) {
  switch (condition.missing) {
    case MissingCondition::Fails: return 0;
    case MissingCondition::Holds: return 1;
    case MissingCondition::Unanswered: return 2;
    case MissingCondition::FirstValue: {
      if (!attribute.valuesDeclared) return 2;
      const bool first = std::find(condition.values.begin(), condition.values.end(), 1) != condition.values.end();
      return first == (condition.test == Test::In) ? 1 : 0;
    }
  }
  return 0;
}

// The number a condition's row holds: for `<=` and `>` within a split
// tolerance, the largest x for which x <= t or x - t < tolerance (x - t
// grows with x, so those x are all up to it), which makes the test a plain
// compare: no subtraction in the header, and none of its double routines on
// a device.
double conditionNumber(const Condition& condition, double tolerance) {
  const bool ordered = condition.test == Test::LessEqual || condition.test == Test::Greater;
  if (!ordered || !(tolerance > 0)) return condition.number;
  const double t = condition.number;
  const auto holds = [&](double x) { return x <= t || x - t < tolerance; };
  double x = t + tolerance;
  while (!holds(x)) x = std::nextafter(x, -HUGE_VAL);
  while (holds(std::nextafter(x, HUGE_VAL))) x = std::nextafter(x, HUGE_VAL);
  return x;
}

// A condition as the comment beside its row shows it: `petallength <= 2.45`,
// `outlook = sunny`, `age is missing`.
std::string conditionText(const Condition& condition, const Attribute& attribute) {
  std::string text = attribute.name;
  switch (condition.test) {
    case Test::In: text += " ="; break;
    case Test::NotIn: text += " !="; break;
    case Test::LessEqual: text += " <= "; break;
    case Test::Greater: text += " > "; break;
    case Test::Less: text += " < "; break;
    case Test::GreaterEqual: text += " >= "; break;
    case Test::Missing: return text + " is missing";
  }
  if (condition.values.empty()) return text + doubleText(condition.number);
  for (std::size_t i = 0; i < condition.values.size(); ++i) {
    text += i == 0 ? " " : ", ";
    text += attribute.values[condition.values[i] - 1];
  }
  return text;
}

std::size_t ruleCount(const Model& model) {
  std::size_t rules = 0;
  for (const Tree& member : model.members) rules += member.nodes.size();
  return rules;
}

}  // namespace

void HeaderWriter::planRules() {
  std::size_t conditions = 0;
  std::size_t terms = 0;
  for (const Tree& member : model_.members) {
    for (const Node& rule : member.nodes) {
      conditions += rule.conditions().size();
      for (const Condition& condition : rule.conditions()) {
        const bool numeric = model_.attributes[condition.attribute].numeric;
        ruleNumeric_ = ruleNumeric_ || numeric;
        ruleNominal_ = ruleNominal_ || !numeric;
        ruleCodes_.insert(ruleCodes_.end(), condition.values.begin(), condition.values.end());
      }
    }
  }
  ruleConditionCodes_ = ruleCodes_.size();
  // The indicators' codes after every condition's.
  for (const Tree& member : model_.members) {
    for (const LinearModel& linear : member.linearModels) {
      terms += linear.terms.size();
      for (const Term& term : linear.terms) ruleCodes_.insert(ruleCodes_.end(), term.values.begin(), term.values.end());
    }
  }
  std::size_t largest = std::max({conditions, terms, ruleCodes_.size(), ruleCount(model_) + 1, model_.attributes.size()});
  for (const Attribute& attribute : model_.attributes) largest = std::max(largest, attribute.values.size() + 1);
  index_ = largest <= 65535 ? "uint_least16_t" : largest <= 4294967295u ? "uint_least32_t" : "uint_least64_t";
}

void HeaderWriter::writeRuleTables() {
  writeConditionTable();
  writeRuleTable();
  if (classes()) {
    writeRuleDistributions();
  } else {
    writeRuleModels();
  }
  writeRuleMembers();
}

void HeaderWriter::writeConditionTable() {
  const bool several = model_.members.size() > 1;
  if (!ruleCodes_.empty()) {
    writeIndexArray(n("codes"), ruleCodes_, "The value codes of the conditions' tests and of the linear models' indicators.");
  }
  std::size_t conditions = 0;
  for (const Tree& member : model_.members) {
    for (const Node& rule : member.nodes) conditions += rule.conditions().size();
  }
  appendFilled(out_, R"c(
/* Per condition, rule after rule: its number (of `<=` and `>` within a split
 * tolerance, the largest value the test `<=` takes), the attribute it reads (in
 * $p$_attributes), where the codes of a test on codes lie in $p$_codes and
 * how many there are, its test (1: the code is one of them, 2: a known code
 * that is none of them, 3: <=, 4: >, 5: <, 6: >=, 7: the value is missing)
 * and what a missing value makes of any other test (0: it does not hold, 1:
 * it holds, 2: the rules give the row no answer). */
static const struct $p$_condition {
    double number;
    $index$ attribute;
    $index$ codes;
    $index$ count;
    unsigned char test;
    unsigned char missing;
} $p$_conditions[$rows$] = {
)c",
               {{"p", p_}, {"index", index_}, {"rows", number(std::max<std::size_t>(conditions, 1))}});
  if (conditions == 0) out_ += "    {0, 0, 0, 0, 0, 0}  /* none */\n";
  std::size_t written = 0;
  std::size_t code = 0;
  std::size_t r = 0;
  for (std::size_t m = 0; m < model_.members.size(); ++m) {
    for (const Node& rule : model_.members[m].nodes) {
      ++r;
      for (std::size_t c = 0; c < rule.conditions().size(); ++c) {
        const Condition& condition = rule.conditions()[c];
        out_ += "    {";
        appendDouble(out_, conditionNumber(condition, model_.members[m].splitTolerance));
        out_ += ", " + number(condition.attribute) + ", " + number(code) + ", " + number(condition.values.size()) +
                ", " + std::to_string(testCode(condition.test)) + ", " + std::to_string(missingCode(condition, model_.attributes[condition.attribute])) +
                "}";
        code += condition.values.size();
        out_ += ++written < conditions ? ", " : "  ";
        appendComment(out_, (several ? "member " + number(m + 1) + ", " : std::string()) + "rule " + number(r) + ": " +
                                conditionText(condition, model_.attributes[condition.attribute]));
        out_ += '\n';
        flushIfLarge();
      }
    }
  }
  out_ += "};\n";
}

void HeaderWriter::writeRuleTable() {
  const std::size_t rules = ruleCount(model_);
  appendFilled(out_, R"c(
/* Per rule, in the order tried: where its conditions start in
 * $p$_conditions and how many there are, one past its last exception (the
 * rules after it tried once it holds; one past itself for none), and the class
 * it gives (0: none). The comment is its printed line. */
static const struct $p$_rule {
    $index$ conditions;
    $index$ count;
    $index$ end;
    $index$ answer;
} $p$_rules[$rows$] = {
)c",
               {{"p", p_}, {"index", index_}, {"rows", number(rules)}});
  std::size_t first = 0;
  std::size_t base = 0;
  std::size_t r = 0;
  for (const Tree& member : model_.members) {
    for (const Node& rule : member.nodes) {
      out_ += "    {" + number(first) + ", " + number(rule.conditions().size()) + ", " + number(base + rule.end) + ", " +
              number(classes() ? std::size_t{rule.classCode} : 0) + "}";
      first += rule.conditions().size();
      out_ += ++r < rules ? ", " : "  ";
      appendComment(out_, rule.printed);
      out_ += '\n';
      flushIfLarge();
    }
    base += member.nodes.size();
  }
  out_ += "};\n";
}

void HeaderWriter::writeRuleDistributions() {
  const std::size_t rules = ruleCount(model_);
  appendFilled(out_, R"c(
/* Per rule: what it gives each class, in class-code order. */
static const double $p$_distributions[$rows$][$classes$] = {
)c",
               {{"p", p_}, {"rows", number(rules)}, {"classes", k()}});
  std::size_t r = 0;
  for (const Tree& member : model_.members) {
    for (const Node& rule : member.nodes) {
      out_ += "    {";
      for (std::size_t c = 0; c < rule.distribution.size(); ++c) {
        if (c > 0) out_ += ", ";
        appendDouble(out_, rule.distribution[c]);
      }
      out_ += ++r < rules ? "}, " : "}  ";
      appendComment(out_, rule.printed);
      out_ += '\n';
      flushIfLarge();
    }
  }
  out_ += "};\n";
}

void HeaderWriter::writeRuleModels() {
  const std::size_t rules = ruleCount(model_);
  // Every rule's number is a linear model: a printed number is one of no term.
  std::size_t terms = 0;
  for (const Tree& member : model_.members) {
    for (const LinearModel& linear : member.linearModels) terms += linear.terms.size();
  }
  appendFilled(out_, R"c(
/* The linear models' terms: coefficient, attribute (in $p$_attributes) and
 * where an indicator's codes lie in $p$_codes and how many there are (0 for a
 * number's term). */
static const struct $p$_term {
    double coefficient;
    $index$ attribute;
    $index$ codes;
    $index$ count;
} $p$_terms[$rows$] = {
)c",
               {{"p", p_}, {"index", index_}, {"rows", number(std::max<std::size_t>(terms, 1))}});
  if (terms == 0) out_ += "    {0, 0, 0, 0}  /* none */\n";
  std::size_t t = 0;
  // The indicators' codes follow the conditions' in the code table.
  std::size_t termCodes = ruleConditionCodes_;
  for (const Tree& member : model_.members) {
    for (const LinearModel& linear : member.linearModels) {
      for (const Term& term : linear.terms) {
        out_ += "    {";
        appendDouble(out_, term.coefficient);
        out_ += ", " + number(term.attribute) + ", " + number(termCodes) + ", " + number(term.values.size()) + "}";
        termCodes += term.values.size();
        out_ += ++t < terms ? ", " : "  ";
        appendComment(out_, model_.attributes[term.attribute].name);
        out_ += '\n';
      }
    }
  }
  out_ += "};\n";
  appendFilled(out_, R"c(
/* Per rule: the intercept of its linear model, and where its terms start in
 * $p$_terms and how many there are. The comment is its printed line. */
static const struct $p$_model {
    double intercept;
    $index$ terms;
    $index$ count;
} $p$_models[$rows$] = {
)c",
               {{"p", p_}, {"index", index_}, {"rows", number(rules)}});
  std::size_t r = 0;
  std::size_t memberTerms = 0;
  for (const Tree& member : model_.members) {
    std::vector<std::size_t> starts;
    std::size_t start = memberTerms;
    for (const LinearModel& linear : member.linearModels) {
      starts.push_back(start);
      start += linear.terms.size();
    }
    for (const Node& rule : member.nodes) {
      out_ += "    {";
      if (rule.linearModel == 0) {
        appendDouble(out_, rule.value);
        out_ += ", 0, 0}";
      } else {
        const LinearModel& linear = member.linearModels[rule.linearModel - 1];
        appendDouble(out_, linear.intercept);
        out_ += ", " + number(starts[rule.linearModel - 1]) + ", " + number(linear.terms.size()) + "}";
      }
      out_ += ++r < rules ? ", " : "  ";
      appendComment(out_, rule.printed);
      out_ += '\n';
    }
    memberTerms = start;
  }
  out_ += "};\n";
}

void HeaderWriter::writeRuleMembers() {
  appendFilled(out_, R"c(
/* Per member: its first rule in $p$_rules and one past its last, and its
 * vote weight. */
static const struct $p$_member {
    $index$ first;
    $index$ end;
    double weight;
} $p$_members[$rows$] = {
)c",
               {{"p", p_}, {"index", index_}, {"rows", number(model_.members.size())}});
  std::size_t base = 0;
  for (std::size_t m = 0; m < model_.members.size(); ++m) {
    const Tree& member = model_.members[m];
    out_ += "    {" + number(base) + ", " + number(base + member.nodes.size()) + ", ";
    appendDouble(out_, model_.combination == Combination::Vote ? model_.weights[m] : 0.0);
    out_ += m + 1 < model_.members.size() ? "}, " : "}  ";
    appendComment(out_, "line " + number(member.line));
    out_ += '\n';
    base += member.nodes.size();
  }
  out_ += "};\n";
}

void HeaderWriter::writeRuleFunctions() {
  appendFilled(out_, R"c(
/* Whether condition c holds for *in (1) or not (0); -1 where its value is
 * missing and the rules then give no answer, or `known` is set. */
static inline int $p$_holds(const struct $p$_input *in, size_t c, int known) {
    const struct $p$_condition *t = &$p$_conditions[c];
)c",
               {{"p", p_}});
  const std::string missing = "t->test == 7 ? 1 : known || t->missing == 2 ? -1 : (int)t->missing";
  if (ruleNumeric_) {
    // Only the compares the rules hold: on a device each costs a software
    // double routine.
    bool used[8] = {};
    for (const Tree& member : model_.members) {
      for (const Node& rule : member.nodes) {
        for (const Condition& condition : rule.conditions()) {
          if (model_.attributes[condition.attribute].numeric) used[testCode(condition.test)] = true;
        }
      }
    }
    std::string cases;
    if (used[3]) cases += "        case 3: return x <= t->number;\n";
    if (used[4]) cases += "        case 4: return x > t->number;\n";
    if (used[5]) cases += "        case 5: return x < t->number;\n";
    if (used[6]) cases += "        case 6: return x >= t->number;\n";
    appendFilled(out_, R"c(    if ($p$_attributes[t->attribute].numeric) {
        const double x = $read_number$;
        if ($p$_missing(x)) return $missing$;
        switch (t->test) {
$cases$        default: return 0;
        }
    }
)c",
                 {{"p", p_}, {"read_number", readNumber("t->attribute")}, {"missing", missing}, {"cases", cases}});
  }
  if (ruleNominal_) {
    appendFilled(out_, R"c(    {
        const int code = $read_code$;
        int listed = 0;
        $index$ i;
        if (code == 0) return $missing$;
        if (t->test == 7) return 0;
        for (i = 0; i < t->count; ++i) {
            if ((int)$p$_codes[t->codes + i] == code) listed = 1;
        }
        return t->test == 1 ? listed : !listed;
    }
}
)c",
                 {{"p", p_}, {"index", index_}, {"read_code", readCode("t->attribute")}, {"missing", missing}});
  } else {
    out_ += ruleNumeric_ ? "    return 0;\n}\n" : "    (void)in;\n    (void)known;\n    return t->test == 7;\n}\n";
  }
  appendFilled(out_, R"c(
/* The rule of member m that answers *in: its index in $p$_rules + 1; 0 when
 * no rule holds; SIZE_MAX when a missing value decides (see $p$_holds). A
 * rule that holds answers unless one of its exceptions holds; one that does
 * not passes to the rule at its end. */
static inline size_t $p$_pick(const struct $p$_input *in, size_t m, int known) {
    const struct $p$_member *t = &$p$_members[m];
    size_t answer = 0;
    size_t r = t->first;
    size_t stop = t->end;
    while (r < stop) {
        const struct $p$_rule *rule = &$p$_rules[r];
        int holds = 1;
        size_t c;
        /* A known value that fails a condition fails the rule, whatever the
         * missing ones. */
        for (c = rule->conditions; holds != 0 && c < (size_t)rule->conditions + rule->count; ++c) {
            const int h = $p$_holds(in, c, known);
            if (h <= 0) holds = h;
        }
        if (holds < 0) return SIZE_MAX;
        if (holds) {
            answer = r + 1;
            stop = rule->end;
            ++r;
        } else {
            r = rule->end;
        }
    }
    return answer;
}
)c",
               {{"p", p_}});
  if (classes()) {
    writeRuleClassFunctions();
  } else {
    writeRuleNumberFunctions();
  }
}

void HeaderWriter::writeRuleClassFunctions() {
  const std::string members = number(model_.members.size());
  appendFilled(out_, R"c(
/* What member m gives each class for *in, in class-code order: its rule's
 * distribution; all 0 for no answer. */
static inline void $p$_answer(const struct $p$_input *in, size_t m, double *probability) {
    const size_t r = $p$_pick(in, m, 0);
    int k;
    for (k = 0; k < $classes$; ++k) {
        probability[k] = r == 0 || r == SIZE_MAX ? 0 : $p$_distributions[r - 1][k];
    }
}

/* The class member m gives *in (1..; 0: none). */
static inline int $p$_vote(const struct $p$_input *in, size_t m, int known) {
    const size_t r = $p$_pick(in, m, known);
    return r == 0 || r == SIZE_MAX ? 0 : (int)$p$_rules[r - 1].answer;
}

/* Writes what each class gets for *in into probability[0..$p$_class_count - 1], in
 * class-code order. */
static inline void $p$_distribution(const struct $p$_input *in, double *probability) {
)c",
               {{"p", p_}, {"classes", k()}});
  const bool single = model_.combination == Combination::Single || model_.members.size() == 1;
  if (single) {
    out_ += "    " + n("answer") + "(in, 0, probability);\n}\n";
  } else if (model_.combination == Combination::Mean) {
    writeMeanOfMembers("size_t", n("answer") + "(in, m, part)");
    out_ += "}\n";
  } else {
    writeWeightedVote("size_t", n("vote") + "(in, m, 0)");
    out_ += "}\n";
  }
  appendFilled(out_, R"c(
/* The class code of *in: 1..$p$_class_count in class-code order; 0 for none. */
static inline int $p$_classify(const struct $p$_input *in) {
)c",
               {{"p", p_}});
  if (single) {
    out_ += "    return " + n("vote") + "(in, 0, 0);\n}\n";
  } else {
    writeClassifyByDistribution();
  }
  writeClassName();
  appendFilled(out_, R"c(
/* The class code of *in as $p$_classify gives it where every value the rules
 * read on the row's way is known; 0 at the first one missing. */
static inline int $p$_classify_known(const struct $p$_input *in) {
)c",
               {{"classes", k()}, {"p", p_}});
  if (single) {
    out_ += "    return " + n("vote") + "(in, 0, 1);\n}\n";
  } else {
    appendFilled(out_, R"c(    size_t m;
    for (m = 0; m < $members$; ++m) {
        if ($p$_pick(in, m, 1) == SIZE_MAX) return 0;
    }
    return $p$_classify(in);
}
)c",
                 {{"members", members}, {"p", p_}});
  }
}

void HeaderWriter::writeRuleNumberFunctions() {
  const std::string members = number(model_.members.size());
  const bool nominal = anyAttribute(false);
  const bool numeric = anyAttribute(true);
  appendFilled(out_, R"c(
/* The linear model of rule r (0..) for *in; NAN when the value of one of its
 * terms is missing. */
static inline double $p$_linear(const struct $p$_input *in, size_t r) {
    const struct $p$_model *model = &$p$_models[r];
    double sum = 0;
    size_t t;
    for (t = model->terms; t < (size_t)model->terms + model->count; ++t) {
        const struct $p$_term *term = &$p$_terms[t];
        double x = 0;
)c",
               {{"p", p_}});
  writeTermValue(numeric, nominal, "term->attribute", index_);
  appendFilled(out_, R"c(        x *= term->coefficient;
        sum += x;
    }
    return sum + model->intercept;
}

/* The number member m gives *in; NAN for none (see $p$_rule). */
static inline double $p$_guess(const struct $p$_input *in, size_t m, int known) {
    const size_t r = $p$_pick(in, m, known);
    return r == 0 || r == SIZE_MAX ? $p$_nan() : $p$_linear(in, r - 1);
}

/* The number for *in: NAN for none. */
static inline double $p$_predict(const struct $p$_input *in) {
)c",
               {{"p", p_}});
  const auto body = [&](const std::string& known) {
    if (model_.combination == Combination::Additive) {
      return "    double prediction = " + doubleText(model_.constant) + ";\n    size_t m;\n    for (m = 0; m < " +
             members + "; ++m) {\n        const double step = " + n("guess") + "(in, m, " + known + ") * " +
             doubleText(model_.shrinkage) + ";\n        prediction += step;\n    }\n    return prediction;\n}\n";
    }
    if (model_.members.size() == 1) return "    return " + n("guess") + "(in, 0, " + known + ");\n}\n";
    return "    double sum = 0;\n    size_t m;\n    for (m = 0; m < " + members + "; ++m) sum += " + n("guess") +
           "(in, m, " + known + ");\n    return sum / " + members + ";\n}\n";
  };
  out_ += body("0");
  appendFilled(out_, R"c(
/* The number for *in as $p$_predict gives it where every value the rules read
 * on the row's way is known; NAN at the first one missing. */
static inline double $p$_predict_known(const struct $p$_input *in) {
)c",
               {{"p", p_}});
  out_ += body("1");
}

std::vector<std::string> HeaderWriter::ruleExplanation() const {
  std::vector<std::string> out;
  const std::size_t members = model_.members.size();
  std::string combination =
      members == 1 ? std::string("One rule model: the rule that answers gives its ") +
                         (classes() ? "distribution and class." : "number (its linear model for the row).")
                   : std::string("An ensemble of ") + number(members) + " rule models: ";
  if (members > 1) {
    if (model_.combination == Combination::Additive) {
      combination += doubleText(model_.constant) + " plus " + doubleText(model_.shrinkage) + " times the sum of their numbers.";
    } else if (!classes()) {
      combination += "the mean of their numbers.";
    } else if (model_.combination == Combination::Vote) {
      combination += "each votes its rule's class with its weight (in " + n("members") +
                     "); the probabilities are exp(S[c] - max S) over their sum, S the summed weights.";
    } else {
      combination += "the mean of their rules' distributions; the class is the first largest.";
    }
  }
  out.push_back(combination);
  out.push_back(
      "The rules are tried in order: the first that holds answers, unless one of its exceptions (the rules that "
      "follow it up to its end in " +
      n("rules") +
      ") holds, which are tried the same way. A rule holds when all its conditions do. No rule holding: " +
      (classes() ? n("classify") + " gives 0 and " + n("distribution") + " all 0." : n("predict") + " gives NAN."));
  // What a missing value does, in the words of the modes the conditions use.
  bool modes[3] = {};
  for (const Tree& member : model_.members) {
    for (const Node& rule : member.nodes) {
      for (const Condition& condition : rule.conditions()) {
        if (condition.test != Test::Missing) modes[missingCode(condition, model_.attributes[condition.attribute])] = true;
      }
    }
  }
  std::string missing = "A missing value: a test for missing values holds";
  if (modes[0]) missing += "; a condition whose `missing` is 0 does not hold";
  if (modes[1]) missing += "; one whose `missing` is 1 holds (the learner reads the value as the attribute's first declared one)";
  if (modes[2]) {
    missing += std::string("; at one whose `missing` is 2 the rules give the row no answer (") +
               (classes() ? "0 and all 0" : "NAN") + "): what the learner does there is not printed";
  }
  out.push_back(missing + ".");
  if (std::any_of(model_.members.begin(), model_.members.end(), [](const Tree& t) { return t.splitTolerance > 0; })) {
    out.push_back(
        "A test `<= t` holds when the value is at most t or above t by less than the member's split tolerance, "
        "and `> t` when that one does not: " + n("conditions") +
        " holds for each the largest value so taken, which the value is compared with.");
  }
  if (anyOtherValues()) {
    out.push_back(n("set") + " takes, for an attribute whose codes below say so, any text other than its printed "
                             "values as one more known value, its last code (the number of printed values + 1).");
  }
  return out;
}

std::string HeaderWriter::ruleStackText() const {
  const std::string full = classes() ? n("classify") + " and " + n("distribution") : n("predict");
  return "Stack: " + full + " do not recurse: the rules are tried in one loop.";
}

}  // namespace quorvane::classifier::header_text
