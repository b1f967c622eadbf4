// Standard output of the native programs: the one way their hosts write to
// it, and whether it and standard error are a terminal (on Windows a
// console, which the windowed program may have borrowed from its parent).
#pragma once

#include <string_view>

namespace invtro {

// Writes `text` and flushes, so that a line is out before what follows it
// (a window opening, a crash, the next process in a pipe).
void WriteToStandardOutput(std::string_view text);

bool StandardOutputIsTerminal();
bool StandardErrorIsTerminal();

}  // namespace invtro
