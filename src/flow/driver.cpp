#include "flow/driver.hpp"

#include <algorithm>
#include <array>

#include "data/data.hpp"

namespace invtro {
namespace {

bool FirstArgumentIs(const Show& show, std::string_view word) {
  return show.firstArgument && *show.firstArgument == word;
}

}  // namespace

ShowTexts BuiltInTexts() {
  return {data::PageTextBlock(), data::MenuTitles(), data::ExitArtBlock()};
}

Task<bool> StartUp(Show& show) {
  VirtualPc& pc = show.pc;

  show.door.WriteStandardOutput(kNoticeLine);
  show.door.WriteStandardOutput("\n");
  if (FirstArgumentIs(show, "OFF")) show.driver.musicOff = true;
  show.kit.KitSetDefaults();
  if (FirstArgumentIs(show, "SETUP")) {
    const int confirmed = co_await show.kit.KitConfigure();
    static_cast<void>(confirmed);  // result deliberately unused
  }

  show.driver.OffscreenBuffer = AcquireBuffer(pc, kBufferParagraphs);
  if (show.driver.OffscreenBuffer == kScreenSegment) co_return false;  // already in text mode

  if (!show.driver.musicOff) {
    if (!show.kit.KitInit()) co_return false;
    std::array<char, kModuleFileName.size() + 1> moduleName{};
    ToZeroTerminated(moduleName.data(), kModuleFileName);
    show.driver.moduleHandle = show.kit.KitLoadModule(moduleName.data());
    if (show.driver.moduleHandle == 0) co_return false;
    if (!show.kit.KitPlayModule(show.driver.moduleHandle, 0)) co_return false;
  }

  ParsePageText(show.pageGrid, show.texts.pageText);
  MaskKeyboardIrq(pc);
  BuildFontTable(show.text, data::RomFont, data::ProgramGlyphs);
  FillSegment(pc, show.driver.OffscreenBuffer, 0);
  SetGraphicsMode(pc);

  co_await ShowTitlePicture(show.title, pc, show.door, kTitlePictureFileName);
  FillSegment(pc, kScreenSegment, 0);  // still white: entry 0 is white now

  // Palette flash: entry 0 from white down to black.
  for (int v = 63; v >= 0; --v) {
    co_await WaitRetraceStart(pc, show.door);
    const auto grey = static_cast<std::uint8_t>(v);
    SetDacEntry(pc, 0, grey, grey, grey);
  }
  for (int i = 0; i < kPauseTicks; ++i) co_await WaitRetraceStart(pc, show.door);

  BuildLandscapeTables(show.landscapeTables, pc);
  show.navigator = NavigatorState{};
  show.navigator.fadeLevel = 0;
  SetDacEntry(pc, 2, 0, 0, 0);  // entry 3 stays white until the first update
  co_return true;
}

Task<> RunFrameLoop(Show& show) {
  VirtualPc& pc = show.pc;
  Segment& buffer = SegmentAt(pc, show.driver.OffscreenBuffer);
  for (;;) {
    co_await WaitForFrameTick(show.door, show.driver.frame);

    DrawnExtents& drawn = show.driver.drawn;
    DrawLandscape(show.landscape, show.landscapeTables, buffer, drawn, show.navigator.slide);
    DrawNavigatorText(show.navigator, show.text, show.pageGrid, show.texts.menuTitles, buffer,
                      drawn);
    PresentBuffer(pc, show.driver.OffscreenBuffer, kScreenSegment, drawn, show.driver.shown);
    show.door.HandPicture(PictureOf(pc), PictureMoment::Frame, show.driver.frame);
    FillSegment(pc, show.driver.OffscreenBuffer, 0, drawn);
    show.driver.shown = drawn;
    drawn.Clear();
    AdvanceLandscape(show.landscape);
    UpdateNavigator(show.navigator, pc, show.driver.exitRequested);

    ++show.driver.frame;
    // A closed window (or a signal to end) ends the show as "EXIT" would.
    if (show.driver.exitRequested || show.door.QuitRequested()) break;
  }
}

bool ShutDown(Show& show) {
  VirtualPc& pc = show.pc;
  SetTextMode(pc);
  ReleaseBuffer(pc, show.driver.OffscreenBuffer);
  UnmaskKeyboardIrq(pc);
  if (!show.driver.musicOff) {
    if (!show.kit.KitStopModule(show.driver.moduleHandle)) return false;
    if (!show.kit.KitFreeModule(show.driver.moduleHandle)) return false;
    if (!show.kit.KitClose()) return false;
  }
  return true;
}

void ShowExitArt(Show& show) {
  ShowExitArt(TextScreenMemory(show.pc), show.texts.exitArt);
}

void ShowExitArt(TextScreen& screen, std::span<const std::uint8_t> art) {
  // Cell i + 1 takes byte i: the art sits one column right of its own layout,
  // and bytes below 32 (the CR LF line ends) leave their cell blank. Cell 0
  // is never written.
  const std::size_t cells = std::min(art.size(), screen.bytes.size() / 2 - 1);
  for (std::size_t i = 0; i < cells; ++i) {
    if (art[i] >= 32) screen.bytes[2 * (i + 1)] = art[i];
  }
}

Task<int> RunShow(Show& show) {
  // Awaited on a line of its own: GCC 12 skips a co_await inside an if condition.
  const bool started = co_await StartUp(show);
  show.driver.endedEarly = !started;
  if (started) {
    co_await RunFrameLoop(show);
    if (ShutDown(show)) {
      ShowExitArt(show);
    } else {
      show.driver.endedEarly = true;
    }
  }
  co_return 0;
}

}  // namespace invtro
