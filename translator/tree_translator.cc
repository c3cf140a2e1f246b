#include "translator/tree_translator.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/prefetch.h"
#include "translator/token_reader.h"
#include "translator/value_definitions.h"

namespace quorvane {

namespace {

// Bytes written past the end of a piece by the copies below; every
// reservation asks for this much more than it commits.
constexpr std::size_t kSlack = 32;

// The usual case of a call inline, the rest out of line, where the compiler
// would otherwise weigh the two as one.
#if defined(__GNUC__) || defined(__clang__)
#define QUORVANE_ALWAYS_INLINE __attribute__((always_inline)) inline
#define QUORVANE_NOINLINE __attribute__((noinline))
#else
#define QUORVANE_ALWAYS_INLINE inline
#define QUORVANE_NOINLINE
#endif

// Copies a piece that may be read kPieceSlack bytes on from its start (a
// token, a name, a constant below) into room that may be written as far:
// one copy of that many bytes for the short ones, which most are.
inline char* put(char* at, const char* piece, std::size_t size) {
  static_assert(kPieceSlack == 16);
  if (size <= kPieceSlack) {
    std::memcpy(at, piece, kPieceSlack);
  } else {
    std::memcpy(at, piece, size);
  }
  return at + size;
}
inline char* put(char* at, std::string_view piece) { return put(at, piece.data(), piece.size()); }

// The constant pieces of header lines, each in a block of kPieceSlack bytes.
constexpr char kIf[kPieceSlack] = "if(";
constexpr char kElse[kPieceSlack] = "else\n";
constexpr char kCompare[kPieceSlack] = " == ";
constexpr char kOpen[kPieceSlack] = "){\n";
constexpr char kAssign[kPieceSlack] = " = ";
constexpr char kEnd[kPieceSlack] = ";\n";

// A name from the command line with kPieceSlack bytes after it.
class PaddedName {
 public:
  explicit PaddedName(std::string_view name) : bytes_(name), size_(name.size()) { bytes_.append(kPieceSlack, '\0'); }
  operator std::string_view() const { return {bytes_.data(), size_}; }

 private:
  std::string bytes_;
  std::size_t size_;
};

// `count` copies of `byte`; up to 16 of them as one store into the slack.
inline char* putRepeated(char* at, char byte, std::size_t count) {
  if (count <= 16) {
    std::memset(at, byte, 16);
  } else {
    std::memset(at, byte, count);
  }
  return at + count;
}

// The line under construction, up to its test or leaf, kept as the listing
// gave it: a tab for each level marker, and each name token followed by a
// line feed, which stands for the "if(" and nameVariableIf that go in front
// of the name in the header. No token holds white space, so the two cannot
// be confused, and a run of name tokens that never reaches a marker costs
// the memory of its own bytes, not of the line it would make.
class CurrentLine {
 public:
  void clear() {
    leadingTabs_ = 0;
    bytes_.clear();
    names_ = 0;
  }
  void addLevels(std::size_t count) {
    if (names_ == 0) {
      leadingTabs_ += count;
    } else {
      bytes_.append(count, '\t');
    }
  }
  void addName(std::string_view name, TokenReader& reader) {
    // A token as long as a read buffer or longer is taken over, not copied:
    // it may be as large as the listing.
    if (!reader.takeSpilled(name, bytes_)) bytes_.append(name);
    bytes_.push_back('\n');
    ++names_;
  }
  // The size of the line in the header.
  std::size_t size(std::string_view nameVariableIf) const {
    return leadingTabs_ + bytes_.size() + names_ * (2 + nameVariableIf.size());
  }
  // Writes the line at `at`, which has room for size() bytes and the slack.
  char* put(char* at, std::string_view nameVariableIf) const {
    at = putRepeated(at, '\t', leadingTabs_);
    const char* byte = bytes_.data();
    const char* end = byte + bytes_.size();
    if (names_ == 1 && end[-1] == '\n') {
      // The usual line: its tabs, then one name.
      at = quorvane::put(at, kIf, 3);
      at = quorvane::put(at, nameVariableIf);
      return quorvane::put(at, byte, bytes_.size() - 1);
    }
    while (byte != end) {
      if (*byte == '\t') {
        *at++ = '\t';
        ++byte;
        continue;
      }
      const char* nameEnd = static_cast<const char*>(std::memchr(byte, '\n', static_cast<std::size_t>(end - byte)));
      at = quorvane::put(at, kIf, 3);
      at = quorvane::put(at, nameVariableIf);
      at = quorvane::put(at, byte, static_cast<std::size_t>(nameEnd - byte));
      byte = nameEnd + 1;
    }
    return at;
  }

