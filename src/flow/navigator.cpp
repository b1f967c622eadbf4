#include "flow/navigator.hpp"

#include "landscape/landscape.hpp"
#include "platform/pc.hpp"
#include "text/font.hpp"
#include "text/page_text.hpp"

namespace invtro {
namespace {

constexpr int kPageLines = 15;
constexpr std::string_view kMenuHeading = "MAIN MENU";

std::uint8_t BarTarget(std::uint8_t selectedItem) {
  return static_cast<std::uint8_t>(14 * selectedItem + 25);
}

std::uint8_t PageRow(std::uint8_t page, int line) {
  return static_cast<std::uint8_t>((page - 1) * kPageLines + line);
}

// What is drawn: the menu, or the page, once it has slid into place.
bool MenuShown(const NavigatorState& state) {
  return state.slide == kSlideMenu && state.mode == Mode::Menu;
}
bool PageShown(const NavigatorState& state) {
  return state.slide == kSlidePage && state.mode == Mode::Page;
}

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  return line;
}

}  // namespace

void DrawNavigatorText(const NavigatorState& state, TextRenderer& text, const PageGrid& pages,
                       MenuTitleList titles, Segment& buffer, DrawnExtents& drawn) {
  text.textStyle = state.mode == Mode::Menu ? TextStyle::BackgroundCopy : TextStyle::Solid;

  if (MenuShown(state)) {
    if (state.fadeLevel > 52) {
      DrawSelectionBar(buffer, drawn, state.barY, static_cast<std::uint8_t>(state.fadeLevel - 52));
    }
    DrawCentredText(buffer, drawn, text, 55, 10, kMenuHeading, 10, 2, 6);
    text.textStyle = TextStyle::Solid;
    for (int n = 1; n <= 10; ++n) {
      DrawCentredText(buffer, drawn, text, 55, static_cast<std::uint16_t>(14 * n + 25),
                      titles[static_cast<std::size_t>(n - 1)], 2, 2, 5);
    }
  }

  if (PageShown(state)) {
    const std::uint8_t page = state.selectedItem;
    DrawCentredText(buffer, drawn, text, 1, 10, GetPageLine(pages, PageRow(page, 1)), 10, 2, 6);
    for (int n = 2; n <= kPageLines; ++n) {
      DrawCentredText(buffer, drawn, text, 1, static_cast<std::uint16_t>(11 * n + 10),
                      GetPageLine(pages, PageRow(page, n)), 3, 2, 4);
    }
  }

  text.textStyle = TextStyle::Solid;
  DrawCentredText(buffer, drawn, text, 1, 190, state.statusText, 1, 2, 4);
}

ShownWords WordsShown(const NavigatorState& state, const PageGrid& pages, MenuTitleList titles) {
  ShownWords words;
  if (state.fadeLevel != kFadeFull || state.leaving != 0) return words;
  if (MenuShown(state)) {
    words.lines[words.count++] = kMenuHeading;
    for (const std::string_view title : titles) words.lines[words.count++] = title;
    words.selected = state.selectedItem;
  } else if (PageShown(state)) {
    for (int n = 1; n <= kPageLines; ++n) {
      const ShortString line = GetPageLine(pages, PageRow(state.selectedItem, n));
      const std::string_view trimmed = Trimmed(line);
      if (!trimmed.empty()) words.lines[words.count++] = trimmed;
    }
  }
  return words;
}

void UpdateNavigator(NavigatorState& state, VirtualPc& pc, bool& exitRequested) {
  // The bar chases its target by 2 rows; targets and barY are odd, so it
  // lands exactly.
  const std::uint8_t target = BarTarget(state.selectedItem);
  if (state.barY < target) state.barY = static_cast<std::uint8_t>(state.barY + 2);
  if (state.barY > target) state.barY = static_cast<std::uint8_t>(state.barY - 2);

  // Up and Down only while the bar rests; the wrap follows the mode.
  if (state.barY == target) {
    if (state.keyCode == kScanDown) ++state.selectedItem;
    if (state.keyCode == kScanUp) --state.selectedItem;  // 1 - 1 = 0, caught below
    if (state.selectedItem == 10 && state.mode == Mode::Page) state.selectedItem = 1;
    if (state.selectedItem == 0 && state.mode == Mode::Page) state.selectedItem = 9;
    if (state.selectedItem == 0) state.selectedItem = 10;
    if (state.selectedItem == 11) state.selectedItem = 1;
  }

  // Esc leaves a page or selects "EXIT"; Backspace leaves a page.
  if (state.keyCode == kScanEsc) {
    if (state.mode == Mode::Page) {
      state.leaving = 1;
    } else {
      state.selectedItem = 10;
    }
  }
  if (state.keyCode == kScanBackspace && state.mode == Mode::Page) state.leaving = 1;

  // Each text fades in from black once its rest position comes near.
  if (state.leaving == 0) {
    if (state.slide == 78) state.fadeLevel = 0;
    if (state.slide == 110) state.fadeLevel = 0;
  }
  // The grey rises by one; while leaving it falls by two (net one a frame).
  if (state.fadeLevel < kFadeFull) ++state.fadeLevel;
  if (state.leaving != 0 && state.fadeLevel > 1) state.fadeLevel -= 2;

  // Menu entries and page body take the grey, the body first.
  SetDacEntry(pc, 3, state.fadeLevel, state.fadeLevel, state.fadeLevel);
  SetDacEntry(pc, 2, state.fadeLevel, state.fadeLevel, state.fadeLevel);

  // Enter on the menu starts the fade-out; once it is dark the mode flips.
  if (state.keyCode == kScanEnter && state.mode == Mode::Menu) state.leaving = 1;
  if (state.leaving != 0 && state.fadeLevel == 0) {
    state.mode = state.mode == Mode::Menu ? Mode::Page : Mode::Menu;
    state.leaving = 0;
  }

  // The status line changes only at the rest positions.
  if (state.slide == kSlidePage && state.mode == Mode::Page) {
    state.statusText = "Press BackSpace or ESC for MENU";
  }
  if (state.slide == kSlideMenu && state.mode == Mode::Menu) {
    state.statusText = "Up and Down Arrows to Move";
  }

  // The landscape slides towards the mode's width.
  if (state.leaving == 0) {
    if (state.mode == Mode::Page && state.slide > kSlidePage) --state.slide;
    if (state.mode == Mode::Menu && state.slide < kSlideMenu) ++state.slide;
  }

  // "EXIT" has no page: opening it ends the show.
  if (state.mode == Mode::Page && state.selectedItem == 10) exitRequested = true;

  // Last, the key for the next frame.
  PollKeyboard(state, pc);
}

void PollKeyboard(NavigatorState& state, VirtualPc& pc) {
  const std::uint8_t v = ReadScanCode(pc);
  if (v == state.lastScanByte) {
    state.keyCode = 0;
  } else {
    state.keyCode = v;
    state.lastScanByte = v;
  }
}

}  // namespace invtro
