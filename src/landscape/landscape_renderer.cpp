// The per-frame half of the landscape: the band, the selection bar and the
// animation step. No floating point here.
//
// A pixel's colour is fold(Shade[a+b] + Shade[b+c] + Shade[c+d] + Shade[d+a])
// + 130. Along one run a and b stay put while c grows by 3 and d by 1, so the
// four shade indices step by 0, 3, 4 and 1 per pixel. The run tables of
// LandscapeTables lay ShadeTable out so each term is a run of consecutive
// bytes; a block of pixels is then four byte loads and byte additions (the sum
// is at most 4 x 45 = 180, so it never leaves a byte), which the compiler turns
// into vector code.
#include <cstdint>
#include <cstring>

#include "landscape/landscape.hpp"
#include "platform/word_access.hpp"

namespace invtro {
namespace {

constexpr int kRowPairs = 99;  // rows 0..197; 198 and 199 are never painted
constexpr int kFoldAt = 94;
constexpr int kFirstColour = 130;

// With vector registers the compiler widens the byte loop below by itself.
// Without (the DOS build's i386) it stays a byte at a time, about 12
// instructions a pixel: there the run is added up four bytes to a 32-bit
// word instead.
#if defined(__SSE2__) || defined(__ARM_NEON) || defined(__wasm_simd128__)
constexpr bool kWordAtATime = false;
#else
constexpr bool kWordAtATime = true;
#endif

// The four shade runs of one row pair's pixels, from its phases a and b and
// its arch values c and d.
struct ShadeRuns {
  std::uint8_t constant;
  const std::uint8_t* step3;
  const std::uint8_t* step4;
  const std::uint8_t* step1;
};

ShadeRuns RunsOf(const LandscapeTables& tables, std::uint8_t a, std::uint8_t b, std::uint8_t c,
                 std::uint8_t d) {
  const std::uint8_t bc = static_cast<std::uint8_t>(b + c);
  const std::uint8_t cd = static_cast<std::uint8_t>(c + d);
  const std::uint8_t da = static_cast<std::uint8_t>(d + a);
  // 171 is the inverse of 3 modulo 256: index bc + 3x is 3 * (171 * bc + x).
  return {tables.ShadeTable[static_cast<std::uint8_t>(a + b)],
          &tables.ShadeRunStep3[static_cast<std::uint8_t>(171 * bc)],
          &tables.ShadeRunStep4[cd & 3u][cd >> 2], &tables.ShadeRunStep1[da]};
}

// One run of `length` pixels into `run`, computed in whole blocks so the
// vectorised loop needs no scalar tail; the bytes past `length` are scratch.
void ComputeRun(const ShadeRuns& runs, int length, std::uint8_t* run) {
  // In locals: stores to run could otherwise reach runs, for the compiler.
  const std::uint8_t constant = runs.constant;
  const std::uint8_t* step3 = runs.step3;
  const std::uint8_t* step4 = runs.step4;
  const std::uint8_t* step1 = runs.step1;
  for (int block = 0; block < length; block += kRunBlock) {
    for (int j = block; j < block + kRunBlock; ++j) {
      // 60..180: one subtraction of 94 is all the fold ever does.
      const auto sum = static_cast<std::uint8_t>(constant + step3[j] + step4[j] + step1[j]);
      const auto folded = static_cast<std::uint8_t>(sum > kFoldAt ? sum - kFoldAt : sum);
      run[j] = static_cast<std::uint8_t>(folded + kFirstColour);
    }
  }
}

// Four pixels of the run from x on, as a word. No byte's sum leaves its
// byte: 60..180, 1..94 after the fold, 131..224 with the first colour. A sum
// past 94 is one that 33 more carries into the byte's top bit.
std::uint32_t RunWord(const ShadeRuns& runs, std::uint32_t constants, int x) {
  const std::uint32_t sum =
      constants + Load4(runs.step3 + x) + Load4(runs.step4 + x) + Load4(runs.step1 + x);
  const std::uint32_t past = (sum + 0x21212121u) & 0x80808080u;
  // 7Fh in each byte past the fold, of which 94 is 5Eh.
  const std::uint32_t folds = (past - (past >> 7)) & (0x01010101u * kFoldAt);
  return sum + 0x01010101u * kFirstColour - folds;
}

// The run written straight into its two rows (top, and the row below), four
// pixels a word and the last one to three a byte each: the copies from a
// run of scratch cost the i386 more than the second store. The words are
// counted up to 0 from below, with the runs' pointers at the end of the
// whole words, so that the i386 loop keeps all of them in registers.
void DrawRunWords(ShadeRuns runs, int length, std::uint8_t* top) {
  const std::uint32_t constants = 0x01010101u * runs.constant;
  const int whole = length & ~3;
  runs.step3 += whole;
  runs.step4 += whole;
  runs.step1 += whole;
  std::uint8_t* at = top + whole;
  for (int x = -whole; x != 0; x += 4) {
    const std::uint32_t word = RunWord(runs, constants, x);
    Store4(at + x, word);
    Store4(at + x + kScreenWidth, word);
  }
  if (whole == length) return;
  std::uint8_t last[4];
  Store4(last, RunWord(runs, constants, 0));
  for (int k = 0; k < length - whole; ++k) {
    at[k] = last[k];
    at[k + kScreenWidth] = last[k];
  }
}

}  // namespace

void DrawLandscape(LandscapeState& state, const LandscapeTables& tables, Segment& buffer,
                   DrawnExtents& drawn, std::uint8_t slide) {
  state.WaveStep = static_cast<std::uint8_t>(state.WaveStep + 1);
  const std::uint8_t f = state.WaveStep;
  // Row pairs -2 and -1 lie above the picture: they only move the phases on.
  auto a = static_cast<std::uint8_t>(state.WavePhaseA + 2 * 4);
  auto b = static_cast<std::uint8_t>(state.WavePhaseB + 2 * 1);

  for (int i = 0; i < kRowPairs; ++i) {
    const auto row = static_cast<std::size_t>(i);
    const int end = slide + tables.EdgeWaveSin[static_cast<std::uint8_t>(f + i)] +
                    tables.EdgeWaveCos[static_cast<std::uint8_t>(2 * f + i)] - 30;
    if (end >= -1) {
      const int length = end + 2;  // columns 0..end + 1
      const ShadeRuns runs =
          RunsOf(tables, a, b, tables.RowArchNarrow[row], tables.RowArchWide[row]);
      // A run is at most 257 pixels, so it ends inside its row and the rows
      // stay inside the segment.
      const auto top = static_cast<std::uint16_t>(2 * i * kScreenWidth);
      drawn.Note(2 * i, 2, length);
      if constexpr (kWordAtATime) {
        DrawRunWords(runs, length, &buffer[top]);
      } else {
        alignas(16) std::uint8_t run[kRunSpan];
        ComputeRun(runs, length, run);
        std::memcpy(&buffer[top], run, static_cast<std::size_t>(length));
        std::memcpy(&buffer[top + kScreenWidth], run, static_cast<std::size_t>(length));
      }
    }
    a = static_cast<std::uint8_t>(a + 4);
    b = static_cast<std::uint8_t>(b + 1);
  }
}

void DrawSelectionBar(Segment& buffer, DrawnExtents& drawn, std::uint8_t barY,
                      std::uint8_t height) {
  // The byte wrap comes before the - 2, as it did in the original arithmetic.
  const int top = static_cast<std::uint8_t>(barY + 4 - height / 2) - 2;
  drawn.Note(top, height, 286);
  for (int k = 0; k < height; ++k) {
    for (int s = 1; s <= 150; ++s) {
      const auto source = static_cast<std::uint16_t>(kScreenWidth * s + k);
      const auto target = static_cast<std::uint16_t>(kScreenWidth * (top + k) + 135 + s);
      // Landscape colours 131..224 land on the bar's ramp at 35..128.
      buffer[target] = static_cast<std::uint8_t>(buffer[source] - 96);
    }
  }
}

void AdvanceLandscape(LandscapeState& state) {
  state.WavePhaseA = static_cast<std::uint8_t>(state.WavePhaseA + 5);
  state.WavePhaseB = static_cast<std::uint8_t>(state.WavePhaseB + 4);
}

}  // namespace invtro
