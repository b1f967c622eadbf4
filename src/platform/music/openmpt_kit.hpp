// The music kit over libopenmpt. Modules play through the host's
// AudioOutput; the playing module is touched only inside the render callback
// (which runs with the device lock held) or under that lock.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>

#include "platform/audio_output.hpp"
#include "platform/music/music_kit.hpp"
#include "platform/setup/kit_settings.hpp"

namespace openmpt {
class module;
}

namespace invtro {

struct VirtualPc;

class OpenMptKit final : public MusicKit {
 public:
  // `out` receives the kit's failure lines and `err` its warnings;
  // `directory` is where module names are looked up (the current directory
  // in the program); `settingsPath` is the kit's own settings file.
  OpenMptKit(VirtualPc& pc, AudioOutput& audio, std::ostream& out, std::ostream& err,
             std::filesystem::path directory = ".",
             std::filesystem::path settingsPath = KitSettingsPath());
  ~OpenMptKit() override;

  void KitSetDefaults() override;
  int KitConfigure() override;
  void KitInit() override;
  ModuleHandle KitLoadModule(const char* fileName) override;
  void KitPlayModule(ModuleHandle module, int extraChannels) override;
  void KitStopModule(ModuleHandle module) override;
  void KitFreeModule(ModuleHandle module) override;
  void KitClose() override;

  const KitSettings& settings() const { return settings_; }
  bool playing() const { return playing_ != nullptr; }

 private:
  void Render(std::int16_t* interleavedStereo, std::size_t frames);
  // Undo what was started, leave text mode, report, end the run. The kit's
  // line goes to `out`; the reason, naming `file`, to `err` after it.
  [[noreturn]] void Fail(const std::string& message, const std::string& file,
                         const std::string& reason);
  void UndoAll();

  VirtualPc& pc_;
  AudioOutput* audio_;  // the host's device, or silent_ when it would not open
  SilentAudioOutput silent_;
  std::ostream& out_;
  std::ostream& err_;
  std::filesystem::path directory_;
  std::filesystem::path settingsPath_;
  KitSettings settings_;
  bool deviceOpen_ = false;
  int deviceRate_ = 22000;  // what the device renders at; it may differ from the setting
  std::map<ModuleHandle, std::unique_ptr<openmpt::module>> modules_;
  ModuleHandle nextHandle_ = 1;
  openmpt::module* playing_ = nullptr;  // read by the render callback
};

}  // namespace invtro
