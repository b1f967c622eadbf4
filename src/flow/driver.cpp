#include "flow/driver.hpp"

#include <algorithm>
#include <array>
#include <ostream>

#include "data/data.hpp"
#include "kit/dos_name.hpp"
#include "platform/host.hpp"
#include "text/title_check.hpp"

namespace invtro {
namespace {

bool FirstArgumentIs(const Show& show, std::string_view word) {
  return show.firstArgument && *show.firstArgument == word;
}

// The title picture's file as DOS would find it, with a line for each thing
// the user should know about it. What the show then reads is unchanged.
std::filesystem::path FindTitlePicture(const Show& show) {
  const DosNameLookup lookup = FindDosName(show.directory, kTitlePictureFileName);
  if (show.warnings == nullptr) return lookup.path;
  std::ostream& warnings = *show.warnings;
  if (!lookup.note.empty()) warnings << "invtro: " << lookup.note << '\n';
  if (!lookup.error.empty()) {
    warnings << "invtro: " << lookup.error << "; the title stays black\n";
  } else if (const auto warning =
                 CheckTitlePictureFile(lookup.path, lookup.path.filename().string())) {
    warnings << "invtro: " << *warning << '\n';
  }
  warnings.flush();
  return lookup.path;
}

}  // namespace

void StartUp(Show& show) {
  VirtualPc& pc = show.pc;

  show.out << kNoticeLine << '\n';
  show.out.flush();
  if (FirstArgumentIs(show, "OFF")) show.driver.musicOff = true;
  show.kit.KitSetDefaults();
  if (FirstArgumentIs(show, "SETUP")) show.kit.KitConfigure();  // result deliberately unused

  show.driver.OffscreenBuffer = AcquireBuffer(pc, kBufferParagraphs);

  if (!show.driver.musicOff) {
    show.kit.KitInit();
    std::array<char, kModuleFileName.size() + 1> moduleName{};
    ToZeroTerminated(moduleName.data(), kModuleFileName);
    show.driver.moduleHandle = show.kit.KitLoadModule(moduleName.data());
    show.kit.KitPlayModule(show.driver.moduleHandle, 0);
  }

  ParsePageText(show.pageGrid, data::PageTextBlock());
  MaskKeyboardIrq(pc);
  BuildFontTable(show.text, data::RomFont, data::ProgramGlyphs);
  FillSegment(pc, show.driver.OffscreenBuffer, 0);
  SetGraphicsMode(pc);

  ShowTitlePicture(show.title, pc, show.host, FindTitlePicture(show));
  FillSegment(pc, kScreenSegment, 0);  // still white: entry 0 is white now

  // Palette flash: entry 0 from white down to black.
  for (int v = 63; v >= 0; --v) {
    WaitRetraceStart(pc, show.host);
    const auto grey = static_cast<std::uint8_t>(v);
    SetDacEntry(pc, 0, grey, grey, grey);
  }
  for (int i = 0; i < kPauseTicks; ++i) WaitRetraceStart(pc, show.host);

  BuildLandscapeTables(show.landscapeTables, pc);
  show.navigator = ShowState{};
  show.navigator.fadeLevel = 0;
  SetDacEntry(pc, 2, 0, 0, 0);  // entry 3 stays white until the first update
}

void RunFrameLoop(Show& show) {
  VirtualPc& pc = show.pc;
  Segment& buffer = pc.SegmentAt(show.driver.OffscreenBuffer);
  for (;;) {
    // One frame per display tick: unpaced, a modern machine would be through
    // the show before anyone saw it.
    show.host.BeginFrame(pc, show.driver.frame);

    DrawLandscape(show.landscape, show.landscapeTables, buffer, show.navigator.slide);
    DrawNavigatorText(show.navigator, show.text, show.pageGrid, buffer);
    PresentBuffer(pc, show.driver.OffscreenBuffer, kScreenSegment);
    show.host.FramePresented(pc, show.driver.frame);
    FillSegment(pc, show.driver.OffscreenBuffer, 0);
    AdvanceLandscape(show.landscape);
    UpdateNavigator(show.navigator, pc, show.driver.exitRequested);

    ++show.driver.frame;
    // A closed window (or SIGINT, SIGTERM) ends the show as "EXIT" would.
    if (show.driver.exitRequested || show.host.QuitRequested()) break;
  }
}

void ShutDown(Show& show) {
  VirtualPc& pc = show.pc;
  SetTextMode(pc);
  ReleaseBuffer(pc, show.driver.OffscreenBuffer);
  UnmaskKeyboardIrq(pc);
  if (!show.driver.musicOff) {
    show.kit.KitStopModule(show.driver.moduleHandle);
    show.kit.KitFreeModule(show.driver.moduleHandle);
    show.kit.KitClose();
  }
}

void ShowExitArt(Show& show) {
  ShowExitArt(show.pc.textScreen, data::ExitArtBlock);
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

int RunShow(Show& show) {
  int exitCode = 0;
  try {
    StartUp(show);
    RunFrameLoop(show);
    ShutDown(show);
    ShowExitArt(show);
  } catch (const EndOfRun& end) {
    exitCode = end.exitCode;
    show.driver.endedOnTheSpot = true;
  }
  show.host.ShowTextScreen(show.pc);
  return exitCode;
}

}  // namespace invtro
