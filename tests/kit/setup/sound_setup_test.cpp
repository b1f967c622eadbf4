// The setup screen in a real terminal: tmux runs the probe (tests/setup/
// setup_probe.cpp) in a detached pane of a private server, the test types
// with send-keys and reads the screen with capture-pane, and the probe's
// report says what RunSoundSetup returned and whether the terminal came back.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kit/setup/kit_settings.hpp"
#include "support/temp_folder.hpp"

namespace invtro {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

constexpr auto kPatience = 5s;  // how long a poll waits before the test fails

// The status stays -1 when the command could not be started or did not exit by itself, so a
// comparison with 0 covers these cases too.
struct CommandResult {
  int status = -1;
  std::string output;
};

// Runs the command through the shell and blocks until it ends. The added redirection joins error
// text to the output, so a failed assertion can print it.
CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  // Reads to the end before closing the pipe, as a command with much output would otherwise block
  // or be cut off while still writing.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    result.output.append(buffer, got);
  }
  const int status = pclose(pipe);
  // pclose gives a wait status, and the exit code can be taken from it only after a normal exit.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Makes one shell word of any text without a NUL. Nothing is special inside single quotes except
// the quote itself, which closes the word, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string Quote(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A newline ends a line and does not start another: "a\n\nb\n" gives "a", "" and "b". The layout
// test relies on this when it compares the count with the terminal's rows.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

int CountLinesStartingWith(const std::string& text, std::string_view prefix) {
  const auto lines = Lines(text);
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.rfind(prefix, 0) == 0;
  }));
}

// A line as terminal cells: the box characters are one UTF-8 sequence each.
std::vector<std::string> Cells(const std::string& line) {
  // A cell is a lead byte plus the continuation bytes after it, those of the form 10xxxxxx, so the
  // three bytes of "┌" make one cell. Cells match columns only while each character is one column
  // wide.
  std::vector<std::string> cells;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t length = 1;
    while (i + length < line.size() &&
           (static_cast<unsigned char>(line[i + length]) & 0xC0) == 0x80) {
      ++length;
    }
    cells.push_back(line.substr(i, length));
    i += length;
  }
  return cells;
}

// Counts from 0 and gives -1 when the cell is absent. A byte offset would be too large after the
// first box character.
int ColumnOf(const std::string& line, std::string_view cell) {
  const auto cells = Cells(line);
  const auto found = std::find(cells.begin(), cells.end(), cell);
  return found == cells.end() ? -1 : static_cast<int>(found - cells.begin());
}

// Each test gets its own folder, and with it its own tmux server, settings file and report. The
// usual order is Start, then Keys and Shows in turn, then Report, and the saved file last.
class SoundSetupScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp also skips the test body. TearDown still runs, but `started` is false then
    // and there is no server to stop.
    if (RunCommand("tmux -V").status != 0) GTEST_SKIP() << "tmux is not installed";
    ASSERT_FALSE(folder.path().empty());
    // The pane has to remain after the probe exits, because a test reads the screen once the
    // report is there. The server reads this file as it starts, so it is written before the first
    // Tmux call.
    WriteFile(tmuxConf,
              "set -g status off\n"  // the pane gets every row
              "set -g remain-on-exit on\n"
              "set -g default-terminal screen\n");
  }
  void TearDown() override {
    // Ends the probe as well if a failed test left it waiting for a key. The call goes to the
    // private socket, so a developer's own tmux session is not touched.
    if (started) Tmux("kill-server");
  }

  // Clearing TMUX lets the tests run from inside a tmux session. The arguments go to the shell as
  // they are, so callers quote whatever could hold spaces or special characters.
  CommandResult Tmux(const std::string& arguments) {
    return RunCommand("env -u TMUX tmux -S " + Quote(socket.string()) + " -f " +
                      Quote(tmuxConf.string()) + " " + arguments);
  }

  void Start(int columns, int rows, const std::vector<std::string>& devices = {}) {
    // With exec the shell becomes env and env becomes the probe, all under one process id. The
    // quit test needs this, as it signals the pane's process and means the probe.
    std::string command = "exec env LANG=C.UTF-8 XDG_CONFIG_HOME=";
    command += Quote(config.string()) + " " + Quote(SETUP_PROBE) + " " + Quote(report.string());
    for (const std::string& device : devices) {
      command += ' ';
      command += Quote(device);
    }
    // The command is quoted a second time because two shells read it: the one behind popen takes
    // off the outer quotes, and the one tmux starts in the pane takes off those around each path
    // and device.
    const CommandResult launch = Tmux("new-session -d -s setup -x " + std::to_string(columns) +
                                      " -y " + std::to_string(rows) + " " + Quote(command));
    ASSERT_EQ(launch.status, 0) << launch.output;
    started = true;
  }

  std::string Screen() { return Tmux("capture-pane -p -t setup").output; }

  // Polls the pane until it shows `text`.
  ::testing::AssertionResult Shows(std::string_view text) {
    // A steady clock keeps the limit right even if the system time is changed. The loop captures
    // at least once, and a failure prints the last screen seen.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    std::string screen;
    do {
      screen = Screen();
      if (screen.find(text) != std::string::npos) return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return ::testing::AssertionFailure() << "no \"" << text << "\" on the screen:\n" << screen;
  }

  // Takes tmux key names separated by spaces, so "Down Right" is two key presses. It does not wait
  // for the screen to react; callers follow it with Shows or Report.
  void Keys(const std::string& keys) {
    const CommandResult sent = Tmux("send-keys -t setup " + keys);
    ASSERT_EQ(sent.status, 0) << sent.output;
  }

  // The probe's report, once it is there (it appears whole).
  std::string Report() {
    // The probe writes its report after the save and after the screen has closed, so once this
    // returns in time the settings file and the terminal are in their final state.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!fs::exists(report) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(10ms);
    }
    return ReadFile(report);
  }

  // A missing file also loads without a warning and gives the defaults, so tests that need proof
  // of a save check the report as well.
  KitSettings SavedSettings() {
    KitSettings settings = DefaultKitSettings();
    EXPECT_EQ(LoadKitSettings(settingsFile, settings), std::nullopt);
    return settings;
  }

  TempFolder folder;
  // These paths build on the members above them, so the order matters. A Unix socket path is
  // limited to roughly a hundred bytes, which the temporary folder's path must leave room for.
  fs::path tmuxConf = folder.path() / "tmux.conf";
  fs::path socket = folder.path() / "tmux.sock";
  fs::path config = folder.path() / "config";
  fs::path report = folder.path() / "report";
  // Has to match what KitSettingsPath builds from the XDG_CONFIG_HOME given to the probe.
  fs::path settingsFile = config / "invtro" / "sound.conf";
  bool started = false;
};

