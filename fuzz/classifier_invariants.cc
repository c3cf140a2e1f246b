/*
 * Runs arbitrary bytes through the model reader and, when they give a model, through the header
 * and graph writers, and returns a description of the first broken rule, or an empty string. The
 * header is judged by its words alone, without a compiler: scan splits it into tokens and
 * directives, then the include guard, the names at file scope and the interface are checked in
 * turn. Tokens and directives are views into the header text, which must outlive them. A scan that
 * reports a problem stops there, so its problem has to be looked at before its lists.
 */
#include "fuzz/classifier_invariants.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "classifier/dot_writer.h"
#include "classifier/model_header_writer.h"
#include "printout/lines.h"
#include "printout/model_reader.h"

namespace quorvane {

namespace {

// Plain ASCII ranges keep the answer independent of the locale and defined for negative char
// values, unlike std::isalpha.
bool isIdentifierStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isIdentifierByte(char c) { return isIdentifierStart(c) || (c >= '0' && c <= '9'); }

// Compares without regard to ASCII case, so that a macro FZ_H counts as carrying the prefix fz. A
// text shorter than the prefix fails, an empty word included.
bool startsWithFolded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (fold(text[i]) != fold(prefix[i])) return false;
  }
  return true;
}

// Words a header may use at file scope without the prefix: keywords and the
// standard types.
bool isReserved(std::string_view word) {
  static const char* const kWords[] = {
      "auto", "char", "const", "double", "enum", "extern", "float", "inline", "int", "long", "register",
      "restrict", "short", "signed", "sizeof", "static", "struct", "typedef", "union", "unsigned", "void",
      "volatile", "size_t", "ptrdiff_t", "int8_t", "int16_t", "int32_t", "int64_t", "uint8_t", "uint16_t",
      "uint32_t", "uint64_t", "uint_least8_t", "uint_least16_t", "uint_least32_t", "int_least8_t",
      "int_least16_t", "int_least32_t"};
  return std::any_of(std::begin(kWords), std::end(kWords), [&](const char* w) { return word == w; });
}

// A Literal is a string, a character constant or a number. A Punctuator is a single character, so
// -> arrives as two tokens and the checks can rely on text[0].
struct Token {
  enum Kind { Identifier, Punctuator, Literal } kind;
  std::string_view text;
};

// What the scan of a header found: its tokens outside directives, and its
// directives (each line starting with '#', without the '#').
struct Scan {
  // Empty after a complete scan; otherwise the other members hold only what came before the
  // problem.
  std::string problem;
  std::vector<Token> tokens;
  std::vector<std::string_view> directives;
  // A byte offset in the header, as lastToken is, so that the two can be compared for order; 0
  // also when there is none.
  std::size_t lastDirective = 0;  // where the last directive starts
  std::size_t lastToken = 0;      // where the last token starts
};

// The third characters of the nine C trigraphs.
bool isTrigraphEnd(char c) {
  return c == '=' || c == '(' || c == '/' || c == ')' || c == '\'' || c == '<' || c == '!' || c == '>' || c == '-';
}

