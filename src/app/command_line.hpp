// The program's command line. The keyword ("OFF", "SETUP") is the first
// argument that is not an option; options start with "-".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hosts/display/window_options.hpp"
#include "hosts/headless/headless_host.hpp"
#include "kit/module_player.hpp"

namespace invtro {

// Where SETUP shows the sound setup: the terminal's screen, or the text
// screen of the virtual PC (in the window, or headless driven by a script).
enum class SetupPlace : std::uint8_t { Terminal, Window };

struct CommandLine {
  std::optional<std::string> keyword;
  bool headless = false;
  bool help = false;
  bool version = false;
  HeadlessOptions headlessOptions;
  std::optional<std::uint32_t> freeParagraphs;  // DOS memory left for the show
  std::optional<std::filesystem::path> recordPath;
  int recordScale = 1;
  int recordFps = 70;
  WindowOptions window;
  std::optional<ExitScreen> exitScreen;
  std::optional<SetupPlace> setup;  // by default the window's, or the terminal headless  // by
                                    // default the window's, or the terminal headless
  bool listAudioDevices = false;
  ModulePlayerKind player = ModulePlayerKind::OpenMpt;
  // A content folder to run the show from instead of the program's own
  // texts and data files; --watch reloads it as its files are saved, and
  // --check only checks it.
  std::optional<std::filesystem::path> contentFolder;
  bool watch = false;
  bool checkContent = false;
  // Lines for standard error about arguments that are taken but likely not
  // meant (a keyword that is neither OFF nor SETUP).
  std::vector<std::string> warnings;
};

// The parsed command line, or nothing with `error` naming the bad argument.
// The window's options start from `window` (the kept video settings).
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error, const WindowOptions& window = {});
std::string CommandLineHelp();
// Every option's name ("--frames"), in the order --help lists them: what the
// manual page and README.md describe.
std::vector<std::string_view> CommandLineOptionNames();

// The files a run is asked to write, in the order of the options' kinds
// (--wav, --record, --shot, --shot-tick), each with its option as the user
// wrote it, for messages.
struct NamedOutput {
  std::string option;  // "--shot 5:a.png"
  std::filesystem::path path;
};
std::vector<NamedOutput> OutputFiles(const CommandLine& line);

// Refuses outputs that would overwrite a file the run reads, or each other;
// the message names both. The module and the title picture are looked up
// through `folders` as the run finds them (the first, the current folder,
// is also where relative output names lead), the sound settings are
// `settingsPath` (none when empty); `outputFolder`, when given, is where
// relative output names lead instead (a content folder's run writes into the
// current folder). Run before anything is read or written.
std::optional<std::string> CheckOutputFiles(const CommandLine& line,
                                            const std::vector<std::filesystem::path>& folders,
                                            const std::filesystem::path& settingsPath = {},
                                            const std::filesystem::path& outputFolder = {});

}  // namespace invtro
