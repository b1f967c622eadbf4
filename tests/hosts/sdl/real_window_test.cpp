// One run of the real program in a window, under Xvfb: keys pressed with
// xdotool, pictures taken with the program's own F12, compared with what the
// headless host draws for the same state.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hosts/display/display_scale.hpp"
#include "hosts/display/picture.hpp"
#include "hosts/display/sharp_scale.hpp"
#include "hosts/display/text_screen_output.hpp"
#include "support/png_reader.hpp"
#include "support/temp_folder.hpp"

namespace invtro {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

fs::path InvtroBinary() {
  return INVTRO_BINARY;
}

// A child process: argv[0] looked up in PATH, `environment` added to ours
// ("NAME=value" sets, a bare "NAME" removes), standard output and error to
// one file. `keepFd` stays open in the child.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const fs::path& directory, const fs::path& output, int keepFd = -1) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(directory.c_str()) != 0) _exit(127);
  const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int in = open("/dev/null", O_RDONLY);
  if (out < 0 || in < 0) _exit(127);
  dup2(in, 0);
  dup2(out, 1);
  dup2(out, 2);
  for (int fd = 3; fd < 256; ++fd) {
    if (fd != keepFd) close(fd);
  }
  for (const std::string& variable : environment) {
    if (variable.find('=') == std::string::npos) {
      unsetenv(variable.c_str());
    } else {
      putenv(const_cast<char*>(variable.c_str()));
    }
  }
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

// The exit code, or nothing when it did not end within `timeout`.
std::optional<int> WaitFor(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (done < 0 || Clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (!WaitFor(pid, 5s)) {
    kill(pid, SIGKILL);
    WaitFor(pid, 5s);
  }
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The status line's shape: which pixels of the bottom rows are palette
// entry 1. Nothing else in those rows uses it.
std::vector<bool> StatusLine(const test::IndexedPicture& picture) {
  std::vector<bool> mask;
  for (int y = 184; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) mask.push_back(picture.At(x, y) == 1);
  }
  return mask;
}

constexpr std::uint8_t kFullGrey = (60 << 2) | (60 >> 4);  // fadeLevel 60, widened

class RealWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("Xvfb") || !HaveTool("xdotool")) {
      GTEST_SKIP() << "Xvfb or xdotool is not installed (Debian: apt-get install xvfb xdotool)";
    }
    invtro_ = InvtroBinary();
    ASSERT_TRUE(fs::exists(invtro_)) << invtro_;
    folder_.emplace("real-window");
    work_ = folder_->path();
    for (const char* name : {"vesk!low.pcx", "WUXINV.S3M"}) {
      const fs::path asset = fs::path(INVTRO_ASSETS) / name;
      if (fs::exists(asset)) fs::create_symlink(asset, work_ / name);
    }
    StartXvfb();
  }

  void TearDown() override {
    Stop(show_);
    Stop(xvfb_);
  }

  void StartXvfb(const std::string& screen = "1024x768x24") {
    Stop(xvfb_);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // -noreset: an X server resets when its last client leaves, and a client
    // that connects in that moment is refused; the tests' own short-lived
    // clients (xdotool, the show between two runs) would meet it now and then.
    xvfb_ = Spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", screen,
                   "-nolisten", "tcp", "-noreset"},
                  {}, work_, work_ / "xvfb.log", pipeFds[1]);
    close(pipeFds[1]);
    std::string number;
    char c = 0;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipeFds[0]);
    ASSERT_FALSE(number.empty()) << ReadAll(work_ / "xvfb.log");
    display_ = ":" + number;
  }

  std::string Xdotool(const std::string& arguments) {
    const std::string command = "DISPLAY=" + display_ + " xdotool " + arguments + " 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      std::array<char, 256> buffer;
      while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) out += buffer.data();
      pclose(pipe);
    }
    return out;
  }

  // Where F12 puts its pictures (XDG_PICTURES_DIR is the test's own).
  fs::path Pictures() const { return work_ / "pictures" / "invtro"; }

  std::size_t Screenshots() const {
    const fs::path folder = Pictures();
    if (!fs::exists(folder)) return 0;
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }

  // F12, and the picture it writes.
  std::optional<test::IndexedPicture> Screenshot() {
    const std::size_t before = Screenshots();
    char name[32];
    std::snprintf(name, sizeof name, "invtro_%04zu.png", before + 1);
    Xdotool("key F12");
    const auto deadline = Clock::now() + 3s;
    while (Clock::now() < deadline) {
      // A file still being written does not read back yet.
      if (auto picture = test::ReadIndexedPng(Pictures() / name)) return picture;
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }

  // F12, and the picture it writes at whatever size: the exit screen's is
  // the text screen's 720x400.
  std::optional<test::IndexedImage> ScreenshotImage() {
    const std::size_t before = Screenshots();
    char name[32];
    std::snprintf(name, sizeof name, "invtro_%04zu.png", before + 1);
    Xdotool("key F12");
    const auto deadline = Clock::now() + 3s;
    while (Clock::now() < deadline) {
      if (auto picture = test::ReadIndexedPngImage(Pictures() / name)) return picture;
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }

  // Screenshots until one passes `wanted`; false at the deadline.
  template <typename Wanted>
  bool ScreenshotUntil(std::chrono::seconds timeout, Wanted wanted) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      if (const auto picture = Screenshot(); picture && wanted(*picture)) return true;
      std::this_thread::sleep_for(150ms);
    }
    return false;
  }

  // The window's pixels as the X server has them (RGB), through FFmpeg's
  // x11grab; nothing when FFmpeg cannot grab.
  struct Grab {
    int width = 0;
    int height = 0;
    std::string rgb;
  };
  struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
  };
  Geometry WindowGeometry() {
    std::istringstream shell(Xdotool("getwindowgeometry --shell " + window_));
    Geometry geometry;
    for (std::string line; std::getline(shell, line);) {
      const std::size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = line.substr(0, eq);
      const int value = std::atoi(line.c_str() + eq + 1);
      if (key == "X") geometry.x = value;
      if (key == "Y") geometry.y = value;
      if (key == "WIDTH") geometry.width = value;
      if (key == "HEIGHT") geometry.height = value;
    }
    return geometry;
  }

  std::optional<Grab> GrabWindow() {
    const Geometry geometry = WindowGeometry();
    Grab grab;
    const int x = geometry.x;
    const int y = geometry.y;
    grab.width = geometry.width;
    grab.height = geometry.height;
    if (grab.width <= 0 || grab.height <= 0) return std::nullopt;
    const std::string command = "ffmpeg -v error -f x11grab -video_size " +
                                std::to_string(grab.width) + "x" + std::to_string(grab.height) +
                                " -i " + display_ + "+" + std::to_string(x) + "," +
                                std::to_string(y) + " -frames:v 1 -f rawvideo -pix_fmt rgb24 -";
    if (FILE* pipe = popen(command.c_str(), "r")) {
      std::array<char, 65536> buffer;
      for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
        grab.rgb.append(buffer.data(), n);
      }
      pclose(pipe);
    }
    if (grab.rgb.size() != std::size_t(grab.width) * std::size_t(grab.height) * 3) {
      return std::nullopt;
    }
    return grab;
  }

  // The mean difference a channel between the grabbed window and `picture`
  // placed and sharp-scaled as the window does it (4:3, sharp).
  static double MeanDifference(const Grab& grab, const test::IndexedImage& picture) {
    const PixelRect d = FittedRect(grab.width, grab.height, AspectMode::FourThree,
                                   PictureSize{picture.width, picture.height});
    std::vector<std::uint8_t> rgb;
    for (const std::uint8_t index : picture.indices) {
      const auto& colour = picture.palette[index];
      rgb.insert(rgb.end(), colour.begin(), colour.end());
    }
    SharpScaler scaler = MakeSharpScaler(picture.width, picture.height, d.width, d.height, 3);
    std::vector<std::uint8_t> expected(std::size_t(d.width) * std::size_t(d.height) * 3);
    SharpScale(scaler, rgb, expected);
    double sum = 0;
    for (int y = 0; y < d.height; ++y) {
      for (int x = 0; x < d.width * 3; ++x) {
        const auto want = expected[std::size_t(y) * std::size_t(d.width) * 3 + std::size_t(x)];
        const auto got = static_cast<std::uint8_t>(
            grab.rgb[(std::size_t(y + d.y) * std::size_t(grab.width) + std::size_t(d.x)) * 3 +
                     std::size_t(x)]);
        sum += std::abs(int{want} - int{got});
      }
    }
    return sum / (double(d.width) * double(d.height) * 3);
  }

  // The show in a window of this display, its window found and focused.
  ::testing::AssertionResult StartWindow(const std::vector<std::string>& args,
                                         const fs::path& directory = {}) {
    std::vector<std::string> argv = {invtro_.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    show_ = Spawn(argv,
                  {"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                   // Leaks inside the X and GL libraries are not ours to report.
                   "ASAN_OPTIONS=detect_leaks=0", "XDG_CONFIG_HOME=" + (work_ / "config").string(),
                   "XDG_PICTURES_DIR=" + (work_ / "pictures").string()},
                  directory.empty() ? work_ : directory, work_ / "show.log");
    std::string window;
    // A loaded machine can take a while to map it.
    for (auto deadline = Clock::now() + 20s; window.empty() && Clock::now() < deadline;) {
      // Its title is the party's: "NAME YEAR invitation".
      window = Xdotool("search --onlyvisible --name ' invitation$'");
      if (window.empty()) std::this_thread::sleep_for(100ms);
    }
    if (window.empty()) {
      return ::testing::AssertionFailure() << "no window appeared\n"
                                           << ReadAll(work_ / "show.log") << "Xvfb:\n"
                                           << ReadAll(work_ / "xvfb.log");
    }
    window_ = window.substr(0, window.find('\n'));
    Xdotool("windowfocus " + window_);
    return ::testing::AssertionSuccess();
  }

  fs::path invtro_;
  std::optional<TempFolder> folder_;  // made once the tools are known to be there
  fs::path work_;
  std::string display_;
  pid_t xvfb_ = -1;
  pid_t show_ = -1;
  std::string window_;
};

