/*
 * Drives ModuleKit through the calls a show makes, in their order: KitSetDefaults, KitInit,
 * KitLoadModule, KitPlayModule, then stopping, freeing and closing. The fixture gives it a
 * temporary folder, a recording audio output and two captured text streams. Tests set up files or
 * audio flags first, then judge the kit by its return values, the state of the audio output, its
 * line on standard output and its reason on standard error.
 */
#include "kit/module_kit.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/door.hpp"
#include "platform/virtual_pc.hpp"
#include "support/temp_folder.hpp"
#include "support/test_door.hpp"

namespace invtro {
namespace {

// Standard output, kept; the kit uses no other part of its door here.
class CapturedOutput final : public Door {
 public:
  // Text piles up over several calls, so a test that loads more than once empties it with str("")
  // in between.
  void WriteStandardOutput(std::string_view text) override { text_ += text; }
  std::string str() const { return text_; }
  void str(const std::string& text) { text_ = text; }
  void HandPicture(const Picture&, PictureMoment, std::uint32_t) override {}
  bool QuitRequested() const override { return false; }
  DosFiles& Files() override { return files_; }

 private:
  std::string text_;
  MemoryDosFiles files_;
};

namespace fs = std::filesystem;

// Remembers whether the kit left its device open.
class RecordingAudio final : public AudioOutput {
 public:
  // A refusal leaves open and rate untouched, so a test can tell that no device was ever opened.
  bool Open(int sampleRate, Render render, std::string& error) override {
    if (refuse) {
      error = "no device here";
      return false;
    }
    rate = sampleRate;
    render_ = std::move(render);
    open = true;
    return true;
  }
  void Start() override {}
  void Lock() override { ++locks; }
  void Unlock() override {}
  // The output counts as closed even when closing reports a failure.
  bool Close(std::string& error) override {
    open = false;
    if (failClose) error = "device stuck";
    return !failClose;
  }
  int SampleRate() const override { return rate; }
  bool IsDevice() const override { return isDevice; }
  // Takes the place of the device's callback: the test asks for music when it wants it. The buffer
  // holds left and right in turn, so the callback is given half its size as the number of frames,
  // 22000 for 44000 values.
  void Pull(std::vector<std::int16_t>& samples) { render_(samples.data(), samples.size() / 2); }

  bool refuse = false;
  bool failClose = false;
  bool isDevice = true;
  bool open = false;
  int rate = 0;
  int locks = 0;

