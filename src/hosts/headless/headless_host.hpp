// The headless host: no window and no device. Its clock is virtual, one
// display tick per wait of the show, so a run is the same on every machine.
// Keys come from a script by show frame; pictures and sound go to files.
//
// Ticks: every WaitRetraceStart of start-up is one tick, and so is every
// frame of the frame loop. Audio is rendered one tick at a time in step with
// that clock (sampleRate / 70 frames a tick, the remainder carried).
//
// The display ticks of a run are numbered from 1 (--shot-tick, --signal-at):
// the start-up's 914 (title, flash, pause), then one per show frame (show
// frame N is tick 915 + N), then the exit screen at every tick after the
// show ended; a recording holds it for kExitScreenHoldTicks. The sound
// setup's ticks, before all of them, are the kit's and counted apart, from
// 0, by its own key script (--setup-keys).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "hosts/capture/tick_sink.hpp"
#include "hosts/capture/wav_writer.hpp"
#include "hosts/common/host.hpp"
#include "hosts/common/native_files.hpp"
#include "hosts/display/text_screen_output.hpp"
#include "hosts/headless/key_script.hpp"

namespace invtro {

// Three seconds of the exit screen after the show's last frame.
inline constexpr int kExitScreenHoldTicks = 3 * kTicksPerSecond;
// A setup whose key script has run out is left as with Esc this many ticks
// after its last key, so that a run never waits for keys that cannot come.
inline constexpr std::uint32_t kSetupIdleTicks = kTicksPerSecond;

struct HeadlessOptions {
  std::optional<std::uint32_t> frames;  // end after show frame N-1
  std::vector<ScriptedKeyEvent> keyEvents;
  std::vector<ScriptedKeyEvent> setupKeyEvents;  // by tick of the sound setup, from 0
  ExitScreen exitScreen = ExitScreen::Terminal;  // Window: none to show here; as None
  std::vector<std::pair<std::uint32_t, std::filesystem::path>> frameShots;
  std::vector<std::pair<std::uint32_t, std::filesystem::path>> tickShots;
  std::optional<std::filesystem::path> wavPath;
  std::optional<int> forcedSampleRate;  // the device's rate, whatever the kit asks for
  // Raise this signal as display tick `first` starts (ticks of start-up and
  // show frames alike, from 1), to test shutdown in any phase of the show.
  std::optional<std::pair<std::uint64_t, int>> signalAt;
};

class HeadlessAudioOutput final : public AudioOutput {
 public:
  explicit HeadlessAudioOutput(std::optional<int> forcedRate) : forcedRate_(forcedRate) {}
  bool Open(int sampleRate, Render render, std::string& error) override;
  void Start() override { started_ = true; }
  void Lock() override {}
  void Unlock() override {}
  bool Close(std::string& error) override;
  int SampleRate() const override { return rate_; }

  // Renders the audio of one display tick (silence when closed) into `out`.
  void RenderTick(std::vector<std::int16_t>& out);

 private:
  std::optional<int> forcedRate_;
  int rate_ = 0;
  Render render_;
  bool started_ = false;
  std::uint64_t ticks_ = 0;
};

class HeadlessHost final : public Host {
 public:
  explicit HeadlessHost(HeadlessOptions options);

  // Door
  void HandPicture(const Picture& picture, PictureMoment moment, std::uint32_t number) override;
  void WriteStandardOutput(std::string_view text) override;
  bool QuitRequested() const override;
  DosFiles& Files() override { return files_; }

  // Host
  AudioOutput& Audio() override { return audio_; }
  void Run(Task<int>& show, VirtualPc& pc) override;
  void ShowTextScreen(const VirtualPc& pc) override;

  void SetTickSink(TickSink* sink) { sink_ = sink; }
  // Ends the run's files; false with the first error (also written to stderr).
  bool Finish(std::string& error);

 private:
  void AdvanceClock();
  void AdvanceAudio();
  void DeliverKeys(VirtualPc& pc, const std::vector<ScriptedKeyEvent>& events, std::size_t& next,
                   std::uint32_t frame);
  void OpenWav(int sampleRate);
  void Shot(const Picture& picture, const std::filesystem::path& path);

  HeadlessOptions options_;
  HeadlessAudioOutput audio_;
  NativeDosFiles files_;
  WavWriter wav_;
  bool wavOpened_ = false;
  TickSink* sink_ = nullptr;
  std::uint64_t displayTicks_ = 0;  // the show's waits so far
  std::size_t nextKeyEvent_ = 0;
  std::size_t nextSetupKeyEvent_ = 0;
  bool inSetup_ = false;
  std::uint32_t setupTick_ = 0;
  bool lastFrameDone_ = false;
  std::vector<std::int16_t> tickAudio_;
  std::vector<std::string> errors_;
};

}  // namespace invtro