TEST_F(RealWindowTest, EnterOpensThePageWhileTheHostKeysStayWithTheWindow) {
  // The same states drawn by the headless host: the menu at rest, then the
  // first page after Enter.
  const pid_t headless = Spawn({invtro_.string(), "OFF", "--keys", "100:Enter", "--shot",
                                "99:menu.png", "--shot", "400:page.png", "--frames", "401"},
                               {}, work_, work_ / "headless.log");
  ASSERT_EQ(WaitFor(headless, 30s), 0) << ReadAll(work_ / "headless.log");
  const auto menu = test::ReadIndexedPng(work_ / "menu.png");
  const auto page = test::ReadIndexedPng(work_ / "page.png");
  ASSERT_TRUE(menu && page);
  const std::vector<bool> menuStatus = StatusLine(*menu);
  const std::vector<bool> pageStatus = StatusLine(*page);
  ASSERT_NE(menuStatus, pageStatus);

  ASSERT_TRUE(StartWindow({"OFF"}));

  // The title takes about 13 s; then the menu fades in.
  ASSERT_TRUE(ScreenshotUntil(30s, [&](const test::IndexedPicture& picture) {
    return StatusLine(picture) == menuStatus && picture.palette[2][0] == kFullGrey;
  })) << ReadAll(work_ / "show.log");

  // Alt+Enter is the window's: had the Enter reached the show, the menu
  // would be fading out by now.
  Xdotool("key alt+Return");
  std::this_thread::sleep_for(500ms);
  const auto afterToggle = Screenshot();
  ASSERT_TRUE(afterToggle);
  EXPECT_EQ(StatusLine(*afterToggle), menuStatus);
  EXPECT_EQ(afterToggle->palette[2][0], kFullGrey);

  Xdotool("key Return");
  EXPECT_TRUE(ScreenshotUntil(8s, [&](const test::IndexedPicture& picture) {
    return StatusLine(picture) == pageStatus;
  })) << ReadAll(work_ / "show.log");

  // A quit signal ends the show the normal way: exit art, exit code 0.
  kill(show_, SIGTERM);
  const auto code = WaitFor(show_, 10s);
  show_ = -1;
  EXPECT_EQ(code, 0) << ReadAll(work_ / "show.log");
  const std::string log = ReadAll(work_ / "show.log");
  EXPECT_NE(log.find("screenshot"), std::string::npos) << log;
}

