// What happens to the files a run writes when something goes wrong: one row
// a behaviour, each checking the exit code, the messages and every file in
// the folder afterwards (old content kept, a finished output whole, nothing
// else left behind).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "run_program.hpp"
#include "support/media_tools.hpp"

namespace invtro::e2e {
namespace {

namespace fs = std::filesystem;

constexpr char kNotice[] = "Attention! This InvTro will not work properly under MS-Windows\n";
constexpr char kOld[] = "an old file the user keeps";

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::uint32_t Little32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return v;
}

enum class State {
  Old,       // still the old content
  Absent,    // never written
  Input,     // the shipped asset, untouched
  Wav,       // a WAV whose header gives its true length, with sound in it
  Recording  // plays: video and audio, the whole title at least
};

struct FileState {
  std::string name;
  State state;
};

void CheckFile(const fs::path& dir, const FileState& file) {
  SCOPED_TRACE(file.name);
  const fs::path path = dir / file.name;
  switch (file.state) {
    case State::Old:
      EXPECT_EQ(Read(path), kOld);
      break;
    case State::Absent:
      EXPECT_FALSE(fs::exists(path));
      break;
    case State::Input:
      EXPECT_EQ(Read(path), Read(fs::path(INVTRO_ASSETS) / file.name));
      break;
    case State::Wav: {
      const std::string bytes = Read(path);
      ASSERT_GT(bytes.size(), 44u + 70 * 4);
      EXPECT_EQ(Little32(bytes, 4), bytes.size() - 8);
      EXPECT_EQ(Little32(bytes, 40), bytes.size() - 44);
      break;
    }
    case State::Recording: {
      auto probe = media::Probe(path);
      ASSERT_TRUE(probe.count("video") && probe.count("audio")) << "not playable";
      EXPECT_GE(std::stoi(probe["video"].at("nb_read_frames")), 900);
      break;
    }
  }
}

struct Row {
  const char* behaviour;
  std::function<void(const fs::path&)> prepare;  // beyond the shipped assets
  std::vector<std::string> args;
  RunSetup setup;
  int exitCode;
  std::string err;                                // exactly
  std::function<bool(const std::string&)> outOk;  // standard output, when it is kept
  std::vector<FileState> files;                   // with the assets, everything the folder may hold
};

void WriteOld(const fs::path& path) {
  std::ofstream(path, std::ios::binary) << kOld;
}

std::string TenLongHolds() {
  std::string script;
  for (int i = 0; i < 10; ++i) script += "0-100000000:Up,";
  return script;
}

bool UnderAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

TEST(OutputFailure, EveryFileIsWholeOrAbsentAndEveryFailureIsSaid) {
  const auto endsWithExitScreen = [](const std::string& out) {
    return out.find("20 to 22 August 2027") != std::string::npos;
  };
  const std::vector<Row> rows = {
      {"a full disk: the old file stays and the reason is given",
       [](const fs::path& d) { WriteOld(d / "music.wav"); },
       {"--frames", "300", "--wav", "music.wav"},
       {.fileSizeLimit = 200 << 10},
       1,
       "invtro: music.wav: file too large\n",
       endsWithExitScreen,
       {{"music.wav", State::Old}}},
      {"a device that is full",
       {},
       {"--frames", "100", "--wav", "/dev/full"},
       {},
       1,
       "invtro: /dev/full: no space left on device\n",
       endsWithExitScreen,
       {}},
      {"the reader of standard output gone: the outputs are finished",
       {},
       {"--frames", "20", "--wav", "music.wav", "--record", "show.mkv"},
       {.stdoutReaderGone = true},
       0,
       "",
       {},
       {{"music.wav", State::Wav}, {"show.mkv", State::Recording}}},
      {"a closed terminal (SIGHUP) mid-run ends it as a window close does",
       [](const fs::path& d) { WriteOld(d / "show.mp4"); },
       {"--frames", "5000", "--wav", "music.wav", "--record", "show.mp4", "--signal-at", "400:HUP"},
       {},
       0,
       "",
       endsWithExitScreen,
       {{"music.wav", State::Wav}, {"show.mp4", State::Recording}}},
      {"SIGPIPE mid-run, the same",
       {},
       {"--frames", "5000", "--wav", "music.wav", "--record", "show.mkv", "--signal-at",
        "400:PIPE"},
       {},
       0,
       "",
       endsWithExitScreen,
       {{"music.wav", State::Wav}, {"show.mkv", State::Recording}}},
      {"a missing module: the kit's line and exit code, the old recording kept",
       [](const fs::path& d) {
         fs::remove(d / "WUXINV.S3M");
         WriteOld(d / "keep.mkv");
       },
       {"--frames", "100", "--record", "keep.mkv", "--wav", "music.wav"},
       {},
       0,
       "invtro: WUXINV.S3M: no such file or directory\n",
       [](const std::string& out) {
         return out == std::string(kNotice) + "MIDAS Error: File does not exist\n";
       },
       {{"keep.mkv", State::Old}, {"music.wav", State::Absent}}},
      {"an output naming an input is refused before anything is read or written",
       {},
       {"--frames", "10", "--wav", "WUXINV.S3M"},
       {},
       2,
       "invtro: --wav WUXINV.S3M would overwrite the module WUXINV.S3M, which the show reads\n",
       [](const std::string& out) { return out.empty(); },
       {}},
      {"two outputs naming one file are refused",
       [](const fs::path& d) { WriteOld(d / "x.mkv"); },
       {"--frames", "10", "--record", "x.mkv", "--wav", "x.mkv"},
       {},
       2,
       "invtro: --wav x.mkv and --record x.mkv name the same file\n",
       [](const std::string& out) { return out.empty(); },
       {{"x.mkv", State::Old}}},
      {"ten long holds fit in a small address space",
       {},
       {"--frames", "50", "--keys", TenLongHolds()},
       {.addressSpaceLimit = 300u << 20},
       0,
       "",
       endsWithExitScreen,
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.behaviour);
    if (row.setup.addressSpaceLimit != 0 && UnderAddressSanitizer()) continue;
    TempDir dir("outputs");
    dir.AddAssets();
    if (row.prepare) row.prepare(dir.path());
    const ProgramResult run = RunInvtro(dir.path(), row.args, 0, 0, row.setup);
    EXPECT_EQ(run.exitCode, row.exitCode);
    EXPECT_EQ(run.err, row.err);
    if (row.outOk) {
      EXPECT_TRUE(row.outOk(run.out)) << run.out;
    }

    std::set<std::string> allowed = {".stdout", ".stderr", ".config"};
    for (const FileState& file : row.files) {
      CheckFile(dir.path(), file);
      allowed.insert(file.name);
    }
    for (const char* input : {"WUXINV.S3M", "vesk!low.pcx"}) {
      if (fs::exists(dir.path() / input)) {
        CheckFile(dir.path(), {input, State::Input});
        allowed.insert(input);
      }
    }
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      EXPECT_TRUE(allowed.count(entry.path().filename().string()))
          << "left behind: " << entry.path().filename();
    }
  }
}

}  // namespace
}  // namespace invtro::e2e
