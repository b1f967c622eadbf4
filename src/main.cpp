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

struct RunResult {
  int exitCode = 0;
  bool endedOnTheSpot = false;  // a kit failure or refused buffer: outputs are void
};

RunResult RunWithHost(invtro::Host& host, const invtro::CommandLine& line) {
  auto pc = std::make_unique<invtro::VirtualPc>();
  if (line.freeParagraphs) pc->memory.freeParagraphs = *line.freeParagraphs;
  invtro::OpenMptKit kit(*pc, host.Audio(), std::cout, std::cerr);
  auto show = std::make_unique<invtro::Show>(*pc, host, kit, std::cout, line.keyword);
  show->warnings = &std::cerr;
  const int code = invtro::RunShow(*show);
  return {code, show->driver.endedOnTheSpot};
}

void Report(const std::vector<std::string>& errors) {
  for (const std::string& error : errors) std::cerr << "invtro: " << error << '\n';
}

// Every output is finished and in place (or, for a failed run, gone) before
// the exit screen is written: a reader that has left the pipe by then can
// cost nothing but that screen.
int RunHeadless(const invtro::CommandLine& line) {
  invtro::HeadlessOptions options = line.headlessOptions;
  std::optional<invtro::RecordOptions> record;
  if (line.recordPath) {
    record = invtro::RecordOptions{*line.recordPath, line.recordScale, 44100};
    // Audio in lockstep with the picture: 630 samples a tick at 44.1 kHz.
    options.forcedSampleRate = record->sampleRate;
  }
  const std::uint64_t ticks = options.frames ? invtro::kStartUpTicks + *options.frames : 0;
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

  const RunResult run = RunWithHost(host, line);
  std::vector<std::string> errors;
  if (run.endedOnTheSpot) {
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
  std::cout << host.TextScreen();
  std::cout.flush();
  return errors.empty() ? run.exitCode : 1;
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
  if (const auto refused = invtro::CheckOutputFiles(*line, ".")) {
    std::cerr << "invtro: " << *refused << '\n';
    return 2;
  }
  for (const std::string& warning : line->warnings) std::cerr << "invtro: " << warning << '\n';
  invtro::InstallQuitSignals();

  if (line->headless) return RunHeadless(*line);

  auto host = invtro::SdlHost::Create(line->window, error);
  if (!host) {
    std::cerr << "invtro: cannot open a window (" << error
              << "); run with --headless to play without one\n";
    return 1;
  }
  // The show on its own thread, the window on this one.
  return host->Run([&] { return RunWithHost(*host, *line).exitCode; });
}
