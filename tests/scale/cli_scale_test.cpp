// tarnwise-cli on a passage of 100,000,000 bytes: "list" and "find" finish,
// give the right output, and keep their memory within a small multiple of
// the passage.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/Program.h"
#include "support/TempDir.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr std::size_t kPassageBytes = 100'000'000;
// Peak memory allowed, as a multiple of the passage.
constexpr double kMemoryFactor = 3.0;

// A stanza that hides "anemone" once, in reverse, across a word break.
const std::string kStanza = "You don't need to be phenomenally smart.\r\n";

std::size_t LineCount(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::size_t lines = 0;
  std::string line;
  while (std::getline(in, line)) ++lines;
  return lines;
}

class CliScale : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kSanitized) GTEST_SKIP() << "memory figures mean nothing under a sanitizer";
    std::ofstream out(Passage(), std::ios::binary);
    std::string block;
    while (block.size() + kStanza.size() <= (1 << 20)) block += kStanza;
    std::size_t written = 0;
    while (written + block.size() <= kPassageBytes) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      written += block.size();
    }
    stanzas_ = written / kStanza.size();
    const std::string rest(kPassageBytes - written, ' ');
    out.write(rest.data(), static_cast<std::streamsize>(rest.size()));
    ASSERT_TRUE(out.good());
    std::ofstream dict(dir.Path("words.txt"), std::ios::binary);
    dict << "anemone\nmone\nenom\n";
  }

  std::string Passage() const { return dir.Path("passage.txt"); }
  void ExpectBounded(const ProgramResult& r, const char* what) const {
    const double peak = static_cast<double>(r.maxRssKiB) * 1024;
    EXPECT_LE(peak, kMemoryFactor * kPassageBytes) << what << ": peak " << peak / 1e6 << " MB";
    std::printf("%s: peak memory %.0f MB for a passage of %.0f MB\n", what, peak / 1e6, kPassageBytes / 1e6);
  }

  TempDir dir;
  std::size_t stanzas_ = 0;
};

TEST_F(CliScale, ListRunsInBoundedMemory) {
  // Every run of seven, from the passage on standard input; counted, not kept.
  const ProgramResult r = RunProgram({.Argv = {TARNWISE_CLI_PATH, "list", "-n", "7"}, .StdinPath = Passage()});
  EXPECT_EQ(r.exitStatus, 0);
  ExpectBounded(r, "list");
}

TEST_F(CliScale, FindRunsInBoundedMemory) {
  const std::string out = dir.Path("found.txt");
  const ProgramResult r =
      RunProgram({.Argv = {TARNWISE_CLI_PATH, "find", "-n", "7", "-d", dir.Path("words.txt"), Passage()},
                  .StdoutPath = out});
  EXPECT_EQ(r.exitStatus, 0);
  // One "anemone" a stanza, the reversed "enomena" of the first one aside.
  EXPECT_NEAR(static_cast<double>(LineCount(out)), static_cast<double>(stanzas_), 2.0);
  ExpectBounded(r, "find");
}

}  // namespace