// After EXIT the window shows the exit screen as a VGA draws the text screen,
// the same picture the headless host writes for a tick after the show, and
// stays until a key is pressed; the run then ends with exit code 0.
TEST_F(RealWindowTest, TheExitScreenStaysUntilAKey) {
  // Esc moves the bar to EXIT, Enter leaves; any tick after that is the exit screen.
  const pid_t headless = Spawn({invtro_.string(), "OFF", "--keys", "100:Esc,140:Enter", "--frames",
                                "1000", "--shot-tick", "99999:exit.png"},
                               {}, work_, work_ / "headless.log");
  ASSERT_EQ(WaitFor(headless, 30s), 0) << ReadAll(work_ / "headless.log");
  const auto expected = test::ReadIndexedPngImage(work_ / "exit.png");
  ASSERT_TRUE(expected);
  ASSERT_EQ(expected->width, 720);

  ASSERT_TRUE(StartWindow({"OFF"}));
  ASSERT_TRUE(ScreenshotUntil(30s, [&](const test::IndexedPicture& picture) {
    return picture.palette[2][0] == kFullGrey;
  })) << ReadAll(work_ / "show.log");
  Xdotool("key Escape");
  std::this_thread::sleep_for(1s);
  Xdotool("key Return");

  std::optional<test::IndexedImage> shown;
  for (auto deadline = Clock::now() + 10s; Clock::now() < deadline;) {
    shown = ScreenshotImage();
    if (shown && shown->width == 720) break;
    std::this_thread::sleep_for(200ms);
  }
  ASSERT_TRUE(shown && shown->width == 720) << ReadAll(work_ / "show.log");
  EXPECT_EQ(shown->height, 400);
  EXPECT_EQ(shown->indices, expected->indices);
  EXPECT_EQ(shown->palette, expected->palette);
  // And the window's own pixels are that picture, sharp-scaled into it.
  const auto drawn = GrabWindow();
  ASSERT_TRUE(drawn);
  EXPECT_LT(MeanDifference(*drawn, *expected), 2.0);  // an all-black window is about 27 off

  // Still there a while later: the screen waits for the person, not a clock.
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(WaitFor(show_, 0ms)) << ReadAll(work_ / "show.log");
  Xdotool("key space");
  const auto code = WaitFor(show_, 10s);
  show_ = -1;
  EXPECT_EQ(code, 0) << ReadAll(work_ / "show.log");
}