 private:
  Render render_;
};

// The path is relative to the working directory the tests run in. If the file cannot be opened the
// result is an empty vector, not an error.
std::vector<char> ShippedModule() {
  std::ifstream in("../content/WUXINV.S3M", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The player kind is handed over when the kit is built, so changing player_ later has no
    // effect until SetUp runs again.
    kit_ = std::make_unique<ModuleKit>(*pc_, audio_, out_, err_, SoundSetup{},
                                       std::vector<fs::path>{dir_}, dir_ / "sound.conf", player_);
  }
  void TearDown() override { kit_.reset(); }
  void WriteModule(const std::vector<char>& bytes) {
    std::ofstream(dir_ / "WUXINV.S3M", std::ios::binary)
        .write(bytes.data(), static_cast<long>(bytes.size()));
  }
  // Runs init and load; returns the line written when the run ends.
  std::string LoadExpectingEnd() {
    // The order is part of what is tested: defaults, then init, then the load that has to fail.
    kit_->KitSetDefaults();
    EXPECT_TRUE(kit_->KitInit());
    // A handle of 0 is how a failed load shows itself to the caller.
    EXPECT_EQ(kit_->KitLoadModule("WUXINV.S3M"), 0u) << "the run should have ended";
    EXPECT_FALSE(audio_.open) << "the kit must undo what it started";
    EXPECT_EQ(pc_->videoMode, VideoMode::Text);
    return out_.str();
  }

  TempFolder folder_{"kit"};
  fs::path dir_ = folder_.path();
  std::unique_ptr<VirtualPc> pc_ = std::make_unique<VirtualPc>();
  RecordingAudio audio_;
  CapturedOutput out_;
  std::ostringstream err_;
  std::unique_ptr<ModuleKit> kit_;
  ModulePlayerKind player_ = ModulePlayerKind::OpenMpt;
};

TEST_F(KitTest, MissingFile) {
  EXPECT_EQ(LoadExpectingEnd(), "MIDAS Error: File does not exist\n");
}

TEST_F(KitTest, DirectoryOfThatName) {
  fs::create_directories(dir_ / "WUXINV.S3M");
  EXPECT_EQ(LoadExpectingEnd(), "MIDAS Error: File does not exist\n");
}

// Modules are looked up folder by folder, the first where the name is found
// winning: the current directory, then the installed data folder.
TEST_F(KitTest, TheFirstFolderHoldingTheModuleWins) {
  enum class Entry { None, Module, Junk, Folder };
  struct Case {
    const char* name;
    Entry here;
    Entry installed;
    const char* ending;  // the kit's line; empty when the module loads
  };
  // The row with junk here and a good module installed is the telling one: the first folder that
  // has the name is final, and a file that turns out broken does not send the search on to the
  // next.
  const std::vector<Case> cases = {
      {"only installed", Entry::None, Entry::Module, ""},
      {"only here", Entry::Module, Entry::None, ""},
      {"here wins over installed", Entry::Module, Entry::Junk, ""},
      {"here wins even when broken", Entry::Junk, Entry::Module,
       "MIDAS Error: Invalid module file\n"},
      {"a folder of that name here is taken", Entry::Folder, Entry::Module,
       "MIDAS Error: File does not exist\n"},
      {"in neither", Entry::None, Entry::None, "MIDAS Error: File does not exist\n"},
  };
  const std::vector<char> module = ShippedModule();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path here = dir_ / "here";
    const fs::path installed = dir_ / "share" / "invtro";
    // Both folders are emptied for each row, so no entry from the row before can be found.
    fs::remove_all(here);
    fs::remove_all(installed);
    for (const auto& [folder, entry] :
         {std::pair{here, c.here}, std::pair{installed, c.installed}}) {
      fs::create_directories(folder);
      const fs::path file = folder / "WUXINV.S3M";
      if (entry == Entry::Module) {
        std::ofstream(file, std::ios::binary)
            .write(module.data(), static_cast<long>(module.size()));
      } else if (entry == Entry::Junk) {
        std::ofstream(file, std::ios::binary) << std::string(3000, 'x');
      } else if (entry == Entry::Folder) {
        fs::create_directories(file);
      }
    }
    pc_ = std::make_unique<VirtualPc>();
    out_.str("");
    kit_ = std::make_unique<ModuleKit>(*pc_, audio_, out_, err_, SoundSetup{},
                                       std::vector<fs::path>{here, installed}, dir_ / "sound.conf",
                                       player_);
    kit_->KitSetDefaults();
    ASSERT_TRUE(kit_->KitInit());
    const ModuleHandle handle = kit_->KitLoadModule("WUXINV.S3M");
    EXPECT_EQ(out_.str(), c.ending);
    // The handle and the ending must agree: a line on standard output goes with a handle of 0,
    // silence with a module that loaded.
    EXPECT_EQ(handle != 0, std::string(c.ending).empty());
    if (handle != 0) {
      EXPECT_TRUE(kit_->KitClose());
    }
    kit_.reset();
  }
}

TEST_F(KitTest, NotAnS3mModule) {
  // Each fixture fails for a different reason: no bytes at all, no recognisable header, and "M.K."
  // at offset 1080, where ProTracker modules carry their tag.
  const std::vector<std::vector<char>> fixtures = {
      {},                            // empty
      std::vector<char>(3000, 'x'),  // junk
      [] {                           // a tracker module of another kind
        std::vector<char> mod(2000, 0);
        std::copy_n("M.K.", 4, mod.begin() + 1080);
        return mod;
      }(),
  };
  for (const auto& fixture : fixtures) {
    WriteModule(fixture);
    out_.str("");
    EXPECT_EQ(LoadExpectingEnd(), "MIDAS Error: Invalid module file\n") << fixture.size();
  }
}

TEST_F(KitTest, TruncatedModuleIsRefused) {
  const std::vector<char> module = ShippedModule();
  // Stops the test if the module could not be read; with an empty vector, size() - 1 below would
  // wrap round to a huge length.
  ASSERT_GT(module.size(), 1000u);
  // The cuts run from a few dozen bytes to all but the last byte, so even one missing byte must be
  // refused rather than played.
  for (const std::size_t length :
       {std::size_t{0x40}, std::size_t{0x70}, module.size() / 2, module.size() - 1}) {
    WriteModule({module.begin(), module.begin() + static_cast<long>(length)});
    out_.str("");
    EXPECT_EQ(LoadExpectingEnd(), "MIDAS Error: Invalid module file\n") << length;
  }
}

// The kit's line on standard output stays as it is; standard error gets the
// reason, naming the file.
TEST_F(KitTest, EveryFailureSaysWhyOnStandardError) {
  const std::vector<char> module = ShippedModule();
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;  // given the module's path
    std::string out;
    std::string err;
  };
  // The first six rows and the last share few words on standard output, so only standard error
  // tells them apart.
  const Case cases[] = {
      {"missing", [](const fs::path&) {}, "File does not exist",
       "invtro: WUXINV.S3M: no such file or directory\n"},
      {"a folder", [](const fs::path& p) { fs::create_directories(p); }, "File does not exist",
       "invtro: WUXINV.S3M: is a directory\n"},
      // A FIFO with no writer: opening it must not wait for one.
      {"a FIFO", [](const fs::path& p) { ::mkfifo(p.c_str(), 0644); }, "File does not exist",
       "invtro: WUXINV.S3M: not a regular file\n"},
      {"a link to itself", [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
       "File does not exist", "invtro: WUXINV.S3M: too many levels of symbolic links\n"},
      {"cut short",
       [&module](const fs::path& p) {
         // Leaving off 1204 bytes has to be reported as exactly 1,204 missing, which holds because
         // instrument 9's sample data reaches the very end of the shipped file.
         std::ofstream(p, std::ios::binary)
             .write(module.data(), static_cast<long>(module.size() - 1204));
       },
       "Invalid module file",
       "invtro: WUXINV.S3M: instrument 9's sample data ends 1,204 bytes past the end of the file "
       "(the file is cut short?)\n"},
      {"two spellings, neither exact",
       [](const fs::path& p) {
         std::ofstream(p.parent_path() / "wuxinv.s3m") << "x";
         std::ofstream(p.parent_path() / "Wuxinv.s3m") << "x";
       },
       "File does not exist",
       "invtro: WUXINV.S3M: not found, and several files match it in any case: Wuxinv.s3m, "
       "wuxinv.s3m\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Calling the fixture's own steps by hand gives each row a new kit over an emptied folder.
    TearDown();
    // remove_all takes away a symbolic link itself without following it, so the link to itself is
    // no obstacle.
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    SetUp();
    out_.str("");
    err_.str("");
    c.make(dir_ / "WUXINV.S3M");
    EXPECT_EQ(LoadExpectingEnd(), "MIDAS Error: " + c.out + "\n");
    EXPECT_EQ(err_.str(), c.err);
  }
}

TEST_F(KitTest, AModuleNamedInAnotherCaseIsPlayedWithANote) {
  const std::vector<char> module = ShippedModule();
  std::ofstream(dir_ / "wuxinv.s3m", std::ios::binary)
      .write(module.data(), static_cast<long>(module.size()));
  kit_->KitSetDefaults();
  kit_->KitInit();
  // A name in another case is no failure: the handle is good and standard output stays empty, with
  // only the note on standard error.
  EXPECT_NE(kit_->KitLoadModule("WUXINV.S3M"), 0u);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(),
            "invtro: WUXINV.S3M: not found; using wuxinv.s3m (names differ only in case)\n");
}

TEST_F(KitTest, PlaysTheShippedModuleAndShutsDownCleanly) {
  WriteModule(ShippedModule());
  kit_->KitSetDefaults();
  EXPECT_TRUE(kit_->KitInit());
  // There is no sound.conf in the folder, so this is the default mixing rate.
  EXPECT_EQ(audio_.rate, 22000);
  const ModuleHandle module = kit_->KitLoadModule("WUXINV.S3M");
  EXPECT_NE(module, 0u);
  EXPECT_TRUE(kit_->KitPlayModule(module, 0));
  EXPECT_TRUE(kit_->playing());

  // One second of stereo at 22000 frames a second: 44000 values.
  std::vector<std::int16_t> samples(2 * 22000);
  audio_.Pull(samples);
  long long energy = 0;
  // Absolute values are summed because positive and negative samples would otherwise cancel out.
  for (const auto s : samples) energy += std::abs(s);
  EXPECT_GT(energy, 0) << "a second of music should not be silent";

  EXPECT_TRUE(kit_->KitStopModule(module));
  EXPECT_FALSE(kit_->playing());
  EXPECT_TRUE(kit_->KitFreeModule(module));
  EXPECT_TRUE(kit_->KitClose());
  EXPECT_FALSE(audio_.open);
  EXPECT_EQ(out_.str(), "");
}

// Our own player stands in for libopenmpt behind the same kit: the same
// first seconds of music, to within a few per cent of loudness.
TEST_F(KitTest, EitherPlayerPlaysTheShippedModule) {
  std::vector<double> loudness;
  for (const ModulePlayerKind kind : {ModulePlayerKind::OpenMpt, ModulePlayerKind::Builtin}) {
    // TearDown drops only the kit; the folder stays. player_ has to change before SetUp, which
    // builds the next kit with it.
    TearDown();
    player_ = kind;
    SetUp();
    WriteModule(ShippedModule());
    kit_->KitSetDefaults();
    ASSERT_TRUE(kit_->KitInit());
    const ModuleHandle module = kit_->KitLoadModule("WUXINV.S3M");
    ASSERT_NE(module, 0u) << out_.str() << err_.str();
    ASSERT_TRUE(kit_->KitPlayModule(module, 0));
    // Three seconds of stereo: 2 x 3 x 22000 = 132000 values.
    std::vector<std::int16_t> samples(2 * 3 * 22000);
    audio_.Pull(samples);
    double sum = 0;
    for (const auto v : samples) sum += double(v) * double(v);
    // The root of the mean square, so loudness is compared and not the samples one by one; two
    // players need not mix to identical values.
    loudness.push_back(std::sqrt(sum / double(samples.size())));
    EXPECT_TRUE(kit_->KitClose());
  }
  // Without a floor, two silent players could reach the comparison below, and the division would
  // be by zero.
  ASSERT_GT(loudness[0], 100.0);
  // The built-in player may be between 0.95 and 1.05 times as loud as libopenmpt.
  EXPECT_NEAR(loudness[1] / loudness[0], 1.0, 0.05);
}

TEST_F(KitTest, NoDeviceFallsBackToSilenceWithOneWarning) {
  // Set after the kit is built but before KitInit, which is soon enough because the device is
  // opened no earlier than that.
  audio_.refuse = true;
  WriteModule(ShippedModule());
  kit_->KitSetDefaults();
  EXPECT_TRUE(kit_->KitInit());
  EXPECT_TRUE(kit_->KitPlayModule(kit_->KitLoadModule("WUXINV.S3M"), 0));
  EXPECT_TRUE(kit_->playing());
  const std::string warning = err_.str();
  // Each warning is a line, so counting line ends counts warnings. Playing on after the refusal
  // must not add a second.
  EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1);
  EXPECT_EQ(out_.str(), "");
}

