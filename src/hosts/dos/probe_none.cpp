// The release build: no probe.
#include "hosts/dos/probe.hpp"

namespace invtro::dos {

// Empty hooks and neutral answers, without state, so the host can call them unconditionally.
void ProbeStart(VirtualPc&) {}
bool ProbePaced(TickKind) {
  // Ticks of every kind wait for the retrace.
  return true;
}
void ProbeTickBegins(VirtualPc&, TickKind, std::uint32_t) {}
void ProbeTickEnds(TickKind) {}
void ProbePicture(VirtualPc&, const Picture&, PictureMoment, std::uint32_t) {}
bool ProbeQuitRequested() {
  return false;
}
void ProbeKitPaused(std::uint32_t) {}
std::uint32_t ProbeUltrasoundMemoryKb() {
  return 0;
}
void ProbeEnd(VirtualPc&, int) {}
MusicSource* ProbeMusicSource() {
  return nullptr;
}

}  // namespace invtro::dos
