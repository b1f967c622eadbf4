// Bad input, faults and interruptions, as one table each: every row must end
// the way a user expects, with nothing read out of bounds (this suite also
// runs under AddressSanitizer and UndefinedBehaviorSanitizer).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "goldens.hpp"
#include "run_program.hpp"

namespace invtro::e2e {
namespace {

namespace fs = std::filesystem;

constexpr char kNotice[] = "Attention! This InvTro will not work properly under MS-Windows\n";
const std::string kArtLine = ExitArtLine(BuiltContent());

void WriteBytes(const fs::path& path, const std::vector<char>& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
}

std::vector<char> RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<char> bytes(size);
  for (auto& b : bytes) b = static_cast<char>(random());
  return bytes;
}

std::vector<char> ReadAsset(const char* name) {
  std::ifstream in(fs::path(INVTRO_ASSETS) / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A file the program cannot read. As root permissions do not stop a read,
// so then the name is a link that points at itself.
void MakeUnreadable(const fs::path& path) {
  if (::geteuid() == 0) {
    fs::create_symlink(path.filename(), path);
  } else {
    WriteBytes(path, std::vector<char>(5000, 'x'));
    fs::permissions(path, fs::perms::none);
  }
}

struct FileCase {
  const char* name;
  std::function<void(const fs::path&)> make;
};

struct TitleCase {
  const char* name;
  std::function<void(const fs::path&)> make;
  std::string warning;  // the one line on standard error, after "invtro: vesk!low.pcx: "
};

// The show reads whatever is there and goes on; standard error says once what
// was wrong with it.
TEST(BadInput, TitlePictureNeverStopsTheShow) {
  const std::vector<char> pcx = ReadAsset("vesk!low.pcx");
  const std::string shortFile =
      " bytes, shorter than a PCX header and palette (896 bytes); shown as it is";
  const std::vector<TitleCase> cases = {
      {"missing", [](const fs::path&) {}, "no such file or directory; the title stays black"},
      {"empty", [](const fs::path& p) { WriteBytes(p, {}); }, "0" + shortFile},
      {"10 bytes", [](const fs::path& p) { WriteBytes(p, RandomBytes(10, 1)); }, "10" + shortFile},
      {"127 bytes", [](const fs::path& p) { WriteBytes(p, RandomBytes(127, 2)); },
       "127" + shortFile},
      {"700 bytes", [](const fs::path& p) { WriteBytes(p, RandomBytes(700, 3)); },
       "700" + shortFile},
      {"769 bytes", [](const fs::path& p) { WriteBytes(p, RandomBytes(769, 4)); },
       "769" + shortFile},
      // Its header is still right: nothing to say before the show.
      {"pixel data ending early",
       [&](const fs::path& p) {
         WriteBytes(p, {pcx.begin(), pcx.begin() + static_cast<long>(pcx.size() / 3)});
       },
       ""},
      {"64 MB of random bytes",
       [](const fs::path& p) {
         std::vector<char> bytes = RandomBytes(64 << 20, 5);
         bytes[8] = static_cast<char>(0x7F);  // a 640x480 window from 0,0
         bytes[9] = 2;
         bytes[10] = static_cast<char>(0xDF);
         bytes[11] = 1;
         std::fill(bytes.begin() + 4, bytes.begin() + 8, 0);
         bytes[0] = 0x0A;  // the PCX mark
         WriteBytes(p, bytes);
       },
       "640x480, not 320x200; shown as it is"},
      {"a PNG picture under the name",
       [](const fs::path& p) {
         std::vector<char> png = RandomBytes(3000, 7);
         std::copy_n("\x89PNG\r\n\x1a\n", 8, png.begin());
         WriteBytes(p, png);
       },
       "a PNG picture, not a PCX one; shown as it is"},
      {"a directory", [](const fs::path& p) { fs::create_directories(p); },
       "is a directory; the title stays black"},
      {"unreadable", [](const fs::path& p) { MakeUnreadable(p); },
       std::string(::geteuid() == 0 ? "too many levels of symbolic links" : "permission denied") +
           "; the title stays black"},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir("title");
    c.make(dir.path() / "vesk!low.pcx");
    const ProgramResult run =
        RunInvtro(dir.path(), {"OFF", "--headless", "--frames", "80", "--keys", "10:Down"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, c.warning.empty() ? "" : "invtro: vesk!low.pcx: " + c.warning + "\n");
    EXPECT_EQ(run.out.rfind(kNotice, 0), 0u);
    EXPECT_NE(run.out.find(kArtLine), std::string::npos) << "the show went on to its end";
  }
}

TEST(BadInput, ModuleFailuresEndWithTheKitsMessage) {
  const std::vector<char> s3m = ReadAsset("WUXINV.S3M");
  ASSERT_GT(s3m.size(), 4096u);
  auto cut = [&](std::size_t length) {
    return [&s3m, length](const fs::path& p) {
      WriteBytes(p, {s3m.begin(), s3m.begin() + static_cast<long>(length)});
    };
  };
  const std::string missing = "MIDAS Error: File does not exist\n";
  const std::string invalid = "MIDAS Error: Invalid module file\n";
  struct ModuleCase {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string message;
  };
  const std::vector<ModuleCase> cases = {
      {"missing", [](const fs::path&) {}, missing},
      {"a directory", [](const fs::path& p) { fs::create_directories(p); }, missing},
      {"unreadable", [](const fs::path& p) { MakeUnreadable(p); }, missing},
      {"empty", [](const fs::path& p) { WriteBytes(p, {}); }, invalid},
      {"random bytes", [](const fs::path& p) { WriteBytes(p, RandomBytes(20000, 6)); }, invalid},
      {"cut in the header", cut(40), invalid},
      {"cut in the pointer tables", cut(0x62), invalid},
      {"cut at a third", cut(s3m.size() / 3), invalid},
      {"cut one byte short", cut(s3m.size() - 1), invalid},
      {"another format renamed",
       [](const fs::path& p) {
         std::vector<char> mod(4000, 0);
         std::copy_n("M.K.", 4, mod.begin() + 1080);
         WriteBytes(p, mod);
       },
       invalid},
  };
  for (const ModuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir("module");
    c.make(dir.path() / "WUXINV.S3M");
    const ProgramResult run = RunInvtro(dir.path(), {"--headless", "--frames", "10"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, kNotice + c.message);
  }
}

TEST(BadInput, SignalsInEveryPhaseEndThroughTheNormalShutdown) {
  // Display ticks: title 1..810, flash 811..874, pause 875..914, then one a
  // frame: the menu fades in from frame 0, Enter at frame 70 fades it out and
  // slides to the page from frame 131, which rests from frame 171.
  struct Phase {
    const char* name;
    int tick;
  };
  for (const Phase& phase : {Phase{"title", 300}, Phase{"flash", 840}, Phase{"fade", 945},
                             Phase{"slide", 915 + 150}, Phase{"page", 915 + 260}}) {
    for (const char* signal : {"INT", "TERM"}) {
      SCOPED_TRACE(std::string(phase.name) + " " + signal);
      TempFolder dir("signal");
      AddAssets(dir.path());
      const ProgramResult run = RunInvtro(
          dir.path(), {"--headless", "--frames", "600", "--keys", "70:Enter", "--shot",
                       "599:late.png", "--signal-at", std::to_string(phase.tick) + ":" + signal});
      // The signal ended the show before the shot: said so, and exit code 1.
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.err, "invtro: --shot 599:late.png: the run ended before show frame 599\n");
      EXPECT_NE(run.out.find(kArtLine), std::string::npos);
      EXPECT_FALSE(fs::exists(dir.path() / "late.png"));
    }
  }
}

// The window host on SDL's dummy drivers, paced in real time: a signal from
// outside during the title, and no sound device at all.
TEST(BadInput, WindowHostEndsOnOutsideSignalsAndPlaysOnWithoutSound) {
  struct Case {
    const char* audioDriver;
    int signal;
  };
  for (const Case& c : {Case{"dummy", SIGTERM}, Case{"dummy", SIGINT}, Case{"no-such", SIGTERM}}) {
    SCOPED_TRACE(c.audioDriver);
    TempFolder dir("window");
    AddAssets(dir.path());
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", c.audioDriver, 1);
    const ProgramResult run = RunInvtro(dir.path(), {}, c.signal, 1500);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(kArtLine), std::string::npos);
    const auto lines = std::count(run.err.begin(), run.err.end(), '\n');
    EXPECT_EQ(lines, std::string(c.audioDriver) == "dummy" ? 0 : 1) << run.err;
  }
}

}  // namespace
}  // namespace invtro::e2e
