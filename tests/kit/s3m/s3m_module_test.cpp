// The loader on files made by the project's S3M writer, whole and damaged,
// and the player's behaviour at the edges libopenmpt comparisons do not reach.
#include "kit/s3m/s3m_module.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kit/s3m/openmpt_compare.hpp"
#include "kit/s3m/s3m_player.hpp"
#include "musicgen/s3m_writer.hpp"

namespace invtro::s3m::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The common starting point of these tests: one pattern, two channels and the same five values
// stored once as 16-bit and once as 8-bit. The values include both extremes and both signs, so a
// wrong sign or byte order shows when they are read back.
musicgen::S3mModule TwoSamples() {
  musicgen::S3mModule m;
  m.channelPan = {2, 13};
  musicgen::S3mSample a;
  a.data = {-32768, -256, 0, 256, 32767};
  a.loop = true;
  a.loopStart = 1;
  a.loopEnd = 99;  // past the end: cut to the length
  musicgen::S3mSample b = a;
  b.eightBit = true;
  b.loopStart = 5;  // no room for a loop
  m.samples = {a, b};
  musicgen::S3mPattern p;
  p.rows.assign(musicgen::kRowsPerPattern, std::vector<musicgen::S3mCell>(2));
  p.rows[0][0].note = musicgen::S3mNote(60);
  p.rows[0][0].instrument = 1;
  m.patterns = {p};
  m.orders = {0};
  return m;
}

std::uint16_t U16(const Bytes& f, std::size_t at) {
  return static_cast<std::uint16_t>(f[at] | (f[at + 1] << 8));
}
void Put16(Bytes& f, std::size_t at, std::uint16_t v) {
  f[at] = static_cast<std::uint8_t>(v);
  f[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// The instrument table follows the orders, and its entries are addresses divided by 16. `index`
// counts from 0, while the loader's messages count instruments from 1.
std::size_t InstrumentAt(const Bytes& f, std::size_t index) {
  return std::size_t{U16(f, 0x60 + U16(f, 0x20) + 2 * index)} * 16;
}
// Behind the orders and the two-byte instrument pointers: with 2 orders and 2 instruments, 0x60 +
// 2 + 4 = 0x66. The counts are read from the file, so they must still be intact when this is
// called.
std::size_t PatternTable(const Bytes& f) {
  return 0x60 + U16(f, 0x20) + 2 * std::size_t{U16(f, 0x22)};
}

// The allocator must outlive the module, as FreeModule gives the blocks back to it.
LoadResult Load(const Bytes& file, CountingAllocator& allocator, Module& module) {
  return LoadModule(file.data(), static_cast<std::uint32_t>(file.size()), allocator.Get(), module);
}

// `apply` is a plain function pointer, so the lambdas in the table cannot capture anything.
// `reason` is the full text, not a fragment.
struct Damage {
  const char* what;
  void (*apply)(Bytes&);
  LoadError error;
  const char* reason;
};

// Some damages break more than they name, so the expected reason also fixes which check speaks
// first. The panning case keeps the one pattern pointer (2 bytes) and 10 bytes of the table, and
// loses everything stored after that. Cutting a single byte hits instrument 2, whose data ends the
// file.
const Damage kDamages[] = {
    {"cut inside the header", [](Bytes& f) { f.resize(0x50); }, LoadError::kNotS3m,
     "file too short for an S3M header"},
    {"no signature", [](Bytes& f) { f[0x2C] = 'X'; }, LoadError::kNotS3m, "no SCRM signature"},
    {"order count past the end", [](Bytes& f) { Put16(f, 0x20, 0xFFF0); }, LoadError::kOutsideFile,
     "order list or parapointer tables run beyond the end of the file"},
    {"panning table past the end", [](Bytes& f) { f.resize(PatternTable(f) + 2 + 10); },
     LoadError::kOutsideFile, "panning table runs beyond the end of the file"},
    {"instrument header past the end", [](Bytes& f) { Put16(f, 0x60 + U16(f, 0x20) + 2, 0xFFFF); },
     LoadError::kOutsideFile, "instrument 2 header lies beyond the end of the file"},
    {"pattern past the end", [](Bytes& f) { Put16(f, PatternTable(f), 0xFFFF); },
     LoadError::kOutsideFile, "pattern 0 lies beyond the end of the file"},
    {"pattern rows cut short",
     [](Bytes& f) { f.resize(std::size_t{U16(f, PatternTable(f))} * 16 + 20); },
     LoadError::kOutsideFile, "pattern 0 data runs beyond the end of the file"},
    {"sample data cut short", [](Bytes& f) { f.resize(f.size() - 1); }, LoadError::kOutsideFile,
     "instrument 2 sample data lies beyond the end of the file"},
    {"sample length beyond the file", [](Bytes& f) { Put16(f, InstrumentAt(f, 0) + 0x12, 0x7FFF); },
     LoadError::kOutsideFile, "instrument 1 sample data lies beyond the end of the file"},
    {"packed sample data", [](Bytes& f) { f[InstrumentAt(f, 1) + 0x1E] = 1; },
     LoadError::kUnsupported, "instrument 2 holds packed sample data, which is not supported"},
};

TEST(S3mLoader, RefusesDamagedFilesSayingWhy) {
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.what);
    // Written afresh for each case, since the damage is done in place.
    Bytes file = musicgen::WriteS3m(TwoSamples());
    damage.apply(file);
    CountingAllocator allocator;
    Module module;
    const LoadResult result = Load(file, allocator, module);
    EXPECT_EQ(result.error, damage.error);
    EXPECT_STREQ(result.reason, damage.reason);
    // A refused load must return whatever it had allocated and leave no pointer that a later
    // FreeModule or player could follow.
    EXPECT_EQ(allocator.live(), 0);
    EXPECT_EQ(module.samples, nullptr);
    EXPECT_EQ(module.patterns, nullptr);
  }
}

