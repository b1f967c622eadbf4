// The menu and page navigator: over the landscape it shows the menu of ten
// entries or one of the nine pages, and once a frame it moves the bar, the
// fades and the slide, acts on the key read in the frame before, writes the
// text greys to palette entries 2 and 3 and polls the keyboard.
//
// All state is unsigned bytes that wrap on purpose; selectedItem may leave
// 1..10 only inside the selection step, whose wrap brings it back.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/drawn_extents.hpp"
#include "platform/segment.hpp"
#include "text/short_string.hpp"

namespace invtro {

struct VirtualPc;
struct TextRenderer;
struct PageGrid;

enum class Mode : std::uint8_t { Menu = 0, Page = 1 };

struct NavigatorState {
  Mode mode = Mode::Menu;
  std::uint8_t selectedItem = 1;  // 1..10 in the menu, the page 1..9 on a page
  std::uint8_t barY = 39;         // odd, chases 14 x selectedItem + 25 by 2 a frame
  std::uint8_t slide = 111;       // 111 at rest on the menu, 70 on a page
  std::uint8_t fadeLevel = 0;     // 0..60, the grey of entries 2 and 3
  std::uint8_t leaving = 0;       // the shown text is fading out
  std::uint8_t keyCode = 0;       // the byte of the last poll if it was new, else 0
  std::uint8_t lastScanByte = 0;  // the byte of the last poll
  ShortString statusText;
};

// The menu's ten entries, pages 1 to 9 and EXIT (the program's own are
// data::MenuTitles()).
using MenuTitleList = std::span<const std::string_view, 10>;

inline constexpr std::uint8_t kScanEsc = 1;
inline constexpr std::uint8_t kScanBackspace = 14;
inline constexpr std::uint8_t kScanEnter = 28;
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanDown = 80;

inline constexpr std::uint8_t kSlideMenu = 111;
inline constexpr std::uint8_t kSlidePage = 70;
inline constexpr std::uint8_t kFadeFull = 60;

void DrawNavigatorText(const NavigatorState& state, TextRenderer& text, const PageGrid& pages,
                       MenuTitleList titles, Segment& buffer, DrawnExtents& drawn);

// What DrawNavigatorText shows at rest, in words (for a screen reader): the
// menu's heading and its entries, the selected one marked, or the page's
// heading and lines, empty ones left out and the spaces that centre them
// trimmed. Nothing (no lines) while the text slides or fades.
struct ShownWords {
  std::array<ShortString, 16> lines;
  std::size_t count = 0;
  std::size_t selected = 0;  // the selected entry's line; 0 for none (line 0 is the heading)
};
ShownWords WordsShown(const NavigatorState& state, const PageGrid& pages, MenuTitleList titles);
void UpdateNavigator(NavigatorState& state, VirtualPc& pc, bool& exitRequested);
void PollKeyboard(NavigatorState& state, VirtualPc& pc);

}  // namespace invtro
