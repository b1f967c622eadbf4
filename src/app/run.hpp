// One run of the show, assembled the same way for every program: the
// virtual PC, the music kit playing through the host's sound output, the
// show over both, and the coroutine that is the run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "flow/driver.hpp"
#include "kit/module_kit.hpp"
#include "platform/task.hpp"
#include "platform/virtual_pc.hpp"

namespace invtro {

class Host;
class NativeDosFiles;
class ContentPreview;

// Where a run takes its content from: the program's own (the texts built
// in, the files in DataFolders()), or a content folder's (`--content DIR`:
// the preview's texts, the picture and the module from DIR alone).
struct RunContent {
  ContentPreview* preview = nullptr;
  std::vector<std::filesystem::path> folders;  // DataFolders() when empty
};

struct ShowRun {
  std::unique_ptr<VirtualPc> pc;
  std::unique_ptr<ModuleKit> kit;
  std::unique_ptr<Show> show;
  Task<int> task;
};

// `keyword` must outlive the run. `freeParagraphs` sets the DOS memory left
// for the show (for tests of the refused buffer).
// The kit's notes (a module's faults) go to `notes`.
std::unique_ptr<ShowRun> MakeShowRun(Door& door, AudioOutput& audio,
                                     const std::optional<std::string>& keyword, SoundSetup setup,
                                     std::optional<std::uint32_t> freeParagraphs = std::nullopt,
                                     ModulePlayerKind player = ModulePlayerKind::OpenMpt,
                                     std::ostream& notes = std::cerr,
                                     const RunContent& content = {});

// Standard error hears about the input files as the show opens them: another
// spelling taken, and a title picture that is missing, unreadable or not a
// 320x200 picture of 8 bits in one plane.
void WatchInputFiles(NativeDosFiles& files, std::ostream& notes = std::cerr);

struct RunResult {
  int exitCode = 0;
  // The program or the kit ended the run early (a refused buffer, a kit
  // failure): the files it was writing are void.
  bool endedEarly = false;
  // Who ended it, for the line that says what was not written.
  std::string endedEarlyBy;
};

// The whole run on `host`'s loop, then its text screen.
RunResult RunWithHost(Host& host, const std::optional<std::string>& keyword, SoundSetup setup,
                      std::optional<std::uint32_t> freeParagraphs = std::nullopt,
                      ModulePlayerKind player = ModulePlayerKind::OpenMpt,
                      const RunContent& content = {});

}  // namespace invtro