TEST(S3mLoader, SaysNotEnoughMemoryAndGivesEverythingBack) {
  const Bytes file = musicgen::WriteS3m(TwoSamples());
  CountingAllocator unlimited;
  Module module;
  // The unlimited load serves to measure: handedOut() is then the sum of all the loader's
  // requests.
  ASSERT_TRUE(Load(file, unlimited, module).ok());
  FreeModule(module);
  EXPECT_EQ(unlimited.live(), 0);
  // Every budget below that sum must make some request fail, so stepping byte by byte reaches each
  // allocation in turn. The full sum itself would succeed and is left out.
  for (std::uint64_t budget = 0; budget < unlimited.handedOut(); ++budget) {
    SCOPED_TRACE(budget);
    CountingAllocator allocator(budget);
    const LoadResult result = Load(file, allocator, module);
    EXPECT_EQ(result.error, LoadError::kNotEnoughMemory);
    EXPECT_STREQ(result.reason, "Not enough memory");
    EXPECT_EQ(allocator.live(), 0);
  }
}

// A reader as DOS's file calls are one: it counts the reads, remembers the
// largest, and from read number `failAt` on says the disk failed.
struct PieceReader {
  const Bytes& file;
  // The default is so high that no read fails.
  std::uint32_t failAt = ~0u;
  std::uint32_t reads = 0;
  std::uint32_t largest = 0;
  bool outside = false;  // asked for bytes past the end

  // The Reader keeps a pointer to this object, which must stay in place while the loader uses it.
  Reader Get() {
    return {[](void* self, std::uint32_t offset, void* into, std::uint32_t bytes) {
              auto& r = *static_cast<PieceReader*>(self);
              // The failing read is counted too, and failAt = 0 refuses the very first one.
              if (r.reads++ >= r.failAt) return false;
              // Compares with the bytes left instead of adding offset and size, which could wrap
              // around in 32 bits. The first test must come first, or the subtraction itself would
              // wrap.
              if (offset > r.file.size() || bytes > r.file.size() - offset) {
                r.outside = true;
                return false;
              }
              r.largest = std::max(r.largest, bytes);
              std::memcpy(into, r.file.data() + offset, bytes);
              return true;
            },
            static_cast<std::uint32_t>(file.size()), this};
  }
};

