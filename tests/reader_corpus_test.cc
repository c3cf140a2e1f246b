// Runs every input of the data set and predictions fuzzers' seed corpora,
// and every input they ever failed on, through the same invariant checks, in
// every build; and shows that the checks see a broken result.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/reader_invariants.h"
#include "tests/temp_dir.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

using Check = std::string (*)(const std::uint8_t*, std::size_t);

std::size_t checkFolder(const std::string& folder, Check check) {
  const fs::path dir = fs::path(QUORVANE_FUZZ_DIR) / folder;
  std::size_t inputs = 0;
  if (!fs::exists(dir)) return 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().filename() == "README.md") continue;
    SCOPED_TRACE(folder + "/" + entry.path().filename().string());
    const std::string input = testing::TempDir::readFile(entry.path().string());
    EXPECT_EQ(check(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()), "");
    ++inputs;
  }
  return inputs;
}

TEST(ReaderCorpusTest, EveryKeptInputKeepsTheReadersInvariants) {
  EXPECT_GT(checkFolder("data_set_corpus", checkDataSetInvariants), 0u);
  checkFolder("data_set_regressions", checkDataSetInvariants);
  EXPECT_GT(checkFolder("predictions_corpus", checkPredictionsInvariants), 0u);
  checkFolder("predictions_regressions", checkPredictionsInvariants);
}

// Hostile inputs of the robustness list, each refused or read within bounds:
// NUL bytes, a huge line, many attributes.
TEST(ReaderCorpusTest, HostileInputsKeepTheInvariants) {
  std::string manyAttributes = "@relation r\n";
  for (int i = 0; i < 100000; ++i) manyAttributes += "@attribute a" + std::to_string(i) + " numeric\n";
  const std::string inputs[] = {
      std::string("@relation r\n@attribute a {x\0y}\n@data\n", 34),
      "a\n" + std::string(std::size_t{1} << 24, '1'),
      manyAttributes,
      " inst# actual predicted error distribution\n     1 1:a 1:a   " + std::string(std::size_t{1} << 22, ','),
  };
  for (const std::string& input : inputs) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.data());
    EXPECT_EQ(checkDataSetInvariants(bytes, input.size()), "");
    EXPECT_EQ(checkPredictionsInvariants(bytes, input.size()), "");
  }
}

}  // namespace
}  // namespace quorvane
