// What the kit's interactive setup works on, and the shape of a setup
// screen: the terminal's and the text screen's both take a SetupContext.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "kit/setup/kit_settings.hpp"
#include "platform/door.hpp"
#include "platform/task.hpp"
#include "platform/virtual_pc.hpp"

namespace invtro {

// What the setup works on: the settings to edit, the playback devices to
// offer, where its messages go, and for a setup drawn on the text screen the
// machine and the door whose display ticks it waits for.
struct SetupContext {
  KitSettings& settings;
  const std::vector<std::string>& devices;
  std::ostream& messages;
  VirtualPc& pc;
  Door& door;
};

// The interactive setup KitConfigure shows: it edits the settings and ends
// with nonzero when the user confirmed. Where there is no screen for it, it
// says so on `messages` and ends with 0.
using SoundSetup = std::function<Task<int>(SetupContext context)>;

}  // namespace invtro
