// Whole frames of the show loop: the menu at rest, and a page at rest (the
// heaviest frame: fifteen lines of text over the landscape).
#include <benchmark/benchmark.h>

#include <memory>

#include "data/data.hpp"
#include "flow/navigator.hpp"
#include "landscape/landscape.hpp"
#include "platform/virtual_pc.hpp"
#include "text/font.hpp"
#include "text/page_text.hpp"

namespace {

using namespace invtro;

struct Frame {
  explicit Frame(Mode mode) {
    buffer = AcquireBuffer(*pc, 4096);
    MaskKeyboardIrq(*pc);
    ParsePageText(*pages, data::PageTextBlock());
    BuildFontTable(*text, data::RomFont, data::ProgramGlyphs);
    BuildLandscapeTables(*tables, *pc);
    state.mode = mode;
    state.slide = mode == Mode::Menu ? kSlideMenu : kSlidePage;
    state.fadeLevel = kFadeFull;
    state.statusText =
        mode == Mode::Menu ? "Up and Down Arrows to Move" : "Press BackSpace or ESC for MENU";
  }
  // One frame, in the loop's order.
  void Run() {
    Segment& b = pc->SegmentAt(buffer);
    DrawLandscape(landscape, *tables, b, drawn, state.slide);
    DrawNavigatorText(state, *text, *pages, data::MenuTitles(), b, drawn);
    PresentBuffer(*pc, buffer, kScreenSegment, drawn, shown);
    FillSegment(*pc, buffer, 0, drawn);
    shown = drawn;
    drawn.Clear();
    AdvanceLandscape(landscape);
    UpdateNavigator(state, *pc, exitRequested);
  }

  std::unique_ptr<VirtualPc> pc = std::make_unique<VirtualPc>();
  DrawnExtents drawn;
  DrawnExtents shown;
  std::unique_ptr<LandscapeTables> tables = std::make_unique<LandscapeTables>();
  std::unique_ptr<TextRenderer> text = std::make_unique<TextRenderer>();
  std::unique_ptr<PageGrid> pages = std::make_unique<PageGrid>();
  LandscapeState landscape;
  NavigatorState state;
  SegmentHandle buffer = 0;
  bool exitRequested = false;
};

void BM_MenuFrame(benchmark::State& bench) {
  Frame frame(Mode::Menu);
  for (auto _ : bench) {
    frame.Run();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MenuFrame);

void BM_PageFrame(benchmark::State& bench) {
  Frame frame(Mode::Page);
  for (auto _ : bench) {
    frame.Run();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PageFrame);

}  // namespace
