#include "hosts/headless/headless_host.hpp"

#include <algorithm>
#include <csignal>

#include "hosts/capture/png_writer.hpp"
#include "hosts/common/quit_signals.hpp"
#include "hosts/common/standard_output.hpp"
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
    : options_(std::move(options)),
      audio_(options_.forcedSampleRate),
      keys_(options_.keys),
      setupKeys_(options_.setupKeys),
      frameShotsTaken_(options_.frameShots.size(), false),
      tickShotsTaken_(options_.tickShots.size(), false) {
  for (const KeyHold& hold : options_.setupKeys) {
    setupKeysEnd_ = std::max(setupKeysEnd_, hold.last + 1);
  }
}

bool HeadlessHost::OpenOutputs(std::string& error) {
  if (!options_.wavPath) return true;
  // Until the kit opens the device the rate is a guess; Close writes the real one.
  return wav_.Open(*options_.wavPath, options_.forcedSampleRate.value_or(22000), error);
}

void HeadlessHost::AdvanceAudio() {
  audio_.RenderTick(tickAudio_);
  if (tickAudio_.empty() || !wav_.IsOpen()) return;
  // The file takes the device's rate, known once the kit has opened it.
  wav_.SetSampleRate(audio_.SampleRate());
  wav_.Write(tickAudio_);  // a failure is reported by Close and ends the run
}

void HeadlessHost::AdvanceClock() {
  if (options_.signalAt && options_.signalAt->first == DisplayTicks()) {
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
      // and no number among the run's ticks.
      setupTick_ = WaitingFrame();
      DeliverKeys(pc, setupKeys_, setupTick_);
      ResumeShow();
      continue;
    }
    // The tick comes at once: the clock is virtual.
    AdvanceClock();
    if (WaitingKind() == TickKind::Frame) DeliverKeys(pc, keys_, WaitingFrame());
    ResumeShow();
  }
  inSetup_ = false;
}

void HeadlessHost::DeliverKeys(VirtualPc& pc, KeyScriptPlayer& keys, std::uint32_t frame) {
  while (const auto event = keys.Next(frame)) {
    SendKeyEvent(pc.keyboard, pc.KeyboardIrqMasked(), event->event);
  }
}

void HeadlessHost::HandPicture(const Picture& handed, PictureMoment moment, std::uint32_t number) {
  if (moment == PictureMoment::Setup) return;  // the kit's ticks, not the run's
  const Picture& picture = Filtered(handed, moment, number);
  for (std::size_t i = 0; i < options_.tickShots.size(); ++i) {
    if (options_.tickShots[i].first != DisplayTicks()) continue;
    Shot(picture, options_.tickShots[i].second);
    tickShotsTaken_[i] = true;
  }
  for (std::size_t i = 0; moment == PictureMoment::Frame && i < options_.frameShots.size(); ++i) {
    if (options_.frameShots[i].first != number) continue;
    Shot(picture, options_.frameShots[i].second);
    frameShotsTaken_[i] = true;
  }
  if (sink_ != nullptr) sink_->Tick(picture, tickAudio_);
  if (moment == PictureMoment::Frame && options_.frames && number + 1 >= *options_.frames) {
    lastFrameDone_ = true;
  }
}

bool HeadlessHost::QuitRequested() const {
  if (inSetup_ && setupTick_ >= setupKeysEnd_ + kSetupIdleTicks) return true;
  // Standard output that cannot be written fails the run as a file would.
  return lastFrameDone_ || QuitSignalled() || OutputFailed() || StandardOutputFailure();
}

void HeadlessHost::ShowTextScreen(const VirtualPc& pc) {
  if (ExitScreenGoesToStandardOutput(options_.exitScreen, StandardOutputIsTerminal())) {
    textScreen_ = TextScreenToUtf8(pc.textScreen);
  }
  // The show is over and the screen is in text mode: every tick from here on
  // shows the exit screen.
  Picture exitScreen = PictureOf(pc);
  exitScreen.mode = VideoMode::Text;
  for (std::size_t i = 0; i < options_.tickShots.size(); ++i) {
    if (options_.tickShots[i].first <= DisplayTicks()) continue;
    Shot(exitScreen, options_.tickShots[i].second);
    tickShotsTaken_[i] = true;
  }
  if (sink_ != nullptr) {
    for (int i = 0; i < kExitScreenHoldTicks; ++i) sink_->Tick(exitScreen, {});
  }
}

void HeadlessHost::Shot(const Picture& picture, const std::filesystem::path& path) {
  PictureSnapshot shown;
  TakeSnapshot(picture, shown);
  std::string error;
  OutputFile file;
  // Closed at once, not yet in place: a run of many shots holds no
  // descriptor for each.
  if (!file.Open(path, error) ||
      !WriteIndexedPng(file, shown.width, shown.height, shown.indices, shown.dac, error) ||
      !file.Close(error)) {
    errors_.push_back(error);
    return;
  }
  shots_.push_back(std::move(file));
}

void HeadlessHost::CloseOutputs(std::vector<std::string>& errors) {
  errors.insert(errors.end(), errors_.begin(), errors_.end());
  std::string error;
  if (!wav_.Close(error)) errors.push_back(error);
  for (OutputFile& shot : shots_) {
    if (!shot.Close(error)) errors.push_back(error);
  }
}

void HeadlessHost::CommitOutputs(std::vector<std::string>& errors) {
  std::string error;
  if (!wav_.Commit(error)) errors.push_back(error);
  for (OutputFile& shot : shots_) {
    if (!shot.Commit(error)) errors.push_back(error);
  }
  shots_.clear();
}

void HeadlessHost::AbandonOutputs() {
  wav_.Abandon();
  shots_.clear();  // each removes its temporary
}

std::vector<std::string> HeadlessHost::UnreachedShots() const {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < options_.frameShots.size(); ++i) {
    if (frameShotsTaken_[i]) continue;
    const auto& [frame, path] = options_.frameShots[i];
    lines.push_back("--shot " + std::to_string(frame) + ":" + path.string() +
                    ": the run ended before show frame " + std::to_string(frame));
  }
  for (std::size_t i = 0; i < options_.tickShots.size(); ++i) {
    if (tickShotsTaken_[i]) continue;
    const auto& [tick, path] = options_.tickShots[i];
    lines.push_back("--shot-tick " + std::to_string(tick) + ":" + path.string() +
                    ": the run ended before display tick " + std::to_string(tick));
  }
  return lines;
}

}  // namespace invtro
