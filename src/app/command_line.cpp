#include "app/command_line.hpp"

#include <algorithm>
#include <charconv>
#include <csignal>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "app/same_file.hpp"
#include "flow/driver.hpp"
#include "system/dos_name.hpp"
// The Windows build's FFmpeg is its LGPL part, without libx264.
#ifdef _WIN32
#define INVTRO_MP4_CODECS "MPEG-4 part 2 + AAC (H.264 is the Linux build's)"
#else
#define INVTRO_MP4_CODECS "H.264 + AAC"
#endif
// Windows' C runtime has only SIGINT and SIGTERM of the quit signals.
#ifdef _WIN32
#define INVTRO_SIGNALS "SIGINT or SIGTERM (INT, TERM)"
#define INVTRO_SIGNAL_NAMES "INT or TERM"
#else
#define INVTRO_SIGNALS "SIGINT, SIGTERM, SIGHUP, SIGQUIT or SIGPIPE (INT, TERM, HUP, QUIT, PIPE)"
#define INVTRO_SIGNAL_NAMES "INT, TERM, HUP, QUIT or PIPE"
#endif

namespace invtro {
namespace {

// A word shaped as WxH is --window's size, in range or not: a size out of
// range is refused with the range rather than taken for the keyword.
bool LooksLikeWindowSize(std::string_view text) {
  const std::size_t x = text.find_first_of("xX");
  const auto digits = [](std::string_view part) {
    return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return x != std::string_view::npos && digits(text.substr(0, x)) && digits(text.substr(x + 1));
}

std::optional<std::uint32_t> ParseNumber(std::string_view text) {
  std::uint32_t value = 0;
  const auto* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  if (text.empty() || result.ec != std::errc() || result.ptr != end) return std::nullopt;
  return value;
}

constexpr std::uint32_t kMaxFrames = kMaxScriptFrame;

std::optional<std::uint32_t> ParseInRange(std::string_view text, std::uint32_t low,
                                          std::uint32_t high) {
  const auto n = ParseNumber(text);
  if (!n || *n < low || *n > high) return std::nullopt;
  return n;
}

// A file name from the command line, which is UTF-8 (on Windows through the
// program's manifest); a path made from a plain string would read it in the
// C library's narrow encoding there.
std::filesystem::path PathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// A picture's file name: the shots are PNG files, and say so.
bool NamesAPng(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".png" && path.stem() != "";
}

// "N:FILE.png" as --shot and --shot-tick take it, N from `low` to `high`.
std::optional<std::pair<std::uint32_t, std::filesystem::path>> ParseShot(std::string_view text,
                                                                         std::uint32_t low,
                                                                         std::uint32_t high) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon + 1 == text.size()) return std::nullopt;
  const auto number = ParseInRange(text.substr(0, colon), low, high);
  const std::filesystem::path path = PathFromUtf8(text.substr(colon + 1));
  if (!number || !NamesAPng(path)) return std::nullopt;
  return std::make_pair(*number, path);
}

// One of a few words, compared exactly.
template <typename T>
std::optional<T> ParseChoice(std::string_view text,
                             std::initializer_list<std::pair<std::string_view, T>> choices) {
  for (const auto& [word, value] : choices) {
    if (word == text) return value;
  }
  return std::nullopt;
}

struct Option {
  std::string_view name;
  std::string_view value;  // empty: the option takes no value
  std::string_view help;
  bool impliesHeadless;
  // What a good value is, for the message when one is not ("1 to 100000000").
  std::string_view takes;
  // May be given again: shots and keys add up; for the window's looks the
  // last word wins, as between --fullscreen and --window, so that an alias
  // can set defaults. Any other second value is refused, not silently taken.
  bool repeatable;
  // Applies the value; false when it is malformed.
  std::function<bool(CommandLine&, std::string_view)> apply;
  // The value may be left out ("[WxH]"): it is then taken only after "="
  // or when the next argument is one.
  bool valueOptional = false;
};

const std::vector<Option>& Options() {
  static const std::vector<Option> options = {
      {"--help", "", "show this help and exit", false, "", false,
       [](CommandLine& c, std::string_view) { return c.help = true; }},
      {"--version", "", "show the version and exit", false, "", false,
       [](CommandLine& c, std::string_view) { return c.version = true; }},
      {"--headless", "", "run without a window or sound device, on a virtual clock", true, "",
       false, [](CommandLine&, std::string_view) { return true; }},
      {"--frames", "N", "end after show frame N-1, as if the window were closed (N >= 1)", true,
       "1 to 100000000", false,
       [](CommandLine& c, std::string_view v) {
         const auto n = ParseInRange(v, 1, kMaxFrames);
         if (n) c.headlessOptions.frames = *n;
         return n.has_value();
       }},
      {"--keys", "SCRIPT",
       "scripted keys by show frame: 'F:Key' taps, 'F-G:Key' holds (Up, Down, Enter, "
       "Backspace, Esc, KP_Up, KP_Down, letters, digits)",
       true, "F:KEY or F-G:KEY items, frames 0 to 100000000", true,
       [](CommandLine& c, std::string_view v) {
         std::string ignored;
         auto holds = ParseKeyScript(v, ignored);
         if (!holds) return false;
         auto& all = c.headlessOptions.keys;
         all.insert(all.end(), holds->begin(), holds->end());
         return true;
       }},
      {"--setup-keys", "SCRIPT",
       "with SETUP: scripted keys for the sound setup on the text screen, by its own ticks "
       "from 0 (they come before the show's, whose frames --keys counts); the setup is left "
       "as with Esc a second after the last key",
       true, "F:KEY or F-G:KEY items, ticks 0 to 100000000", true,
       [](CommandLine& c, std::string_view v) {
         std::string ignored;
         auto holds = ParseKeyScript(v, ignored);
         if (!holds) return false;
         auto& all = c.headlessOptions.setupKeys;
         all.insert(all.end(), holds->begin(), holds->end());
         return true;
       }},
      {"--shot", "N:FILE.png", "write the picture of show frame N as an indexed PNG (repeatable)",
       true, "N:FILE.png, N a show frame from 0 to 100000000", true,
       [](CommandLine& c, std::string_view v) {
         auto shot = ParseShot(v, 0, kMaxFrames);
         if (shot) c.headlessOptions.frameShots.push_back(*shot);
         return shot.has_value();
       }},
      {"--shot-tick", "T:FILE.png",
       "write the picture of display tick T of the run (repeatable): 1..914 the start-up, "
       "915+N show frame N, any later tick the exit screen (720x400); the sound setup's ticks "
       "are not counted",
       true, "T:FILE.png, T a display tick from 1 to 100000914", true,
       [](CommandLine& c, std::string_view v) {
         // Every tick of the run: the start-up's, the frames', the exit screen's.
         auto shot = ParseShot(v, 1, static_cast<std::uint32_t>(kStartUpTicks) + kMaxFrames);
         if (shot) c.headlessOptions.tickShots.push_back(*shot);
         return shot.has_value();
       }},
      {"--wav", "FILE",
       "write the music, rendered in step with the virtual clock, at the sound settings' "
       "mixing rate, stereo or mono and interpolation (their device does not apply: the "
       "music is always there unless OFF); needs --frames",
       true, "a file name", false,
       [](CommandLine& c, std::string_view v) {
         c.headlessOptions.wavPath = PathFromUtf8(v);
         return !v.empty();
       }},
      {"--record", "FILE",
       "record the show headless as a video with its music (.mp4: " INVTRO_MP4_CODECS
       ", .mkv: lossless FFV1 + FLAC); needs --frames",
       true, "a file name", false,
       [](CommandLine& c, std::string_view v) {
         c.recordPath = PathFromUtf8(v);
         return !v.empty();
       }},
      {"--record-scale", "N", "recorded picture size 320N x 240N (4:3), N from 1 to 16", true,
       "1 to 16", false,
       [](CommandLine& c, std::string_view v) {
         const auto n = ParseInRange(v, 1, 16);
         if (n) c.recordScale = static_cast<int>(*n);
         return n.has_value();
       }},
      {"--record-fps", "N",
       "recorded frames a second: 70 (default, one a display tick) or fewer, each frame the "
       "picture on screen at its moment (60 for video sites)",
       true, "1 to 70", false,
       [](CommandLine& c, std::string_view v) {
         const auto n = ParseInRange(v, 1, 70);
         if (n) c.recordFps = static_cast<int>(*n);
         return n.has_value();
       }},
      {"--signal-at", "T:SIGNAL",
       "raise " INVTRO_SIGNALS " as display tick T starts (to test shutdown)", true,
       "T:" INVTRO_SIGNAL_NAMES ", T from 1 to 4294967295", false,
       [](CommandLine& c, std::string_view v) {
         const std::size_t colon = v.find(':');
         // Display ticks count from 1: a tick 0 would never come.
         const auto tick = ParseInRange(v.substr(0, colon), 1, UINT32_MAX);
         const std::string_view name = colon == std::string_view::npos ? "" : v.substr(colon + 1);
#ifdef _WIN32
         const auto signal = ParseChoice<int>(name, {{"INT", SIGINT}, {"TERM", SIGTERM}});
#else
         const auto signal = ParseChoice<int>(name, {{"INT", SIGINT},
                                                     {"TERM", SIGTERM},
                                                     {"HUP", SIGHUP},
                                                     {"QUIT", SIGQUIT},
                                                     {"PIPE", SIGPIPE}});
#endif
         if (!tick || !signal) return false;
         c.headlessOptions.signalAt = std::make_pair(std::uint64_t{*tick}, *signal);
         return true;
       }},
      {"--free-paragraphs", "N",
       "DOS memory left for the show, in 16-byte paragraphs (it needs 4096)", true,
       "0 to 4294967295", false,
       [](CommandLine& c, std::string_view v) {
         const auto n = ParseNumber(v);
         if (n) c.freeParagraphs = *n;
         return n.has_value();
       }},
      {"--fullscreen", "", "start in desktop fullscreen (Alt+Enter or F11 switch at any time)",
       false, "", false,
       [](CommandLine& c, std::string_view) {
         c.window.fullscreen = true;
         return true;
       }},
      {"--window", "[WxH]", "start in a window, of W x H pixels if given (kept for the next start)",
       false, "WxH, each side 100 to 16384", true,
       [](CommandLine& c, std::string_view v) {
         c.window.fullscreen = false;
         if (v.empty()) return true;
         const auto size = ParseWindowSize(v);
         if (size) c.window.size = *size;
         return size.has_value();
       },
       true},
      {"--aspect", "SHAPE",
       "the picture's shape: 4:3 (default, as on a VGA monitor), square (square pixels) or "
       "stretch (the whole window)",
       false, "4:3, square or stretch", true,
       [](CommandLine& c, std::string_view v) {
         const auto aspect = ParseChoice<AspectMode>(v, {{"4:3", AspectMode::FourThree},
                                                         {"square", AspectMode::Square},
                                                         {"stretch", AspectMode::Stretch}});
         if (aspect) c.window.aspect = *aspect;
         return aspect.has_value();
       }},
      {"--scaling", "MODE",
       "sharp (default: crisp pixels, even rows), integer (whole multiples only), nearest or "
       "linear",
       false, "sharp, integer, nearest or linear", true,
       [](CommandLine& c, std::string_view v) {
         const auto scaling = ParseChoice<ScalingMode>(v, {{"sharp", ScalingMode::Sharp},
                                                           {"integer", ScalingMode::Integer},
                                                           {"nearest", ScalingMode::Nearest},
                                                           {"linear", ScalingMode::Linear}});
         if (scaling) c.window.scaling = *scaling;
         return scaling.has_value();
       }},
      {"--vsync", "on|off", "present in step with the monitor's refresh (default on)", false,
       "on or off", true,
       [](CommandLine& c, std::string_view v) {
         const auto vsync = ParseChoice<bool>(v, {{"on", true}, {"off", false}});
         if (vsync) c.window.vsync = *vsync;
         return vsync.has_value();
       }},
      {"--setup", "terminal|window",
       "where SETUP shows the sound setup: in the terminal, or on the text screen (the "
       "window's; headless, driven by --setup-keys). Default: the window, or headless the "
       "terminal unless --setup-keys is given",
       false, "terminal or window", false,
       [](CommandLine& c, std::string_view v) {
         const auto place = ParseChoice<SetupPlace>(
             v, {{"terminal", SetupPlace::Terminal}, {"window", SetupPlace::Window}});
         if (place) c.setup = *place;
         return place.has_value();
       }},
      {"--exit-screen", "window|terminal|none",
       "after EXIT: the exit screen in the window until a key or click (default with a window; "
       "headless, as none), as text on standard output only (default headless), or none; a "
       "terminal always gets the text",
       false, "window, terminal or none", false,
       [](CommandLine& c, std::string_view v) {
         const auto where = ParseChoice<ExitScreen>(v, {{"window", ExitScreen::Window},
                                                        {"terminal", ExitScreen::Terminal},
                                                        {"none", ExitScreen::None}});
         if (where) c.exitScreen = *where;
         return where.has_value();
       }},
      {"--player", "openmpt|builtin",
       "what plays the module: libopenmpt (default), or our own S3M player, the DOS build's "
       "(nearest-sample mixing: the interpolation setting does not apply)",
       false, "openmpt or builtin", false,
       [](CommandLine& c, std::string_view v) {
         const auto player = ParseChoice<ModulePlayerKind>(
             v, {{"openmpt", ModulePlayerKind::OpenMpt}, {"builtin", ModulePlayerKind::Builtin}});
         if (player) c.player = *player;
         return player.has_value();
       }},
      {"--content", "DIR",
       "run the show from a content folder (pages, menu, exit screen, title picture, module "
       "and facts; ORGANISERS.md) instead of the program's own, without a rebuild",
       false, "a folder", false,
       [](CommandLine& c, std::string_view v) {
         c.contentFolder = PathFromUtf8(v);
         return !v.empty();
       }},
      {"--watch", "",
       "with --content: reload the folder when one of its files is saved, on the same page; a "
       "fault shows on the text screen while the last good content goes on",
       false, "", false, [](CommandLine& c, std::string_view) { return c.watch = true; }},
      {"--check", "",
       "with --content: check the folder, say each fault (file:line:column) and exit, with 2 "
       "if there is one",
       false, "", false, [](CommandLine& c, std::string_view) { return c.checkContent = true; }},
      {"--list-audio-devices", "", "list the sound devices (for the sound setup) and exit", false,
       "", false, [](CommandLine& c, std::string_view) { return c.listAudioDevices = true; }},
  };
  return options;
}

}  // namespace

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error, const WindowOptions& window) {
  CommandLine line;
  line.window = window;
  std::vector<std::string_view> given;  // the single-valued options seen
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The short forms people try first, Windows' among them.
    if (arg == "-h" || arg == "/?") {
      line.help = true;
      continue;
    }
    if (arg.empty() || arg[0] != '-') {
      // Only the first plain argument counts; later ones are ignored, and said to be.
      if (!line.keyword) {
        line.keyword = arg;
      } else {
        line.warnings.push_back("'" + arg + "' is ignored: only the first word ('" + *line.keyword +
                                "') counts");
      }
      continue;
    }
    std::string_view name = arg;
    std::optional<std::string_view> inlineValue;
    if (const std::size_t eq = name.find('='); eq != std::string_view::npos) {
      inlineValue = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    const Option* option = nullptr;
    for (const Option& candidate : Options()) {
      if (candidate.name == name) option = &candidate;
    }
    if (option == nullptr) {
      error = "unknown option '" + arg + "' (see --help)";
      return std::nullopt;
    }
    std::string_view value;
    if (option->valueOptional) {
      if (inlineValue) {
        value = *inlineValue;
      } else if (i + 1 < args.size() && LooksLikeWindowSize(args[i + 1])) {
        value = args[++i];
      }
    } else if (!option->value.empty()) {
      if (inlineValue) {
        value = *inlineValue;
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        error = "option " + std::string(name) + " needs " + std::string(option->value);
        return std::nullopt;
      }
      // A second value would silently replace the first.
      if (!option->repeatable) {
        if (std::find(given.begin(), given.end(), option->name) != given.end()) {
          error = "option " + std::string(name) + " is given twice; it takes one value";
          return std::nullopt;
        }
        given.push_back(option->name);
      }
    } else if (inlineValue) {
      error = "option " + std::string(name) + " takes no value";
      return std::nullopt;
    }
    if (!option->apply(line, value)) {
      error = std::string(name) + " takes " + std::string(option->takes) + ", not '" +
              std::string(value) + "'";
      if (name == "--keys" || name == "--setup-keys") {
        std::string why;
        ParseKeyScript(value, why);
        error = "bad " + std::string(name) + ": " + why;
      }
      return std::nullopt;
    }
    if (option->impliesHeadless) line.headless = true;
  }

  for (const char* option : {"--record-scale", "--record-fps"}) {
    if (std::find(given.begin(), given.end(), option) != given.end() && !line.recordPath) {
      error = std::string(option) + " needs --record";
      return std::nullopt;
    }
  }
  // A headless run without outputs may go on until a signal; a file needs an end.
  if (!line.headlessOptions.frames) {
    for (const auto& [set, option] : {std::pair{line.headlessOptions.wavPath.has_value(), "--wav"},
                                      std::pair{line.recordPath.has_value(), "--record"}}) {
      if (set) {
        error = std::string(option) + " needs --frames N: a recording needs an end";
        return std::nullopt;
      }
    }
  }
  if ((line.watch || line.checkContent) && !line.contentFolder) {
    error = std::string(line.watch ? "--watch" : "--check") + " needs --content DIR";
    return std::nullopt;
  }
  // As the DOS program did, a word other than these two plays the music.
  if (line.keyword && *line.keyword != "OFF" && *line.keyword != "SETUP") {
    line.warnings.push_back("'" + *line.keyword +
                            "' is neither OFF nor SETUP (in capitals); the show plays with music");
  }
  return line;
}

