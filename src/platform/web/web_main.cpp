// invtro in a browser: the page calls main on the visitor's first key or
// click (browsers allow sound only after one) with the arguments it read
// from its address: the keyword ("OFF" or "SETUP") and "--freeze N".
// The title picture and the module sit in the virtual file system's current
// directory, packed with the build.
#include <SDL.h>

#include <charconv>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flow/driver.hpp"
#include "platform/music/openmpt_kit.hpp"
#include "platform/virtual_pc.hpp"
#include "platform/web/web_host.hpp"

namespace {

std::optional<std::uint32_t> ParseFrame(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::optional<std::string> keyword;
  invtro::WebHostOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--freeze" && i + 1 < args.size()) {
      options.freezeAfterFrame = ParseFrame(args[++i]);
    } else if (!keyword) {
      keyword = args[i];
    }
  }
  SDL_SetMainReady();
  auto host = std::make_unique<invtro::WebHost>(options);
  auto pc = std::make_unique<invtro::VirtualPc>();
  int code = 0;
  {
    invtro::OpenMptKit kit(*pc, host->Audio(), std::cout, std::cerr);
    auto show = std::make_unique<invtro::Show>(*pc, *host, kit, std::cout, keyword);
    show->warnings = &std::cerr;
    code = invtro::RunShow(*show);
  }
  std::cout.flush();
  return code;
}
