// What happens to the files a run writes when something goes wrong: one row
// a behaviour, each checking the exit code, the messages and every file in
// the folder afterwards (old content kept, a finished output whole, nothing
// else left behind).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "goldens.hpp"
#include "run_program.hpp"
#include "support/media_tools.hpp"

namespace invtro::e2e {
namespace {

namespace fs = std::filesystem;

// Rows where the show never gets going compare standard output in full: this line alone when DOS
// memory is short, this line and the MIDAS error when the module is missing.
constexpr char kNotice[] = "Attention! This InvTro will not work properly under MS-Windows\n";
// WriteOld puts this in place before a run and State::Old compares the whole file with it, so a
// truncated or partly overwritten file fails too.
constexpr char kOld[] = "an old file the user keeps";

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Goes from the highest byte down, so the bytes 10 02 00 00 (hex) give 0x210, or 528. The cast
// keeps a byte of 0x80 or more from spreading its sign over the upper bits. The four bytes from
// `at` must exist; the WAV check makes sure of that by asserting the size first.
std::uint32_t Little32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return v;
}

// What CheckFile demands of a name after the run. Link and Fifo look at the name itself, while
// Old, Input, Wav and Picture read through a link to the file behind it.
enum class State {
  Old,        // still the old content
  Absent,     // never written
  Input,      // the shipped asset, untouched
  Wav,        // a WAV whose header gives its true length, with sound in it
  Recording,  // plays: video and audio, the whole title at least
  Picture,    // a PNG that reads
  Link,       // still a symbolic link
  Fifo        // still the FIFO it was
};

// The name is relative to the run's folder and may lead into a subfolder, as
// .config/invtro/sound.conf does.
struct FileState {
  std::string name;
  State state;
};

// An ASSERT here leaves only this function, so a file that fails does not keep the row's other
// files, or the later rows, from being checked.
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
      // More than 324 bytes: the 44 of the header and 280 of samples. This has to be an ASSERT,
      // since the reads at 4 and 40 below would run past the end of a shorter file.
      ASSERT_GT(bytes.size(), 44u + 70 * 4);
      // The RIFF length leaves out its own first 8 bytes and the data length the whole 44-byte
      // header: a file of 1044 bytes must say 1036 here and 1000 at offset 40. A header never
      // updated after the samples were written fails both.
      EXPECT_EQ(Little32(bytes, 4), bytes.size() - 8);
      EXPECT_EQ(Little32(bytes, 40), bytes.size() - 44);
      break;
    }
    case State::Picture:
      ASSERT_TRUE(fs::is_regular_file(path));
      // One palette index a pixel, 64000 in all. The ASSERT before it keeps the PNG reader away
      // from a file that is missing.
      EXPECT_EQ(ReadPng(path).indices.size(), 320u * 200u);
      break;
    case State::Link:
      // symlink_status does not follow the link; the plain status would describe the file it leads
      // to, and the test would fail for a link that is still there.
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path)));
      break;
    case State::Fifo:
      // Only the type is looked at: opening a FIFO to read its content would block until something
      // opened it for writing.
      EXPECT_TRUE(fs::is_fifo(fs::symlink_status(path)));
      break;
    case State::Recording: {
      auto probe = media::Probe(path);
      // Both streams must be there before the frame count is looked up, as at() throws on a
      // missing entry and would end the whole test.
      ASSERT_TRUE(probe.count("video") && probe.count("audio")) << "not playable";
      // The minimum holds even for a run with --frames 20, because the title before the show
      // frames is recorded as well.
      EXPECT_GE(std::stoi(probe["video"].at("nb_read_frames")), 900);
      break;
    }
  }
}

// One run and what must be true after it. The table fills the fields by position, so a new field
// belongs at the end with a default, as the two signal fields have. An empty `prepare` or `outOk`
// means that step is skipped.
struct Row {
  const char* behaviour;
  std::function<void(const fs::path&)> prepare;  // beyond the shipped assets
  std::vector<std::string> args;
  RunSetup setup;
  int exitCode;
  std::string err;                                // exactly
  std::function<bool(const std::string&)> outOk;  // standard output, when it is kept
  std::vector<FileState> files;                   // with the assets, everything the folder may hold
  int signal = 0;                                 // sent from outside, this long after the start
  int signalAfterMs = 0;
};

