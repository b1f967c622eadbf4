#include "hosts/capture/wav_writer.hpp"

#include <algorithm>
#include <array>
#include <bit>

namespace invtro {
namespace {

void PutLittle(std::uint8_t* at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::array<std::uint8_t, 44> Header(int sampleRate, std::uint32_t dataBytes) {
  std::array<std::uint8_t, 44> h{
      'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 0,   0,   0, 0, 0, 0,
      0,   0,   0,   0,   0, 0, 0, 0, 0,   0,   0,   0,   0,   0,   'd', 'a', 't', 'a', 0, 0, 0, 0};
  const auto rate = static_cast<std::uint32_t>(sampleRate);
  PutLittle(&h[4], 36 + dataBytes, 4);
  PutLittle(&h[16], 16, 4);        // fmt chunk size
  PutLittle(&h[20], 1, 2);         // PCM
  PutLittle(&h[22], 2, 2);         // channels
  PutLittle(&h[24], rate, 4);      // sample rate
  PutLittle(&h[28], rate * 4, 4);  // bytes per second
  PutLittle(&h[32], 4, 2);         // block align
  PutLittle(&h[34], 16, 2);        // bits per sample
  PutLittle(&h[40], dataBytes, 4);
  return h;
}

}  // namespace

bool WavWriter::Open(const std::filesystem::path& path, int sampleRate, std::string& error) {
  file_.reset(std::fopen(path.c_str(), "wb"));
  if (!file_) {
    error = "cannot write " + path.string();
    return false;
  }
  path_ = path;
  sampleRate_ = sampleRate;
  dataBytes_ = 0;
  const auto header = Header(sampleRate, 0);
  std::fwrite(header.data(), 1, header.size(), file_.get());
  return true;
}

void WavWriter::Write(std::span<const std::int16_t> samples) {
  if (!file_) return;
  static_assert(std::endian::native == std::endian::little, "WAV data is little-endian");
  std::fwrite(samples.data(), sizeof(std::int16_t), samples.size(), file_.get());
  dataBytes_ += samples.size() * sizeof(std::int16_t);
}

bool WavWriter::Finish(std::string& error) {
  if (!file_) return true;
  // RIFF sizes are 32-bit; a longer recording keeps its data but caps the size.
  const auto bytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(dataBytes_, 0xFFFFFFD0u));
  const auto header = Header(sampleRate_, bytes);
  const bool ok = std::fseek(file_.get(), 0, SEEK_SET) == 0 &&
                  std::fwrite(header.data(), 1, header.size(), file_.get()) == header.size() &&
                  std::fflush(file_.get()) == 0;
  file_.reset();
  if (!ok) error = "failed writing " + path_.string();
  return ok;
}

}  // namespace invtro
