// What the DOS kit plays on a Sound Blaster: frames as the card takes them
// (unsigned 8-bit or signed 16-bit, mono or left-right pairs), asked for by
// the frame loop and the card's IRQ. The S3M player is one (dos_music.hpp);
// the test build has a tone.
#pragma once

#include <cstdint>

namespace invtro::dos {

struct SampleFormat {
  bool sixteenBit = false;
  bool stereo = false;
  std::uint32_t FrameBytes() const { return (sixteenBit ? 2u : 1u) * (stereo ? 2u : 1u); }
};

class MusicSource {
 public:
  virtual ~MusicSource() = default;
  virtual void Fill(void* into, std::uint32_t frames, std::uint32_t rate, SampleFormat format) = 0;
};

}  // namespace invtro::dos
