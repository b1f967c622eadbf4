// One run of the show, assembled the same way for every program: the
// virtual PC, the music kit playing through the host's sound output, the
// show over both, and the coroutine that is the run.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "flow/driver.hpp"
#include "kit/openmpt_kit.hpp"
#include "platform/task.hpp"
#include "platform/virtual_pc.hpp"

namespace invtro {

class Host;

struct ShowRun {
  std::unique_ptr<VirtualPc> pc;
  std::unique_ptr<OpenMptKit> kit;
  std::unique_ptr<Show> show;
  Task<int> task;
};

// `keyword` must outlive the run. `freeParagraphs` sets the DOS memory left
// for the show (for tests of the refused buffer).
std::unique_ptr<ShowRun> MakeShowRun(Door& door, AudioOutput& audio,
                                     const std::optional<std::string>& keyword, SoundSetup setup,
                                     std::optional<std::uint32_t> freeParagraphs = std::nullopt);

// The whole run on `host`'s loop, then its text screen. Returns the exit code.
int RunWithHost(Host& host, const std::optional<std::string>& keyword, SoundSetup setup,
                std::optional<std::uint32_t> freeParagraphs = std::nullopt);

}  // namespace invtro
