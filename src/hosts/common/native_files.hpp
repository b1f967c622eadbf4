// The DOS file calls on this machine's own file system: names are looked up
// in one folder (the current directory in the program), and only regular
// files open. Used by every host that runs on a modern system (the browser's
// virtual file system included).
#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "platform/dos_file.hpp"

namespace invtro {

class NativeDosFiles final : public DosFiles {
 public:
  explicit NativeDosFiles(std::filesystem::path directory = ".");

  Handle Open(std::string_view name) override;
  void Seek(Handle file, std::uint32_t offset) override;
  std::size_t Read(Handle file, std::span<std::uint8_t> into) override;
  std::uint32_t Size(Handle file) override;
  void Close(Handle file) override;

 private:
  struct OpenFile {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream{nullptr, &std::fclose};
    std::uint32_t size = 0;
  };
  OpenFile* Find(Handle file);

  std::filesystem::path directory_;
  std::map<Handle, OpenFile> files_;
  Handle next_ = 5;  // DOS hands out 5 first: 0..4 are the standard handles
};

}  // namespace invtro
