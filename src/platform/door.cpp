#include "platform/door.hpp"

namespace invtro {

void RetraceWait::await_resume() const {
  // During start-up every wait is a start-up tick, so they count them.
  door.HandPicture(PictureOf(pc), PictureMoment::StartUpTick,
                   static_cast<std::uint32_t>(door.Waits()));
}

}  // namespace invtro
