// Whether standard output is a terminal (on Windows a console, which the
// windowed program may have borrowed from its parent).
#pragma once

namespace invtro {

bool StandardOutputIsTerminal();

}  // namespace invtro
