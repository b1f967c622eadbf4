#include "hosts/headless/headless_host.hpp"

#include <unistd.h>

#include <csignal>
#include <iostream>

#include "hosts/capture/png_writer.hpp"
#include "hosts/common/quit_signals.hpp"
#include "hosts/display/picture.hpp"
#include "platform/virtual_pc.hpp"

namespace invtro {

bool HeadlessAudioOutput::Open(int sampleRate, Render render, std::string&) {
  rate_ = forcedRate_.value_or(sampleRate);
  render_ = std::move(render);
  ticks_ = 0;
  return true;
}

bool HeadlessAudioOutput::Close(std::string&) {
  render_ = nullptr;
  started_ = false;
  return true;
}

void HeadlessAudioOutput::RenderTick(std::vector<std::int16_t>& out) {
  out.clear();
  if (!render_ || !started_) return;
  const auto rate = static_cast<std::uint64_t>(rate_);
  const std::uint64_t frames =
      (ticks_ + 1) * rate / kTicksPerSecond - ticks_ * rate / kTicksPerSecond;
  ++ticks_;
  out.resize(static_cast<std::size_t>(frames * 2));
  render_(out.data(), static_cast<std::size_t>(frames));
}

HeadlessHost::HeadlessHost(HeadlessOptions options)
    : options_(std::move(options)), audio_(options_.forcedSampleRate) {}

void HeadlessHost::OpenWav(int sampleRate) {
  std::string error;
  wavOpened_ = true;
  if (!wav_.Open(*options_.wavPath, sampleRate, error)) {
    std::cerr << "invtro: " << error << '\n';
    errors_.push_back(error);
  }
}

void HeadlessHost::AdvanceAudio() {
  audio_.RenderTick(tickAudio_);
  if (tickAudio_.empty() || !options_.wavPath) return;
  // The file takes the device's rate, known once the kit has opened it.
  if (!wavOpened_) OpenWav(audio_.SampleRate());
  wav_.Write(tickAudio_);
}

void HeadlessHost::AdvanceClock() {
  ++displayTicks_;
  if (options_.signalAt && options_.signalAt->first == displayTicks_) {
    std::raise(options_.signalAt->second);
  }
  AdvanceAudio();
}

void HeadlessHost::Run(Task<int>& show, VirtualPc& pc) {
  show.Start();
  while (ShowWaiting()) {
    inSetup_ = WaitingKind() == TickKind::Setup;
    if (inSetup_) {
      // The setup's ticks are the kit's: its own key script, no sound yet,
      // and no number among the show's ticks.
      setupTick_ = WaitingFrame();
      DeliverKeys(pc, options_.setupKeyEvents, nextSetupKeyEvent_, setupTick_);
      ResumeShow();
      continue;
    }
    // The tick comes at once: the clock is virtual.
    AdvanceClock();
    if (WaitingKind() == TickKind::Frame) {
      DeliverKeys(pc, options_.keyEvents, nextKeyEvent_, WaitingFrame());
    }
    ResumeShow();
  }
  inSetup_ = false;
}

void HeadlessHost::DeliverKeys(VirtualPc& pc, const std::vector<ScriptedKeyEvent>& events,
                               std::size_t& next, std::uint32_t frame) {
  while (next < events.size() && events[next].frame <= frame) {
    const ScriptedKeyEvent& event = events[next++];
    SendKeyEvent(pc.keyboard, pc.KeyboardIrqMasked(), event.key, event.action);
  }
}

void HeadlessHost::HandPicture(const Picture& picture, PictureMoment moment, std::uint32_t number) {
  if (moment == PictureMoment::Setup) return;
  for (const auto& [tick, path] : options_.tickShots) {
    if (tick == displayTicks_) Shot(picture, path);
  }
  if (moment == PictureMoment::Frame) {
    for (const auto& [frame, path] : options_.frameShots) {
      if (frame == number) Shot(picture, path);
    }
  }
  if (sink_ != nullptr) sink_->Tick(picture, tickAudio_);
  if (moment == PictureMoment::Frame && options_.frames && number + 1 >= *options_.frames) {
    lastFrameDone_ = true;
  }
}

void HeadlessHost::WriteStandardOutput(std::string_view text) {
  std::cout << text;
  std::cout.flush();
}

bool HeadlessHost::QuitRequested() const {
  if (inSetup_) {
    const auto& events = options_.setupKeyEvents;
    const std::uint32_t lastKey = events.empty() ? 0 : events.back().frame;
    if (nextSetupKeyEvent_ == events.size() && setupTick_ >= lastKey + kSetupIdleTicks) {
      return true;
    }
  }
  return lastFrameDone_ || QuitSignalled();
}

void HeadlessHost::ShowTextScreen(const VirtualPc& pc) {
  if (ExitScreenGoesToStandardOutput(options_.exitScreen, isatty(STDOUT_FILENO) != 0)) {
    std::cout << TextScreenToUtf8(pc.textScreen);
    std::cout.flush();
  }
  // The show is over and the screen is in text mode: every tick from here on
  // shows the exit screen.
  Picture exitScreen = PictureOf(pc);
  exitScreen.mode = VideoMode::Text;
  for (const auto& [tick, path] : options_.tickShots) {
    if (tick > displayTicks_) Shot(exitScreen, path);
  }
  if (sink_ != nullptr) {
    for (int i = 0; i < kExitScreenHoldTicks; ++i) sink_->Tick(exitScreen, {});
  }
}

void HeadlessHost::Shot(const Picture& picture, const std::filesystem::path& path) {
  PictureSnapshot shown;
  TakeSnapshot(picture, shown);
  std::string error;
  if (!WriteIndexedPng(path, shown.width, shown.height, shown.indices, shown.dac, error)) {
    std::cerr << "invtro: " << error << '\n';
    errors_.push_back(error);
  }
}

bool HeadlessHost::Finish(std::string& error) {
  if (options_.wavPath) {
    // Without music the file still appears, holding no samples.
    if (!wavOpened_) OpenWav(options_.forcedSampleRate.value_or(22000));
    std::string wavError;
    if (!wav_.Finish(wavError)) errors_.push_back(wavError);
  }
  if (errors_.empty()) return true;
  error = errors_.front();
  return false;
}

}  // namespace invtro