// SETUP in a window: the setup on the text screen, keys from the window, the
// choices saved before the title comes.
TEST_F(RealWindowTest, SetupInTheWindowSavesTheChoices) {
  ASSERT_TRUE(StartWindow({"SETUP"}));
  const auto setup = ScreenshotImage();
  ASSERT_TRUE(setup) << ReadAll(work_ / "show.log");
  EXPECT_EQ(setup->width, 720);
  // Device: the next after the system default ("No sound" with the dummy
  // driver's one device or none), then the rate up one, then Enter.
  for (const char* key : {"Right", "Down", "Right", "Return"}) {
    Xdotool(std::string("key ") + key);
    std::this_thread::sleep_for(150ms);
  }
  const fs::path file = work_ / "config" / "invtro" / "sound.conf";
  for (auto deadline = Clock::now() + 5s; !fs::exists(file) && Clock::now() < deadline;) {
    std::this_thread::sleep_for(50ms);
  }
  const std::string settings = ReadAll(file);
  EXPECT_NE(settings.find("mixing_rate = 32000"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("device = \"\""), std::string::npos) << settings;
  // And the title follows, in the graphics mode's 320x200.
  EXPECT_TRUE(ScreenshotUntil(5s, [](const test::IndexedPicture&) { return true; }));
  kill(show_, SIGTERM);
  EXPECT_EQ(WaitFor(show_, 10s), 0) << ReadAll(work_ / "show.log");
  show_ = -1;
}

// A small screen: the window is the largest whole multiple of 320x240 that
// fits it, and a size it is given is kept, with the fullscreen switch, for
// the next start. F12 writes into the pictures folder even from a folder no
// one may write to, tagged to show at 4:3, and says where.
TEST_F(RealWindowTest, TheWindowFitsTheScreenAndKeepsItsSettings) {
  StartXvfb("1024x600x24");
  ASSERT_TRUE(StartWindow({"OFF"}, "/proc"));
  Geometry geometry = WindowGeometry();
  EXPECT_EQ(geometry.width, 640);
  EXPECT_EQ(geometry.height, 480);
  EXPECT_LE(geometry.y + geometry.height, 600);

  const auto shot = ScreenshotImage();
  ASSERT_TRUE(shot) << ReadAll(work_ / "show.log");
  const std::string png = ReadAll(Pictures() / "invtro_0001.png");
  // pHYs: 6 pixels a unit across, 5 down (a 5:6 pixel), unit unknown.
  const std::string phys = std::string("pHYs") + std::string("\0\0\0\6\0\0\0\5\0", 9);
  EXPECT_NE(png.find(phys), std::string::npos);

  Xdotool("windowsize " + window_ + " 800 600");
  for (auto deadline = Clock::now() + 5s; Clock::now() < deadline;) {
    if (WindowGeometry().width == 800) break;
    std::this_thread::sleep_for(50ms);
  }
  Xdotool("key alt+Return");
  std::this_thread::sleep_for(500ms);
  kill(show_, SIGTERM);
  EXPECT_EQ(WaitFor(show_, 10s), 0) << ReadAll(work_ / "show.log");
  show_ = -1;
  const std::string log = ReadAll(work_ / "show.log");
  EXPECT_NE(log.find("invtro: screenshot " + (Pictures() / "invtro_0001.png").string()),
            std::string::npos)
      << log;
  const std::string settings = ReadAll(work_ / "config" / "invtro" / "video.conf");
  EXPECT_NE(settings.find("window = 800x600"), std::string::npos) << settings;
  EXPECT_NE(settings.find("fullscreen = yes"), std::string::npos) << settings;

  // A run that changes nothing keeps them (Xvfb has no window manager to
  // make the window fullscreen; SDL still holds it so).
  ASSERT_TRUE(StartWindow({"OFF"}));
  kill(show_, SIGTERM);
  EXPECT_EQ(WaitFor(show_, 10s), 0) << ReadAll(work_ / "show.log");
  show_ = -1;
  EXPECT_EQ(ReadAll(work_ / "config" / "invtro" / "video.conf"), settings);

  // And in a window again, it has the kept size.
  ASSERT_TRUE(StartWindow({"OFF", "--window"}));
  geometry = WindowGeometry();
  EXPECT_EQ(geometry.width, 800);
  EXPECT_EQ(geometry.height, 600);
  kill(show_, SIGTERM);
  EXPECT_EQ(WaitFor(show_, 10s), 0) << ReadAll(work_ / "show.log");
  show_ = -1;

  // A size kept on a larger screen is not used here, and stays kept.
  const fs::path kept = work_ / "config" / "invtro" / "video.conf";
  std::ofstream(kept) << "window = 1600x1200\n";
  ASSERT_TRUE(StartWindow({"OFF"}));
  geometry = WindowGeometry();
  EXPECT_EQ(geometry.width, 640);
  EXPECT_EQ(geometry.height, 480);
  kill(show_, SIGTERM);
  EXPECT_EQ(WaitFor(show_, 10s), 0) << ReadAll(work_ / "show.log");
  show_ = -1;
  EXPECT_NE(ReadAll(kept).find("window = 1600x1200"), std::string::npos) << ReadAll(kept);
}

// Started from a desktop (standard output no terminal) without the module:
// the kit's line and its reason are on the text screen in the window until
// a key, as well as on the standard streams, and the exit code stays 0.
TEST_F(RealWindowTest, AMissingModuleSaysSoInTheWindow) {
  const fs::path empty = work_ / "empty";
  fs::create_directories(empty);
  ASSERT_TRUE(StartWindow({}, empty));
  const auto shown = ScreenshotImage();
  ASSERT_TRUE(shown) << ReadAll(work_ / "show.log");
  PictureSnapshot expected;
  TakeTextSnapshot(TextScreenOfLines("Attention! This InvTro will not work properly under "
                                     "MS-Windows\nMIDAS Error: File does not exist\n"
                                     "invtro: WUXINV.S3M: no such file or directory\n\n"
                                     "Press a key to close this window.\n")
                       .bytes,
                   expected);
  EXPECT_EQ(shown->width, expected.width);
  EXPECT_EQ(shown->indices, expected.indices) << ReadAll(work_ / "show.log");
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(WaitFor(show_, 0ms));
  Xdotool("key space");
  EXPECT_EQ(WaitFor(show_, 10s), 0);
  show_ = -1;
  const std::string log = ReadAll(work_ / "show.log");
  EXPECT_NE(log.find("MIDAS Error: File does not exist\n"), std::string::npos) << log;
  EXPECT_NE(log.find("invtro: WUXINV.S3M: no such file or directory\n"), std::string::npos) << log;
}

// No display at all: SDL would fall back to its offscreen driver, which is
// no window for anyone. One line says so and points to --headless.
TEST(NoDisplay, TheProgramSaysSoAndSuggestsHeadless) {
  const fs::path invtro = InvtroBinary();
  ASSERT_TRUE(fs::exists(invtro)) << invtro;
  const TempFolder folder("no-display");
  const fs::path log = folder.path() / "log";
  const pid_t show = Spawn({invtro.string(), "OFF"},
                           {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, folder.path(), log);
  const auto code = WaitFor(show, 20s);
  if (!code) Stop(show);
  const std::string text = ReadAll(log);
  EXPECT_EQ(code, 1) << text;
  const std::size_t line = text.find("invtro: cannot open a window");
  ASSERT_NE(line, std::string::npos) << text;
  EXPECT_NE(text.find("--headless", line), std::string::npos) << text;
  EXPECT_EQ(text.find("Attention!"), std::string::npos) << text;
}

}  // namespace
}  // namespace invtro