TEST_F(SoundSetupScreenTest, EnterSavesTheChangedChoices) {
  Start(80, 25, {"Gerät 音", "Card B"});
  // Waits for the first drawing, so that no key is typed before the screen is there to take it.
  ASSERT_TRUE(Shows("INVTRO SOUND SETUP"));
  ASSERT_TRUE(Shows("System default"));
  Keys("Right");
  ASSERT_TRUE(Shows("Gerät 音"));
  // Down moves to the next row and Right steps its value, here from the default 22000 Hz to 32000
  // Hz. Waiting for each new value ties a failure to the key that caused it.
  Keys("Down Right");
  ASSERT_TRUE(Shows("32000 Hz"));
  Keys("Down Right");
  ASSERT_TRUE(Shows("Mono"));
  Keys("Down Left");
  ASSERT_TRUE(Shows("Cubic"));
  Keys("Enter");

  const std::string outcome = Report();
  EXPECT_THAT(outcome, HasSubstr("result: 1\n"));
  EXPECT_THAT(outcome, HasSubstr("saved: yes\n"));
  EXPECT_THAT(outcome, HasSubstr("terminal: restored\n"));
  EXPECT_EQ(SavedSettings(), (KitSettings{"Gerät 音", 32000, false, Interpolation::Cubic}));
  // Works after the probe has ended because the pane is kept, and shows that the setup's drawing
  // is gone from it.
  EXPECT_THAT(Screen(), Not(HasSubstr("INVTRO SOUND SETUP"))) << "the normal screen is back";
}

TEST_F(SoundSetupScreenTest, EscLeavesTheSettingsAndTheFileAlone) {
  std::string error;
  ASSERT_TRUE(
      SaveKitSettings(settingsFile, {"Card B", 44100, false, Interpolation::Linear}, error));
  const std::string before = ReadFile(settingsFile);
  Start(80, 25, {"Card A", "Card B"});
  ASSERT_TRUE(Shows("Card B"));  // the screen opens on the saved choices
  ASSERT_TRUE(Shows("44100 Hz"));
  Keys("Right");
  // Card B is the last device given, so one step to the right reaches the "No sound" entry. The
  // choice has now changed, and Escape has something to undo.
  ASSERT_TRUE(Shows("No sound"));
  Keys("Escape");

  const std::string outcome = Report();
  EXPECT_THAT(outcome, HasSubstr("result: 0\n"));
  // Interpolation is reported as its number, and 1 is Linear. The probe prints the settings after
  // the screen returns, so this shows that the caller's values were not changed.
  EXPECT_THAT(outcome, HasSubstr("settings: device=\"Card B\" rate=44100 mode=mono "
                                 "interpolation=1\n"));
  EXPECT_THAT(outcome, HasSubstr("terminal: restored\n"));
  EXPECT_EQ(ReadFile(settingsFile), before);
}

