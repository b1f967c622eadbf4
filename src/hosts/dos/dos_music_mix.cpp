// S3mMusic's mix for a Sound Blaster, apart from the loader: a test build
// without the card leaves the mixer out (dos_music_silent.cpp).
#include "hosts/dos/dos_music.hpp"
#include "kit/s3m/s3m_player.hpp"

namespace invtro::dos {

// The mix as the card takes it. The first fill comes as the card starts,
// when its rate is known.
void S3mMusic::Fill(void* into, std::uint32_t frames, std::uint32_t rate, SampleFormat format) {
  if (player_ != nullptr && rate != rate_) {
    rate_ = rate;
    player_->Start(module_, rate);
  }
  if (player_ == nullptr) {
    auto* bytes = static_cast<std::uint8_t*>(into);
    const std::uint8_t silence = format.sixteenBit ? 0 : 128;
    for (std::uint32_t i = 0; i < frames * format.FrameBytes(); ++i) bytes[i] = silence;
  } else if (format.sixteenBit) {
    auto* samples = static_cast<std::int16_t*>(into);
    if (format.stereo) {
      player_->Render(samples, frames);
    } else {
      player_->RenderMono(samples, frames);
    }
  } else if (format.stereo) {
    player_->RenderStereoUnsigned8(static_cast<std::uint8_t*>(into), frames);
  } else {
    player_->RenderMonoUnsigned8(static_cast<std::uint8_t*>(into), frames);
  }
}

}  // namespace invtro::dos