TEST_F(KitTest, SettingsFileChoosesTheOutputAndADamagedOneWarnsOnce) {
  // Written before KitSetDefaults, which reads the file; KitInit then opens the output at the rate
  // found there.
  std::ofstream(dir_ / "sound.conf") << "mixing_rate = 44100\nmode = mono\n";
  kit_->KitSetDefaults();
  EXPECT_TRUE(kit_->KitInit());
  EXPECT_EQ(audio_.rate, 44100);
  EXPECT_FALSE(kit_->settings().stereo);
  EXPECT_EQ(err_.str(), "");
  EXPECT_TRUE(kit_->KitClose());

  // An unaccepted rate, a volume out of range and plain garbage. Opening the stream again replaces
  // the earlier content, so each text is tried alone.
  for (const char* damaged : {"mixing_rate = 12345\n", "volume = 11\n", "\x01\x02garbage"}) {
    std::ofstream(dir_ / "sound.conf") << damaged;
    err_.str("");
    kit_->KitSetDefaults();
    // The damaged file must leave no trace: neither its own values nor the 44100 and mono read
    // from the good file before it.
    EXPECT_EQ(kit_->settings(), DefaultKitSettings()) << damaged;
    const std::string warning = err_.str();
    EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << warning;
  }
}

TEST_F(KitTest, NoSoundPlaysToTheSilentDevice) {
  std::ofstream(dir_ / "sound.conf") << "device = \"No sound\"\n";
  WriteModule(ShippedModule());
  kit_->KitSetDefaults();
  EXPECT_TRUE(kit_->KitInit());
  // Loading and playing succeed as usual, so a show need not know that nothing is heard.
  EXPECT_TRUE(kit_->KitPlayModule(kit_->KitLoadModule("WUXINV.S3M"), 0));
  EXPECT_FALSE(audio_.open) << "the host's device stays closed";
  EXPECT_EQ(err_.str(), "");
}

