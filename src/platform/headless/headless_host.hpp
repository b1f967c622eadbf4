// The headless host: no window and no device. Its clock is virtual, one
// display tick per wait, so a run is the same on every machine. Keys come
// from a script by show frame; pictures and sound go to files.
//
// Ticks: every WaitRetraceStart of start-up is one tick, and so is every
// frame of the frame loop. Audio is rendered one tick at a time in step with
// that clock (sampleRate / 70 frames a tick, the remainder carried).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/key_script.hpp"
#include "platform/headless/wav_writer.hpp"
#include "platform/host.hpp"

namespace invtro {

struct HeadlessOptions {
  std::optional<std::uint32_t> frames;  // end after show frame N-1
  std::vector<KeyHold> keys;            // played as the frames pass
  std::vector<std::pair<std::uint32_t, std::filesystem::path>> frameShots;
  std::vector<std::pair<std::uint32_t, std::filesystem::path>> tickShots;
  std::optional<std::filesystem::path> wavPath;
  std::optional<int> forcedSampleRate;  // the device's rate, whatever the kit asks for
  // Raise this signal as display tick `first` starts (ticks of start-up and
  // show frames alike, from 1), to test shutdown in any phase of the show.
  std::optional<std::pair<std::uint64_t, int>> signalAt;
};

// Receives one picture and the tick's audio for every display tick.
class TickSink {
 public:
  virtual ~TickSink() = default;
  virtual void Tick(const VirtualPc& pc, std::span<const std::int16_t> interleavedStereo) = 0;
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

  void WaitTick(VirtualPc& pc) override;
  void BeginFrame(VirtualPc& pc, std::uint32_t frame) override;
  void FramePresented(const VirtualPc& pc, std::uint32_t frame) override;
  bool QuitRequested() const override;
  AudioOutput& Audio() override { return audio_; }
  void ShowTextScreen(const VirtualPc& pc) override;

  void SetTickSink(TickSink* sink) { sink_ = sink; }
  // Ends the run's files; false with the first error (also written to stderr).
  bool Finish(std::string& error);

 private:
  void AdvanceClock();
  void AdvanceAudio();
  void OpenWav(int sampleRate);
  void Shot(const VirtualPc& pc, const std::filesystem::path& path);

  HeadlessOptions options_;
  HeadlessAudioOutput audio_;
  WavWriter wav_;
  bool wavOpened_ = false;
  TickSink* sink_ = nullptr;
  std::uint64_t ticks_ = 0;         // WaitRetraceStart calls so far
  std::uint64_t displayTicks_ = 0;  // those and the show frames begun
  KeyScriptPlayer keys_;
  bool lastFrameDone_ = false;
  std::vector<std::int16_t> tickAudio_;
  std::vector<std::string> errors_;
};

}  // namespace invtro
