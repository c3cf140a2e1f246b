// Runs every input of the fuzzer's seed corpus and every input it ever
// failed on through the same invariant check, in every build.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/header_invariants.h"
#include "tests/temp_dir.h"

namespace quorvane {
namespace {

TEST(FuzzCorpusTest, EveryKeptInputKeepsTheHeaderInvariants) {
  std::size_t inputs = 0;
  for (const char* folder : {"corpus", "regressions"}) {
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(QUORVANE_FUZZ_DIR) / folder)) {
      if (!entry.is_regular_file() || entry.path().filename() == "README.md") continue;
      SCOPED_TRACE(entry.path().filename().string());
      const std::string input = testing::TempDir::readFile(entry.path().string());
      EXPECT_EQ(checkHeaderInvariants(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()), "");
      ++inputs;
    }
  }
  EXPECT_GT(inputs, 0u);
}

// The check itself must see each kind of fault, or a clean fuzz run means
// nothing.
TEST(FuzzCorpusTest, CheckerSeesBrokenHeaders) {
  const std::string listing = "a = x : y (1)\n";
  const std::vector<std::string> good = {"", "#define x 0", "#define y 0", "", "void out(){",
                                         "if(v.a == x){", "\t\tr = y;", "\t}else", "{}", "}"};
  ASSERT_EQ(checkHeaderLines(good, listing), "");
  struct Case {
    const char* name;
    std::size_t line;
    std::string replacement;
  };
  const Case cases[] = {
      {"values out of order", 1, "#define y 0"},
      {"block not closed by an empty line", 3, "#define z 0"},
      {"function does not follow", 4, "void in(){"},
      {"unbalanced close line", 7, "\t\t}}else"},
      {"malformed close line", 7, "\t}}else"},
      {"stray body line", 6, "\t\tr = y"},
      {"missing final brace", 9, "};"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> broken = good;
    broken[c.line] = c.replacement;
    EXPECT_NE(checkHeaderLines(broken, listing), "");
  }
}

}  // namespace
}  // namespace quorvane
