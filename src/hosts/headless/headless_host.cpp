#include "hosts/headless/headless_host.hpp"

#include <csignal>
#include <iostream>

#include "hosts/capture/png_writer.hpp"
#include "hosts/common/quit_signals.hpp"
#include "hosts/display/text_screen_output.hpp"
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
    // The tick comes at once: the clock is virtual.
    AdvanceClock();
    if (WaitingKind() == TickKind::Frame) DeliverKeys(pc, WaitingFrame());
    ResumeShow();
  }
}

void HeadlessHost::DeliverKeys(VirtualPc& pc, std::uint32_t frame) {
  const auto& events = options_.keyEvents;
  while (nextKeyEvent_ < events.size() && events[nextKeyEvent_].frame <= frame) {
    const ScriptedKeyEvent& event = events[nextKeyEvent_++];
    SendKeyEvent(pc.keyboard, pc.KeyboardIrqMasked(), event.key, event.action);
  }
}

void HeadlessHost::HandPicture(const Picture& picture, PictureMoment moment, std::uint32_t number) {
  const auto& shots =
      moment == PictureMoment::StartUpTick ? options_.tickShots : options_.frameShots;
  for (const auto& [shot, path] : shots) {
    if (shot == number) Shot(picture, path);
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
  return lastFrameDone_ || QuitSignalled();
}

void HeadlessHost::ShowTextScreen(const VirtualPc& pc) {
  std::cout << TextScreenToUtf8(pc.textScreen);
  std::cout.flush();
}

void HeadlessHost::Shot(const Picture& picture, const std::filesystem::path& path) {
  std::string error;
  if (!WriteIndexedPng(path, picture.indices, picture.dac, error)) {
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
