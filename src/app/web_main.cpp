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

namespace {

std::optional<std::uint32_t> ParseFrame(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The page's live region: the navigator's words at rest, a line each, the
// selected entry marked. Nothing while the text moves or fades.
std::optional<std::string> LiveRegionText(const invtro::Show& show) {
  const invtro::ShownWords shown =
      invtro::WordsShown(show.navigator, show.pageGrid, show.texts.menuTitles);
  if (shown.count == 0) return std::nullopt;
  std::string words;
  for (std::size_t n = 0; n < shown.count; ++n) {
    if (n > 0) words += '\n';
    words += shown.lines[n].View();
    if (shown.selected != 0 && n == shown.selected) words += " (selected)";
  }
  return words;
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
    const auto words = LiveRegionText(*page.run->show);
    if (!words || *words == page.said) return;
    page.said = *words;
    invtro::WebHost::SayShown(page.said);
  });
  page.host->Start(page.run->task, *page.run->pc, [](int) { std::cout.flush(); });
  return 0;
}