TEST(S3mLoader, ReadsThroughAReaderWithoutTheWholeFile) {
  musicgen::S3mModule m = TwoSamples();
  // 3000 frames of 16 bits are 6000 bytes, the size expected of the largest read below.
  m.samples[0].data.assign(3000, 1000);  // the largest piece of the file
  const Bytes file = musicgen::WriteS3m(m);
  PieceReader reader{file};
  CountingAllocator allocator;
  Module module;
  ASSERT_TRUE(LoadModule(reader.Get(), allocator.Get(), module).ok());
  EXPECT_FALSE(reader.outside);
  EXPECT_EQ(reader.largest, 6000u) << "the sample, read straight into its block";
  // What the module holds is what it held when loaded from memory.
  Module fromMemory;
  ASSERT_TRUE(Load(file, allocator, fromMemory).ok());
  for (std::uint32_t s = 0; s < module.sampleCount; ++s) {
    const Sample& a = module.samples[s];
    const Sample& b = fromMemory.samples[s];
    EXPECT_EQ(a.length, b.length);
    // `length` counts frames while memcmp wants bytes, hence the doubling for 16-bit samples.
    EXPECT_EQ(std::memcmp(a.data, b.data, a.sixteenBit ? 2 * a.length : a.length), 0);
  }
  EXPECT_EQ(module.patterns[0].bytes, fromMemory.patterns[0].bytes);
  EXPECT_EQ(std::memcmp(module.patterns[0].packed, fromMemory.patterns[0].packed,
                        module.patterns[0].bytes),
            0);
  // Both modules go back before the failing loads, so that live() there counts only what a failed
  // load kept.
  FreeModule(fromMemory);
  FreeModule(module);

  // A disk that fails at any read: the loader says so and keeps nothing.
  const std::uint32_t reads = reader.reads;
  // Uses the number of reads of the successful load, so that each of them is the first to fail
  // once.
  for (std::uint32_t failAt = 0; failAt < reads; ++failAt) {
    SCOPED_TRACE(failAt);
    PieceReader failing{file, failAt};
    const LoadResult result = LoadModule(failing.Get(), allocator.Get(), module);
    EXPECT_EQ(result.error, LoadError::kReadFailed);
    EXPECT_STREQ(result.reason, "the file could not be read");
    EXPECT_EQ(allocator.live(), 0);
  }
}

TEST(S3mLoader, ReadsSamplesInEitherFormat) {
  // The file's sample format must not show in the module: either way the loader hands out signed
  // values.
  for (const bool signedSamples : {false, true}) {
    SCOPED_TRACE(signedSamples ? "signed" : "unsigned");
    musicgen::S3mModule m = TwoSamples();
    m.signedSamples = signedSamples;
    CountingAllocator allocator;
    Module module;
    ASSERT_TRUE(Load(musicgen::WriteS3m(m), allocator, module).ok());
    ASSERT_EQ(module.sampleCount, 2u);
    const Sample& wide = module.samples[0];
    ASSERT_TRUE(wide.sixteenBit);
    ASSERT_EQ(wide.length, 5u);
    const auto* w = static_cast<const std::int16_t*>(wide.data);
    EXPECT_EQ(std::vector<std::int16_t>(w, w + 5),
              (std::vector<std::int16_t>{-32768, -256, 0, 256, 32767}));
    EXPECT_TRUE(wide.loop);
    EXPECT_EQ(wide.loopStart, 1u);
    EXPECT_EQ(wide.loopEnd, 5u);
    const Sample& narrow = module.samples[1];
    ASSERT_FALSE(narrow.sixteenBit);
    const auto* n = static_cast<const std::int8_t*>(narrow.data);
    // The 8-bit copy keeps the upper byte of each value: -256 becomes -1 and 32767 becomes 127.
    EXPECT_EQ(std::vector<std::int8_t>(n, n + 5), (std::vector<std::int8_t>{-128, -1, 0, 1, 127}));
    // The loop end of 99 is cut to 5, which is also its start, so nothing is left to loop.
    EXPECT_FALSE(narrow.loop);
    EXPECT_EQ(narrow.c2spd, 8363u);
    FreeModule(module);
    EXPECT_EQ(allocator.live(), 0);
  }
}

