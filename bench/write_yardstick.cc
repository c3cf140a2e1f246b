// Writes what bench/device_run.sh measures a classifier header against, from
// the printout the header was made from: a C header for
// bench/device_speed.c that holds
//
// - the yardstick: the tree as nested if/else on the same tests, as one
//   would write it by hand (plain compares, no missing values), each leaf
//   returning its class (or its number);
// - the tree as tables, for drawing rows that reach a leaf chosen at random;
// - the members of the classifier header's struct PREFIX_input per
//   attribute, read from the header, and the attributes' and values' names,
//   so that device_speed.c can check the members against PREFIX_set.
//
//   write_yardstick PRINTOUT HEADER PREFIX OUTPUT
//
// Prints the number of nodes of the tree. Only a single tree is measured:
// an ensemble is refused.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "printout/model.h"
#include "printout/model_reader.h"

namespace {

using quorvane::printout::Model;
using quorvane::printout::Node;
using quorvane::printout::Test;
using quorvane::printout::Tree;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A double as C reads it back exactly.
std::string exact(double value) {
  if (std::isinf(value)) return value > 0 ? "HUGE_VAL" : "-HUGE_VAL";
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// A C string literal of `text`: every byte outside plain ASCII, and the
// quote, backslash and question mark (no trigraphs), escaped in octal.
std::string literal(const std::string& text) {
  std::string out = "\"";
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\' || c == '?') {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03o", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

struct Member {
  std::string type;
  std::string name;
};

// The members of `struct PREFIX_input` in the header, in order: the header
// declares one a line, member k for attribute k.
std::vector<Member> inputMembers(const std::string& header, const std::string& prefix) {
  const std::string opening = "struct " + prefix + "_input {";
  std::size_t at = header.find("\n" + opening);
  if (at == std::string::npos) throw std::runtime_error("the header declares no " + opening);
  at = header.find('\n', at + 1) + 1;
  std::vector<Member> members;
  for (;;) {
    const std::size_t end = header.find('\n', at);
    if (end == std::string::npos) throw std::runtime_error("struct " + prefix + "_input has no end");
    std::string line = header.substr(at, end - at);
    at = end + 1;
    const std::size_t comment = line.find("/*");
    if (comment != std::string::npos) line.erase(comment);
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    line = line.substr(first, line.find_last_not_of(" \t") + 1 - first);
    if (line == "};") break;
    if (line.back() != ';') throw std::runtime_error("a member of struct " + prefix + "_input is not 'TYPE NAME;': " + line);
    line.pop_back();
    const std::size_t space = line.find_last_of(" \t*");
    if (space == std::string::npos) throw std::runtime_error("a member of struct " + prefix + "_input has no type: " + line);
    std::string type = line.substr(0, space + 1);
    type.erase(type.find_last_not_of(" \t") + 1);
    members.push_back({type, line.substr(space + 1)});
  }
  return members;
}

class YardstickWriter {
 public:
  YardstickWriter(const Model& model, std::vector<Member> members, std::string prefix, bool known)
      : model_(model), tree_(model.members[0]), members_(std::move(members)), prefix_(std::move(prefix)),
        known_(known) {}

  std::string write() {
    out_ << "/* Made by bench/write_yardstick from the printout of the header it measures. */\n";
    out_ << "#include <math.h>\n\n";
    out_ << "#define YARD_NUMBER " << (model_.predictsNumber ? 1 : 0) << "\n";
    out_ << "#define YARD_KNOWN " << (known_ ? 1 : 0) << "\n";
    out_ << "#define YARD_TOLERANCE " << exact(tree_.splitTolerance) << "\n";
    out_ << "typedef " << (model_.predictsNumber ? "double" : "int") << " yard_answer;\n";
    out_ << "enum { yard_nodes = " << tree_.nodes.size() << ", yard_attributes = " << model_.attributes.size()
         << " };\n\n";
    writeTables();
    writeMembers();
    writeYardstick();
    return out_.str();
  }

 private:
  // 1 In, 2 NotIn, 3 <=, 4 >, 5 <, 6 >=, 7 missing; 0 the root.
  static int testCode(Test test) {
    switch (test) {
      case Test::In: return 1;
      case Test::NotIn: return 2;
      case Test::LessEqual: return 3;
      case Test::Greater: return 4;
      case Test::Less: return 5;
      case Test::GreaterEqual: return 6;
      case Test::Missing: return 7;
    }
    return 0;
  }

  template <typename Value>
  void table(const char* type, const char* name, const std::vector<Value>& values) {
    out_ << "static const " << type << " " << name << "[" << (values.empty() ? 1 : values.size()) << "] = {";
    if (values.empty()) out_ << "0";
    for (std::size_t i = 0; i < values.size(); ++i) {
      out_ << (i % 8 == 0 ? "\n    " : " ") << values[i] << (i + 1 < values.size() ? "," : "");
    }
    out_ << "\n};\n";
  }

  // The tree for drawing rows: per node its test, first child, next sibling
  // and class or number; per attribute its kind, values and the span of its
  // tests' numbers.
  void writeTables() {
    const std::vector<Node>& nodes = tree_.nodes;
    std::vector<int> attribute, test, firstChild, next, firstValue, valueCount, pool;
    std::vector<std::string> number, answer;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const Node& node = nodes[i];
      attribute.push_back(i == 0 ? -1 : static_cast<int>(node.attribute));
      test.push_back(i == 0 ? 0 : testCode(node.test));
      number.push_back(exact(node.number));
      firstValue.push_back(static_cast<int>(pool.size()));
      valueCount.push_back(static_cast<int>(node.values.size()));
      for (const std::size_t code : node.values) pool.push_back(static_cast<int>(code));
      firstChild.push_back(!node.leaf && i + 1 < node.end ? static_cast<int>(i + 1) : -1);
      next.push_back(-1);
      answer.push_back(model_.predictsNumber ? exact(node.value) : std::to_string(node.classCode));
      if (node.leaf && model_.predictsNumber && node.linearModel != 0) {
        throw std::runtime_error("a leaf with a linear model: the bench measures trees whose leaves print their answer");
      }
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      for (std::size_t c = i + 1; !nodes[i].leaf && c < nodes[i].end; c = nodes[c].end) {
        if (nodes[c].end < nodes[i].end) next[c] = static_cast<int>(nodes[c].end);
      }
    }
    table("int", "yard_attribute", attribute);
    table("unsigned char", "yard_test", test);
    table("double", "yard_number", number);
    table("int", "yard_first_child", firstChild);
    table("int", "yard_next", next);
    table("int", "yard_first_value", firstValue);
    table("int", "yard_value_count", valueCount);
    table("int", "yard_value_pool", pool);
    table("yard_answer", "yard_leaf_answer", answer);

    std::vector<int> numeric, values, valueStart;
    std::vector<std::string> low, high, names, valueNames;
    for (std::size_t a = 0; a < model_.attributes.size(); ++a) {
      const auto& attr = model_.attributes[a];
      numeric.push_back(attr.numeric ? 1 : 0);
      values.push_back(static_cast<int>(attr.values.size()));
      valueStart.push_back(static_cast<int>(valueNames.size()));
      names.push_back(literal(attr.name));
      for (const std::string& value : attr.values) valueNames.push_back(literal(value));
      double least = HUGE_VAL;
      double most = -HUGE_VAL;
      for (const Node& node : nodes) {
        if (&node == &nodes[0] || node.attribute != a || node.test == Test::In || node.test == Test::NotIn ||
            node.test == Test::Missing) {
          continue;
        }
        least = std::fmin(least, node.number);
        most = std::fmax(most, node.number);
      }
      if (least > most) least = most = 0;
      // Beyond the tests' numbers on both sides, so that every branch has room.
      low.push_back(exact(least - 1 - std::fabs(least) / 10));
      high.push_back(exact(most + 1 + std::fabs(most) / 10));
    }
    table("int", "yard_numeric", numeric);
    table("int", "yard_value_total", values);
    table("int", "yard_value_start", valueStart);
    table("double", "yard_low", low);
    table("double", "yard_high", high);
    // A table of no values still needs one entry.
    if (valueNames.empty()) valueNames.push_back("\"\"");
    table("char *const", "yard_attribute_name", names);
    table("char *const", "yard_value_name", valueNames);
  }

  // Reading and writing the header's member of attribute a.
  void writeMembers() {
    const std::string row = "struct " + prefix_ + "_input";
    out_ << "\nstatic void yard_put(" << row << " *in, int a, double v) {\n    switch (a) {\n";
    for (std::size_t a = 0; a < members_.size(); ++a) {
      out_ << "    case " << a << ": in->" << members_[a].name << " = (" << members_[a].type << ")v; break;\n";
    }
    out_ << "    default: break;\n    }\n}\n";
    out_ << "\nstatic double yard_get(const " << row << " *in, int a) {\n    switch (a) {\n";
    for (std::size_t a = 0; a < members_.size(); ++a) {
      out_ << "    case " << a << ": return (double)in->" << members_[a].name << ";\n";
    }
    out_ << "    default: return 0;\n    }\n}\n";
  }

  std::string condition(const Node& node) const {
    const std::string v = "in->" + members_[node.attribute].name;
    switch (node.test) {
      case Test::LessEqual: return v + " <= " + exact(node.number);
      case Test::Greater: return v + " > " + exact(node.number);
      case Test::Less: return v + " < " + exact(node.number);
      case Test::GreaterEqual: return v + " >= " + exact(node.number);
      case Test::In:
      case Test::NotIn: {
        std::string any;
        for (const std::size_t code : node.values) {
          any += (any.empty() ? "" : " || ") + v + " == " + std::to_string(code);
        }
        if (node.values.empty()) any = "0";
        return node.test == Test::In ? any : "!(" + any + ")";
      }
      case Test::Missing: break;
    }
    return "0";
  }

  // The subtree of node n as nested if/else, `indent` deep. A row with every
  // value known never takes a branch for missing values, so none is written;
  // the last branch of a test is the else.
  void writeSubtree(std::size_t n, unsigned indent) {
    const std::vector<Node>& nodes = tree_.nodes;
    const std::string pad(4 * indent, ' ');
    if (nodes[n].leaf) {
      out_ << pad << "return " << (model_.predictsNumber ? exact(nodes[n].value) : std::to_string(nodes[n].classCode))
           << ";\n";
      return;
    }
    std::vector<std::size_t> children;
    for (std::size_t c = n + 1; c < nodes[n].end; c = nodes[c].end) {
      if (nodes[c].test != Test::Missing) children.push_back(c);
    }
    if (children.empty()) throw std::runtime_error("a test of no branch but one for missing values");
    for (std::size_t k = 0; k < children.size(); ++k) {
      if (k + 1 < children.size()) {
        out_ << pad << (k == 0 ? "" : "} else ") << "if (" << condition(nodes[children[k]]) << ") {\n";
      } else if (k > 0) {
        out_ << pad << "} else {\n";
      }
      writeSubtree(children[k], children.size() > 1 ? indent + 1 : indent);
    }
    if (children.size() > 1) out_ << pad << "}\n";
  }

  void writeYardstick() {
    out_ << "\n/* The yardstick: the tree by hand. */\n";
    out_ << "static yard_answer yard_classify(const struct " << prefix_ << "_input *in) {\n";
    writeSubtree(0, 1);
    out_ << "}\n";
  }

  const Model& model_;
  const Tree& tree_;
  std::vector<Member> members_;
  std::string prefix_;
  bool known_;
  std::ostringstream out_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: write_yardstick PRINTOUT HEADER PREFIX OUTPUT\n";
    return 2;
  }
  try {
    const std::string printout = readFile(argv[1]);
    const std::string header = readFile(argv[2]);
    const std::string prefix = argv[3];
    const quorvane::printout::ReadResult read = quorvane::printout::readModel(printout);
    if (!read.errors.empty()) {
      for (const auto& error : read.errors) {
        std::cerr << argv[1] << ":" << error.line << ":" << error.column << ": " << error.message << "\n";
      }
      return 1;
    }
    const Model& model = read.model;
    if (model.members.size() != 1) throw std::runtime_error("an ensemble: the bench measures single trees");
    std::vector<Member> members = inputMembers(header, prefix);
    if (members.size() != model.attributes.size()) {
      throw std::runtime_error("struct " + prefix + "_input has " + std::to_string(members.size()) +
                               " members for " + std::to_string(model.attributes.size()) + " attributes");
    }
    const bool known = header.find(prefix + (model.predictsNumber ? "_predict_known(" : "_classify_known(")) !=
                       std::string::npos;
    std::ofstream out(argv[4], std::ios::binary);
    out << YardstickWriter(model, std::move(members), prefix, known).write();
    if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[4]);
    std::cout << model.members[0].nodes.size() << "\n";
  } catch (const std::exception& error) {
    std::cerr << "write_yardstick: " << argv[1] << ": " << error.what() << "\n";
    return 1;
  }
  return 0;
}