 private:
  std::size_t leadingTabs_ = 0;  // level markers before the first name
  ByteBuffer bytes_;             // the rest, from the first name on
  std::size_t names_ = 0;
};

// The conditions still open, as the level of each test line that opened
// one, innermost last. Levels rise strictly from the bottom up.
// A stack that keeps its memory as it shrinks, so that opening and closing
// conditions, once per test, costs a store and a count.
class OpenLevels {
 public:
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  std::size_t operator[](std::size_t n) const { return levels_[n]; }
  std::size_t back() const { return levels_[size_ - 1]; }
  void pop_back() { --size_; }
  void resize(std::size_t size) { size_ = size; }  // never larger
  void push_back(std::size_t level) {
    if (size_ == levels_.size()) levels_.push_back(level);
    levels_[size_++] = level;
  }

 private:
  std::vector<std::size_t> levels_;
  std::size_t size_ = 0;
};

// The number of open conditions at `level` or deeper, which the next test
// line closes with one line of n tabs, n "}" and "else", so that it starts
// the else branch of the outermost condition closed: its sibling.
inline std::size_t closeConditions(std::size_t level, OpenLevels& open) {
  // In a well-formed listing the open levels are 0, 1, 2 and so on, and the
  // conditions to close are those from `level` on: no search, and no branch
  // on how many there are.
  if (level < open.size() && open[level] == level) {
    const std::size_t closed = open.size() - level;
    open.resize(level);
    return closed;
  }
  std::size_t closed = 0;
  while (!open.empty() && open.back() >= level) {
    open.pop_back();
    ++closed;
  }
  return closed;
}
inline std::size_t closeLineSize(std::size_t closed) { return closed == 0 ? 0 : 2 * closed + 5; }
inline char* putCloseLine(char* at, std::size_t closed) {
  if (closed == 0) return at;
  at = putRepeated(at, '\t', closed);
  at = putRepeated(at, '}', closed);
  return put(at, kElse, 5);
}

// Adds each value token to the values where it is new, in the order the
// values come. While the index is small enough to stay in the cache, each
// value is looked up as it comes. Once it is larger, a lookup would wait for
// memory twice, for the slot and then for the value's bytes, so the lookups
// run a few values behind: the slot of each value is fetched when it comes,
// its bytes half way along, and the lookup itself when it leaves the queue.
class ValueCollector {
 public:
  explicit ValueCollector(ValueList& values) : values_(values) {}

  QUORVANE_ALWAYS_INLINE void collect(std::string_view value) {
    const std::size_t size = value.size();
    if (size - 1 < kCachedMax) {
      // A value of 1 to 16 bytes is its first and its last eight bytes
      // (overlapping), or the few it has, and its size. Values repeat, and a
      // value already gathered is mostly found in the cache in front of the
      // index: one multiply and one load, where a lookup hashes every byte
      // and waits for the slot and then for the value's bytes. A value
      // shorter than eight bytes is read as eight, the slack after it, and
      // the bytes past its end are shifted out.
      const unsigned pastEnd = size >= 8 ? 0 : static_cast<unsigned>(8 * (8 - size));
      const std::uint64_t first = (loadLittleEndianWord(value.data()) << pastEnd) >> pastEnd;
      const std::uint64_t last = size > 8 ? loadWord(value.data() + size - 8) : first;
      CachedValue& cached = cache_[cacheSlot(first, last, size)];
      if (cached.first == first && cached.last == last && cached.size == size) return;
      lookUp(value);
      cached = {first, last, size};
      return;
    }
    // The value met last comes again often (in a run of markers, or a class
    // value that repeats its test value), and costs no lookup then.
    if (size == lastSize_ && valueIndex::sameBytes(values_.bytes.data() + lastBegin_, value)) return;
    lookUp(value);
  }

  // Looks up whatever is still queued.
  void finish() {
    for (; queued_ > 0; --queued_, head_ = (head_ + 1) % kDepth) collect(queue_[head_].value(), queue_[head_].hash);
  }

 private:
  QUORVANE_NOINLINE void lookUp(std::string_view value) {
    const std::uint64_t hash = hashValue(value);
    if (values_.slots.size() < kQueuedFrom && queued_ == 0) {
      collect(value, hash);
      return;
    }
    collectQueued(value, hash);
  }

