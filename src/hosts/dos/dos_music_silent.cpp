// S3mMusic without the mixer, for the test build without a Sound Blaster
// (its 64 KB segment holds the UltraSound beside the probe only so).
#include "hosts/dos/dos_music.hpp"

namespace invtro::dos {

void S3mMusic::Fill(void*, std::uint32_t, std::uint32_t, SampleFormat) {}

}  // namespace invtro::dos
