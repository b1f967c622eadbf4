// One run of the show, assembled the same way for every program: the
// virtual PC, the music kit playing through the host's sound output, the
// show over both, and the coroutine that is the run.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "flow/driver.hpp"
#include "kit/module_kit.hpp"
#include "platform/task.hpp"
#include "platform/virtual_pc.hpp"

namespace invtro {

class Host;
class NativeDosFiles;

struct ShowRun {
  std::unique_ptr<VirtualPc> pc;
  std::unique_ptr<ModuleKit> kit;
  std::unique_ptr<Show> show;
  Task<int> task;
};

// `keyword` must outlive the run. `freeParagraphs` sets the DOS memory left
// for the show (for tests of the refused buffer).
std::unique_ptr<ShowRun> MakeShowRun(Door& door, AudioOutput& audio,
                                     const std::optional<std::string>& keyword, SoundSetup setup,
                                     std::optional<std::uint32_t> freeParagraphs = std::nullopt,
                                     ModulePlayerKind player = ModulePlayerKind::OpenMpt);

// Standard error hears about the input files as the show opens them: another
// spelling taken, and a title picture that is missing, unreadable or not a
// 320x200 picture of 8 bits in one plane.
void WatchInputFiles(NativeDosFiles& files);

struct RunResult {
  int exitCode = 0;
  // The program or the kit ended the run early (a refused buffer, a kit
  // failure): the files it was writing are void.
  bool endedEarly = false;
};

// The whole run on `host`'s loop, then its text screen.
RunResult RunWithHost(Host& host, const std::optional<std::string>& keyword, SoundSetup setup,
                      std::optional<std::uint32_t> freeParagraphs = std::nullopt,
                      ModulePlayerKind player = ModulePlayerKind::OpenMpt);

}  // namespace invtro
