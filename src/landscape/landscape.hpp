// The wave landscape: the flowing band of colours along the left of the
// show, its rippling right edge, and the selection bar cut from it.
//
// Everything the frame needs is prepared once by BuildLandscapeTables (the
// only floating point of the landscape); a frame is byte additions and table
// reads. All phase arithmetic is on std::uint8_t and wraps modulo 256 on
// purpose: the tables are indexed by such bytes and need no bounds tests.
#pragma once

#include <array>
#include <cstdint>

#include "platform/drawn_extents.hpp"
#include "platform/pc.hpp"
#include "platform/segment.hpp"

namespace invtro {

// The longest run a row pair can have: end + 2 pixels with end at most
// 255 + 20 + 10 - 30. Runs are computed in blocks of kRunBlock pixels, so the
// run tables reach that far past their start, rounded up to whole blocks.
inline constexpr int kRunBlock = 16;
inline constexpr int kLongestRun = 257;
inline constexpr int kRunSpan = (kLongestRun + kRunBlock - 1) / kRunBlock * kRunBlock;  // 272

struct LandscapeTables {
  std::array<std::uint8_t, 256> ShadeTable{};
  std::array<std::uint8_t, 201> RowArchWide{};
  std::array<std::uint8_t, 201> RowArchNarrow{};
  std::array<std::uint8_t, 257> EdgeWaveSin{};
  std::array<std::uint8_t, 257> EdgeWaveCos{};

  // ShadeTable laid out so that each of the four terms of a pixel reads
  // consecutive bytes along a run. Along a run the shade indices a + b, b + c,
  // c + d and d + a step by 0, 3, 4 and 1 per pixel.
  //   ShadeRunStep1[j]        = ShadeTable[j mod 256]
  //   ShadeRunStep3[j]        = ShadeTable[3j mod 256]  (start at 171 * index, 171 = 1/3 mod 256)
  //   ShadeRunStep4[r][j]     = ShadeTable[(4j + r) mod 256]  (r = index mod 4, start at index / 4)
  std::array<std::uint8_t, 256 + kRunSpan> ShadeRunStep1{};
  std::array<std::uint8_t, 256 + kRunSpan> ShadeRunStep3{};
  std::array<std::array<std::uint8_t, 64 + kRunSpan>, 4> ShadeRunStep4{};
};

struct LandscapeState {
  std::uint8_t WavePhaseA = 0;
  std::uint8_t WavePhaseB = 0;
  std::uint8_t WaveStep = 0;
};

// Fills the tables and writes the two colour ramps to the DAC: for v = 128..224
// the landscape colour of entry v, then the bar colour of entry v - 96, so
// entry 128 ends with the bar's colour.
void BuildLandscapeTables(LandscapeTables& tables, VirtualPc& pc);

// Paints row pairs 0..98 of the band into a buffer that holds colour 0;
// `slide` is the navigator's slide position (111 on the menu, 70 on a page).
// Rows 198 and 199 and everything right of each run are left as they are.
// Each run is noted in `drawn`.
void DrawLandscape(LandscapeState& state, const LandscapeTables& tables, Segment& buffer,
                   DrawnExtents& drawn, std::uint8_t slide);

// The landscape's columns 0..height-1 (rows 1..150) turned on their side and
// moved into the bar's ramp, painted around `barY` in columns 136..285 and
// noted in `drawn`.
void DrawSelectionBar(Segment& buffer, DrawnExtents& drawn, std::uint8_t barY, std::uint8_t height);

// Once per frame, after the buffer has been presented and cleared.
void AdvanceLandscape(LandscapeState& state);

}  // namespace invtro
