// The music kit's interactive sound setup, run in the terminal before the
// window opens: one screen choosing the output device, mixing rate, output
// mode and interpolation.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "kit/setup/kit_settings.hpp"
#include "kit/setup/setup_context.hpp"
#include "platform/task.hpp"

namespace invtro {

// Runs the setup screen on stdin/stdout. `playbackDevices` are the names of
// the system's playback devices; the screen adds "System default" (device "")
// and "No sound". Returns nonzero when the user confirmed with Enter
// (`settings` then holds the choices) and 0 on Esc (`settings` unchanged).
//
// When stdin or stdout is not a terminal, or the terminal cannot show the
// screen, one line goes to `messages` and the result is 0.
//
// The terminal is restored on every way out. SIGINT, SIGTERM, SIGHUP and
// SIGQUIT during the screen count as Esc: the terminal is restored, the
// signal dispositions in force before the call are put back and the signal is
// raised again, so the program's own handler (or the default action) sees it
// as if it had arrived after the screen.
int RunSoundSetup(KitSettings& settings, const std::vector<std::string>& playbackDevices,
                  std::ostream& messages);

// The same as the kit's setup: done before it is awaited, it takes no
// display ticks.
Task<int> TerminalSoundSetup(SetupContext context);

}  // namespace invtro
