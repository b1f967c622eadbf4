// The sound setup drawn on the virtual PC's 80x25 text screen, as a DOS
// setup program draws it: the one screen of the window, the page and the
// headless host, drawn by the same code wherever it shows.
//
// It runs before the show's start-up, with the keyboard interrupt still
// unmasked: the system's handler takes every byte, so the screen reads the
// keyboard port once a display tick and acts when the byte has changed (a
// press, or a release whose press came and went within the tick). The text
// screen is put back as it was found when the setup ends.
#pragma once

#include <cstdint>
#include <optional>

#include "kit/setup/setup_choices.hpp"
#include "kit/setup/setup_context.hpp"
#include "platform/task.hpp"
#include "platform/virtual_pc.hpp"

namespace invtro {

// The whole screen: the title line, the box of four settings with the
// current one highlighted, the note of its chosen option, the help line.
void DrawSetupScreen(const SetupChoices& choices, TextScreen& screen);

// What the keyboard port's new `byte` means after `previous` (set-1 codes:
// the arrows, keypad 8/2/4/6, Enter, Esc, Tab), if anything.
std::optional<SetupKey> SetupKeyOfPort(std::uint8_t byte, std::uint8_t previous);

// The kit's setup on the text screen; one Setup tick of the door a picture.
// Nonzero when confirmed (the settings then hold the choices); 0 on Esc, or
// when the host asks to quit.
Task<int> TextScreenSoundSetup(SetupContext context);

}  // namespace invtro
