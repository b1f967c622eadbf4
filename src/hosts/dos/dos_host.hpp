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

// Until the Sound Blaster kit exists: every call succeeds and nothing
// sounds; KitInit says so in one line.
class SilentKit final : public MusicKit {
 public:
  explicit SilentKit(StandardOutput& out) : out_(out) {}
  void KitSetDefaults() override {}
  int KitConfigure() override { return 0; }
  bool KitInit() override;
  ModuleHandle KitLoadModule(const char*) override { return 1; }
  bool KitPlayModule(ModuleHandle, int) override { return true; }
  bool KitStopModule(ModuleHandle) override { return true; }
  bool KitFreeModule(ModuleHandle) override { return true; }
  bool KitClose() override { return true; }

 private:
  StandardOutput& out_;
};

// The whole run; the result is the exit code.
int RunOnDos(std::optional<std::string_view> keyword);

}  // namespace invtro::dos
