#include "platform/headless/headless_host.hpp"

#include <csignal>
#include <iostream>

#include "platform/png_writer.hpp"
#include "platform/quit_signals.hpp"
#include "platform/text_screen_output.hpp"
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
    : options_(std::move(options)), audio_(options_.forcedSampleRate), keys_(options_.keys) {}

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

void HeadlessHost::WaitTick(VirtualPc& pc) {
  ++ticks_;
  AdvanceClock();
  for (const auto& [tick, path] : options_.tickShots) {
    if (tick == ticks_) Shot(pc, path);
  }
  if (sink_ != nullptr) sink_->Tick(pc, tickAudio_);
}

void HeadlessHost::BeginFrame(VirtualPc& pc, std::uint32_t frame) {
  AdvanceClock();
  while (const auto event = keys_.Next(frame)) {
    SendKeyEvent(pc.keyboard, pc.KeyboardIrqMasked(), event->key, event->action);
  }
}

void HeadlessHost::FramePresented(const VirtualPc& pc, std::uint32_t frame) {
  for (const auto& [shotFrame, path] : options_.frameShots) {
    if (shotFrame == frame) Shot(pc, path);
  }
  if (sink_ != nullptr) sink_->Tick(pc, tickAudio_);
  if (options_.frames && frame + 1 >= *options_.frames) lastFrameDone_ = true;
}

bool HeadlessHost::QuitRequested() const {
  return lastFrameDone_ || QuitSignalled();
}

void HeadlessHost::ShowTextScreen(const VirtualPc& pc) {
  std::cout << TextScreenToUtf8(pc.textScreen);
  std::cout.flush();
}

void HeadlessHost::Shot(const VirtualPc& pc, const std::filesystem::path& path) {
  std::string error;
  if (!WriteIndexedPng(path, ShownPicture(pc), pc.dac.entries, error)) {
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
