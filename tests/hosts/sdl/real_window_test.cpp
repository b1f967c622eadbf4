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

#include "support/png_reader.hpp"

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
    work_ = fs::temp_directory_path() / ("invtro_real_window_" + std::to_string(getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_);
    for (const char* name : {"vesk!low.pcx", "WUXINV.S3M"}) {
      const fs::path asset = fs::path(INVTRO_ASSETS) / name;
      if (fs::exists(asset)) fs::create_symlink(asset, work_ / name);
    }
    StartXvfb();
  }

  void TearDown() override {
    Stop(show_);
    Stop(xvfb_);
    if (!work_.empty()) fs::remove_all(work_);
  }

  void StartXvfb() {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    xvfb_ = Spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", "1024x768x24",
                   "-nolisten", "tcp"},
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

  std::size_t Screenshots() const {
    const fs::path folder = work_ / "capture";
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
      if (auto picture = test::ReadIndexedPng(work_ / "capture" / name)) return picture;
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

  fs::path invtro_;
  fs::path work_;
  std::string display_;
  pid_t xvfb_ = -1;
  pid_t show_ = -1;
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

  show_ = Spawn({invtro_.string(), "OFF"},
                {"DISPLAY=" + display_, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                 // Leaks inside the X and GL libraries are not ours to report.
                 "ASAN_OPTIONS=detect_leaks=0"},
                work_, work_ / "show.log");
  std::string window;
  for (auto deadline = Clock::now() + 10s; window.empty() && Clock::now() < deadline;) {
    window = Xdotool("search --onlyvisible --name '^invtro$'");
    if (window.empty()) std::this_thread::sleep_for(100ms);
  }
  ASSERT_FALSE(window.empty()) << "no window appeared\n" << ReadAll(work_ / "show.log");
  window = window.substr(0, window.find('\n'));
  Xdotool("windowfocus " + window);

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

// No display at all: SDL would fall back to its offscreen driver, which is
// no window for anyone. One line says so and points to --headless.
TEST(NoDisplay, TheProgramSaysSoAndSuggestsHeadless) {
  const fs::path invtro = InvtroBinary();
  ASSERT_TRUE(fs::exists(invtro)) << invtro;
  const fs::path log =
      fs::temp_directory_path() / ("invtro_no_display_" + std::to_string(getpid()));
  const pid_t show =
      Spawn({invtro.string(), "OFF"}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
            fs::temp_directory_path(), log);
  const auto code = WaitFor(show, 20s);
  if (!code) Stop(show);
  const std::string text = ReadAll(log);
  fs::remove(log);
  EXPECT_EQ(code, 1) << text;
  const std::size_t line = text.find("invtro: cannot open a window");
  ASSERT_NE(line, std::string::npos) << text;
  EXPECT_NE(text.find("--headless", line), std::string::npos) << text;
  EXPECT_EQ(text.find("Attention!"), std::string::npos) << text;
}

}  // namespace
}  // namespace invtro
