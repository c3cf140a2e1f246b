#ifndef QUORVANE_TRANSLATOR_LINE_LIST_H
#define QUORVANE_TRANSLATOR_LINE_LIST_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

/// The lines of a generated header, in order. Producers append at the back;
/// sinks read the text from the front.
///
/// The lines are kept as the header's text itself, each followed by one
/// newline byte, in fixed-size blocks: appending never moves what is already
/// stored, memory stays close to the size of the text, and a sink hands each
/// block to its stream in one write.
class LineList {
 public:
  /// Appends one line; `line` is stored without a terminator of its own.
  void append(std::string_view line);

  /// The number of lines appended.
  std::size_t size() const { return lineCount_; }
  bool empty() const { return lineCount_ == 0; }

  /// The text of every line followed by a newline byte, split into blocks
  /// that hold no particular line boundary. Empty for an empty list.
  const std::vector<std::string>& blocks() const { return blocks_; }

  /// The lines one by one, read back by splitting the text at newline bytes.
  /// A line that itself holds a newline byte (only a name argument can bring
  /// one in) reads back as two lines; the text is the same either way.
  std::vector<std::string> lines() const;

  /// The whole text as one string, as a sink writes it.
  std::string text() const;

 private:
  void appendBytes(std::string_view bytes);

  std::vector<std::string> blocks_;
  std::size_t lineCount_ = 0;
};

}  // namespace quorvane

#endif
