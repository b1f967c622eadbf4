#include "app/run.hpp"

#include <iostream>

#include "app/title_check.hpp"
#include "hosts/common/data_folder.hpp"
#include "hosts/common/host.hpp"

namespace invtro {

std::unique_ptr<ShowRun> MakeShowRun(Door& door, AudioOutput& audio,
                                     const std::optional<std::string>& keyword, SoundSetup setup,
                                     std::optional<std::uint32_t> freeParagraphs,
                                     ModulePlayerKind player) {
  auto run = std::make_unique<ShowRun>();
  run->pc = std::make_unique<VirtualPc>();
  if (freeParagraphs) run->pc->memory.freeParagraphs = *freeParagraphs;
  run->kit = std::make_unique<ModuleKit>(*run->pc, audio, door, std::cerr, std::move(setup),
                                         DataFolders(), KitSettingsPath(), player);
  std::optional<std::string_view> word;
  if (keyword) word = *keyword;
  run->show = std::make_unique<Show>(*run->pc, door, *run->kit, word);
  run->task = RunShow(*run->show);
  return run;
}

void WatchInputFiles(NativeDosFiles& files) {
  files.SetNotes(&std::cerr);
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
                      std::optional<std::uint32_t> freeParagraphs, ModulePlayerKind player) {
  WatchInputFiles(host.NativeFiles());
  const auto run =
      MakeShowRun(host, host.Audio(), keyword, std::move(setup), freeParagraphs, player);
  host.Run(run->task, *run->pc);
  host.ShowTextScreen(*run->pc);
  return {run->task.Result(), run->show->driver.endedEarly};
}

}  // namespace invtro
