// What the test build of the DOS program adds to a run, and the release
// build leaves empty (probe_none.cpp): keys from a script file instead of
// the keyboard, pictures and the DAC written to files at given frames and
// ticks, an end after a number of frames, the exit screen and exit code in
// files. DOSBox always exits 0, so files are how a run reports.
#pragma once

#include <cstdint>

#include "hosts/dos/dos_host.hpp"
#include "platform/door.hpp"

namespace invtro::dos {

// Reads the script (TEST.CFG) if this is the test build.
void ProbeStart(VirtualPc& pc);
// False when the script asks for ticks of this kind without waiting for the
// retrace.
bool ProbePaced(TickKind kind);
// Around the host's resume of the show for a tick: the keys of a frame
// arrive before it, and the time of both ends is taken.
void ProbeTickBegins(VirtualPc& pc, TickKind kind, std::uint32_t frame);
void ProbeTickEnds(TickKind kind);
void ProbePicture(VirtualPc& pc, const Picture& picture, PictureMoment moment,
                  std::uint32_t number);
bool ProbeQuitRequested();
// The test build's stand-in for the player (TEST.CFG "tone"), or none.
MusicSource* ProbeMusicSource();
// Less memory than the UltraSound has, in KB, to try the smaller cards on;
// 0 for the card's own.
std::uint32_t ProbeUltrasoundMemoryKb();
// The kit kept its lines on the screen this many BIOS ticks.
void ProbeKitPaused(std::uint32_t biosTicks);
void ProbeEnd(VirtualPc& pc, int exitCode);

}  // namespace invtro::dos
