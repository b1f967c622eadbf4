// The sound setup where there is no terminal to show it (the browser): the
// same answer the terminal screen gives when it cannot open.
#include <ostream>

#include "kit/sound_setup.hpp"

namespace invtro {

int RunSoundSetup(KitSettings& /*settings*/, const std::vector<std::string>& /*playbackDevices*/,
                  std::ostream& messages) {
  messages << "Sound setup skipped: there is no terminal here; the sound settings stay as they "
              "are.\n";
  return 0;
}

}  // namespace invtro