// The id of a process that has ended, as a killed run's would be.
pid_t GoneProcessId() {
  // The child leaves with _exit so that it does not run the test program's exit handlers or flush
  // its buffered output a second time. Waiting for it matters as well: until then it stays a
  // zombie, whose id still counts as a process that exists.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// A temporary as a writer of `name` with process id `pid` leaves it.
std::string Temporary(const std::string& name, pid_t pid, int attempt) {
  // Temporary("music.wav", 1234, 0) gives ".music.wav.tmp-1234-0". It has to match the names the
  // program itself uses, or the row about leftover temporaries would fail, as the program would
  // not know them for its own.
  return "." + name + ".tmp-" + std::to_string(pid) + "-" + std::to_string(attempt);
}

// The stream is a temporary, closed at the end of the statement, so the content is in the file
// before the run starts. Given a symbolic link, it would write to the file behind it.
void WriteOld(const fs::path& path) {
  std::ofstream(path, std::ios::binary) << kOld;
}

// Ten copies of one hold, each a hundred million steps long, with the last comma left in. Stored
// step by step, at even one byte each, they would take 1,000,000,000 bytes, far over the
// 314,572,800 of the row's address space limit; so they only fit when kept as ranges.
std::string TenLongHolds() {
  std::string script;
  for (int i = 0; i < 10; ++i) script += "0-100000000:Up,";
  return script;
}

// AddressSanitizer reserves a huge range of addresses for its shadow memory, so a program built
// with it cannot start under a small address space limit. GCC defines the macro, Clang answers
// through __has_feature; the second test is nested because a preprocessor without __has_feature
// could not parse the call.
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
  // The line is read from the content folder at each check, so new exit art needs no change here.
  // It may stand anywhere in the output, not just at its end.
  const auto endsWithExitScreen = [](const std::string& out) {
    return out.find(ExitArtLine(BuiltContent())) != std::string::npos;
  };
  const pid_t gone = GoneProcessId();
  std::vector<std::string> manyShots = {"--frames", "320"};
  std::vector<FileState> manyShotFiles;
  // Shots of frames 0 to 299, into 0.png to 299.png. The run's 320 frames must stay above the last
  // of them, since a shot that is not reached fails the run.
  for (int frame = 0; frame < 300; ++frame) {
    const std::string name = std::to_string(frame) + ".png";
    manyShots.insert(manyShots.end(), {"--shot", std::to_string(frame) + ":" + name});
    manyShotFiles.push_back({name, State::Picture});
  }
  std::vector<Row> rows = {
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
         // Works because the assets are already in the folder when a row is prepared. The check of
         // the inputs after the run passes over a module that is not there.
         fs::remove(d / "WUXINV.S3M");
         WriteOld(d / "keep.mkv");
       },
       {"--frames", "100", "--record", "keep.mkv", "--wav", "music.wav"},
       {},
       0,
       "invtro: WUXINV.S3M: no such file or directory\n"
       "invtro: not written, as the music kit ended the run: music.wav, keep.mkv\n",
       [](const std::string& out) {
         // Compared whole, so an exit screen after the error would fail the row. In the error text
         // above, the WAV comes before the recording although the arguments name them the other
         // way round.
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
      {"too little DOS memory for the show: exit code 0, and the outputs said to be unwritten",
       [](const fs::path& d) { WriteOld(d / "music.wav"); },
       {"--frames", "100", "--free-paragraphs", "4095", "--wav", "music.wav", "--shot", "5:a.png"},
       {},
       0,
       "invtro: not written, as the show got too little DOS memory for its buffer: music.wav, "
       "a.png\n",
       [](const std::string& out) { return out == kNotice; },
       {{"music.wav", State::Old}, {"a.png", State::Absent}}},
      {"an unreached shot fails the run before anything is put in place",
       [](const fs::path& d) {
         // Frame 10 is reached within the 50 frames and frame 400 is not, yet first.png must keep
         // its old content too: one missed shot holds back every output. late.png gets no old
         // file, so it must not appear at all.
         for (const char* name : {"music.wav", "show.mkv", "first.png"}) WriteOld(d / name);
       },
       {"--frames", "50", "--wav", "music.wav", "--record", "show.mkv", "--shot", "10:first.png",
        "--shot", "400:late.png"},
       {},
       1,
       "invtro: --shot 400:late.png: the run ended before show frame 400\n"
       "invtro: not written, as the run failed: music.wav, show.mkv, first.png\n",
       endsWithExitScreen,
       {{"music.wav", State::Old},
        {"show.mkv", State::Old},
        {"first.png", State::Old},
        {"late.png", State::Absent}}},
      {"standard output on a full device fails the run, and the old file stays",
       [](const fs::path& d) { WriteOld(d / "music.wav"); },
       {"--frames", "50", "--wav", "music.wav"},
       {.stdoutPath = "/dev/full"},
       1,
       "invtro: standard output: no space left on device\n"
       "invtro: not written, as the run failed: music.wav\n",
       {},
       {{"music.wav", State::Old}}},
      {"--help to a full device fails",
       {},
       {"--help"},
       {.stdoutPath = "/dev/full"},
       1,
       "invtro: standard output: no space left on device\n",
       {},
       {}},
      {"--version to a full device fails",
       {},
       {"--version"},
       {.stdoutPath = "/dev/full"},
       1,
       "invtro: standard output: no space left on device\n",
       {},
       {}},
      {"a read-only target is refused, not replaced",
       [](const fs::path& d) {
         // The content goes in first, as the file may no longer open for writing once its write
         // permission is gone.
         WriteOld(d / "music.wav");
         fs::permissions(d / "music.wav",
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       {"--frames", "20", "--wav", "music.wav"},
       {},
       1,
       "invtro: music.wav: read-only, so it is not replaced\n",
       [](const std::string& out) { return out.empty(); },
       {{"music.wav", State::Old}}},
      {"through a symbolic link the file it leads to is written, made when missing",
       [](const fs::path& d) {
         // made.wav does not exist yet, so this link leads nowhere until the run creates its
         // target. Both targets are relative and so are found beside their links.
         fs::create_symlink("made.wav", d / "link.wav");
         WriteOld(d / "kept.png");
         fs::create_symlink("kept.png", d / "shot.png");
       },
       {"--frames", "20", "--wav", "link.wav", "--shot", "5:shot.png"},
       {},
       0,
       "",
       endsWithExitScreen,
       {{"link.wav", State::Link},
        {"made.wav", State::Wav},
        {"shot.png", State::Link},
        {"kept.png", State::Picture}}},
      {"a temporary a killed run left is removed once its process is gone; a live one's stays",
       [gone](const fs::path& d) {
         // The two with the ended process's id must go, even the one for other.png, which this run
         // does not write; they are not in the row's files, so the scan of the folder reports them
         // if they stay. The third carries the id of this test, which is alive during the run, and
         // must keep its content.
         for (const std::string& name :
              {Temporary("music.wav", gone, 0), Temporary("other.png", gone, 3),
               Temporary("music.wav", ::getpid(), 0)}) {
           WriteOld(d / name);
         }
       },
       {"--frames", "20", "--wav", "music.wav"},
       {},
       0,
       "",
       endsWithExitScreen,
       {{"music.wav", State::Wav}, {Temporary("music.wav", ::getpid(), 0), State::Old}}},
      {"many shots under a small descriptor limit are all written",
       {},
       manyShots,
       {.descriptorLimit = 16},
       0,
       "",
       endsWithExitScreen,
       manyShotFiles},
      {"one failure ends the run with one line, and one more for the rest not written",
       {},
       [&] {
         // The 300 shots and a WAV that outgrows the limit of 204,800 bytes. The WAV has a line of
         // its own, so the second line counts only the shots: four by name and 296 more. No files
         // are expected, so a single picture left in the folder fails the row.
         std::vector<std::string> args = manyShots;
         args.insert(args.end(), {"--wav", "music.wav"});
         return args;
       }(),
       {.fileSizeLimit = 200 << 10},
       1,
       "invtro: music.wav: file too large\n"
       "invtro: not written, as the run failed: 0.png, 1.png, 2.png, 3.png and 296 more\n",
       endsWithExitScreen,
       {}},
      {"an .mp4 to a FIFO is refused with the reason",
       [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "show.mp4").c_str(), 0644), 0); },
       {"--frames", "20", "--record", "show.mp4"},
       {},
       1,
       "invtro: cannot record to \"show.mp4\": an .mp4 is finished by going back into the file, "
       "which a pipe or device cannot take (an .mkv can be written there)\n",
       [](const std::string& out) { return out.empty(); },
       {{"show.mp4", State::Fifo}}},
      {"a deleted current folder is the reason given",
       {},
       {"--frames", "20", "--wav", "music.wav"},
       {.currentFolderDeleted = true},
       1,
       "invtro: music.wav: the current folder has been deleted\n",
       [](const std::string& out) { return out.empty(); },
       {}},
      {"an output naming the sound settings is refused",
       [](const fs::path& d) {
         // The folders come first, because opening a file for writing does not create them.
         fs::create_directories(d / ".config" / "invtro");
         WriteOld(d / ".config" / "invtro" / "sound.conf");
       },
       {"--frames", "10", "--wav", ".config/invtro/sound.conf"},
       {},
       2,
       "invtro: --wav .config/invtro/sound.conf would overwrite the sound settings sound.conf, "
       "which the show reads\n",
       [](const std::string& out) { return out.empty(); },
       {{".config/invtro/sound.conf", State::Old}}},
  };
  // Signals that end a process by default, from outside, end the run as a
  // closed window does: its files finished.
  for (const int signal : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM}) {
    // With a hundred million frames the run cannot reach its own end in the 1500 ms before the
    // signal, so exit code 0 and a finished WAV show that the signal was handled.
    rows.push_back({"a signal that would end the process from outside mid-run",
                    {},
                    {"--frames", "100000000", "--wav", "music.wav"},
                    {},
                    0,
                    "",
                    endsWithExitScreen,
                    {{"music.wav", State::Wav}},
                    signal,
                    1500});
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.behaviour);
    // Only rows that limit the address space are passed over in such a build; the others still
    // run.
    if (row.setup.addressSpaceLimit != 0 && UnderAddressSanitizer()) continue;
    // A new folder for each row, so nothing one run leaves can hide or cause a failure in the
    // next.
    TempFolder dir("outputs");
    AddAssets(dir.path());
    // After AddAssets, since a row may take a shipped file away again.
    if (row.prepare) row.prepare(dir.path());
    const ProgramResult run =
        RunInvtro(dir.path(), row.args, row.signal, row.signalAfterMs, row.setup);
    EXPECT_EQ(run.exitCode, row.exitCode);
    EXPECT_EQ(run.err, row.err);
    // Empty where standard output goes to a full device or its reader is gone; calling an empty
    // function would throw.
    if (row.outOk) {
      EXPECT_TRUE(row.outOk(run.out)) << run.out;
    }

    // Names that may be in the folder without a row listing them. .config has to be here because
    // the sound settings row lists the path of the file inside it, which is never the name of an
    // entry at the top.
    std::set<std::string> allowed = {".stdout", ".stderr", ".config"};
    for (const FileState& file : row.files) {
      CheckFile(dir.path(), file);
      allowed.insert(file.name);
    }
    for (const char* input : {"WUXINV.S3M", "vesk!low.pcx"}) {
      // A row may have removed an input on purpose; one that is still there must be byte for byte
      // the shipped file, whatever the run did.
      if (fs::exists(dir.path() / input)) {
        CheckFile(dir.path(), {input, State::Input});
        allowed.insert(input);
      }
    }
    // Hidden names are visited too, so a forgotten temporary such as .music.wav.tmp-1234-0 is
    // found. Subfolders are not entered; only their own names are checked.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      EXPECT_TRUE(allowed.count(entry.path().filename().string()))
          << "left behind: " << entry.path().filename();
    }
  }
}

}  // namespace
}  // namespace invtro::e2e
