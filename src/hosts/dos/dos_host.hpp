// The DOS host: the door to the show over DOS (standard output through
// int 21h, the title picture through DOS's file calls) and the loop that
// resumes the show once per vertical retrace.
#pragma once

#include <optional>
#include <string_view>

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

// What the kit plays: unsigned 8-bit mono samples, asked for from the
// card's IRQ. The S3M player will be one; the test build has a tone.
class MusicSource {
 public:
  virtual ~MusicSource() = default;
  virtual void Fill(std::uint8_t* into, std::uint32_t bytes, std::uint32_t rate) = 0;
};

// The kit on DOS: the Sound Blaster named by BLASTER, fed by a source. Any
// part missing (the source, the variable, the card) leaves the show silent,
// said in one line; the show goes on.
class BlasterKit final : public MusicKit {
 public:
  BlasterKit(StandardOutput& out, MusicSource* source) : out_(out), source_(source) {}
  void KitSetDefaults() override;
  // The setup screen reads the BIOS keyboard itself: it ends without a tick.
  Task<int> KitConfigure() override;
  bool KitInit() override;
  ModuleHandle KitLoadModule(const char*) override { return 1; }
  bool KitPlayModule(ModuleHandle, int) override;
  bool KitStopModule(ModuleHandle) override;
  bool KitFreeModule(ModuleHandle) override { return true; }
  bool KitClose() override { return KitStopModule(1); }

 private:
  static void FillFromSource(void* kit, std::uint8_t* into, std::uint32_t bytes);
  StandardOutput& out_;
  MusicSource* source_;
  bool haveCard_ = false;
  bool playing_ = false;
  bool saved_ = false;  // INVTRO.SET named the card
  std::uint16_t port_ = 0;
  std::uint8_t irq_ = 0;
  std::uint8_t dma_ = 0;
  std::uint32_t rate_ = 0;
};

// The whole run; the result is the exit code.
int RunOnDos(std::optional<std::string_view> keyword);

}  // namespace invtro::dos
