#include "app/command_line.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/temp_folder.hpp"

namespace invtro {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The manual page (its source, before the party's words go in) and README.md describe the options
// the table has, no fewer and (in the manual page's list) no more. Tests run from tests/.
TEST(CommandLine, TheManualPageAndTheReadmeNameEveryOption) {
  const std::vector<std::string_view> names = CommandLineOptionNames();
  ASSERT_FALSE(names.empty());

  // The manual page: one item (.TP, then .B/.BI/.BR and the name) an option.
  std::string manual = ReadText("../dist/invtro.6.in");
  ASSERT_FALSE(manual.empty());
  manual = std::regex_replace(manual, std::regex(R"(\\-)"), "-");
  std::set<std::string> items;
  const std::regex item(R"(\.TP\n\.B[IR]? (--[a-z-]+))");
  for (auto it = std::sregex_iterator(manual.begin(), manual.end(), item);
       it != std::sregex_iterator(); ++it) {
    items.insert((*it)[1]);
  }
  EXPECT_EQ(items, std::set<std::string>(names.begin(), names.end()));

  // README.md: each option somewhere in its text, as a whole word.
  const std::string readme = ReadText("../README.md");
  ASSERT_FALSE(readme.empty());
  for (const std::string_view name : names) {
    const std::regex word("(^|[^a-z-])" + std::string(name) + "($|[^a-z-])");
    EXPECT_TRUE(std::regex_search(readme, word)) << name << " is not in README.md";
  }
}
#ifdef _WIN32
#define SIGNAL_NAMES "INT or TERM"
#else
#define SIGNAL_NAMES "INT, TERM, HUP, QUIT or PIPE"
#endif

TEST(CommandLine, KeywordIsTheFirstPlainArgumentAndOptionsTakeValues) {
  std::string error;
  auto line = ParseCommandLine({"--frames", "10", "OFF", "SETUP"}, error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->keyword, "OFF");
  EXPECT_TRUE(line->headless);
  EXPECT_EQ(line->headlessOptions.frames, 10u);

  line = ParseCommandLine({"--keys", "3:Up", "--shot=7:a.png", "--shot", "9:b.png"}, error);
  ASSERT_TRUE(line) << error;
  EXPECT_FALSE(line->keyword);
  EXPECT_EQ(line->headlessOptions.keys, (std::vector<KeyHold>{{Key::Up, 3, 3}}));
  ASSERT_EQ(line->headlessOptions.frameShots.size(), 2u);
  EXPECT_EQ(line->headlessOptions.frameShots[1].first, 9u);

  line = ParseCommandLine({"off"}, error);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->keyword, "off");  // compared exactly later: no music switch
  EXPECT_FALSE(line->headless);
  EXPECT_EQ(line->player, ModulePlayerKind::OpenMpt);

  line = ParseCommandLine({"--player", "builtin"}, error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->player, ModulePlayerKind::Builtin);
}

// Where the exit screen goes: unset leaves each host its own default.
TEST(CommandLine, ExitScreenChoices) {
  struct Case {
    std::vector<std::string> args;
    std::optional<ExitScreen> where;
  };
  for (const Case& c :
       {Case{{}, std::nullopt}, Case{{"--exit-screen", "window"}, ExitScreen::Window},
        Case{{"--exit-screen=terminal"}, ExitScreen::Terminal},
        Case{{"--exit-screen", "none"}, ExitScreen::None}}) {
    std::string error;
    const auto line = ParseCommandLine(c.args, error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(line->exitScreen, c.where);
    EXPECT_FALSE(line->headless);
  }
}

// SETUP's place, and its own key script, which is headless like --keys.
TEST(CommandLine, SetupPlaceAndKeys) {
  std::string error;
  auto line = ParseCommandLine({"SETUP", "--setup", "window"}, error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->setup, SetupPlace::Window);
  EXPECT_FALSE(line->headless);
  line = ParseCommandLine({"--setup=terminal", "--setup-keys", "9:Enter,2:Down"}, error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->setup, SetupPlace::Terminal);
  EXPECT_TRUE(line->headless);
  const std::vector<KeyHold> holds = {{Key::Enter, 9, 9}, {Key::Down, 2, 2}};
  EXPECT_EQ(line->headlessOptions.setupKeys, holds);
  EXPECT_TRUE(line->headlessOptions.keys.empty());
}

TEST(CommandLine, BadArgumentsSayWhat) {
  struct Case {
    std::vector<std::string> args;
    std::string mentions;
  };
  for (const Case& c :
       {Case{{"--nope"}, "--nope"}, Case{{"--frames"}, "needs N"}, Case{{"--frames", "ten"}, "ten"},
        Case{{"--frames", "0"}, "--frames"}, Case{{"--shot", "7"}, "--shot"},
        Case{{"--keys", "1:Bogus"}, "Bogus"}, Case{{"--help=1"}, "no value"},
        Case{{"--exit-screen", "pdf"}, "window, terminal or none"},
        Case{{"--setup", "curses"}, "terminal or window"},
        Case{{"--setup-keys", "1:Nope"}, "bad --setup-keys"},
        Case{{"--player", "midas"}, "openmpt or builtin"}}) {
    std::string error;
    EXPECT_FALSE(ParseCommandLine(c.args, error));
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
}

// Nothing is taken silently: a value that would be ignored or replaced, or a
// run that could not end, is refused with a line saying what is wrong.
TEST(CommandLine, RefusesWhatWouldDoNothingOrNeverEnd) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--frames", "0"}, "--frames takes 1 to 100000000, not '0'"},
      {{"--frames", "100000001"}, "--frames takes 1 to 100000000, not '100000001'"},
      {{"--record-scale", "17", "--record", "a.mkv"}, "--record-scale takes 1 to 16, not '17'"},
      {{"--shot-tick", "0:a.png"},
       "--shot-tick takes T:FILE.png, T a display tick from 1 to 100000914, not '0:a.png'"},
      // Past the start-up come the frames and the exit screen, as far as --frames goes.
      {{"--shot-tick", "100000915:a.png"},
       "--shot-tick takes T:FILE.png, T a display tick from 1 to 100000914, not "
       "'100000915:a.png'"},
      {{"--shot", "5:x.jpg"},
       "--shot takes N:FILE.png, N a show frame from 0 to 100000000, not '5:x.jpg'"},
      {{"--frames", "5", "--frames=6"}, "option --frames is given twice; it takes one value"},
      {{"--wav", "a.wav", "--frames", "5", "--wav", "b.wav"},
       "option --wav is given twice; it takes one value"},
      {{"--record-scale", "2", "--frames", "5"}, "--record-scale needs --record"},
      {{"--record-scale", "1", "--frames", "5"}, "--record-scale needs --record"},
      {{"--headless", "--wav", "a.wav"}, "--wav needs --frames N: a recording needs an end"},
      {{"--record", "a.mkv"}, "--record needs --frames N: a recording needs an end"},
      {{"--aspect", "wide"}, "--aspect takes 4:3, square or stretch, not 'wide'"},
      {{"--window", "99999x1"}, "--window takes WxH, each side 100 to 16384, not '99999x1'"},
      // Display ticks count from 1: a signal at tick 0 would never come.
      {{"--signal-at", "0:INT"},
       "--signal-at takes T:" SIGNAL_NAMES ", T from 1 to 4294967295, not '0:INT'"},
      {{"--watch"}, "--watch needs --content DIR"},
      {{"--check", "OFF"}, "--check needs --content DIR"},
      {{"--content", ""}, "--content takes a folder, not ''"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseCommandLine(c.args, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
  // What may be given more than once, and a shot named in capitals.
  std::string error;
  const auto line = ParseCommandLine({"--shot", "1:a.png", "--shot", "2:B.PNG", "--keys", "1:Up",
                                      "--keys", "2:Up", "--frames", "9", "--wav", "a.wav"},
                                     error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->headlessOptions.frameShots.size(), 2u);
  EXPECT_EQ(line->headlessOptions.keys.size(), 2u);
}

TEST(CommandLine, AKeywordOtherThanOffOrSetupIsAWarning) {
  const std::string ignored = "' is ignored: only the first word ('OFF') counts";
  // Only the first word counts; every later one is said to be ignored.
  for (const auto& [args, warnings] :
       std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>>{
           {{"OFF", "SETUP"}, {"'SETUP" + ignored}},
           {{"OFF", "--frames", "5", "x", "y"}, {"'x" + ignored, "'y" + ignored}},
       }) {
    std::string error;
    const auto line = ParseCommandLine(args, error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(line->keyword, "OFF");
    EXPECT_EQ(line->warnings, warnings) << args.back();
  }
  for (const auto& [keyword, warned] : std::vector<std::pair<std::string, bool>>{
           {"OFF", false}, {"SETUP", false}, {"off", true}, {"Setup", true}, {"LOUD", true}}) {
    std::string error;
    const auto line = ParseCommandLine({keyword}, error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(line->warnings,
              warned ? std::vector<std::string>{"'" + keyword +
                                                "' is neither OFF nor SETUP (in capitals); the "
                                                "show plays with music"}
                     : std::vector<std::string>{})
        << keyword;
  }
}

// Outputs may not overwrite what the show reads, nor each other.
TEST(CommandLine, OutputsThatNameAnInputOrEachOtherAreRefused) {
  TempFolder folder;
  WriteFile(folder.path() / "WUXINV.S3M", "module");
  WriteFile(folder.path() / "VESK!LOW.PCX", "picture in capitals");
  fs::create_directory(folder.path() / "sub");
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> refused;
  };
  const Case cases[] = {
      {{"--wav", "out.wav", "--frames", "5", "--shot", "3:a.png"}, std::nullopt},
      {{"--wav", "WUXINV.S3M", "--frames", "5"},
       "--wav WUXINV.S3M would overwrite the module WUXINV.S3M, which the show reads"},
      {{"--wav", "./sub/../WUXINV.S3M", "--frames", "5"},
       "--wav ./sub/../WUXINV.S3M would overwrite the module WUXINV.S3M, which the show reads"},
      {{"--shot-tick", "400:VESK!LOW.PCX.png"}, std::nullopt},
      {{"--record", "x.mkv", "--wav", "x.mkv", "--frames", "5"},
       "--wav x.mkv and --record x.mkv name the same file"},
      {{"--shot", "1:a.png", "--shot-tick", "9:./a.png"},
       "--shot 1:a.png and --shot-tick 9:./a.png name the same file"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto line = ParseCommandLine(c.args, error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(CheckOutputFiles(*line, {folder.path()}), c.refused) << c.args.front();
  }
  // The title picture found in another case is as much an input.
  const fs::path picture = folder.path() / "VESK!LOW.PCX";
  fs::create_symlink(picture, folder.path() / "sub/title.png");
  std::string error;
  const auto line = ParseCommandLine({"--shot", "1:sub/title.png"}, error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(CheckOutputFiles(*line, {folder.path()}),
            "--shot 1:sub/title.png would overwrite the title picture VESK!LOW.PCX, which the "
            "show reads");
}

TEST(CommandLine, HelpListsEveryOption) {
  const std::string help = CommandLineHelp();
  for (const char* option :
       {"--help", "--version", "--headless", "--frames", "--keys", "--shot", "--wav"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  // Under 80 columns, the everyday options before those for tests.
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) EXPECT_LT(line.size(), 80u) << line;
  const std::size_t tests = help.find("\nFor tests:\n");
  ASSERT_NE(tests, std::string::npos);
  EXPECT_LT(help.find("  --fullscreen"), tests);
  EXPECT_LT(help.find("  --record "), tests);
  EXPECT_GT(help.find("  --headless"), tests);
  EXPECT_GT(help.find("  --keys"), tests);
  // The short forms, Windows' too, ask for it.
  for (const char* ask : {"-h", "/?"}) {
    std::string error;
    const auto line = ParseCommandLine({ask}, error);
    ASSERT_TRUE(line) << error;
    EXPECT_TRUE(line->help) << ask;
    EXPECT_FALSE(line->keyword) << ask;
  }
}

}  // namespace
}  // namespace invtro
