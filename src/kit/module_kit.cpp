/*
 * Loads modules from disk into a map keyed by handle and plays one of them at a time through the
 * host's audio output or a silent one. KitInit reads the settings, so KitSetDefaults and
 * KitConfigure come before it. Once the device is open, its callback pulls samples through Render
 * from whatever playing_ points at, and the play, stop and free calls change that pointer under
 * the device lock. A failed load or an unknown handle ends in Fail, which closes the device and
 * drops all loaded modules, so earlier handles are dead afterwards.
 */
#include "kit/module_kit.hpp"

#include <algorithm>
#include <iostream>
#include <system_error>
#include <vector>

#include "kit/s3m/s3m_check.hpp"
#include "platform/door.hpp"
#include "platform/virtual_pc.hpp"
#include "system/dos_name.hpp"
#include "system/input_file.hpp"

namespace invtro {
namespace {

// A module file larger than this is refused rather than read into memory.
constexpr std::uint64_t kMaxModuleBytes = 64ull << 20;

// Holds the device lock for a scope.
class AudioLock {
 public:
  explicit AudioLock(AudioOutput& audio) : audio_(audio) { audio_.Lock(); }
  ~AudioLock() { audio_.Unlock(); }
  AudioLock(const AudioLock&) = delete;
  AudioLock& operator=(const AudioLock&) = delete;

 private:
  AudioOutput& audio_;
};

}  // namespace

// `pc`, `audio`, `door` and `err` are kept by reference or pointer, not copied. They must outlive
// the kit, whose destructor may still lock and close the device.
ModuleKit::ModuleKit(VirtualPc& pc, AudioOutput& audio, Door& door, std::ostream& err,
                     SoundSetup setup, std::vector<std::filesystem::path> directories,
                     std::filesystem::path settingsPath, ModulePlayerKind player)
    : pc_(pc),
      audio_(&audio),
      door_(door),
      err_(err),
      setup_(std::move(setup)),
      directories_(std::move(directories)),
      settingsPath_(std::move(settingsPath)),
      playerKind_(player) {}

ModuleKit::~ModuleKit() {
  UndoAll();
}

void ModuleKit::KitSetDefaults() {
  settings_ = DefaultKitSettings();
  // The choices of an earlier setup replace the defaults.
  if (const auto warning = LoadKitSettings(settingsPath_, settings_)) {
    err_ << "invtro: " << *warning << '\n';
  }
}

Task<int> ModuleKit::KitConfigure() {
  const std::vector<std::string> devices = audio_->DeviceNames();
  int confirmed = 0;
  // `devices` lives in the coroutine frame, so it survives the wait. With no setup screen
  // `confirmed` stays 0 and nothing is saved.
  if (setup_) confirmed = co_await setup_({settings_, devices, err_, pc_, door_});
  if (confirmed != 0) {
    std::string error;
    if (!SaveKitSettings(settingsPath_, settings_, error)) {
      err_ << "invtro: the sound settings were not saved: " << error << '\n';
    }
  }
  co_return confirmed;
}

bool ModuleKit::KitInit() {
  auto render = [this](std::int16_t* samples, std::size_t frames) { Render(samples, frames); };
  std::string error;
  if (settings_.device == kNoSoundDevice && audio_->IsDevice()) {
    audio_ = &silent_;
  } else {
    audio_->SetDeviceName(settings_.device);
  }
  if (!audio_->Open(settings_.mixingRate, render, error)) {
    // No sound card is no reason to stop the show: play to the silent device.
    err_ << "invtro: no sound (" << error << "); the show goes on silently\n";
    audio_ = &silent_;
    audio_->Open(settings_.mixingRate, render, error);
  }
  // Read after Open, which may settle on another rate, and before Start, after which Render needs
  // it. With a setting of 44100 and a device at 48000, modules are rendered at 48000.
  deviceRate_ = audio_->SampleRate();
  deviceOpen_ = true;
  audio_->Start();
  return true;
}

ModuleHandle ModuleKit::KitLoadModule(const char* fileName) {
  // The kit's line stays as it always was; the real reason follows it on
  // standard error, naming the file as it is in the folder.
  const auto fail = [this](const char* message, const std::string& file,
                           const std::string& reason) -> ModuleHandle {
    Fail(message);
    err_ << "invtro: " << (file.empty() ? "" : file + ": ") << reason << '\n';
    return 0;
  };
  const DosNameLookup lookup = FindDosName(directories_, fileName);
  if (!lookup.note.empty()) err_ << "invtro: " << lookup.note << '\n';
  if (!lookup.error.empty()) return fail("File does not exist", {}, lookup.error);
  const std::string name = lookup.path.filename().string();
  InputFile file;
  if (!file.Open(lookup.path)) return fail("File does not exist", name, file.Problem());
  if (file.Size() > kMaxModuleBytes) {
    return fail("Not enough memory for the module", name,
                "larger than the 64 MiB a module may have");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Size()));
  // A short read with no reported problem means the file shrank after its size was taken.
  if (file.Read(bytes) != bytes.size()) {
    return fail("File read error", name,
                file.Problem().empty() ? "the file got shorter while it was read" : file.Problem());
  }
  if (const S3mCheckResult check = CheckS3mStructure(bytes); !check.valid) {
    return fail("Invalid module file", name, check.problem);
  }
  std::unique_ptr<ModulePlayer> module = MakeModulePlayer(playerKind_);
  if (ModulePlayer::Refusal refusal; !module->Load(bytes, refusal)) {
    return fail(refusal.kitMessage.c_str(), name, refusal.reason);
  }
  // Handles count up from 1, so 0 can mean failure, and a freed handle is not given to the next
  // module.
  const ModuleHandle handle = nextHandle_++;
  modules_.emplace(handle, std::move(module));
  return handle;
}

