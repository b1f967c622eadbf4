#include "platform/door.hpp"

namespace invtro {

void RetraceWait::await_resume() const {
  // Counted apart from the setup's ticks, so the title's ticks keep their
  // numbers whether or not a setup came first.
  door.HandPicture(PictureOf(pc), PictureMoment::StartUpTick,
                   static_cast<std::uint32_t>(door.StartUpWaits()));
}

}  // namespace invtro
