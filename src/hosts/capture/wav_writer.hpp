#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "system/output_file.hpp"

namespace invtro {

// 16-bit stereo PCM into a RIFF WAVE file; the sizes are written on Finish.
// The file appears only then, whole (see OutputFile).
class WavWriter {
 public:
  bool Open(const std::filesystem::path& path, int sampleRate, std::string& error);
  // The rate can change until Finish writes the header: the device's rate is
  // known only once the kit has opened it.
  void SetSampleRate(int sampleRate) { sampleRate_ = sampleRate; }
  // False once a write has failed; the failure is reported by Finish.
  bool Write(std::span<const std::int16_t> interleavedStereo);
  bool Finish(std::string& error) { return Close(error) && Commit(error); }
  // Finish in two steps (see OutputFile::Close).
  bool Close(std::string& error);
  bool Commit(std::string& error) { return !file_.IsOpen() || file_.Commit(error); }
  // Drops the file: an old one of that name stays as it was.
  void Abandon() { file_.Abandon(); }
  bool IsOpen() const { return file_.IsOpen(); }
  bool Failed() const { return file_.Failed(); }

 private:
  OutputFile file_;
  int sampleRate_ = 0;
  std::uint64_t dataBytes_ = 0;
};

}  // namespace invtro
