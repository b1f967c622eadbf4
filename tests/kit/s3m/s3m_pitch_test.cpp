// The pitch arithmetic over its whole domain: every note a cell or an
// arpeggio reaches, c2spd at every width the loader lets through, every
// period the mixer is given at the mixing rates' ends; and the player taking
// each effect that moves pitch to the ends of that domain.
#include "kit/s3m/s3m_pitch.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "kit/s3m/openmpt_compare.hpp"
#include "kit/s3m/s3m_fixtures.hpp"
#include "kit/s3m/s3m_player.hpp"

namespace invtro::s3m::test {
namespace {

// Every c2spd up to 4096, each power of two and its neighbours up to 2^32,
// and a stride through the rest of the 32 bits.
std::vector<std::uint32_t> C2spdDomain() {
  std::vector<std::uint32_t> values;
  for (std::uint32_t v = 0; v <= 4096; ++v) values.push_back(v);
  for (int bit = 12; bit < 32; ++bit) {
    const std::uint32_t power = 1u << bit;
    values.insert(values.end(), {power - 1, power, power + 1});
  }
  for (std::uint64_t v = 4097; v <= 0xFFFFFFFFu; v += 65521) {
    values.push_back(static_cast<std::uint32_t>(v));
  }
  values.push_back(0xFFFFFFFFu);
  return values;
}

TEST(S3mPitch, NotePeriodIsTheExactQuotientForEveryNoteAndC2spd) {
  int wrong = 0;
  for (const std::uint32_t c2spd : C2spdDomain()) {
    for (std::uint32_t note = 0; note <= pitch::kHighestArpeggioNote; ++note) {
      // The quotient in 64 bits, where c2spd << octave cannot wrap.
      const std::uint64_t divisor = std::uint64_t{c2spd == 0 ? 8363u : c2spd} << (note / 12);
      std::uint64_t exact = 8363ull * 16 * pitch::kPeriods[note % 12] / divisor;
      if (exact < pitch::kMinPeriod) exact = pitch::kMinPeriod;
      if (exact > pitch::kMaxPeriod) exact = pitch::kMaxPeriod;
      if (static_cast<std::uint64_t>(pitch::NotePeriod(note, c2spd)) != exact && ++wrong < 5) {
        ADD_FAILURE() << "note " << note << " c2spd " << c2spd << ": "
                      << pitch::NotePeriod(note, c2spd) << ", not " << exact;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  // Far beyond any note too: the shift runs out, the period stays in range.
  EXPECT_EQ(pitch::NotePeriod(12 * 40, 1), pitch::kMinPeriod);
}

TEST(S3mPitch, StepIsWithinARoundingOfTheRateForEveryPeriod) {
  for (const std::uint32_t rate : {8000u, 11025u, 22000u, 22222u, 44100u, 48000u, 65535u}) {
    SCOPED_TRACE(rate);
    std::uint32_t last = ~0u;
    for (std::int32_t period = -1; period <= pitch::kMaxPeriod; ++period) {
      const std::uint32_t step = pitch::StepFor(period, rate);
      const double played = period < pitch::kMinPeriod ? pitch::kMinPeriod : period;
      const double exact = pitch::kPeriodClock / played / rate * 65536;
      // Two truncations, each short by less than the step's last bit.
      ASSERT_LE(step, exact) << period;
      ASSERT_GT(step + 2.0, exact) << period;
      ASSERT_LE(step, last) << period;  // lower notes never step faster
      last = step;
    }
  }
}

// A note at the bottom (C-0) and at the top (B-9) with each pitch effect at
// its strongest, for samples from the slowest c2spd the loader keeps to the
// widest a file can hold (another tracker's file, so not cut to 16 bits),
// with and without the Amiga limits. Playing them must neither stop the
// program nor fall silent: the mixer always has a period to play.
struct PitchEffect {
  char command;
  std::uint8_t info;
  std::uint8_t following;  // the next rows' info, 0 for the memory
};

constexpr PitchEffect kPitchEffects[] = {
    {'J', 0xFF, 0},    {'J', 0xF1, 0xCF}, {'E', 0xDF, 0},    {'F', 0xDF, 0}, {'E', 0xFF, 0xEF},
    {'F', 0xFF, 0xEF}, {'G', 0xFF, 0},    {'H', 0xFF, 0},    {'U', 0xFF, 0}, {'K', 0x0F, 0},
    {'L', 0xF0, 0},    {'S', 0x2F, 0x20}, {'S', 0x11, 0x11}, {'Q', 0x01, 0},
};

TEST(S3mPitch, EveryPitchEffectPlaysAtTheEndsOfNoteAndC2spd) {
  constexpr std::uint8_t kLowest = 0x00;   // C-0
  constexpr std::uint8_t kHighest = 0x9B;  // B-9
  for (const std::uint32_t c2spd : {1u, 1024u, 8363u, 0xFFFFu, 0x200000u, 0xFFFFFFFFu}) {
    for (const std::uint16_t flags : {std::uint16_t{0}, std::uint16_t{0x10}}) {
      for (const PitchEffect& effect : kPitchEffects) {
        for (const std::uint8_t note : {kLowest, kHighest}) {
          SCOPED_TRACE(testing::Message()
                       << effect.command << std::hex << int{effect.info} << " note " << int{note}
                       << " c2spd " << c2spd << " flags " << flags);
          S3mSample sample = Sine();
          sample.c2spd = c2spd;
          S3mModule m = Song({7}, {sample});
          m.trackerVersion = 0x2000;  // not Scream Tracker's: c2spd kept whole
          m.flags = flags;
          m.initialSpeed = 4;
          S3mCell first = Fx(effect.command, effect.info);
          first.note = note;
          first.instrument = 1;
          At(m, 0, 0, 0) = first;
          // A tone portamento needs a note to slide to: the other end.
          if (effect.command == 'G') At(m, 0, 1, 0).note = note == kLowest ? kHighest : kLowest;
          for (int row = 1; row < 8; ++row) {
            At(m, 0, row, 0).command = musicgen::Command(effect.command);
            At(m, 0, row, 0).info = effect.following;
          }
          const std::vector<std::uint8_t> file = musicgen::WriteS3m(m);
          CountingAllocator allocator;
          Module module;
          ASSERT_TRUE(LoadModule(file.data(), static_cast<std::uint32_t>(file.size()),
                                 allocator.Get(), module)
                          .ok());
          Player player;
          player.Start(module, 8000);
          std::vector<std::int16_t> out(2 * 8000);
          player.Render(out.data(), 8000);
          int loudest = 0;
          for (const std::int16_t v : out) loudest = std::max(loudest, std::abs(int{v}));
          // Sliding up past the top of the range ends the note as Scream
          // Tracker ends it; everything else still sounds.
          const bool endsNote = effect.command == 'F' && flags == 0;
          if (!endsNote) {
            EXPECT_GT(loudest, 0);
          }
          FreeModule(module);
        }
      }
    }
  }
}

}  // namespace
}  // namespace invtro::s3m::test