TEST_F(SoundSetupScreenTest, AChosenDeviceThatIsGoneStaysChosen) {
  std::string error;
  // This device is not among those handed to the probe below, as when a card has been unplugged.
  ASSERT_TRUE(SaveKitSettings(settingsFile, {"Old Card", 22000, true, Interpolation::Sinc}, error));
  Start(80, 25, {"Card A"});
  ASSERT_TRUE(Shows("Old Card (not found)"));
  Keys("Enter");
  EXPECT_THAT(Report(), HasSubstr("result: 1\n"));
  EXPECT_EQ(SavedSettings().device, "Old Card");
}

TEST_F(SoundSetupScreenTest, DamagedFileWarnsOnceAndTheScreenStartsFromTheDefaults) {
  // The device line is good and the rate is not. The file is dropped as a whole, so the screen
  // must open on "System default" and not on Card A.
  WriteFile(settingsFile, "device = \"Card A\"\nmixing_rate = fast\n");
  Start(80, 25, {"Card A"});
  ASSERT_TRUE(Shows("System default"));
  ASSERT_TRUE(Shows("22000 Hz"));
  Keys("Enter");

  const std::string outcome = Report();
  EXPECT_EQ(CountLinesStartingWith(outcome, "warning: "), 1) << outcome;
  EXPECT_THAT(outcome, HasSubstr(settingsFile.string()));
  EXPECT_THAT(outcome, HasSubstr("result: 1\n"));
  // The damaged text would bring a warning inside SavedSettings, so a quiet load shows that Enter
  // replaced it.
  EXPECT_EQ(SavedSettings(), DefaultKitSettings());
}

// Ctrl+C typed on the screen, or a SIGTERM from outside.
class SoundSetupQuitTest : public SoundSetupScreenTest,
                           public ::testing::WithParamInterface<bool> {};

// The parameter is true for Ctrl+C and false for SIGTERM. Both have to end the same way: choices
// dropped, terminal restored and the signal still seen by the program.
TEST_P(SoundSetupQuitTest, RestoresTheTerminalAndPassesTheSignalOn) {
  const bool fromKeyboard = GetParam();
  Start(80, 25, {"Card A"});
  ASSERT_TRUE(Shows("INVTRO SOUND SETUP"));
  // Changes the device first, so that the empty device in the report proves the change was
  // dropped.
  Keys("Right");
  ASSERT_TRUE(Shows("Card A"));
  if (fromKeyboard) {
    Keys("C-c");
  } else {
    // Asks tmux for the pane's process id, which is the probe's own because Start uses exec. stoi
    // stops at the newline after the digits.
    const CommandResult pid = Tmux("display-message -p -t setup '#{pane_pid}'");
    ASSERT_EQ(pid.status, 0) << pid.output;
    ASSERT_EQ(kill(std::stoi(pid.output), SIGTERM), 0);
  }

  const std::string outcome = Report();
  EXPECT_THAT(outcome, HasSubstr("result: 0\n"));
  EXPECT_THAT(outcome, HasSubstr("settings: device=\"\""));
  EXPECT_THAT(outcome, HasSubstr("terminal: restored\n"));
  EXPECT_THAT(outcome, HasSubstr("quit: yes\n")) << "the program's own handler saw it";
  // The probe saves only on a result other than 0, so no file may appear after a quit.
  EXPECT_FALSE(fs::exists(settingsFile));
}

INSTANTIATE_TEST_SUITE_P(CtrlCAndSigterm, SoundSetupQuitTest, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "CtrlC" : "Sigterm"; });

struct TerminalSize {
  int columns;
  int rows;
};

class SoundSetupLayoutTest : public SoundSetupScreenTest,
                             public ::testing::WithParamInterface<TerminalSize> {};

