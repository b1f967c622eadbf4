// SETUP's screen left out of a test build that has no room for it beside the
// probe and the cards (the program's one 64 KB segment): Esc at once.
#include "hosts/dos/blaster_setup.hpp"

namespace invtro::dos {

SetupEnd RunCardSetup(SoundSettings&) {
  return SetupEnd::kLeft;
}

}  // namespace invtro::dos
