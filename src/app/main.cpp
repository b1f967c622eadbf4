// invtro: parses the command line, builds the host (a window, or headless)
// and runs the show on it.
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/run.hpp"
#include "hosts/capture/recording_sink.hpp"
#include "hosts/common/quit_signals.hpp"
#include "hosts/common/standard_output.hpp"
#include "hosts/headless/headless_host.hpp"
#include "hosts/sdl/sdl_host.hpp"
#include "kit/setup/text_screen_setup.hpp"
#ifdef _WIN32
#include "app/windows_console.hpp"
#else
#include "kit/setup/sound_setup.hpp"
#endif

namespace {

void Report(const std::vector<std::string>& errors) {
  for (const std::string& error : errors) std::cerr << "invtro: " << error << '\n';
}

// Every output is finished and in place (or, for a failed run, gone) before
// the exit screen is written: a reader that has left the pipe by then can
// cost nothing but that screen.
int RunHeadless(const invtro::CommandLine& line, const invtro::SoundSetup& setup) {
  invtro::HeadlessOptions options = line.headlessOptions;
  options.exitScreen = line.exitScreen.value_or(invtro::ExitScreen::Terminal);
  std::optional<invtro::RecordOptions> record;
  if (line.recordPath) {
    record = invtro::RecordOptions{*line.recordPath, line.recordScale, 44100};
    // Audio in lockstep with the picture: 630 samples a tick at 44.1 kHz.
    options.forcedSampleRate = record->sampleRate;
  }
  const std::uint64_t ticks =
      options.frames ? invtro::kStartUpTicks + *options.frames + invtro::kExitScreenHoldTicks : 0;
  invtro::HeadlessHost host(options);
  std::string error;
  if (!host.OpenOutputs(error)) {
    Report({error});
    return 1;
  }
  std::unique_ptr<invtro::RecordingSink> recording;
  if (record) {
    recording = invtro::RecordingSink::Open(*record, ticks, error);
    if (!recording) {
      host.AbandonOutputs();
      Report({error});
      return 1;
    }
  }
  host.SetTickSink(recording.get());

  const invtro::RunResult run =
      invtro::RunWithHost(host, line.keyword, setup, line.freeParagraphs, line.player);
  std::vector<std::string> errors;
  if (run.endedEarly) {
    host.AbandonOutputs();
    if (recording) recording->Abandon();
  } else {
    host.CloseOutputs(errors);
    if (recording && !recording->Close(error)) errors.push_back(error);
    // All or nothing: one failure leaves every old file as it was.
    if (errors.empty()) {
      host.CommitOutputs(errors);
      if (recording && !recording->Commit(error)) errors.push_back(error);
    } else {
      host.AbandonOutputs();
      if (recording) recording->Abandon();
    }
    for (const std::string& unreached : host.UnreachedShots()) errors.push_back(unreached);
  }
  Report(errors);

  invtro::IgnoreBrokenPipes();
  invtro::WriteToStandardOutput(host.TextScreen());
  return errors.empty() ? run.exitCode : 1;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  invtro::UseParentConsole();
#endif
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
    std::cout << "invtro " << INVTRO_VERSION << '\n'
              << "Licence: GPL-2.0-or-later (GNU General Public License, version 2 or later).\n"
              << "This is free software: you may copy, share and change it. There is NO\n"
              << "WARRANTY. The text screen's face is Terminus Font, under the SIL OFL 1.1.\n";
    return 0;
  }
  if (line->listAudioDevices) {
    for (const std::string& name : invtro::ListPlaybackDevices()) std::cout << name << '\n';
    return 0;
  }
  if (const auto refused = invtro::CheckOutputFiles(*line, ".")) {
    std::cerr << "invtro: " << *refused << '\n';
    return 2;
  }
  for (const std::string& warning : line->warnings) std::cerr << "invtro: " << warning << '\n';
  invtro::InstallQuitSignals();
  // SETUP's screen: on the virtual PC's text screen with a window (or a
  // headless run given keys for it), else in the terminal (which Windows
  // has none of).
#ifdef _WIN32
  const invtro::SoundSetup terminalSetup = invtro::NoTerminalSoundSetup;
#else
  const invtro::SoundSetup terminalSetup = invtro::TerminalSoundSetup;
#endif
  const bool onTextScreen = line->setup
                                ? *line->setup == invtro::SetupPlace::Window
                                : !line->headless || !line->headlessOptions.setupKeys.empty();
  const invtro::SoundSetup setup =
      onTextScreen ? invtro::SoundSetup(invtro::TextScreenSoundSetup) : terminalSetup;

  if (line->headless) return RunHeadless(*line, setup);

  invtro::WindowOptions window = line->window;
  window.exitScreen = line->exitScreen.value_or(invtro::ExitScreen::Window);
  auto host = invtro::SdlHost::Create(window, error);
  if (!host) {
    std::cerr << "invtro: cannot open a window (" << error
              << "); run with --headless to play without one\n";
    return 1;
  }
  return invtro::RunWithHost(*host, line->keyword, setup, line->freeParagraphs, line->player)
      .exitCode;
}
