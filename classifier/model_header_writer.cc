#include "classifier/model_header_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "classifier/c_text.h"
#include "classifier/header_writer.h"
#include "classifier/identifiers.h"
#include "printout/model_check.h"

#ifndef QUORVANE_VERSION
#error "QUORVANE_VERSION must come from the build (the project version)"
#endif

namespace quorvane::classifier {
namespace header_text {

std::vector<std::string> HeaderWriter::write() {
  rowEntries_ = readsRows(model_);
  index_ = layout_.largest <= 65535 ? "uint_least16_t" : layout_.largest <= 4294967295u ? "uint_least32_t" : "uint_least64_t";
  nameConstants();
  const bool family = familyModel(model_);
  if (ruleModel()) {
    planRules();
  } else if (!family) {
    known_ = planKnown(model_);
    cold_ = planCold(model_, layout_, known_);
  }
  if (stream_ != nullptr) beginStream();
  out_.reserve(kChunkSize + kChunkSlack);
  out_ += "\n#include <locale.h>\n#include <math.h>\n#include <stddef.h>\n#include <stdint.h>\n"
          "#include <stdlib.h>\n#include <string.h>\n";
  // The casts are C's, which C++ takes too: a C++ program that warns of
  // them is not told of this header's.
  out_ += R"c(
/* The casts below are C's, valid C++ too. */
#if defined(__cplusplus) && defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
#endif
)c";
  writeConstants();
  writeInput();
  writeAttributeTables();
  if (ruleModel()) {
    writeRuleTables();
  } else if (family) {
    writeFamilyTables();
  } else {
    writeNodeTable();
    writeLeafTables();
    writeLinearModelTables();
    writeMemberTable();
  }
  // A multiplication and an addition fused into one (as gcc does in its
  // own dialects on machines that can) rounds once where the learner
  // rounds twice, and -ffast-math reassociates sums and divides by
  // reciprocals, and with it the C library's vector exp rounds otherwise:
  // the functions are compiled without any of these, and no
  // expression holds both a product and a sum (as far as clang fuses).
  out_ += R"c(
/* Arithmetic as the learner's, also where the program is built with
 * -ffast-math or -Ofast: no multiplication and addition fused into one, no
 * sum reassociated, no division by a reciprocal, no exp of a vector library
 * (which rounds otherwise). */
#if defined(__clang__)
#pragma float_control(precise, on, push)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC optimize("fp-contract=off", "no-fast-math", "no-tree-vectorize")
#elif defined(__FAST_MATH__)
#error "this header answers as the learner only without -ffast-math: build it without"
#endif
)c";
  writeClear();
  writeSet();
  if (ruleModel()) {
    writeRuleFunctions();
  } else if (family) {
    writeFamilyFunctions();
  } else {
    writeKnownTables();
    writeSibling();
    writeWalk();
    // The walk with every value known comes first: NAME_reach goes on from
    // where it stops, through the cold tables only where a value is missing.
    writeKnownWalk();
    writeReach();
    if (model_.predictsNumber) {
      writeNumberFunctions();
      writeKnownNumberFunctions();
    } else {
      writeClassFunctions();
      writeKnownClassFunction();
    }
  }
  if (rowEntries_) writeRowEntries();
  out_ += "\n#if defined(__clang__)\n#pragma float_control(pop)\n#elif defined(__GNUC__)\n#pragma GCC pop_options\n#endif\n";
  out_ += "\n#if defined(__cplusplus) && defined(__GNUC__)\n#pragma GCC diagnostic pop\n#endif\n";
  out_ += "\n#endif\n";
  flush();
  if (stream_ == nullptr) return withTop();
  const std::string guard = names_.guard(fingerprint_);
  stream_->patch(guardAt_, guard + "\n#define " + guard);
  return {};
}

void HeaderWriter::nameConstants() {
  std::size_t count = model_.classes.size();
  for (const Attribute& attribute : model_.attributes) count += attribute.values.size();
  names_.expect(count);
  for (const std::string& c : model_.classes) classConstants_.push_back(names_.made("class", c));
  const std::size_t attributes = model_.attributes.size();
  members_.resize(attributes);
  valueConstants_.resize(attributes);
  for (std::size_t a = 0; a < attributes; ++a) {
    const Attribute& attribute = model_.attributes[a];
    members_[a] = memberName(byColumn() ? attribute.column - 1 : a, attribute.name);
    std::string stem = identifierFragment(attribute.name);
    if (stem.empty()) stem = members_[a];
    for (const std::string& value : attribute.values) valueConstants_[a].push_back(names_.made(stem, value));
  }
}

void HeaderWriter::beginStream() {
  std::string top = topComment();
  addToFingerprint(fingerprint_, top);
  // A guard of the same width as the one the fingerprint will give.
  const std::string placeholder = names_.guard(0);
  top += "#ifndef ";
  guardAt_ = top.size();
  top += placeholder + "\n#define " + placeholder + "\n";
  stream_->write(top);
}

std::vector<std::string> HeaderWriter::withTop() {
  std::string top = topComment();
  std::uint64_t fingerprint = kFingerprintStart;
  addToFingerprint(fingerprint, top);
  for (const std::string& chunk : chunks_) addToFingerprint(fingerprint, chunk);
  const std::string guard = names_.guard(fingerprint);
  top += "#ifndef " + guard + "\n#define " + guard + "\n";
  std::vector<std::string> pieces;
  pieces.reserve(chunks_.size() + 1);
  pieces.push_back(std::move(top));
  for (std::string& chunk : chunks_) pieces.push_back(std::move(chunk));
  return pieces;
}

}  // namespace header_text

std::vector<std::string> writeModelHeaderPieces(const printout::Model& model, std::string_view prefix,
                                                std::string_view sourceName) {
  if (const std::string problem = prefixProblem(prefix); !problem.empty()) throw std::invalid_argument(problem);
  printout::checkModel(model);
  return header_text::HeaderWriter(model, prefix, sourceName).write();
}

void writeModelHeader(const printout::Model& model, std::string_view prefix, std::string_view sourceName,
                      const HeaderStream& stream) {
  if (const std::string problem = prefixProblem(prefix); !problem.empty()) throw std::invalid_argument(problem);
  printout::checkModel(model);
  header_text::HeaderWriter(model, prefix, sourceName, &stream).write();
}

std::string writeModelHeader(const printout::Model& model, std::string_view prefix, std::string_view sourceName) {
  const std::vector<std::string> pieces = writeModelHeaderPieces(model, prefix, sourceName);
  std::size_t size = 0;
  for (const std::string& piece : pieces) size += piece.size();
  std::string header;
  header.reserve(size);
  for (const std::string& piece : pieces) header += piece;
  return header;
}

}  // namespace quorvane::classifier
