/*
 * Tests CheckS3mStructure on a tiny module built byte by byte and on the shipped one read from
 * disk. MinimalModule yields a sound file; the tests copy it, alter or cut it in one place, and
 * look at the verdict and at the wording of the problem. The offsets used in the alterations rely
 * on MinimalModule's layout, so a change there shifts the expected results. The shipped module is
 * found relative to the working directory.
 */
#include "kit/s3m/s3m_check.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace invtro {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::HasSubstr;

// Low byte first, as S3M stores its words. Both bytes must already exist, as nothing here grows
// the file.
void Put16(Bytes& file, std::size_t at, std::uint16_t v) {
  file[at] = static_cast<std::uint8_t>(v & 0xFF);
  file[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Copies exactly four characters, without the terminating zero.
void PutTag(Bytes& file, std::size_t at, const char* tag) {
  for (std::size_t i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(tag[i]);
}

// The smallest complete module worth checking, laid out as trackers do:
//   0x000 header           0x060 orders {0, 255}, instrument and pattern
//   0x070 instrument 1     parapointers (pattern 1 is 0: empty)
//   0x0C0 pattern 0        (66 bytes: its length word and 64 empty rows)
//   0x110 sample data      (32 bytes of 8-bit sample), the end of the file
constexpr std::size_t kInstrumentAt = 0x70;
// Blocks start at multiples of 16 because the file stores their addresses divided by 16: 0xC0 is
// written as 12, 0x110 as 17.
constexpr std::size_t kPatternAt = 0xC0;
constexpr std::size_t kSampleAt = 0x110;
constexpr std::size_t kSampleBytes = 32;

Bytes MinimalModule() {
  Bytes file(kSampleAt + kSampleBytes, 0);
  file[0x1C] = 0x1A;
  file[0x1D] = 16;
  Put16(file, 0x20, 2);  // orders
  Put16(file, 0x22, 1);  // instruments
  Put16(file, 0x24, 2);  // patterns
  PutTag(file, 0x2C, "SCRM");
  file[0x60] = 0;
  file[0x61] = 255;
  Put16(file, 0x62, kInstrumentAt / 16);
  Put16(file, 0x64, kPatternAt / 16);
  Put16(file, 0x66, 0);
  file[kInstrumentAt] = 1;
  // The low word of the sample's address; its high byte sits at 0x0D, which some cases below set
  // to push the sample out of the file.
  Put16(file, kInstrumentAt + 0x0E, kSampleAt / 16);
  Put16(file, kInstrumentAt + 0x10, kSampleBytes);
  PutTag(file, kInstrumentAt + 0x4C, "SCRS");
  // The length word counts itself: 2 bytes plus one zero byte for each of the 64 empty rows.
  Put16(file, kPatternAt, 66);
  return file;
}

// A file that cannot be opened gives an empty vector, which the first test turns into a hint about
// the working directory.
Bytes ShippedModule() {
  std::ifstream in("../content/WUXINV.S3M", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Takes the file by value, so the caller's copy stays whole for the next case.
Bytes CutTo(Bytes file, std::size_t size) {
  file.resize(size);
  return file;
}

TEST(S3mCheckTest, AcceptsCompleteModules) {
  const Bytes shipped = ShippedModule();
  ASSERT_GT(shipped.size(), 0x60u) << "run from tests/ with the module in ../content";
  const S3mCheckResult result = CheckS3mStructure(shipped);
  EXPECT_TRUE(result.valid) << result.problem;
  EXPECT_TRUE(result.problem.empty());

  EXPECT_TRUE(CheckS3mStructure(MinimalModule()).valid);
}

// Variations that are still sound: what carries no sample data is not
// looked for, and a zero pattern pointer is an empty pattern.
TEST(S3mCheckTest, AcceptsInstrumentsWithoutSampleData) {
  const std::vector<std::pair<const char*, std::function<void(Bytes&)>>> cases = {
      {"empty instrument with a stray pointer",
       [](Bytes& f) {
         // Type 0 holds no sample, so the address of nearly 16 MB set on the next line must not be
         // followed.
         f[kInstrumentAt] = 0;
         f[kInstrumentAt + 0x0D] = 0xFF;
       }},
      {"Adlib instrument, no SCRS",
       [](Bytes& f) {
         // Type 2 has no sample data; read as a sample length, 0xFFFF would run far past the end
         // of this 304-byte file.
         f[kInstrumentAt] = 2;
         PutTag(f, kInstrumentAt + 0x4C, "SCRI");
         Put16(f, kInstrumentAt + 0x10, 0xFFFF);
       }},
      {"sample of length 0 pointing nowhere",
       [](Bytes& f) {
         // Points to 0xFFFF * 16, about 1 MB, but with no bytes to read the address does not
         // matter.
         Put16(f, kInstrumentAt + 0x0E, 0xFFFF);
         Put16(f, kInstrumentAt + 0x10, 0);
       }},
      {"16-bit sample of half the length",
       [](Bytes& f) {
         // Flag 4 means two bytes per frame: 16 frames fill the same 32 bytes.
         f[kInstrumentAt + 0x1F] = 4;
         Put16(f, kInstrumentAt + 0x10, kSampleBytes / 2);
       }},
      {"stereo 16-bit sample of a quarter",
       [](Bytes& f) {
         // Flags 2 (stereo) and 4 (16-bit) together make four bytes per frame: 8 frames fill the
         // 32 bytes.
         f[kInstrumentAt + 0x1F] = 6;
         Put16(f, kInstrumentAt + 0x10, kSampleBytes / 4);
       }},
  };
  for (const auto& [name, change] : cases) {
    Bytes file = MinimalModule();
    change(file);
    const S3mCheckResult result = CheckS3mStructure(file);
    EXPECT_TRUE(result.valid) << name << ": " << result.problem;
  }
}

// problemMentions is a fragment that must occur in the problem, enough to tell that the right
// check refused the file.
struct BrokenCase {
  const char* name;
  Bytes file;
  const char* problemMentions;
};

TEST(S3mCheckTest, RefusesBrokenFilesWithAReason) {
  const Bytes good = MinimalModule();
  // Starts from a fresh copy of the sound module each time, so damage does not add up from case to
  // case.
  auto changed = [&good](const std::function<void(Bytes&)>& change) {
    Bytes file = good;
    change(file);
    return file;
  };
  // Long enough to hold an S3M header, so it is the signature and not the size that must be
  // reported.
  Bytes modTracker(1084, 0);  // a ProTracker module: "M.K." at 1080
  PutTag(modTracker, 1080, "M.K.");
  const Bytes shipped = ShippedModule();

  // Counts and pointers are chosen to overshoot 304 bytes: 0x200 orders put the tables behind
  // 0x260, and the pattern pointer 0x40 means 0x400.
  const std::vector<BrokenCase> cases = {
      {"empty file", {}, "header"},
      {"no signature", changed([](Bytes& f) { PutTag(f, 0x2C, "SCRX"); }), "SCRM"},
      {"a MOD file", modTracker, "SCRM"},
      {"cut inside the header", CutTo(good, 0x40), "header"},
      {"cut inside the parapointers", CutTo(good, 0x65), "parapointer"},
      {"cut inside the instrument", CutTo(good, kInstrumentAt + 40), "instrument 1"},
      {"cut inside the pattern", CutTo(good, kPatternAt + 30), "pattern 0"},
      {"cut inside the sample data", CutTo(good, kSampleAt + kSampleBytes - 1), "sample data"},
      {"order count past the end", changed([](Bytes& f) { Put16(f, 0x20, 0x200); }), "parapointer"},
      {"panning table announced but missing", changed([](Bytes& f) {
         // 252 announces a table of 32 bytes behind the parapointers, which end at 0x68; the
         // resize leaves 16. It also cuts into the instrument at 0x70, so the panning table has to
         // be reported first.
         f[0x35] = 252;
         f.resize(0x68 + 16);
       }),
       "panning"},
      {"instrument pointer past the end", changed([](Bytes& f) { Put16(f, 0x62, 0x100); }),
       "instrument 1"},
      {"sample pointer past the end", changed([](Bytes& f) { f[kInstrumentAt + 0x0D] = 1; }),
       "sample data"},
      {"sample longer than the file", changed([](Bytes& f) { Put16(f, kInstrumentAt + 0x12, 1); }),
       "sample data"},
      {"16-bit sample counts twice", changed([](Bytes& f) { f[kInstrumentAt + 0x1F] = 4; }),
       "sample data"},
      {"stereo sample counts twice", changed([](Bytes& f) { f[kInstrumentAt + 0x1F] = 2; }),
       "sample data"},
      {"sample without SCRS", changed([](Bytes& f) { f[kInstrumentAt + 0x4C] = 0; }), "SCRS"},
      {"pattern pointer past the end", changed([](Bytes& f) { Put16(f, 0x66, 0x40); }),
       "pattern 1"},
      {"pattern length past the end", changed([](Bytes& f) { Put16(f, kPatternAt, 0x200); }),
       "pattern 0"},
      {"shipped module missing its last byte", CutTo(shipped, shipped.size() - 1), "sample data"},
      {"shipped module cut in half", CutTo(shipped, shipped.size() / 2), "sample data"},
      {"shipped module cut after 0x100 bytes", CutTo(shipped, 0x100), "past the end"},
  };
  for (const BrokenCase& c : cases) {
    const S3mCheckResult result = CheckS3mStructure(c.file);
    EXPECT_FALSE(result.valid) << c.name;
    EXPECT_THAT(result.problem, HasSubstr(c.problemMentions)) << c.name;
  }
}

// The reason is what the user reads: how far the block reaches past the end,
// counted with thousands separators.
TEST(S3mCheckTest, SaysHowFarABlockReachesPastTheEnd) {
  const Bytes good = MinimalModule();
  auto changed = [&good](const std::function<void(Bytes&)>& change) {
    Bytes file = good;
    change(file);
    return file;
  };
  // The distances follow from the layout. Pattern 0 at 192 with length 512 ends at 704, 400 past
  // 304. The instrument header takes 80 bytes, of which the cut keeps 40. A 1 in the high word of
  // the sample length adds 65,536 to data that ended exactly at the end of the file.
  const std::vector<std::pair<Bytes, std::string>> cases = {
      {{}, "the file is 0 bytes, too short for an S3M header"},
      {changed([](Bytes& f) { PutTag(f, 0x2C, "SCRX"); }), "no SCRM signature: not an S3M module"},
      {CutTo(good, kSampleAt + kSampleBytes - 1),
       "instrument 1's sample data ends 1 byte past the end of the file (the file is cut short?)"},
      {changed([](Bytes& f) { Put16(f, kInstrumentAt + 0x12, 1); }),
       "instrument 1's sample data ends 65,536 bytes past the end of the file (the file is cut "
       "short?)"},
      {changed([](Bytes& f) { Put16(f, kPatternAt, 0x200); }),
       "pattern 0 ends 400 bytes past the end of the file (the file is cut short?)"},
      {CutTo(good, kInstrumentAt + 40),
       "instrument 1's header ends 40 bytes past the end of the file (the file is cut short?)"},
  };
  for (const auto& [file, problem] : cases) {
    EXPECT_EQ(CheckS3mStructure(file).problem, problem);
  }
}

}  // namespace
}  // namespace invtro
