#include "printout/printout_reader.h"

namespace quorvane::printout {

std::string_view testText(Test test) {
  switch (test) {
    case Test::Equal: return "=";
    case Test::LessEqual: return "<=";
    case Test::Greater: return ">";
    case Test::Less: return "<";
    case Test::GreaterEqual: return ">=";
  }
  return "=";
}

ReadResult readPrintout(std::string_view text) {
  static_cast<void>(text);
  ReadResult result;
  result.errors.push_back({1, 1, "no tree found"});
  return result;
}

std::string formatDiagnostic(std::string_view sourceName, const Diagnostic& d) {
  std::string out(sourceName);
  out += ':';
  out += std::to_string(d.line);
  out += ':';
  out += std::to_string(d.column);
  out += ": error: ";
  out += d.message;
  return out;
}

}  // namespace quorvane::printout
