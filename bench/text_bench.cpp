// Text drawing: the row-mask glyph blend against the pixel-by-pixel form it
// replaced, over one full page of the show (heading, 14 lines of 40 cells,
// status line) in both styles.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "data/data.hpp"
#include "support/reference_glyph.hpp"
#include "text/font.hpp"

namespace {

using invtro::Segment;

struct Page {
  invtro::TextRenderer text;
  std::unique_ptr<Segment> buffer = std::make_unique<Segment>();
  std::string line = "Sleeping: bring a mat and a sleeping bag";  // 40 cells
  Page() { invtro::BuildFontTable(text, invtro::data::RomFont, invtro::data::ProgramGlyphs); }
};

// 16 lines of 40 cells at advance 8, as a page of text lies on the screen.
template <typename DrawCell>
void DrawPage(const std::string& line, DrawCell drawCell) {
  for (int n = 0; n < 16; ++n) {
    for (int i = 0; i < 40; ++i) {
      drawCell(static_cast<std::uint16_t>(i * 8), static_cast<std::uint16_t>(11 * n + 20),
               static_cast<std::uint8_t>(line[static_cast<std::size_t>(i)]));
    }
  }
}

void BM_PageBitByBit(benchmark::State& state) {
  Page page;
  const bool solid = state.range(0) != 0;
  for (auto _ : state) {
    DrawPage(page.line, [&](std::uint16_t x, std::uint16_t y, std::uint8_t c) {
      invtro::ReferenceGlyph(*page.buffer, x, y, page.text.fontTable.glyphs.data() + 8 * c, solid,
                             3);
    });
    benchmark::DoNotOptimize(page.buffer->data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PageBitByBit)->Arg(1)->Arg(0)->ArgName("solid");

void BM_PageRowMasks(benchmark::State& state) {
  Page page;
  const bool solid = state.range(0) != 0;
  for (auto _ : state) {
    DrawPage(page.line, [&](std::uint16_t x, std::uint16_t y, std::uint8_t c) {
      const std::uint8_t* glyph = page.text.fontTable.glyphs.data() + 8 * c;
      if (solid) {
        invtro::DrawGlyphSolid(*page.buffer, x, y, glyph, 3);
      } else {
        invtro::DrawGlyphBackgroundCopy(*page.buffer, x, y, glyph);
      }
    });
    benchmark::DoNotOptimize(page.buffer->data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PageRowMasks)->Arg(1)->Arg(0)->ArgName("solid");

// The same page through DrawCentredText, as the navigator draws it.
void BM_PageCentredText(benchmark::State& state) {
  Page page;
  page.text.textStyle = invtro::TextStyle::Solid;
  invtro::DrawnExtents drawn;
  for (auto _ : state) {
    for (int n = 0; n < 16; ++n) {
      invtro::DrawCentredText(*page.buffer, drawn, page.text, 1,
                              static_cast<std::uint16_t>(11 * n + 21), page.line, 3, 2, 4);
    }
    benchmark::DoNotOptimize(page.buffer->data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PageCentredText);

}  // namespace
