// A windowed Windows program has no console of its own: started from one,
// it borrows its parent's, so that --help, the notice line, the kit's
// messages and the exit screen still reach the person who typed the command.
#pragma once

#include "kit/module_kit.hpp"
#include "platform/task.hpp"

namespace invtro {

// Attaches to the parent's console when there is one and points std::cout
// and std::cerr at the standard handles: UTF-8 text goes to a console with
// WriteConsoleW, and as the same bytes to a file or pipe.
void UseParentConsole();

// The kit's SETUP on Windows, which has no terminal setup screen: one line to
// `messages` saying so and where the settings file is; returns 0 (nothing
// chosen), as the terminal setup does where it cannot run.
Task<int> NoTerminalSoundSetup(SetupContext context);

}  // namespace invtro