// The box sits in the middle above the help line, and a device name far too
// long for it is cut inside the border.
TEST_P(SoundSetupLayoutTest, BoxIsCentredAndHoldsALongName) {
  const auto [columns, rows] = GetParam();
  // The name has 205 characters, more than the widest terminal tested has columns, so it must be
  // cut at every size. The tail marks the part that has to vanish.
  Start(columns, rows, {std::string(200, 'x') + " tail"});
  ASSERT_TRUE(Shows("INVTRO SOUND SETUP"));
  Keys("Right");
  ASSERT_TRUE(Shows("xxx..."));
  // One capture serves all the measurements below, so they describe the same drawing.
  const auto lines = Lines(Screen());
  ASSERT_EQ(static_cast<int>(lines.size()), rows);
  EXPECT_THAT(lines.back(), HasSubstr("Enter: confirm")) << "help on the bottom line";

  const auto top = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("INVTRO SOUND SETUP") != std::string::npos;
  });
  ASSERT_NE(top, lines.end());
  const int left = ColumnOf(*top, "┌");
  const int right = ColumnOf(*top, "┐");
  ASSERT_GE(left, 0);
  ASSERT_GT(right, left);
  // Compares the free columns on both sides. On 80 columns a box from 10 to 69 leaves 10 and 80 -
  // 1 - 69 = 10; a difference of 1 is allowed because an odd remainder cannot be halved.
  EXPECT_LE(std::abs(left - (columns - 1 - right)), 1) << "centred across";

  const auto bottom = std::find_if(top, lines.end(), [](const std::string& line) {
    return line.find("└") != std::string::npos;
  });
  ASSERT_NE(bottom, lines.end());
  const int above = static_cast<int>(top - lines.begin());
  // The second 1 takes off the help line, which is not part of the free space. With 25 rows and
  // the bottom border in row 19, 25 - 1 - 19 - 1 leaves 4.
  const int below = rows - 1 - static_cast<int>(bottom - lines.begin()) - 1;
  EXPECT_LE(std::abs(above - below), 1) << "centred down";
  EXPECT_EQ(ColumnOf(*bottom, "└"), left);
  EXPECT_EQ(ColumnOf(*bottom, "┘"), right);
  for (auto line = top + 1; line != bottom; ++line) {
    const auto cells = Cells(*line);
    // capture-pane drops trailing spaces, so a row has to end exactly at the right border. Text
    // that ran over it would make the row longer.
    ASSERT_EQ(static_cast<int>(cells.size()), right + 1) << *line;
    EXPECT_THAT(cells[static_cast<std::size_t>(left)], ::testing::AnyOf("│", "├")) << *line;
    EXPECT_THAT(cells[static_cast<std::size_t>(right)], ::testing::AnyOf("│", "┤")) << *line;
  }
  EXPECT_THAT(Screen(), Not(HasSubstr("tail")));
  Keys("Escape");
  EXPECT_THAT(Report(), HasSubstr("result: 0\n"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, SoundSetupLayoutTest,
                         ::testing::Values(TerminalSize{44, 14}, TerminalSize{80, 25},
                                           TerminalSize{132, 43}),
                         [](const auto& param) {
                           // Test names may hold only letters, digits and underscores, so the
                           // sizes read like 80x25.
                           return std::to_string(param.param.columns) + "x" +
                                  std::to_string(param.param.rows);
                         });

TEST_F(SoundSetupScreenTest, TooSmallATerminalAsksForRoomAndRecoversOnResize) {
  Start(30, 10);
  ASSERT_TRUE(Shows("too small"));
  // No key is sent before the next check, so the screen has to notice the new size and redraw by
  // itself.
  ASSERT_EQ(Tmux("resize-window -t setup -x 80 -y 25").status, 0);
  ASSERT_TRUE(Shows("Output device"));
  Keys("Enter");
  EXPECT_THAT(Report(), HasSubstr("result: 1\n"));
}

// Needs no tmux and so stands outside the fixture, which would skip it where tmux is not
// installed.
TEST(SoundSetupWithoutTerminalTest, SaysSoInOneLineAndKeepsTheChoices) {
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const fs::path report = folder.path() / "report";
  const fs::path output = folder.path() / "output";
  const CommandResult run =
      RunCommand("env XDG_CONFIG_HOME=" + Quote(folder.path().string()) + " " + Quote(SETUP_PROBE) +
                 " " + Quote(report.string()) + " 'Card A' </dev/null >" + Quote(output.string()));
  ASSERT_EQ(run.status, 0) << run.output;
  // No polling is needed, as RunCommand returns after the probe has exited.
  const std::string outcome = ReadFile(report);
  EXPECT_EQ(CountLinesStartingWith(outcome, "message: "), 1) << outcome;
  EXPECT_THAT(outcome, HasSubstr("not a terminal"));
  EXPECT_THAT(outcome, HasSubstr("result: 0\n"));
  EXPECT_THAT(outcome, HasSubstr("saved: no\n"));
  // RunCommand adds its 2>&1 after the redirection to this file, so error text would land here
  // too. Empty means that nothing went to either stream.
  EXPECT_EQ(ReadFile(output), "") << "nothing drawn";
}

}  // namespace
}  // namespace invtro
