// Renders a module with our player and with libopenmpt side by side, one
// tick at a time, and measures how closely the two agree: the order and row
// at every tick, the loudness per 10 ms window on each side, and the
// spectrum (dominant pitch and octave-band balance) per window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/s3m/s3m_module.hpp"

namespace invtro::s3m::test {

// malloc behind the loader's interface, counting what is still held and
// refusing once `budget` bytes have been handed out.
class CountingAllocator {
 public:
  explicit CountingAllocator(std::uint64_t budget = ~std::uint64_t{0}) : budget_(budget) {}
  Allocator Get();
  int live() const { return live_; }
  std::uint64_t handedOut() const { return handedOut_; }

 private:
  static void* Allocate(void* self, std::uint32_t bytes);
  static void Release(void* self, void* block);
  std::uint64_t budget_;
  std::uint64_t handedOut_ = 0;
  int live_ = 0;
};

struct Comparison {
  std::uint32_t ticks = 0;
  std::string timingMismatch;  // the first tick whose order or row differs; empty when none
  std::uint32_t loudnessWindows = 0;
  double worstLoudnessDb = 0;      // the largest difference of any window, either side
  double loudnessWithinShare = 0;  // windows within kLoudnessToleranceDb, both sides
  std::uint32_t pitchWindows = 0;  // windows loud enough to have a pitch
  double worstPitchCents = 0;      // largest dominant-frequency difference
  double pitchWithinShare = 0;     // windows within kPitchToleranceCents
  std::uint32_t bandWindows = 0;   // windows loud enough to have a spectrum
  double worstBandDb = 0;          // largest band-balance difference
  double bandWithinShare = 0;      // windows within kBandToleranceDb
  std::string Summary() const;
};

inline constexpr double kLoudnessToleranceDb = 1.0;
inline constexpr double kPitchToleranceCents = 15.0;
inline constexpr double kBandToleranceDb = 3.0;

// Renders `ticks` ticks of `file` at `rate` with both players.
Comparison CompareWithOpenMpt(const std::vector<std::uint8_t>& file, std::uint32_t rate,
                              std::uint32_t ticks);

}  // namespace invtro::s3m::test
