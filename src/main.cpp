// invtro: parses the command line, builds the host (a window, or headless),
// the virtual PC and the music kit, and runs the show.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "flow/driver.hpp"
#include "platform/command_line.hpp"
#include "platform/headless/headless_host.hpp"
#include "platform/headless/recording_sink.hpp"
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
  show->warnings = &std::cerr;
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
  if (line->listAudioDevices) {
    for (const std::string& name : invtro::ListPlaybackDevices()) std::cout << name << '\n';
    return 0;
  }
  invtro::InstallQuitSignals();

  if (line->headless) {
    invtro::HeadlessOptions options = line->headlessOptions;
    std::unique_ptr<invtro::RecordingSink> recording;
    if (line->recordPath) {
      const invtro::RecordOptions record{*line->recordPath, line->recordScale, 44100};
      // Audio in lockstep with the picture: 630 samples a tick at 44.1 kHz.
      options.forcedSampleRate = record.sampleRate;
      const std::uint64_t ticks = options.frames ? invtro::kStartUpTicks + *options.frames : 0;
      recording = invtro::RecordingSink::Open(record, ticks, error);
      if (!recording) {
        std::cerr << "invtro: " << error << '\n';
        return 1;
      }
    }
    invtro::HeadlessHost host(options);
    host.SetTickSink(recording.get());
    const int code = RunWithHost(host, *line);
    bool ok = host.Finish(error);
    if (recording && !recording->Finish(error)) {
      std::cerr << "invtro: " << error << '\n';
      ok = false;
    }
    return ok ? code : 1;
  }

  auto host = invtro::SdlHost::Create(line->window, error);
  if (!host) {
    std::cerr << "invtro: cannot open a window (" << error
              << "); run with --headless to play without one\n";
    return 1;
  }
  // The show on its own thread, the window on this one.
  return host->Run([&] { return RunWithHost(*host, *line); });
}
