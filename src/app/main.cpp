// invtro: parses the command line, builds the host (a window, or headless)
// and runs the show on it.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/run.hpp"
#include "hosts/capture/recording_sink.hpp"
#include "hosts/common/quit_signals.hpp"
#include "hosts/headless/headless_host.hpp"
#include "hosts/sdl/sdl_host.hpp"
#include "kit/sound_setup.hpp"
#include "kit/text_screen_setup.hpp"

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
  // SETUP's screen: on the virtual PC's text screen with a window (or a
  // headless run given keys for it), else in the terminal.
  const bool onTextScreen = line->setup
                                ? *line->setup == invtro::SetupPlace::Window
                                : !line->headless || !line->headlessOptions.setupKeyEvents.empty();
  const invtro::SoundSetup setup = onTextScreen ? invtro::SoundSetup(invtro::TextScreenSoundSetup)
                                                : invtro::SoundSetup(invtro::TerminalSoundSetup);

  if (line->headless) {
    invtro::HeadlessOptions options = line->headlessOptions;
    options.exitScreen = line->exitScreen.value_or(invtro::ExitScreen::Terminal);
    std::unique_ptr<invtro::RecordingSink> recording;
    if (line->recordPath) {
      const invtro::RecordOptions record{*line->recordPath, line->recordScale, 44100};
      // Audio in lockstep with the picture: 630 samples a tick at 44.1 kHz.
      options.forcedSampleRate = record.sampleRate;
      const std::uint64_t ticks =
          options.frames ? invtro::kStartUpTicks + *options.frames + invtro::kExitScreenHoldTicks
                         : 0;
      recording = invtro::RecordingSink::Open(record, ticks, error);
      if (!recording) {
        std::cerr << "invtro: " << error << '\n';
        return 1;
      }
    }
    invtro::HeadlessHost host(options);
    host.SetTickSink(recording.get());
    const int code = invtro::RunWithHost(host, line->keyword, setup, line->freeParagraphs);
    bool ok = host.Finish(error);
    if (recording && !recording->Finish(error)) {
      std::cerr << "invtro: " << error << '\n';
      ok = false;
    }
    return ok ? code : 1;
  }

  invtro::WindowOptions window = line->window;
  window.exitScreen = line->exitScreen.value_or(invtro::ExitScreen::Window);
  auto host = invtro::SdlHost::Create(window, error);
  if (!host) {
    std::cerr << "invtro: cannot open a window (" << error
              << "); run with --headless to play without one\n";
    return 1;
  }
  return invtro::RunWithHost(*host, line->keyword, setup, line->freeParagraphs);
}