Scan scan(std::string_view h) {
  Scan s;
  // Covers comments and literals too, since trigraphs are replaced before either is recognised:
  // one that stands for a backslash could extend a line comment. Adding 2 to i, rather than
  // subtracting it from the size, keeps texts shorter than two bytes from wrapping.
  for (std::size_t i = 0; i + 2 < h.size(); ++i) {
    if (h[i] == '?' && h[i + 1] == '?' && isTrigraphEnd(h[i + 2])) {
      s.problem = "a trigraph at byte " + std::to_string(i);
      return s;
    }
  }
  // Stays true across blanks and comments, so an indented # still opens a directive; after a token
  // on the same line, # is an ordinary punctuator.
  bool lineStart = true;
  std::size_t i = 0;
  while (i < h.size()) {
    const char c = h[i];
    if (c == '\n') {
      lineStart = true;
      ++i;
      continue;
    }
    if (c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    if (h.compare(i, 2, "/*") == 0) {
      const std::size_t end = h.find("*/", i + 2);
      if (end == std::string_view::npos) {
        s.problem = "a comment not closed";
        return s;
      }
      if (h.substr(i + 2, end - i - 2).find("/*") != std::string_view::npos) {
        s.problem = "\"/*\" inside a comment at byte " + std::to_string(i);
        return s;
      }
      i = end + 2;
      continue;
    }
    if (h.compare(i, 2, "//") == 0) {
      std::size_t end = h.find('\n', i);
      if (end == std::string_view::npos) end = h.size();
      // A backslash at the end would join the next line to the comment and hide its code from the
      // compiler, while this scan would still count it.
      if (end > i && h[end - 1] == '\\') {
        s.problem = "a line comment that runs on at byte " + std::to_string(i);
        return s;
      }
      // Stops on the newline, not after it, so that the main loop sets lineStart again.
      i = end;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    // Newlines, blanks and tabs are consumed by now, so this leaves printable ASCII; a carriage
    // return is refused as well. Comments have been skipped, which lets them hold other bytes.
    if (byte < 0x20 || byte >= 0x7f) {
      s.problem = "byte " + std::to_string(byte) + " outside a comment at byte " + std::to_string(i);
      return s;
    }
    if (c == '#' && lineStart) {
      std::size_t end = i;
      while (end < h.size() && h[end] != '\n') {
        // A backslash before the newline continues the directive: both bytes are passed over, and
        // a macro spread over two lines is collected as one.
        if (h[end] == '\\' && end + 1 < h.size() && h[end + 1] == '\n') ++end;
        ++end;
      }
      // A directive ends at a comment; what follows it has been checked above.
      std::string_view directive = h.substr(i + 1, end - i - 1);
      // npos is the largest value, so the minimum is the earlier comment opener, or npos when
      // there is neither.
      const std::size_t comment = std::min(directive.find("/*"), directive.find("//"));
      if (comment != std::string_view::npos) {
        const std::size_t close = directive.find("*/", comment);
        if (directive.compare(comment, 2, "/*") == 0 && close == std::string_view::npos) {
          s.problem = "a comment in a directive not closed on its line";
          return s;
        }
        directive = directive.substr(0, comment);
      }
      s.directives.push_back(directive);
      s.lastDirective = i;
      i = end;
      continue;
    }
    lineStart = false;
    s.lastToken = i;
    if (c == '"' || c == '\'') {
      std::size_t end = i + 1;
      while (end < h.size() && h[end] != c) {
        const auto inside = static_cast<unsigned char>(h[end]);
        if (inside < 0x20 || inside >= 0x7f) {
          s.problem = "byte " + std::to_string(inside) + " in a literal at byte " + std::to_string(end);
          return s;
        }
        // An escape takes two bytes, so \" does not end the string. That step can jump past the
        // end of the text, which is why the test below is >= and not ==. A raw newline inside is
        // caught above as a byte below 0x20.
        end += h[end] == '\\' ? 2u : 1u;
      }
      if (end >= h.size()) {
        s.problem = "a literal not closed";
        return s;
      }
      s.tokens.push_back({Token::Literal, h.substr(i, end + 1 - i)});
      i = end + 1;
      continue;
    }
    if (isIdentifierStart(c)) {
      std::size_t end = i;
      while (end < h.size() && isIdentifierByte(h[end])) ++end;
      s.tokens.push_back({Token::Identifier, h.substr(i, end - i)});
      i = end;
      continue;
    }
    if (c >= '0' && c <= '9') {
      std::size_t end = i;
      // Follows the preprocessor's idea of a number: letters, digits and dots run on, and a sign
      // belongs to it only right after e or E. So 1.5e-3f is one token, while 1-3 is three. The
      // first byte is a digit, so looking at end - 1 stays inside the token.
      while (end < h.size() && (isIdentifierByte(h[end]) || h[end] == '.' ||
                                ((h[end] == '+' || h[end] == '-') && (h[end - 1] == 'e' || h[end - 1] == 'E')))) {
        ++end;
      }
      s.tokens.push_back({Token::Literal, h.substr(i, end - i)});
      i = end;
      continue;
    }
    s.tokens.push_back({Token::Punctuator, h.substr(i, 1)});
    ++i;
  }
  return s;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The directive's keyword and the word after it.
std::pair<std::string_view, std::string_view> directiveWords(std::string_view directive) {
  // For "define FZ_MAX(a) a" the result is "define" and "FZ_MAX", because the second word also
  // stops at a parenthesis; "include <math.h>" gives "<math.h>" with its brackets. A bare "endif"
  // has an empty second word.
  directive = trim(directive);
  std::size_t end = 0;
  while (end < directive.size() && isIdentifierByte(directive[end])) ++end;
  const std::string_view keyword = directive.substr(0, end);
  std::string_view rest = trim(directive.substr(end));
  end = 0;
  while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t' && rest[end] != '(') ++end;
  return {keyword, rest.substr(0, end)};
}

std::string checkDirectives(const std::vector<std::string_view>& directives, std::string_view prefix) {
  // The guard alone takes three directives: #ifndef, #define and #endif. This test also makes the
  // accesses to the first two and the last one valid.
  if (directives.size() < 3) return "no include guard";
  const auto [ifndef, guard] = directiveWords(directives.front());
  const auto [define, defined] = directiveWords(directives[1]);
  if (ifndef != "ifndef" || define != "define" || guard != defined) return "no include guard first";
  if (directiveWords(directives.back()).first != "endif") return "the include guard does not end the header";
  int depth = 0;
  for (const std::string_view d : directives) {
    const auto [keyword, word] = directiveWords(d);
    if (keyword == "if" || keyword == "ifdef" || keyword == "ifndef") ++depth;
    // Checked at each #endif and not just in the total, since an #endif too early could be
    // balanced by a later #if. The guard's own pair is counted too.
    if (keyword == "endif" && --depth < 0) return "#endif without #if";
    if (keyword == "define" && !startsWithFolded(word, prefix)) return "macro '" + std::string(word) + "' without the prefix";
    // Three bytes is the shortest name in angle brackets, such as <x>; an include in double quotes
    // is refused.
    if (keyword == "include" && (word.size() < 3 || word.front() != '<' || word.back() != '>')) {
      return "#include of '" + std::string(word) + "'";
    }
  }
  if (depth != 0) return "#if without #endif";
  return "";
}

// Walks the tokens with a stack of open brackets to tell names that reach the including program
// from those inside parameter lists, structs and function bodies. Only the former need the prefix;
// keywords and standard types are exempt. Brackets must also nest and close properly.
std::string checkFileScope(const std::vector<Token>& tokens, std::string_view prefix) {
  std::vector<char> open;  // the brackets open
  // Grows and shrinks together with open: whether the bracket at the same position starts the body
  // of an enum.
  std::vector<bool> enumBody;
  bool initializer = false;  // after '=' at file scope, up to ',' or ';'
  std::size_t externC = 0;   // `extern "C" {` blocks open, transparent for scope
  for (std::size_t n = 0; n < tokens.size(); ++n) {
    const Token& t = tokens[n];
    // Inside an extern "C" block one bracket is open and externC is 1, so its declarations still
    // count as file scope.
    const bool fileScope = open.size() == externC;
    if (t.kind == Token::Punctuator) {
      const char c = t.text[0];
      if (c == '(' || c == '[' || c == '{') {
        const bool isExternC = c == '{' && fileScope && n >= 2 && tokens[n - 1].kind == Token::Literal &&
                               tokens[n - 2].text == "extern";
        bool isEnum = false;
        // Looks at the two tokens before the brace, which covers "enum {" and "enum name {"; the
        // back-- > 0 test stops at the first token.
        for (std::size_t back = n; c == '{' && back-- > 0 && n - back <= 2;) isEnum = isEnum || tokens[back].text == "enum";
        open.push_back(c);
        enumBody.push_back(isEnum);
        if (isExternC) ++externC;
        continue;
      }
      if (c == ')' || c == ']' || c == '}') {
        const char match = c == ')' ? '(' : c == ']' ? '[' : '{';
        if (open.empty() || open.back() != match) return std::string("'") + c + "' does not close a bracket";
        // Has to come before the pop: the sizes are equal only while the innermost open bracket is
        // the brace of an extern "C" block.
        if (c == '}' && externC == open.size()) --externC;
        open.pop_back();
        enumBody.pop_back();
        continue;
      }
      // Names in an initial value are uses, not declarations: in "fz_a = other, fz_b;" other is
      // passed over, and the comma turns the check on again for fz_b.
      if (fileScope && c == '=') initializer = true;
      if (fileScope && (c == ';' || c == ',')) initializer = false;
      continue;
    }
    if (t.kind != Token::Identifier) continue;
    // Enumerators are visible outside their braces, so they need the prefix despite the depth.
    // Only a name right after { or , is one; a name in the value after = is not.
    const bool enumerator = !open.empty() && open.size() == externC + 1 && enumBody.back() &&
                            n > 0 && (tokens[n - 1].text == "{" || tokens[n - 1].text == ",");
    if ((fileScope && !initializer && !isReserved(t.text)) || enumerator) {
      if (!startsWithFolded(t.text, prefix)) {
        return "'" + std::string(t.text) + "' at file scope without the prefix";
      }
    }
  }
  if (!open.empty()) return std::string("'") + open.back() + "' not closed";
  return "";
}

// Whether `part` (`NAME`, `NAME(` or `struct NAME`) is among the tokens: the
// identifier, after `struct` or before `(` where the part says so.
bool inCode(const std::vector<Token>& tokens, std::string_view part) {
  // "struct fz_input" looks for fz_input after struct, and "fz_set(" looks for fz_set before a
  // parenthesis. The identifier must match whole, so fz_settings does not answer for fz_set.
  const bool tagged = part.substr(0, 7) == "struct ";
  const bool called = !part.empty() && part.back() == '(';
  const std::string_view name = part.substr(tagged ? 7 : 0, part.size() - (tagged ? 7 : 0) - (called ? 1 : 0));
  for (std::size_t n = 0; n < tokens.size(); ++n) {
    if (tokens[n].kind != Token::Identifier || tokens[n].text != name) continue;
    if (tagged && (n == 0 || tokens[n - 1].text != "struct")) continue;
    if (called && (n + 1 == tokens.size() || tokens[n + 1].text != "(")) continue;
    return true;
  }
  return false;
}

}  // namespace

// Returns the first rule the header breaks, or an empty string. It accepts headers of either kind,
// so whether the kind suits the model is left to the caller.
std::string checkClassifierHeader(std::string_view header, std::string_view prefix) {
  if (header.substr(0, 2) != "/*" && header.substr(0, 2) != "//") return "no comment at the top";
  const Scan s = scan(header);
  if (!s.problem.empty()) return s.problem;
  if (std::string problem = checkDirectives(s.directives, prefix); !problem.empty()) return problem;
  // The last directive is known to be the closing #endif here, so a later token lies outside the
  // guard. Comments give no tokens and may follow it.
  if (s.lastToken > s.lastDirective) return "code after the include guard";
  if (std::string problem = checkFileScope(s.tokens, prefix); !problem.empty()) return problem;
  // The interface, in the code: names in comments and strings (the
  // printout's text) do not count.
  const std::string p(prefix);
  for (const std::string& part : {"struct " + p + "_input", p + "_clear(", p + "_set("}) {
    if (!inCode(s.tokens, part)) return "no '" + part + "'";
  }
  // A header of a number predicts it and has no class functions; one of
  // classes has all of them.
  const bool number = inCode(s.tokens, p + "_predict(");
  for (const std::string& part : {p + "_distribution(", p + "_classify(", p + "_class_name(", p + "_class_count"}) {
    const bool found = inCode(s.tokens, part);
    if (number && found) return "'" + part + "' beside '" + p + "_predict('";
    if (!number && !found) return "no '" + part + "'";
  }
  return "";
}

// The whole check for one input. Rejected input is fine as long as its diagnostic is well formed;
// accepted input must give a usable model, a valid header of the right kind and a graph.
std::string checkClassifierInvariants(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const printout::ReadResult read = printout::readModel(text);
  if (!read.errors.empty()) {
    // The reader is held to one error per input, so a second one is itself a broken rule.
    if (read.errors.size() > 1) return std::to_string(read.errors.size()) + " errors";
    const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    for (const printout::Diagnostic& d : read.errors) {
      if (d.line < 1 || d.line > lines || d.column < 1) {
        return "an error at line " + std::to_string(d.line) + ", column " + std::to_string(d.column);
      }
      if (d.message.empty()) return "an empty message";
      // Printout text in a message is quoted, its control bytes escaped: the
      // message stays one line, and sends a terminal nothing.
      for (const char c : d.message) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return "a message with the byte " + std::to_string(byte) + ": " + d.message;
      }
    }
    return "";
  }
  const printout::Model& model = read.model;
  if (model.members.empty()) return "a model read with no tree";
  for (const printout::Tree& tree : model.members) {
    if (tree.nodes.empty()) return "a tree read with no node";
  }
  if (!model.predictsNumber && model.classes.empty()) return "a model of classes read with no class";
  std::string header;
  // A model that was read must be one the writer takes, so its std::invalid_argument counts as a
  // broken rule. Other exceptions pass through to the caller.
  try {
    header = classifier::writeModelHeader(model, "fz", "fuzz input");
  } catch (const std::invalid_argument& fault) {
    return std::string("the writer refuses the model read: ") + fault.what();
  }
  if (const std::string problem = checkClassifierHeader(header, "fz"); !problem.empty()) return "header: " + problem;
  // Scanning again is sound because the header has just passed, so the token list is complete. The
  // temporary Scan lives to the end of the condition, and the header it points into lives longer.
  if (inCode(scan(header).tokens, "fz_predict(") != model.predictsNumber) {
    return "a header of the other kind than its model";
  }
  const std::string dot = classifier::writeDot(model, "fuzz input");
  // rfind from position 0 can match only at the start, so it tests the opening word without
  // searching the graph; the end must be a closing brace and a newline.
  if (dot.rfind("digraph ", 0) != 0 || dot.size() < 2 || dot.substr(dot.size() - 2) != "}\n") {
    return "a graph that is not one DOT digraph";
  }
  return "";
}

}  // namespace quorvane
