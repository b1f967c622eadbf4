// What the DOS kit plays: mono samples, unsigned 8-bit or signed 16-bit as
// the card takes them, asked for by the frame loop and the card's IRQ. The
// S3M player is one (dos_music.hpp); the test build has a tone.
#pragma once

#include <cstdint>

namespace invtro::dos {

class MusicSource {
 public:
  virtual ~MusicSource() = default;
  virtual void Fill(void* into, std::uint32_t frames, std::uint32_t rate, bool sixteenBit) = 0;
};

}  // namespace invtro::dos
