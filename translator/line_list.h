#ifndef QUORVANE_TRANSLATOR_LINE_LIST_H
#define QUORVANE_TRANSLATOR_LINE_LIST_H

#include <cstddef>
#include <cstring>
#include <memory>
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
  void append(std::string_view line) {
    appendPiece(line);
    endLine();
  }

  /// Builds a line in place, piece by piece: appendPiece and appendRepeated
  /// add to the line under way, endLine closes it. No other call may come
  /// between them.
  void appendPiece(std::string_view piece) {
    if (piece.size() <= static_cast<std::size_t>(limit_ - cursor_)) {
      if (!piece.empty()) std::memcpy(cursor_, piece.data(), piece.size());
      cursor_ += piece.size();
    } else {
      appendAcrossBlocks(piece);
    }
  }
  void appendRepeated(char byte, std::size_t count) {
    if (count <= static_cast<std::size_t>(limit_ - cursor_)) {
      if (count != 0) std::memset(cursor_, byte, count);
      cursor_ += count;
    } else {
      appendRepeatedAcrossBlocks(byte, count);
    }
  }
  void endLine() {
    appendPiece("\n");
    ++lineCount_;
  }

  /// Room for `size` more bytes of the text, in one piece, at the pointer
  /// returned: write them there, then call commit with the end of what was
  /// written (at most `size` bytes on) and the number of lines it ended.
  char* reserve(std::size_t size) {
    if (size <= static_cast<std::size_t>(limit_ - cursor_)) return cursor_;
    return reserveAcrossBlocks(size);
  }
  void commit(char* end, std::size_t endedLines) {
    cursor_ = end;
    lineCount_ += endedLines;
  }

  /// Moves every line of `tail` to the end of this list, in order, without
  /// copying its text; `tail` is left empty.
  void splice(LineList&& tail);

  /// The number of lines appended.
  std::size_t size() const { return lineCount_; }
  bool empty() const { return lineCount_ == 0; }

  /// The text of every line followed by a newline byte, split into blocks
  /// that hold no particular line boundary. Empty for an empty list. Valid
  /// until the next append.
  std::vector<std::string_view> blocks() const;

  /// The lines one by one, read back by splitting the text at newline bytes.
  /// A line that itself holds a newline byte (only a name argument can bring
  /// one in) reads back as two lines; the text is the same either way.
  std::vector<std::string> lines() const;

  /// The whole text as one string, as a sink writes it.
  std::string text() const;

 private:
  void appendAcrossBlocks(std::string_view piece);
  void appendRepeatedAcrossBlocks(char byte, std::size_t count);
  void startBlock(std::size_t atLeast = 0);
  char* reserveAcrossBlocks(std::size_t size);

  // Every block but the last holds `used` bytes (spliced lists leave blocks
  // that are not full); the last ends at cursor_. Blocks are left
  // uninitialised, so memory not yet written is not yet resident.
  struct Release {
    void operator()(char* bytes) const;
  };
  struct Block {
    std::unique_ptr<char, Release> bytes;
    std::size_t size;
    std::size_t used;
  };
  std::vector<Block> blocks_;
  char* cursor_ = nullptr;
  char* limit_ = nullptr;
  std::size_t lineCount_ = 0;
};

}  // namespace quorvane

#endif
