// The DOS host: the door to the show over DOS (standard output through
// int 21h, the title picture through DOS's file calls) and the loop that
// resumes the show once per vertical retrace.
#pragma once

#include <optional>
#include <string_view>

#include "hosts/dos/blaster_setup.hpp"
#include "hosts/dos/dos_music.hpp"
#include "hosts/dos/sound_blaster.hpp"
#include "platform/door.hpp"
#include "platform/music_kit.hpp"

namespace invtro::dos {

class DosFilesOnDos final : public DosFiles {
 public:
  Handle Open(std::string_view name) override;
  void Seek(Handle file, std::uint32_t offset) override;
  std::size_t Read(Handle file, std::span<std::uint8_t> into) override;
  std::uint32_t Size(Handle file) override;
  void Close(Handle file) override;
};

class DosDoor final : public Door {
 public:
  explicit DosDoor(VirtualPc& pc) : pc_(pc) {}
  void HandPicture(const Picture& picture, PictureMoment moment, std::uint32_t number) override;
  void WriteStandardOutput(std::string_view text) override;
  bool QuitRequested() const override;
  DosFiles& Files() override { return files_; }

 private:
  VirtualPc& pc_;
  DosFilesOnDos files_;
};

// The kit on DOS: the card SETUP saved, else a Gravis UltraSound (named by
// ULTRASND, or found at its ports), else the Sound Blaster named by BLASTER
// (or found at its ports), playing the module with our S3M player, or the
// test build's tone instead. No card, a card setting that is wrong, or no
// room for the module, leaves the show silent, said in one line that stays
// readable for a moment (or until a key) before the show goes on; a module
// missing or damaged ends the run with the kit's line, as on every host.
class BlasterKit final : public MusicKit {
 public:
  BlasterKit(VirtualPc& pc, StandardOutput& out, MusicSource* tone)
      : pc_(pc), out_(out), source_(tone != nullptr ? tone : &music_) {}
  void KitSetDefaults() override;
  // The setup screen reads the BIOS keyboard itself: it ends without a tick.
  Task<int> KitConfigure() override;
  bool KitInit() override;
  ModuleHandle KitLoadModule(const char* fileName) override;
  bool KitPlayModule(ModuleHandle, int) override;
  bool KitStopModule(ModuleHandle) override;
  bool KitFreeModule(ModuleHandle) override;
  bool KitClose() override { return KitStopModule(1); }

 private:
  enum class Card : std::uint8_t { kNone, kBlaster, kUltrasound };
  static void FillFromSource(void* kit, void* into, std::uint32_t frames, SampleFormat format);
  ModuleHandle Fail(std::string_view message);
  // A line of the kit's, the show going on.
  void Say(std::string_view line);
  // "..., the show runs without music"
  void SayWithoutMusic(std::string_view why);
  bool ChooseCard();
  // "The CARD at PORTh WHAT[NUMBER] (SETTING in FROM is wrong): ...", or
  // without a setting "... WHAT NUMBER KB of memory, too little ..."
  void SayCardFailed(const char* what, std::uint32_t number, const char* setting);
  void StartBlaster();
  void StartUltrasound();
  VirtualPc& pc_;
  StandardOutput& out_;
  S3mMusic music_;
  MusicSource* source_;
  Card card_ = Card::kNone;
  bool playing_ = false;
  bool said_ = false;  // a line the show's picture would hide at once
  SoundSettings settings_;
  SettingsFile file_ = SettingsFile::kNone;
  KitLine fileProblem_;
  // Where the card's settings came from, for its lines.
  std::string_view from_ = "BLASTER";
};

// The whole run; the result is the exit code.
int RunOnDos(std::optional<std::string_view> keyword);

}  // namespace invtro::dos
