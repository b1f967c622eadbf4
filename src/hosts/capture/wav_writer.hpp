#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace invtro {

// 16-bit stereo PCM into a RIFF WAVE file; the sizes are written on Finish.
class WavWriter {
 public:
  bool Open(const std::filesystem::path& path, int sampleRate, std::string& error);
  void Write(std::span<const std::int16_t> interleavedStereo);
  bool Finish(std::string& error);

 private:
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, &std::fclose};
  std::filesystem::path path_;
  int sampleRate_ = 0;
  std::uint64_t dataBytes_ = 0;
};

}  // namespace invtro
