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
#include "system/output_file.hpp"

namespace invtro {

// Three seconds of the exit screen after the show's last frame.
inline constexpr int kExitScreenHoldTicks = 3 * kTicksPerSecond;
// A setup whose key script has run out is left as with Esc this many ticks
// after its last key, so that a run never waits for keys that cannot come.
inline constexpr std::uint32_t kSetupIdleTicks = kTicksPerSecond;

struct HeadlessOptions {
  std::optional<std::uint32_t> frames;           // end after show frame N-1
  std::vector<KeyHold> keys;                     // played as the frames pass
  std::vector<KeyHold> setupKeys;                // by tick of the sound setup, from 0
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
  // The music goes to files: "No sound" in the settings has nothing to silence.
  bool IsDevice() const override { return false; }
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
  bool QuitRequested() const override;
  DosFiles& Files() override { return files_; }
  NativeDosFiles& NativeFiles() override { return files_; }

  // Host
  AudioOutput& Audio() override { return audio_; }
  void Run(Task<int>& show, VirtualPc& pc) override;
  void ShowTextScreen(const VirtualPc& pc) override;

  void SetTickSink(TickSink* sink) { sink_ = sink; }
  // Creates the WAV file's temporary before the run, so that a folder that
  // cannot take it is known at once.
  bool OpenOutputs(std::string& error);
  // True once an output failed: the run ends, as nothing it writes can be kept.
  bool OutputFailed() const {
    return !errors_.empty() || wav_.Failed() || (sink_ != nullptr && sink_->Failed());
  }
  // The run's files, written and closed but not yet in place; adds one line
  // to `errors` for each failure. Then either Commit or Abandon them all.
  void CloseOutputs(std::vector<std::string>& errors);
  void CommitOutputs(std::vector<std::string>& errors);
  void AbandonOutputs();
  // The --shot and --shot-tick pictures the run never reached, one line each.
  std::vector<std::string> UnreachedShots() const;
  // The exit screen, kept to be written once the outputs are finished.
  const std::string& TextScreen() const { return textScreen_; }

 private:
  void AdvanceClock();
  void AdvanceAudio();
  void DeliverKeys(VirtualPc& pc, KeyScriptPlayer& keys, std::uint32_t frame);
  void Shot(const Picture& picture, const std::filesystem::path& path);

  HeadlessOptions options_;
  HeadlessAudioOutput audio_;
  NativeDosFiles files_;
  WavWriter wav_;
  TickSink* sink_ = nullptr;
  KeyScriptPlayer keys_;
  KeyScriptPlayer setupKeys_;
  std::uint32_t setupKeysEnd_ = 0;  // the tick of the setup script's last release
  bool inSetup_ = false;
  std::uint32_t setupTick_ = 0;
  bool lastFrameDone_ = false;
  std::vector<std::int16_t> tickAudio_;
  std::vector<OutputFile> shots_;  // written, put in place at the end
  std::vector<bool> frameShotsTaken_;
  std::vector<bool> tickShotsTaken_;
  std::string textScreen_;
  std::vector<std::string> errors_;  // failures during the run
};

}  // namespace invtro