std::vector<NamedOutput> OutputFiles(const CommandLine& line) {
  std::vector<NamedOutput> outputs;
  const HeadlessOptions& headless = line.headlessOptions;
  if (headless.wavPath)
    outputs.push_back({"--wav " + headless.wavPath->string(), *headless.wavPath});
  if (line.recordPath)
    outputs.push_back({"--record " + line.recordPath->string(), *line.recordPath});
  for (const auto& [frame, path] : headless.frameShots) {
    outputs.push_back({"--shot " + std::to_string(frame) + ":" + path.string(), path});
  }
  for (const auto& [tick, path] : headless.tickShots) {
    outputs.push_back({"--shot-tick " + std::to_string(tick) + ":" + path.string(), path});
  }
  return outputs;
}

std::optional<std::string> CheckOutputFiles(const CommandLine& line,
                                            const std::vector<std::filesystem::path>& folders,
                                            const std::filesystem::path& settingsPath,
                                            const std::filesystem::path& outputFolder) {
  const std::vector<NamedOutput> outputs = OutputFiles(line);
  const std::filesystem::path directory =
      !outputFolder.empty() ? outputFolder : (folders.empty() ? "." : folders.front());
  // The inputs where the run will find them, another spelling or the
  // installed data folder included.
  std::vector<std::pair<std::string, std::filesystem::path>> inputs;
  for (const auto& [what, name] : {std::pair{"the module", kModuleFileName},
                                   std::pair{"the title picture", kTitlePictureFileName}}) {
    inputs.emplace_back(what, FindDosName(folders, name).path);
  }
  if (!settingsPath.empty()) inputs.emplace_back("the sound settings", settingsPath);
  for (const NamedOutput& output : outputs) {
    for (const auto& [what, input] : inputs) {
      if (SameFile(directory / output.path, input)) {
        return output.option + " would overwrite " + what + " " + input.filename().string() +
               ", which the show reads";
      }
    }
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t j = i + 1; j < outputs.size(); ++j) {
      if (SameFile(directory / outputs[i].path, directory / outputs[j].path)) {
        return outputs[i].option + " and " + outputs[j].option + " name the same file";
      }
    }
  }
  return std::nullopt;
}