  // Slots beyond what a core's cache keeps, about 2 MiB of them. The
  // fuzzing build queues from the first values on, so that it tries the
  // queue on every input.
#ifdef QUORVANE_QUEUED_FROM
  static constexpr std::size_t kQueuedFrom = QUORVANE_QUEUED_FROM;
#else
  static constexpr std::size_t kQueuedFrom = std::size_t{1} << 18;
#endif
  static constexpr std::size_t kDepth = 16;

  // The cache of values known to be gathered (or queued to be: the queue
  // keeps their order), direct-mapped, one entry per slot, the entry met
  // last in a slot replacing the one before. The fuzzing build keeps four
  // slots, so that values keep replacing one another.
  static constexpr std::size_t kCachedMax = 16;
#ifdef QUORVANE_QUEUED_FROM
  static constexpr int kCacheBits = 2;
#else
  static constexpr int kCacheBits = 12;
#endif
  struct CachedValue {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::size_t size = 0;  // 0: no value
  };
  static std::uint64_t loadWord(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
  }
  static std::size_t cacheSlot(std::uint64_t first, std::uint64_t last, std::size_t size) {
    const std::uint64_t mixed = (first + size) * 0x9E3779B97F4A7C15 ^ last;
    return static_cast<std::size_t>((mixed * 0xFF51AFD7ED558CCD) >> (64 - kCacheBits));
  }

  struct Pending {
    std::uint64_t hash = 0;
    std::size_t size = 0;
    char inline_[24];
    std::string spilled;  // a value too long for inline_
    void assign(std::string_view value) {
      size = value.size();
      if (size <= sizeof inline_) {
        std::memcpy(inline_, value.data(), size);
      } else {
        spilled.assign(value);
      }
    }
    std::string_view value() const {
      return size <= sizeof inline_ ? std::string_view(inline_, size) : std::string_view(spilled);
    }
  };

  void collect(std::string_view value, std::uint64_t hash) {
    std::size_t begin = findValue(value, hash, values_);
    if (begin == std::string::npos) {
      begin = values_.bytes.size();
      appendValue(value, hash, values_);
    }
    lastBegin_ = begin;
    lastSize_ = value.size();
  }
  // The lookup of `value` waits in the queue; the oldest one leaves it.
  void collectQueued(std::string_view value, std::uint64_t hash) {
    if (queued_ == kDepth) {
      const Pending& oldest = queue_[head_];
      collect(oldest.value(), oldest.hash);
      head_ = (head_ + 1) % kDepth;
      --queued_;
    }
    Pending& entry = queue_[(head_ + queued_) % kDepth];
    entry.hash = hash;
    entry.assign(value);
    ++queued_;
    lastSize_ = 0;  // the value met last is still queued
    if (values_.slots.empty()) return;  // nothing to fetch before the first value
    prefetchSlot(hash);
    if (queued_ > kDepth / 2) prefetchBytes(queue_[(head_ + queued_ - 1 - kDepth / 2) % kDepth].hash);
  }
  const std::uint64_t* slotOf(std::uint64_t hash) const {
    return values_.slots.data() + (static_cast<std::size_t>(hash) & (values_.slots.size() - 1));
  }
  void prefetchSlot(std::uint64_t hash) const { prefetch(slotOf(hash)); }
  // The bytes of the value in the slot a lookup reads first, which the
  // earlier prefetch has brought in by now.
  void prefetchBytes(std::uint64_t hash) const {
    const std::uint64_t probe = *slotOf(hash);
    if (probe != 0) prefetch(values_.bytes.data() + (probe & valueIndex::kBeginMask) - 1);
  }