TEST(S3mLoader, ReadsChannelsAndTheirPanning) {
  Bytes file = musicgen::WriteS3m(TwoSamples());
  CountingAllocator allocator;
  Module module;
  ASSERT_TRUE(Load(file, allocator, module).ok());
  EXPECT_EQ(module.channelCount, 2u);
  // Positions 0 to 15 are spread over 0 to 256 and rounded: 2 * 256 / 15 = 34.1, and 13 * 256 / 15
  // = 221.9.
  EXPECT_EQ(module.channelPan[0], 34);   // 2 of 15
  EXPECT_EQ(module.channelPan[1], 222);  // 13 of 15
  EXPECT_EQ(module.orderCount, 2u);      // the writer's end marker pads it
  EXPECT_EQ(module.orders[1], kOrderEnd);
  FreeModule(module);

  // No panning table: left voices at 3, right ones at 12; a disabled second
  // channel (bit 7 over its right voice) ends the channel count at the first.
  file[0x35] = 0;
  // Entry 1 of the channel settings at 0x40. 0x89 is bit 7 plus voice 9, one of the right-hand
  // voices from 8 up.
  file[0x41] = 0x89;
  ASSERT_TRUE(Load(file, allocator, module).ok());
  EXPECT_EQ(module.channelCount, 1u);
  EXPECT_EQ(module.channelPan[0], 51);
  // The pan is filled in even for a channel beyond the count.
  EXPECT_EQ(module.channelPan[1], 205);
  FreeModule(module);
  EXPECT_EQ(allocator.live(), 0);
}

TEST(S3mPlayer, IsSilentWithoutAnythingToPlay) {
  Bytes file = musicgen::WriteS3m(TwoSamples());
  // Replaces the only playable order; the end marker follows it, so a player that looks for the
  // next pattern finds none.
  file[0x60] = kOrderSkip;  // the order list holds markers only
  CountingAllocator allocator;
  Module module;
  ASSERT_TRUE(Load(file, allocator, module).ok());
  // Filled with 7 so that the player has to write the silence; a Render that left the buffer alone
  // would fail.
  std::vector<std::int16_t> out(2 * 1000, 7);
  // Never started, so it has neither module nor rate, and Render must still deliver zeros.
  Player idle;
  idle.Render(out.data(), 1000);
  EXPECT_EQ(out, std::vector<std::int16_t>(2 * 1000, 0));
  Player player;
  player.Start(module, 22000);
  out.assign(out.size(), 7);
  player.Render(out.data(), 1000);
  EXPECT_EQ(out, std::vector<std::int16_t>(2 * 1000, 0));
  FreeModule(module);
}

TEST(S3mPlayer, ScalesByTheMasterVolume) {
  musicgen::S3mModule m = TwoSamples();
  // A constant value looped over its whole length makes the very first frame predictable, with no
  // waveform to reckon with.
  m.samples[0].data.assign(64, 16384);
  m.samples[0].loopStart = 0;
  m.samples[0].loopEnd = 64;
  m.channelPan = {0, 15};
  CountingAllocator allocator;
  Module module;
  ASSERT_TRUE(Load(musicgen::WriteS3m(m), allocator, module).ok());
  // 256 is full volume: 16384 * 48 / 128 = 6144, then 3072 at 128 and 0 at 0.
  for (const std::uint32_t volume : {256u, 128u, 0u}) {
    SCOPED_TRACE(volume);
    Player player;
    player.Start(module, 22000);
    player.SetMasterVolume(volume);
    std::int16_t frame[2];
    player.Render(frame, 1);
    // 16384 at the full sample volume, global volume 64, master volume 48
    // of 128, hard left.
    EXPECT_EQ(frame[0], static_cast<std::int16_t>(6144 * volume / 256));
    // The note is on the first channel, panned to 0, so nothing may leak to the right.
    EXPECT_EQ(frame[1], 0);
  }
  FreeModule(module);
}

}  // namespace
}  // namespace invtro::s3m::test
