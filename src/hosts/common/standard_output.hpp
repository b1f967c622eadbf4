// Whether standard output and standard error are a terminal (on Windows a
// console, which the windowed program may have borrowed from its parent).
#pragma once

namespace invtro {

bool StandardOutputIsTerminal();
bool StandardErrorIsTerminal();

}  // namespace invtro
