// The Sound Blaster left out of a test build that has no room for it beside
// the probe and the UltraSound (the program's one 64 KB segment): no card
// answers.
#include "hosts/dos/sound_blaster.hpp"

namespace invtro::dos {

bool ParseBlaster(std::string_view, BlasterSettings&, KitLine* problem, std::string_view name) {
  if (problem != nullptr) problem->Add(name).Add(": no Sound Blaster in this test build");
  return false;
}
bool SoundBlasterAnswers(std::uint16_t) {
  return false;
}
bool FindSoundBlaster(BlasterSettings&) {
  return false;
}
BlasterResult OpenSoundBlaster(const BlasterSettings&, std::uint32_t, SoundFill, void*) {
  return BlasterResult::kNoAnswer;
}
std::uint32_t PlayingRate() {
  return 0;
}
SampleFormat PlayingFormat() {
  return {};
}
std::uint32_t SoundInterrupts() {
  return 0;
}
std::uint32_t SoundLateFills() {
  return 0;
}
std::uint32_t SoundUnderruns() {
  return 0;
}
bool MixAhead() {
  return false;
}
void CloseSoundBlaster() {}

}  // namespace invtro::dos