  ValueList& values_;
  std::size_t lastBegin_ = 0;  // where the value met last lies in values_.bytes
  std::size_t lastSize_ = 0;   // and its size; 0 when it may not be there yet
  Pending queue_[kDepth];
  std::size_t head_ = 0;
  std::size_t queued_ = 0;
  std::vector<CachedValue> cache_ = std::vector<CachedValue>(std::size_t{1} << kCacheBits);
};

}  // namespace

std::error_code translateTree(const std::string& listingPath, std::string_view nameVariableIf,
                              std::string_view nameVariableResult, LineList& lines, SpaceScan scan) {
  TokenReader reader;
  reader.open(listingPath, scan);
  if (reader.error()) return reader.error();
  // From here on the names are copies with slack after them, as every
  // piece of a line is.
  const PaddedName paddedIf(nameVariableIf);
  const PaddedName paddedResult(nameVariableResult);
  nameVariableIf = paddedIf;
  nameVariableResult = paddedResult;

  // One pass reads the listing once, front to back, so that a pipe or a
  // listing that changes meanwhile still gives one consistent header: the
  // function is built in `body` while the values are gathered, and the
  // definition block goes in front of it at the end.
  LineList body;
  ValueList values;
  ValueCollector collector(values);
  body.append("void out(){");
  std::string_view holder;
  CurrentLine current;
  std::size_t depth = 0;  // name tokens since the loop began or the last leaf
  std::size_t level = 0;  // level markers in current since it was last emptied
  OpenLevels open;
  // The token loop. Each action ends by reading the next token and going to
  // the action for its class, testing first for the class that follows in a
  // well-formed listing: each such test is a branch of its own, which the
  // machine predicts from what came before, where one branch on the class
  // of every token would not be.
  TokenClass tokenClass = TokenClass::Name;
  const auto next = [&] {
    if (reader.atEnd() || reader.hasFailed()) return false;
    holder = {};
    reader.readToken(holder);
    tokenClass = classifyToken(holder);
    return true;
  };
  if (!next()) goto done;
dispatch:
  switch (tokenClass) {
    case TokenClass::Count:
      goto count;
    case TokenClass::Level:
      goto levels;
    case TokenClass::Test:
      goto test;
    case TokenClass::Leaf:
      goto leaf;
    case TokenClass::Name:
      goto name;
  }
count:
  current.clear();
  // A count ends a leaf's line, and the next line's level markers follow:
  // read as a run straight away, not the first of them on its own first.
  level = reader.readLevelMarkers();
  current.addLevels(level);
  if (!next()) goto done;
  if (tokenClass == TokenClass::Name) goto name;
  goto dispatch;
levels: {
  // Level markers come in runs, one for each level of nesting.
  const std::size_t count = 1 + reader.readLevelMarkers();
  current.addLevels(count);
  level += count;
  if (!next()) goto done;
  if (tokenClass == TokenClass::Name) goto name;
  goto dispatch;
}
test: {
  reader.readToken(holder);
  collector.collect(holder);
  // The close line goes before the test line, which is still in current.
  const std::size_t closed = closeConditions(level, open);
  const std::size_t size = closeLineSize(closed) + current.size(nameVariableIf) + holder.size() + 7;
  char* at = body.reserve(size + kSlack);
  at = putCloseLine(at, closed);
  at = current.put(at, nameVariableIf);
  at = put(at, kCompare, 4);
  at = put(at, holder);
  at = put(at, kOpen, 3);
  body.commit(at, closed == 0 ? 1 : 2);
  open.push_back(level);
  current.clear();
  level = 0;
  if (!next()) goto done;
  if (tokenClass == TokenClass::Leaf) goto leaf;
  if (tokenClass == TokenClass::Test) goto test;  // a run of markers
  goto dispatch;
}
leaf: {
  reader.readToken(holder);
  collector.collect(holder);
  const std::size_t size = current.size(nameVariableIf) + depth + 1 + nameVariableResult.size() + holder.size() + 5;
  char* at = body.reserve(size + kSlack);
  at = current.put(at, nameVariableIf);
  at = putRepeated(at, '\t', depth + 1);
  at = put(at, nameVariableResult);
  at = put(at, kAssign, 3);
  at = put(at, holder);
  at = put(at, kEnd, 2);
  body.commit(at, 1);
  depth = 0;
  current.clear();
  level = 0;
  if (!next()) goto done;
  if (tokenClass == TokenClass::Count) goto count;
  goto dispatch;
}
name:
  ++depth;
  current.addName(holder, reader);
  if (!next()) goto done;
  if (tokenClass == TokenClass::Test) goto test;
  goto dispatch;
done:
  if (reader.error()) return reader.error();
  collector.finish();
  const std::size_t closed = closeConditions(0, open);
  char* at = body.reserve(closeLineSize(closed) + kSlack);
  body.commit(putCloseLine(at, closed), closed == 0 ? 0 : 1);
  body.append("{}");
  body.append("}");
  defineValues(values, lines);
  lines.splice(std::move(body));
  return {};
}

}  // namespace quorvane
