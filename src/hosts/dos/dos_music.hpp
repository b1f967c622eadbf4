// The S3M player as the DOS kit's music: the module read through DOS's file
// calls into extended memory (extended_memory.hpp), played from the Sound
// Blaster's IRQ at the rate the card plays.
#pragma once

#include <cstdint>

#include "hosts/dos/music_source.hpp"
#include "kit/s3m/s3m_module.hpp"

namespace invtro::s3m {
class Player;
}

namespace invtro::dos {

class S3mMusic final : public MusicSource {
 public:
  enum class Result : std::uint8_t { kLoaded, kNoFile, kNotEnoughMemory, kInvalid, kReadFailed };

  // Reads the module; on failure nothing stays allocated.
  Result Load(const char* fileName);
  // From the first order again, at the rate of the first Fill.
  void Restart() { rate_ = 0; }
  void Free();
  void Fill(void* into, std::uint32_t frames, std::uint32_t rate, bool sixteenBit) override;

 private:
  s3m::Module module_;
  s3m::Player* player_ = nullptr;  // in extended memory with the module
  std::uint32_t rate_ = 0;         // what the player was started at; 0 not yet
};

}  // namespace invtro::dos
