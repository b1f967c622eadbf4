/*
 * Puts a run together and, in RunWithHost, carries it to its result. MakeShowRun builds the
 * virtual PC first, then the kit on it, then the show over both, and last the task that RunShow
 * returns. RunWithHost sets the folders and the file watch before that, hands the task to the
 * host's loop, and reads the exit code and the early-end flag once the loop has returned.
 */
#include "app/run.hpp"

#include <iostream>

#include "app/content_preview.hpp"
#include "app/title_check.hpp"
#include "hosts/common/data_folder.hpp"
#include "hosts/common/host.hpp"

namespace invtro {

std::unique_ptr<ShowRun> MakeShowRun(Door& door, AudioOutput& audio,
                                     const std::optional<std::string>& keyword, SoundSetup setup,
                                     std::optional<std::uint32_t> freeParagraphs,
                                     ModulePlayerKind player, std::ostream& notes,
                                     const RunContent& content) {
  // Destruction runs against the order of the fields: task, show, kit, then the virtual PC, so
  // what was built on a part goes before it.
  auto run = std::make_unique<ShowRun>();
  run->pc = std::make_unique<VirtualPc>();
  if (freeParagraphs) run->pc->memory.freeParagraphs = *freeParagraphs;
  run->kit = std::make_unique<ModuleKit>(*run->pc, audio, door, notes, std::move(setup),
                                         content.folders.empty() ? DataFolders() : content.folders,
                                         KitSettingsPath(), player);
  // A view of the caller's string, not a copy; no keyword stays distinct from an empty one.
  std::optional<std::string_view> word;
  if (keyword) word = *keyword;
  run->show = std::make_unique<Show>(*run->pc, door, *run->kit, word);
  // Done before RunShow is called, so the run starts out with the preview's texts.
  if (content.preview != nullptr) {
    run->show->texts = content.preview->Texts();
    content.preview->Attach(*run->show);
  }
  run->task = RunShow(*run->show);
  return run;
}

void WatchInputFiles(NativeDosFiles& files, std::ostream& notes) {
  files.SetNotes(&notes);
  files.Inspect(
      std::string(kTitlePictureFileName), kPcxHeaderBytes,
      [](std::string_view name, std::string_view problem, std::span<const std::uint8_t> head,
         std::uint64_t size) -> std::optional<std::string> {
        if (!problem.empty()) {
          return std::string(name) + ": " + std::string(problem) + "; the title stays black";
        }
        return TitlePictureWarning(name, head, size);
      });
}

RunResult RunWithHost(Host& host, const std::optional<std::string>& keyword, SoundSetup setup,
                      std::optional<std::uint32_t> freeParagraphs, ModulePlayerKind player,
                      const RunContent& content) {
  if (!content.folders.empty()) host.NativeFiles().SetFolders(content.folders);
  WatchInputFiles(host.NativeFiles(), host.Notes());
  const auto run = MakeShowRun(host, host.Audio(), keyword, std::move(setup), freeParagraphs,
                               player, host.Notes(), content);
  host.SetPictureFilter(content.preview);
  host.Run(run->task, *run->pc);
  host.SetPictureFilter(nullptr);
  host.ShowTextScreen(*run->pc);
  RunResult result{run->task.Result(), run->show->driver.endedEarly, {}};
  if (result.endedEarly) {
    // The buffer's segment tells the two causes apart: if it is the screen's own, the show got no
    // separate buffer.
    result.endedEarlyBy = run->show->driver.OffscreenBuffer == kScreenSegment
                              ? "the show got too little DOS memory for its buffer"
                              : "the music kit ended the run";
  }
  return result;
}

}  // namespace invtro
