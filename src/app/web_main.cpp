// invtro in a browser: the page calls main on the visitor's first key or
// click (browsers allow sound only after one) with the arguments it read
// from its address: the keyword ("OFF" or "SETUP") and "--freeze N", and
// "--start-key CODE" when a key (still down) started the show.
// The title picture and the module sit in the virtual file system's current
// directory, packed with the build.
//
// main builds the run and hands it to the browser's animation frames; it
// returns at once, and the run lives on until the show is over.
#include <emscripten.h>

#include <charconv>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/run.hpp"
#include "flow/driver.hpp"
#include "flow/navigator.hpp"
#include "hosts/web/web_host.hpp"
#include "kit/module_player.hpp"
#include "kit/setup/text_screen_setup.hpp"
#include "text/page_text.hpp"

namespace {

std::optional<std::uint32_t> ParseFrame(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// What the show shows at rest, in words: the menu's entries with the
// selected one, or a page's heading and lines, from the show's own state and
// page text store. Nothing while the text moves or fades.
std::optional<std::string> ShownWords(const invtro::Show& show) {
  using invtro::Mode;
  const invtro::NavigatorState& nav = show.navigator;
  if (nav.fadeLevel != invtro::kFadeFull || nav.leaving != 0) return std::nullopt;
  std::string words;
  if (nav.mode == Mode::Menu && nav.slide == invtro::kSlideMenu) {
    words = "MAIN MENU";
    for (std::size_t n = 1; n <= invtro::MenuTitles.size(); ++n) {
      words += '\n';
      words += invtro::MenuTitles[n - 1];
      if (n == nav.selectedItem) words += " (selected)";
    }
    return words;
  }
  if (nav.mode == Mode::Page && nav.slide == invtro::kSlidePage) {
    // The rows the navigator draws: 15 a page, the heading first.
    constexpr int kPageLines = 15;
    for (int n = 1; n <= kPageLines; ++n) {
      const auto row = static_cast<std::uint8_t>((nav.selectedItem - 1) * kPageLines + n);
      std::string_view line = invtro::GetPageLine(show.pageGrid, row);
      // Spaces only centre a line on the screen.
      while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
      while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
      if (line.empty()) continue;
      if (!words.empty()) words += '\n';
      words += line;
    }
    return words;
  }
  return std::nullopt;
}

// What lives for the whole run: the host and the show it runs.
struct PageRun {
  std::vector<std::string> args;
  std::optional<std::string> keyword;
  std::unique_ptr<invtro::WebHost> host;
  std::unique_ptr<invtro::ShowRun> run;
  std::string said;  // the words the page has now
};

}  // namespace

// While the page waits for its start key: libopenmpt builds its resampling
// tables with the first module it reads, about 150 ms of work in a
// browser. A module read now takes that off the start key, and the kit's
// own reading of the file then takes about 10 ms.
extern "C" EMSCRIPTEN_KEEPALIVE void invtro_prepare() {
  std::ifstream in(std::string(invtro::kModuleFileName), std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  invtro::ModulePlayer::Refusal ignored;
  invtro::MakeModulePlayer(invtro::ModulePlayerKind::OpenMpt)->Load(bytes, ignored);
}

int main(int argc, char** argv) {
  // The run outlives main: it lives as long as the page.
  static PageRun page;
  page.args.assign(argv + 1, argv + argc);
  invtro::WebHostOptions options;
  for (std::size_t i = 0; i < page.args.size(); ++i) {
    if (page.args[i] == "--freeze" && i + 1 < page.args.size()) {
      options.freezeAfterFrame = ParseFrame(page.args[++i]);
    } else if (page.args[i] == "--start-key" && i + 1 < page.args.size()) {
      options.startKey = page.args[++i];
    } else if (!page.keyword) {
      page.keyword = page.args[i];
    }
  }
  page.host = std::make_unique<invtro::WebHost>(options);
  invtro::WatchInputFiles(page.host->NativeFiles());
  page.run = invtro::MakeShowRun(*page.host, page.host->Audio(), page.keyword,
                                 invtro::TextScreenSoundSetup);
  page.host->SetAfterFrame([] {
    const auto words = ShownWords(*page.run->show);
    if (!words || *words == page.said) return;
    page.said = *words;
    invtro::WebHost::SayShown(page.said);
  });
  page.host->Start(page.run->task, *page.run->pc, [](int) { std::cout.flush(); });
  return 0;
}
