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
  if (!file_.Open(path, error)) return false;
  sampleRate_ = sampleRate;
  dataBytes_ = 0;
  // The sizes are filled in by Finish.
  if (file_.Write(Header(sampleRate, 0))) return true;
  error = file_.Error();
  return false;
}

bool WavWriter::Write(std::span<const std::int16_t> samples) {
  static_assert(std::endian::native == std::endian::little, "WAV data is little-endian");
  dataBytes_ += samples.size() * sizeof(std::int16_t);
  return file_.Write({reinterpret_cast<const std::uint8_t*>(samples.data()),
                      samples.size() * sizeof(std::int16_t)});
}

bool WavWriter::Close(std::string& error) {
  if (!file_.IsOpen()) return true;
  // RIFF sizes are 32-bit; a longer recording keeps its data but caps the size.
  const auto bytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(dataBytes_, 0xFFFFFFD0u));
  // A pipe cannot go back to the header: that is a failure like any other.
  file_.Seek(0);
  file_.Write(Header(sampleRate_, bytes));
  return file_.Close(error);
}

}  // namespace invtro
