#include "platform/door.hpp"

namespace invtro {

Picture PictureOf(const VirtualPc& pc) {
  return {pc.videoMode,
          std::span<const std::uint8_t, kPictureBytes>(pc.screen.data(), kPictureBytes),
          pc.dac.entries, pc.textScreen.bytes};
}

void RetraceWait::await_resume() const {
  // During start-up every wait is a start-up tick, so they count them.
  door.HandPicture(PictureOf(pc), PictureMoment::StartUpTick,
                   static_cast<std::uint32_t>(door.Waits()));
}

}  // namespace invtro
