// The S3M player as the DOS kit's music: the module read through DOS's file
// calls into DOS memory blocks of its own (each sample one block), mixed
// from the Sound Blaster's IRQ at the rate the card plays, or handed to the
// Gravis UltraSound, which plays the samples itself.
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
  void Fill(void* into, std::uint32_t frames, std::uint32_t rate, SampleFormat format) override;
  const s3m::Module& LoadedModule() const { return module_; }
  // Null until a module has loaded.
  s3m::Player* LoadedPlayer() { return player_; }

 private:
  s3m::Module module_;
  s3m::Player* player_ = nullptr;  // in a DOS block of its own
  std::uint32_t rate_ = 0;         // what the player was started at; 0 not yet
};

}  // namespace invtro::dos
