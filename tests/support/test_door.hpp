// A door for the show's own tests: standard output into a string, files from
// memory, pictures counted, and a loop that runs the show to its end with a
// hook before each tick's resume (where a host would feed keys).
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/door.hpp"
#include "platform/task.hpp"

namespace invtro {

// Files by name, read from memory.
class MemoryDosFiles final : public DosFiles {
 public:
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> files;

  Handle Open(std::string_view name) override {
    const auto it = files.find(name);
    if (it == files.end()) return kNoFile;
    open_[next_] = {&it->second, 0};
    return next_++;
  }
  void Seek(Handle file, std::uint32_t offset) override { open_.at(file).position = offset; }
  std::size_t Read(Handle file, std::span<std::uint8_t> into) override {
    OpenFile& f = open_.at(file);
    const std::size_t left = f.position < f.bytes->size() ? f.bytes->size() - f.position : 0;
    const std::size_t n = std::min(left, into.size());
    if (n > 0) std::memcpy(into.data(), f.bytes->data() + f.position, n);
    f.position += static_cast<std::uint32_t>(n);
    return n;
  }
  std::uint32_t Size(Handle file) override {
    return static_cast<std::uint32_t>(open_.at(file).bytes->size());
  }
  void Close(Handle file) override { open_.erase(file); }

 private:
  struct OpenFile {
    const std::vector<std::uint8_t>* bytes;
    std::uint32_t position;
  };
  std::map<Handle, OpenFile> open_;
  Handle next_ = 5;
};

class TestDoor : public Door {
 public:
  void HandPicture(const Picture& picture, PictureMoment moment, std::uint32_t number) override {
    if (moment == PictureMoment::StartUpTick) {
      ++startUpPictures;
    } else {
      ++framePictures;
    }
    if (onPicture) onPicture(picture, moment, number);
  }
  void WriteStandardOutput(std::string_view text) override { output += text; }
  bool QuitRequested() const override { return quit ? quit() : false; }
  DosFiles& Files() override { return files; }

  // Runs `show` to its end; `beforeTick` runs before each resume.
  void RunToEnd(Task<int>& show,
                const std::function<void(TickKind, std::uint32_t frame)>& beforeTick = {}) {
    show.Start();
    while (ShowWaiting()) {
      if (beforeTick) beforeTick(WaitingKind(), WaitingFrame());
      ResumeShow();
    }
  }

  MemoryDosFiles files;
  std::string output;
  int startUpPictures = 0;
  int framePictures = 0;
  std::function<bool()> quit;
  std::function<void(const Picture&, PictureMoment, std::uint32_t)> onPicture;
};

}  // namespace invtro