bool ModuleKit::KitPlayModule(ModuleHandle handle, int /*extraChannels*/) {
  const auto it = modules_.find(handle);
  if (it == modules_.end()) return Fail("Invalid module handle");
  ModulePlayer& module = *it->second;
  AudioLock lock(*audio_);
  // Start resets the module's playback state, which the callback may be reading if this module is
  // already playing.
  module.Start(settings_);
  playing_ = &module;
  return true;
}

bool ModuleKit::KitStopModule(ModuleHandle handle) {
  const auto it = modules_.find(handle);
  if (it == modules_.end()) return Fail("Invalid module handle");
  AudioLock lock(*audio_);
  // Stopping a module that is not the playing one leaves the music alone and still succeeds.
  if (playing_ == it->second.get()) playing_ = nullptr;
  return true;
}

bool ModuleKit::KitFreeModule(ModuleHandle handle) {
  const auto it = modules_.find(handle);
  if (it == modules_.end()) return Fail("Invalid module handle");
  {
    // The pointer is cleared under the lock before the erase below destroys the module; after that
    // the callback can no longer reach it.
    AudioLock lock(*audio_);
    if (playing_ == it->second.get()) playing_ = nullptr;
  }
  modules_.erase(it);
  return true;
}

bool ModuleKit::KitClose() {
  if (!deviceOpen_) return true;
  // Cleared before the attempt, so a failed close is not tried again by UndoAll.
  deviceOpen_ = false;
  std::string error;
  if (!audio_->Close(error)) {
    door_.WriteStandardOutput("FATAL MIDAS uninitialization failure: " + error + "\n");
    return false;
  }
  return true;
}

void ModuleKit::Render(std::int16_t* samples, std::size_t frames) {
  std::size_t done = 0;
  if (playing_ != nullptr) {
    done = playing_->Render(deviceRate_, frames, samples);
  }
  // Whatever the module did not fill becomes silence. For 512 frames with 500 done, samples 1000
  // to 1023 are zeroed; with nothing playing, all of them are.
  std::fill(samples + 2 * done, samples + 2 * frames, std::int16_t{0});
}

// The order matters: detach the module, close the device, then destroy the modules the callback
// could have used. A second call finds nothing left to undo, so the destructor may follow Fail.
void ModuleKit::UndoAll() {
  if (deviceOpen_) {
    {
      AudioLock lock(*audio_);
      playing_ = nullptr;
    }
    std::string ignored;
    audio_->Close(ignored);
    deviceOpen_ = false;
  }
  playing_ = nullptr;
  modules_.clear();
}

bool ModuleKit::Fail(const std::string& message) {
  UndoAll();
  SetTextMode(pc_);
  door_.WriteStandardOutput("MIDAS Error: " + message + "\n");
  return false;
}

}  // namespace invtro
