// invtro: parses the command line, builds the host (a window, or headless),
// the virtual PC and the music kit, and runs the show.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "flow/driver.hpp"
#include "platform/command_line.hpp"
#include "platform/headless/headless_host.hpp"
#include "platform/music/openmpt_kit.hpp"
#include "platform/quit_signals.hpp"
#include "platform/sdl/sdl_host.hpp"
#include "platform/virtual_pc.hpp"

namespace {

int RunWithHost(invtro::Host& host, const invtro::CommandLine& line) {
  auto pc = std::make_unique<invtro::VirtualPc>();
  if (line.freeParagraphs) pc->memory.freeParagraphs = *line.freeParagraphs;
  invtro::OpenMptKit kit(*pc, host.Audio(), std::cout, std::cerr);
  auto show = std::make_unique<invtro::Show>(*pc, host, kit, std::cout, line.keyword);
  return invtro::RunShow(*show);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto line = invtro::ParseCommandLine(args, error);
  if (!line) {
    std::cerr << "invtro: " << error << '\n';
    return 2;
  }
  if (line->help) {
    std::cout << invtro::CommandLineHelp();
    return 0;
  }
  if (line->version) {
    std::cout << "invtro " << INVTRO_VERSION << '\n';
    return 0;
  }
  invtro::InstallQuitSignals();

  if (line->headless) {
    invtro::HeadlessHost host(line->headlessOptions);
    const int code = RunWithHost(host, *line);
    if (!host.Finish(error)) return 1;
    return code;
  }

  auto host = invtro::SdlHost::Create({}, error);
  if (!host) {
    std::cerr << "invtro: cannot open a window (" << error
              << "); run with --headless to play without one\n";
    return 1;
  }
  return RunWithHost(*host, *line);
}
