// What the DOS kit plays: unsigned 8-bit mono samples, asked for from the
// card's IRQ. The S3M player is one (dos_music.hpp); the test build has a
// tone.
#pragma once

#include <cstdint>

namespace invtro::dos {

class MusicSource {
 public:
  virtual ~MusicSource() = default;
  virtual void Fill(std::uint8_t* into, std::uint32_t bytes, std::uint32_t rate) = 0;
};

}  // namespace invtro::dos
