// Standard output of the native programs: the one way their hosts write to
// it, and whether it and standard error are a terminal (on Windows a
// console, which the windowed program may have borrowed from its parent).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace invtro {

// Writes `text` and flushes, so that a line is out before what follows it
// (a window opening, a crash, the next process in a pipe).
void WriteToStandardOutput(std::string_view text);

bool StandardOutputIsTerminal();
bool StandardErrorIsTerminal();

// Flushes std::cout and says whether a write to standard output has failed,
// as one line ("standard output: no space left on device"). The first
// failure is kept, as the system's reason is known only then. A reader gone
// from a pipe is no failure: the person stopped reading, as with `| head`.
std::optional<std::string> StandardOutputFailure();
// For a writer beneath std::cout that is not the C library's (Windows'
// console buffer): its failure, as an errno value.
void NoteStandardOutputFailure(int code);

}  // namespace invtro
