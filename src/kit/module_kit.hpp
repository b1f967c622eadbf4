// The music kit: modules read, checked and played through the host's
// AudioOutput by libopenmpt or by our own S3M player (module_player.hpp).
// The playing module is touched only inside the render callback (which runs
// with the device lock held) or under that lock.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/audio_output.hpp"
#include "kit/module_player.hpp"
#include "kit/setup/kit_settings.hpp"
#include "kit/setup/setup_context.hpp"
#include "platform/door.hpp"
#include "platform/music_kit.hpp"
#include "platform/task.hpp"

namespace invtro {

class ModuleKit final : public MusicKit {
 public:
  // `door` receives the kit's failure lines (standard output) and gives the
  // setup its display ticks; `err` receives the kit's warnings; `setup` is
  // the screen KitConfigure shows; `directories` are where module names are
  // looked up, the first where the name is found winning (in the program the
  // current directory, then the installed data folder); `settingsPath` is
  // the kit's own settings file; `player` what plays the modules.
  ModuleKit(VirtualPc& pc, AudioOutput& audio, Door& door, std::ostream& err, SoundSetup setup,
            std::vector<std::filesystem::path> directories = {"."},
            std::filesystem::path settingsPath = KitSettingsPath(),
            ModulePlayerKind player = ModulePlayerKind::OpenMpt);
  ~ModuleKit() override;

  void KitSetDefaults() override;
  Task<int> KitConfigure() override;
  bool KitInit() override;
  ModuleHandle KitLoadModule(const char* fileName) override;
  bool KitPlayModule(ModuleHandle module, int extraChannels) override;
  bool KitStopModule(ModuleHandle module) override;
  bool KitFreeModule(ModuleHandle module) override;
  bool KitClose() override;

  const KitSettings& settings() const { return settings_; }
  bool playing() const { return playing_ != nullptr; }

 private:
  void Render(std::int16_t* interleavedStereo, std::size_t frames);
  // Undo what was started, leave text mode, report; the run is over.
  bool Fail(const std::string& message);
  void UndoAll();

  VirtualPc& pc_;
  AudioOutput* audio_;  // the host's device, or silent_ when it would not open
  SilentAudioOutput silent_;
  Door& door_;
  std::ostream& err_;
  SoundSetup setup_;
  std::vector<std::filesystem::path> directories_;
  std::filesystem::path settingsPath_;
  KitSettings settings_;
  bool deviceOpen_ = false;
  int deviceRate_ = 22000;  // what the device renders at; it may differ from the setting
  ModulePlayerKind playerKind_;
  std::map<ModuleHandle, std::unique_ptr<ModulePlayer>> modules_;
  ModuleHandle nextHandle_ = 1;
  ModulePlayer* playing_ = nullptr;  // read by the render callback
};

}  // namespace invtro
