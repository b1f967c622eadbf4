// The recording's progress line on a terminal: one line, redrawn in place
// with a carriage return, e.g.
//   [########------------]  40%  frame 560/1400  812 fps (11.6x)  0:01 left
// The caller draws it only when standard error is a terminal and ends it
// with a newline when the recording is done.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace invtro {

// The line without the carriage return. A total of 0 means unknown: then
// only the frame count and the speed are shown. The speed is recorded frames
// per wall-clock second; its ratio to 70 is the speed against real time.
std::string FormatProgress(std::uint64_t framesDone, std::uint64_t framesTotal,
                           double framesPerSecond);

// "\r" and the line, padded with spaces so that it covers a longer line
// drawn before, then flushed.
void DrawProgressBar(std::ostream& out, std::uint64_t framesDone, std::uint64_t framesTotal,
                     double framesPerSecond);

}  // namespace invtro