// The headless host's output is files, not a card: "No sound" has nothing to
// silence there, while the rest of the settings still apply.
TEST_F(KitTest, NoSoundLeavesAnOutputThatIsNoDeviceAlone) {
  // The same device line as in the test before, but now the output says it is no device, and so it
  // is opened after all, at the 44100 from the file.
  audio_.isDevice = false;
  std::ofstream(dir_ / "sound.conf") << "device = \"No sound\"\nmixing_rate = 44100\n";
  WriteModule(ShippedModule());
  kit_->KitSetDefaults();
  kit_->KitInit();
  kit_->KitPlayModule(kit_->KitLoadModule("WUXINV.S3M"), 0);
  EXPECT_TRUE(audio_.open);
  EXPECT_EQ(audio_.rate, 44100);
  EXPECT_EQ(err_.str(), "");
}

TEST_F(KitTest, CloseFailureIsFatal) {
  audio_.failClose = true;
  kit_->KitSetDefaults();
  EXPECT_TRUE(kit_->KitInit());
  // The close itself returns false, and the text the output gave as its error ends the line on
  // standard output.
  EXPECT_FALSE(kit_->KitClose());
  EXPECT_EQ(out_.str(), "FATAL MIDAS uninitialization failure: device stuck\n");
}

}  // namespace
}  // namespace invtro