std::vector<std::string_view> CommandLineOptionNames() {
  std::vector<std::string_view> names;
  for (const Option& option : Options()) names.push_back(option.name);
  return names;
}

namespace {

// Help lines end before this column, for an 80-column terminal.
constexpr std::size_t kHelpWidth = 79;
constexpr std::size_t kHelpIndent = 24;  // where the explanations start

// `text` in lines of at most kHelpWidth columns, the first after `left`
// (padded to the indent, or on a line of its own when longer), the others
// indented. Columns are counted in bytes: the texts are ASCII.
std::string WrapHelp(std::string left, std::string_view text) {
  std::string out;
  if (left.size() + 1 > kHelpIndent) {
    out += left + "\n";
    left.clear();
  }
  left.resize(kHelpIndent, ' ');
  std::string current = left;
  bool empty = true;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
    if (!empty && current.size() + 1 + word.size() > kHelpWidth) {
      out += current + "\n";
      current = std::string(kHelpIndent, ' ');
      empty = true;
    }
    if (!empty) current += ' ';
    current += word;
    empty = false;
  }
  return out + current + "\n";
}

// The help's sections, everyday use first. An option named in none joins
// the first.
struct HelpSection {
  std::string_view heading;
  std::vector<std::string_view> options;
};

const std::vector<HelpSection>& HelpSections() {
  static const std::vector<HelpSection> sections = {
      {"Options:",
       {"--fullscreen", "--window", "--aspect", "--scaling", "--vsync", "--setup", "--player",
        "--list-audio-devices", "--help", "--version"}},
      {"Videos, music and pictures, made without a window:",
       {"--record", "--record-scale", "--record-fps", "--wav", "--frames", "--shot"}},
      {"For tests:",
       {"--headless", "--keys", "--setup-keys", "--shot-tick", "--exit-screen", "--signal-at",
        "--free-paragraphs"}},
  };
  return sections;
}

}  // namespace

