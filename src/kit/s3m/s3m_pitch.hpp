// Scream Tracker 3's pitch arithmetic: a note and a sample's c2spd to a
// period, a period to the mixer's step. Every step is total in 32 bits over
// every value it can be given (notes up to an arpeggio's reach above B-9,
// any c2spd, periods the player clamps to), with no 64-bit division, which
// the 386 build could not link.
#pragma once

#include <cstdint>

namespace invtro::s3m::pitch {

// The Amiga clock over 4, as Scream Tracker scales periods: a period p
// plays at kPeriodClock / p Hz, and C-4 at 8363 Hz has period 1712.
inline constexpr std::uint32_t kPeriodClock = 8363u * 1712u;
inline constexpr std::int32_t kMinPeriod = 64;
inline constexpr std::int32_t kMaxPeriod = 32767;
// The highest note a cell holds (B-9) and the most an arpeggio adds to it.
inline constexpr std::uint32_t kHighestNote = 9 * 12 + 11;
inline constexpr std::uint32_t kHighestArpeggioNote = kHighestNote + 15;

// Octave 4 periods for a c2spd of 8363 Hz.
inline constexpr std::uint16_t kPeriods[12] = {1712, 1616, 1524, 1440, 1356, 1280,
                                               1208, 1140, 1076, 1016, 960,  907};

// The period of `note` (octave * 12 + semitone) for a sample played at
// `c2spd` Hz at C-4: 8363 * 16 * period / (c2spd << octave), rounded down,
// kept within kMinPeriod..kMaxPeriod. The octave's shift is taken from the
// quotient instead of added to the divisor: the same floor, but nothing can
// wrap to a zero divisor (c2spd << 11 passes 32 bits).
constexpr std::int32_t NotePeriod(std::uint32_t note, std::uint32_t c2spd) {
  if (c2spd == 0) c2spd = 8363;
  const std::uint32_t octave = note / 12;
  const std::uint32_t scaled = 8363u * 16u * kPeriods[note % 12] / c2spd;  // < 2^28
  const std::uint32_t period = octave < 32 ? scaled >> octave : 0;
  if (period < static_cast<std::uint32_t>(kMinPeriod)) return kMinPeriod;
  if (period > static_cast<std::uint32_t>(kMaxPeriod)) return kMaxPeriod;
  return static_cast<std::int32_t>(period);
}

// 16.16 sample frames per output frame for a period, by long division in
// 32 bits: the Hz with 8 fraction bits first, then over the mixing rate.
// Periods below kMinPeriod play as kMinPeriod; `mixRate` is at least 8000,
// so the step stays below 2^25.
constexpr std::uint32_t StepFor(std::int32_t period, std::uint32_t mixRate) {
  const auto p = static_cast<std::uint32_t>(period < kMinPeriod ? kMinPeriod : period);
  if (mixRate < 8000) mixRate = 8000;
  const std::uint32_t hz = kPeriodClock / p;
  const std::uint32_t hzFraction = ((kPeriodClock % p) << 8) / p;
  const std::uint32_t hz8 = (hz << 8) | hzFraction;
  const std::uint32_t whole = hz8 / mixRate;
  const std::uint32_t fraction = ((hz8 % mixRate) << 8) / mixRate;
  return (whole << 8) | fraction;
}

}  // namespace invtro::s3m::pitch
