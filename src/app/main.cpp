// invtro: parses the command line, builds the host (a window, or headless)
// and runs the show on it.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.hpp"
#include "app/content_preview.hpp"
#include "app/run.hpp"
#include "hosts/capture/recording_sink.hpp"
#include "hosts/common/data_folder.hpp"
#include "hosts/common/quit_signals.hpp"
#include "hosts/common/standard_output.hpp"
#include "hosts/headless/headless_host.hpp"
#include "hosts/sdl/sdl_host.hpp"
#include "hosts/sdl/video_settings.hpp"
#include "kit/module_player.hpp"
#include "kit/setup/kit_settings.hpp"
#include "kit/setup/text_screen_setup.hpp"
#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef _WIN32
#include "app/windows_console.hpp"
#else
#include "kit/setup/sound_setup.hpp"
#endif

namespace {

void Report(const std::vector<std::string>& errors) {
  for (const std::string& error : errors) std::cerr << "invtro: " << error << '\n';
}

// One line for the outputs a failed run leaves unwritten that no failure has
// named yet (old files of those names are kept as they were); none when
// every one is named.
std::optional<std::string> NotWritten(const std::vector<invtro::NamedOutput>& outputs,
                                      const std::vector<std::string>& failures,
                                      const std::string& because) {
  constexpr std::size_t kNamed = 4;
  std::vector<std::string> names;
  for (const invtro::NamedOutput& output : outputs) {
    const std::string name = output.path.string();
    // Named where a failure names a file: "NAME: ...", "--shot N:NAME: ...",
    // "... to \"NAME\": ...".
    const bool said = std::any_of(failures.begin(), failures.end(), [&](const std::string& line) {
      return line.starts_with(name + ":") || line.find(":" + name + ":") != std::string::npos ||
             line.find(" " + name + ":") != std::string::npos ||
             line.find("\"" + name + "\"") != std::string::npos;
    });
    if (!said) names.push_back(name);
  }
  if (names.empty()) return std::nullopt;
  std::string line = "not written, as " + because + ": ";
  for (std::size_t i = 0; i < names.size() && i < kNamed; ++i) {
    line += (i == 0 ? "" : ", ") + names[i];
  }
  if (names.size() > kNamed) line += " and " + std::to_string(names.size() - kNamed) + " more";
  return line;
}

// Every output is finished and in place (or, for a failed run, gone) before
// the exit screen is written: a reader that has left the pipe by then can
// cost nothing but that screen.
int RunHeadless(const invtro::CommandLine& line, const invtro::SoundSetup& setup,
                const invtro::RunContent& content) {
  invtro::HeadlessOptions options = line.headlessOptions;
  options.exitScreen = line.exitScreen.value_or(invtro::ExitScreen::Terminal);
  std::optional<invtro::RecordOptions> record;
  if (line.recordPath) {
    record = invtro::RecordOptions{*line.recordPath, line.recordScale, 44100, line.recordFps};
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
      invtro::RunWithHost(host, line.keyword, setup, line.freeParagraphs, line.player, content);
  // All or nothing, decided before the first file is put in place: one
  // failure (an unreached shot included) leaves every old file as it was.
  std::vector<std::string> errors;
  if (!run.endedEarly) {
    host.CloseOutputs(errors);
    if (recording && !recording->Close(error)) errors.push_back(error);
  }
  const std::optional<std::string> standardOutput = invtro::StandardOutputFailure();
  if (standardOutput) errors.push_back(*standardOutput);
  // A shot the run never reached is the failure only when nothing else ended
  // the run; otherwise it is one of the files not written.
  if (!run.endedEarly && errors.empty()) {
    for (const std::string& unreached : host.UnreachedShots()) errors.push_back(unreached);
  }
  const bool abandoned = run.endedEarly || !errors.empty();
  if (abandoned) {
    host.AbandonOutputs();
    if (recording) recording->Abandon();
  } else {
    host.CommitOutputs(errors);
    if (recording && !recording->Commit(error)) errors.push_back(error);
  }
  const bool failed = !errors.empty();
  // The kit's end keeps its exit code 0, but the outputs are said to be gone.
  if (abandoned) {
    const auto unwritten = NotWritten(invtro::OutputFiles(line), errors,
                                      run.endedEarly ? run.endedEarlyBy : "the run failed");
    if (unwritten) errors.push_back(*unwritten);
  }
  Report(errors);

  invtro::IgnoreBrokenPipes();
  std::cout << host.TextScreen();
  if (!standardOutput) {
    if (const auto failure = invtro::StandardOutputFailure()) {
      Report({*failure});
      return 1;
    }
  }
  return failed ? 1 : run.exitCode;
}

// What --help, --version and --list-audio-devices print, and its exit code:
// 1 with one line when standard output did not take it.
int Print(const std::string& text) {
  invtro::WriteToStandardOutput(text);
  if (const auto failure = invtro::StandardOutputFailure()) {
    Report({*failure});
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  invtro::UseParentConsole();
#endif
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  // The window's options as the last run left them, then the command line's.
  invtro::WindowOptions kept;
  const std::filesystem::path videoSettings = invtro::VideoSettingsPath();
  const auto videoWarning = invtro::LoadVideoSettings(videoSettings, kept);
  const auto line = invtro::ParseCommandLine(args, error, kept);
  if (!line) {
    std::cerr << "invtro: " << error << '\n';
    return 2;
  }
  if (line->help) return Print(invtro::CommandLineHelp());
  if (line->version) {
    return Print(std::string("invtro ") + INVTRO_VERSION + "\n" +
                 "Licence: GPL-2.0-or-later (GNU General Public License, version 2 or later).\n"
                 "This is free software: you may copy, share and change it. There is NO\n"
                 "WARRANTY. The text screen's face is Terminus Font, under the SIL OFL 1.1.\n");
  }
  if (line->listAudioDevices) {
    std::string names;
    for (const std::string& name : invtro::ListPlaybackDevices()) names += name + '\n';
    return Print(names);
  }
  // A content folder: checked whole before anything runs; its faults are
  // the checker's messages, as the build gives them.
  std::unique_ptr<invtro::ContentPreview> preview;
  invtro::RunContent content;
  std::string windowTitle = INVTRO_WINDOW_TITLE;
  if (line->contentFolder) {
    const std::filesystem::path& dir = *line->contentFolder;
    invtro::content::Loaded loaded = invtro::content::LoadFolder(dir);
    for (const auto& fault : loaded.faults) std::cerr << fault.Message() << '\n';
    if (line->checkContent) {
      if (loaded.folder) std::cout << dir.string() << ": every file fits\n";
      return loaded.folder ? 0 : 2;
    }
    if (!loaded.folder) return 2;
    windowTitle = invtro::content::InvitationTitle(loaded.folder->facts);
    preview = std::make_unique<invtro::ContentPreview>(dir, std::move(*loaded.folder), line->watch,
                                                       &std::cerr);
    content = {preview.get(), {dir}};
  }
  const auto refused =
      line->contentFolder
          ? invtro::CheckOutputFiles(*line, {*line->contentFolder}, invtro::KitSettingsPath(), ".")
          : invtro::CheckOutputFiles(*line, invtro::DataFolders(), invtro::KitSettingsPath());
  if (refused) {
    std::cerr << "invtro: " << *refused << '\n';
    return 2;
  }
  for (const std::string& warning : line->warnings) std::cerr << "invtro: " << warning << '\n';
  if (videoWarning && !line->headless) std::cerr << "invtro: " << *videoWarning << '\n';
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

  if (line->headless) return RunHeadless(*line, setup, content);

  invtro::WindowOptions window = line->window;
  window.title = windowTitle;
  window.exitScreen = line->exitScreen.value_or(invtro::ExitScreen::Window);
#ifdef __GLIBC__
  // One heap for every thread: the window's few threads allocate little
  // after the start, and a heap of each one's own (the player's warm-up
  // below, the sound device's) would keep its pages for nothing.
  mallopt(M_ARENA_MAX, 1);
#endif
  // The module player's one-time set-up while SDL opens the window, which
  // is mostly waiting for the display: the module's load before the first
  // frame is then quick.
  std::jthread warmUp;
  if (line->keyword != "OFF") {
    warmUp = std::jthread([player = line->player] { invtro::WarmUpModulePlayer(player); });
  }
  auto host = invtro::SdlHost::Create(window, error);
  if (!host) {
    std::cerr << "invtro: cannot open a window (" << error
              << "); run with --headless to play without one\n";
    return 1;
  }
  const int code =
      invtro::RunWithHost(*host, line->keyword, setup, line->freeParagraphs, line->player, content)
          .exitCode;
  if (!invtro::SaveVideoSettings(videoSettings, host->VideoSettingsNow(), error)) {
    std::cerr << "invtro: the window's settings are not kept: " << error << '\n';
  }
  if (const auto failure = invtro::StandardOutputFailure()) {
    Report({*failure});
    return 1;
  }
  return code;
}