std::string CommandLineHelp() {
  std::string text =
      "Usage: invtro [OFF | SETUP] [options]\n"
      "  OFF    run the show without music\n"
      "  SETUP  choose the sound output first\n"
      "Alt+Enter or F11: fullscreen; F12: a screenshot into the pictures folder.\n"
      "The window's size, fullscreen, scaling and aspect are kept for the next start.\n";
  const auto& sections = HelpSections();
  for (std::size_t s = 0; s < sections.size(); ++s) {
    text += "\n";
    text += sections[s].heading;
    text += "\n";
    std::vector<const Option*> listed;
    for (const std::string_view name : sections[s].options) {
      for (const Option& option : Options()) {
        if (option.name == name) listed.push_back(&option);
      }
    }
    if (s == 0) {
      for (const Option& option : Options()) {
        bool named = false;
        for (const HelpSection& section : sections) {
          for (const std::string_view name : section.options) named = named || name == option.name;
        }
        if (!named) listed.push_back(&option);
      }
    }
    for (const Option* option : listed) {
      std::string left = "  ";
      left += option->name;
      if (option->name == "--help") left += ", -h, /?";
      if (!option->value.empty()) {
        left += ' ';
        left += option->value;
      }
      text += WrapHelp(left, option->help);
    }
  }
  return text;
}

}  // namespace invtro
