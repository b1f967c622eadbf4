/*
 * Writes temporary files with good, damaged and unreadable contents and checks how the settings
 * loader and writer treat them. The loader takes the settings by reference and returns a warning
 * or nothing, so the tests hand it a known starting value and compare that value afterwards as
 * well as the warning. The writer returns success or failure with an error text, and its tests
 * also look at what is left on disk. The fixture owns one temporary folder per test. The last test
 * needs no files and checks how the path follows the environment.
 */
#include "kit/setup/kit_settings.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_folder.hpp"

namespace invtro {
namespace {

namespace fs = std::filesystem;

// Not the defaults, so that a loader which resets or half-applies shows up.
KitSettings Sentinel() {
  // The fields are device, rate, stereo and interpolation in that order, so false here means mono.
  return {"Kept Card", 48000, false, Interpolation::Linear};
}

// GoogleTest builds a new fixture for each test, so a test may point `file` elsewhere or leave
// locked files behind without touching the next one.
class KitSettingsFileTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running. With an empty folder path, `file` would
  // be the relative path invtro/sound.conf and the tests would write into the working directory.
  void SetUp() override { ASSERT_FALSE(folder.path().empty()); }

  // A damaged file gives one line naming the file, and `settings` as it was.
  void ExpectIgnored(const std::optional<std::string>& warning, const KitSettings& settings,
                     std::string_view why) {
    // Leaves this helper before the warning is dereferenced. It does not end the calling test,
    // which goes on to its next step.
    ASSERT_TRUE(warning.has_value());
    EXPECT_NE(warning->find(file.string()), std::string::npos) << *warning;
    EXPECT_NE(warning->find(why), std::string::npos) << *warning;
    EXPECT_EQ(warning->find('\n'), std::string::npos) << *warning;
    EXPECT_EQ(settings, Sentinel());
  }

  // Must stay declared above `file`, whose initializer reads it; members are initialized in the
  // order of declaration.
  TempFolder folder;
  fs::path file = folder.path() / "invtro" / "sound.conf";
};

// No file is the normal state before the first save, so it counts neither as damage nor as a
// reason to reset the caller's values.
TEST_F(KitSettingsFileTest, MissingFileChangesNothingQuietly) {
  KitSettings settings = Sentinel();
  EXPECT_EQ(LoadKitSettings(file, settings), std::nullopt);
  EXPECT_EQ(settings, Sentinel());
}

struct GoodFile {
  const char* name;
  std::string text;
  KitSettings expected;
};

TEST_F(KitSettingsFileTest, ReadsWellFormedFiles) {
  const KitSettings defaults = DefaultKitSettings();
  // Gives the defaults with one change applied, so a case names just what its text sets and also
  // checks that the other fields keep the value passed in.
  auto with = [&](auto change) {
    KitSettings settings = defaults;
    change(settings);
    return settings;
  };
  // Exactly at the size limit, and still read.
  std::string atLimit = "mode = mono\n";
  // Fills up with one long comment line. The first line has 12 bytes and the final newline 1, so
  // 12 + (max - 13) + 1 gives exactly the maximum.
  atLimit += std::string(kMaxKitSettingsBytes - atLimit.size() - 1, '#') + "\n";
  const std::vector<GoodFile> cases = {
      {"everything",
       "device = \"Card A\"\nmixing_rate = 44100\nmode = mono\ninterpolation = linear\n",
       {"Card A", 44100, false, Interpolation::Linear}},
      {"empty", "", defaults},
      {"one key keeps the rest", "mode = mono", with([](auto& s) { s.stereo = false; })},
      {"comments, blanks, CRLF, tabs",
       "# header\r\n\r\n   # indented comment\n\tmixing_rate\t=\t11025  \r\n",
       with([](auto& s) { s.mixingRate = 11025; })},
      {"a byte order mark before the text, as Notepad writes it", "\xEF\xBB\xBFmode = mono\r\n",
       with([](auto& s) { s.stereo = false; })},
      {"values in any case", "mode = MONO\ninterpolation = Cubic\n", with([](auto& s) {
         s.stereo = false;
         s.interpolation = Interpolation::Cubic;
       })},
      {"bare device name up to the line end", "device = USB Audio #2 = left  \n",
       with([](auto& s) { s.device = "USB Audio #2 = left"; })},
      {"quoted device with escapes", R"(device = "Say \"hi\" \\ \x41\x7f ")",
       with([](auto& s) { s.device = "Say \"hi\" \\ A\x7f "; })},
      {"quoted empty device is the default", "device = \"\"\n", defaults},
      {"no sound", "device = \"No sound\"\n",
       with([](auto& s) { s.device = std::string(kNoSoundDevice); })},
      {"UTF-8 device name", "device = \"Gerät 音\"\n",
       with([](auto& s) { s.device = "Gerät 音"; })},
      {"64 KiB exactly", atLimit, with([](auto& s) { s.stereo = false; })},
  };
  for (const GoodFile& good : cases) {
    SCOPED_TRACE(good.name);
    WriteFile(file, good.text);
    // Set anew for each case, otherwise a key left out of one file would show the value read from
    // the file before it.
    KitSettings settings = defaults;
    EXPECT_EQ(LoadKitSettings(file, settings), std::nullopt);
    EXPECT_EQ(settings, good.expected);
  }
}

struct DamagedFile {
  const char* name;
  std::string text;
  const char* why;  // a piece of the warning
};

// The s suffix keeps the bytes after an embedded NUL, where a plain literal turned into a string
// would stop. The split after \x7f is needed because a hex escape would take the E that follows as
// another digit.
TEST_F(KitSettingsFileTest, IgnoresDamagedFilesWithOneLine) {
  using namespace std::string_literals;
  // The first case has a good line before the bad one. Its stereo differs from the sentinel's
  // mono, so a loader that applied lines as it read them would be caught.
  const std::vector<DamagedFile> cases = {
      {"unknown key after a good one", "mode = stereo\nvolume = 11\n",
       "line 2: unknown setting \"volume\""},
      {"key in the wrong case", "Mode = mono\n", "unknown setting \"Mode\""},
      {"rate not offered", "mixing_rate = 44000\n", "mixing rate \"44000\""},
      {"rate with a unit", "mixing_rate = 22000 Hz\n", "mixing rate"},
      {"rate too large for an int", "mixing_rate = 99999999999999999999\n", "mixing rate"},
      {"rate missing", "mixing_rate =\n", "mixing rate"},
      {"unknown mode", "mode = surround\n", "mode \"surround\""},
      {"unknown interpolation", "interpolation = bicubic\n", "interpolation \"bicubic\""},
      {"no equals sign", "\n\nstereo\n", "line 3: no '='"},
      {"key given twice", "mode = mono\nmode = stereo\n", "\"mode\" is set twice"},
      {"binary garbage",
       "\x7f"
       "ELF\x02\x01\x01\x00\x00\xff\xfe"s,
       "not UTF-8"},
      {"NUL byte in a line", "mode = mono\0\n"s, "control characters"},
      {"overlong UTF-8", "device = \"\xC0\xAF\"\n", "not UTF-8"},
      {"UTF-16 surrogate in UTF-8", "device = \"\xED\xA0\x80\"\n", "not UTF-8"},
      {"unterminated quote", "device = \"Card A\n", "no closing quote"},
      {"unknown escape", R"(device = "C:\temp")", "unknown escape \\t"},
      {"short hex escape", R"(device = "\x4")", "unknown escape \\x"},
      {"text after the quote", "device = \"Card\" A\n", "after the device name's closing quote"},
      {"one byte over 64 KiB", std::string(kMaxKitSettingsBytes + 1, '#'), "larger than 64 KiB"},
      // Quoted back, what cannot be seen is written out.
      {"a zero-width space in a key", "mo\u200Bde = mono\n", "unknown setting \"mo<U+200B>de\""},
      {"a byte order mark after the first line", "mode = mono\n\uFEFFinterpolation = none\n",
       "line 2: unknown setting \"<U+FEFF>interpolation\""},
  };
  for (const DamagedFile& damaged : cases) {
    SCOPED_TRACE(damaged.name);
    WriteFile(file, damaged.text);
    KitSettings settings = Sentinel();
    // `settings` is taken by reference, so the helper sees it as the load left it. A copy could be
    // made before the load ran, as the order of evaluating arguments is not fixed.
    ExpectIgnored(LoadKitSettings(file, settings), settings, damaged.why);
  }
}

TEST_F(KitSettingsFileTest, IgnoresWhatIsNotAReadableFile) {
  KitSettings settings = Sentinel();
  // Makes a directory at the file's own path, along with its parent. The remove below takes away
  // the inner one alone, and the parent stays for the FIFO and the link, which need it.
  fs::create_directories(file);
  ExpectIgnored(LoadKitSettings(file, settings), settings, "is a directory");
  fs::remove(file);

  // A FIFO must not hang start-up waiting for a writer.
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  ExpectIgnored(LoadKitSettings(file, settings), settings, "not a regular file");
  fs::remove(file);

  // A link to a file that is not there is said to be one, not taken as no file.
  fs::create_symlink("elsewhere.conf", file);
  // The target is quoted as stored in the link. A check that follows links would find nothing here
  // and take it for a missing file.
  ExpectIgnored(LoadKitSettings(file, settings), settings,
                "it is a link to elsewhere.conf, which is not there");
  fs::remove(file);

  // The folder's place is taken by a file.
  WriteFile(folder.path() / "invtro-file", "");
  // Opening a path that runs through a regular file fails with a different error from a missing
  // file, and it has to be reported instead of passing quietly.
  file = folder.path() / "invtro-file" / "sound.conf";
  ExpectIgnored(LoadKitSettings(file, settings), settings, "cannot be read");

  if (geteuid() != 0) {  // root reads through any permission bits
    file = folder.path() / "locked.conf";
    WriteFile(file, "mode = mono\n");
    fs::permissions(file, fs::perms::none);
    ExpectIgnored(LoadKitSettings(file, settings), settings, "cannot be read");
  }
}

TEST_F(KitSettingsFileTest, SaveThenLoadGivesBackEveryChoice) {
  // Every rate is paired with both modes and the four interpolations, then the awkward device
  // names are added.
  std::vector<KitSettings> all;
  for (const int rate : kKitMixingRates) {
    for (const bool stereo : {true, false}) {
      for (const auto interpolation : {Interpolation::None, Interpolation::Linear,
                                       Interpolation::Cubic, Interpolation::Sinc}) {
        all.push_back({"Card", rate, stereo, interpolation});
      }
    }
  }
  // Device names that a careless writer would break: quoting, comments,
  // separators, control characters, bytes that are not UTF-8.
  const std::vector<std::string> names = {"",
                                          std::string(kNoSoundDevice),
                                          "Card \"A\" \\ B",
                                          "Gerät 音",
                                          "tab\there",
                                          "new\nline",
                                          std::string("\x01\x7f\0", 3),
                                          "\xff\xfe broken",
                                          "  spaces  ",
                                          "# not a comment",
                                          "a = b",
                                          "\\x41 stays"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The index wraps at 5, so kKitMixingRates must hold at least five rates. For example, name 11
    // gets rate 1 and mono.
    all.push_back({names[i], kKitMixingRates[i % 5], i % 2 == 0, Interpolation::Cubic});
  }
  for (const KitSettings& saved : all) {
    SCOPED_TRACE(saved.device + " " + std::to_string(saved.mixingRate));
    std::string error;
    ASSERT_TRUE(SaveKitSettings(file, saved, error)) << error;
    // No saved entry uses the sentinel's device name, so a load that read nothing cannot pass as a
    // match.
    KitSettings loaded = Sentinel();
    EXPECT_EQ(LoadKitSettings(file, loaded), std::nullopt);
    EXPECT_EQ(loaded, saved);
  }
}

TEST_F(KitSettingsFileTest, SaveCreatesTheFolderAndLeavesOnlyTheFile) {
  // None of the four folders below the temporary one exists yet, so the save has to make the whole
  // chain.
  file = folder.path() / "a" / "b" / "invtro" / "sound.conf";
  std::string error;
  ASSERT_TRUE(SaveKitSettings(file, DefaultKitSettings(), error)) << error;
  ASSERT_TRUE(SaveKitSettings(file, Sentinel(), error)) << error;  // replaces it
  // Lists the folder after two saves, so a temporary file left by either would show as a second
  // entry.
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    entries.push_back(entry.path());
  }
  EXPECT_EQ(entries, std::vector<fs::path>{file});
  const std::string text = ReadFile(file);
  // Searching backwards from position 0 can match at the start alone, which makes this a prefix
  // test.
  EXPECT_EQ(text.rfind("# ", 0), 0u) << "the file explains itself first";
  KitSettings loaded;
  EXPECT_EQ(LoadKitSettings(file, loaded), std::nullopt);
  EXPECT_EQ(loaded, Sentinel());
}

// SETUP's save goes through a link to the file it leads to (made when it is
// not there yet), and the link stays; a read-only file is left as it is.
TEST_F(KitSettingsFileTest, SaveWritesThroughALinkAndRefusesAReadOnlyFile) {
  // The link is put in place before any save, so its folder has to be made by hand.
  fs::create_directories(file.parent_path());
  const fs::path kept = folder.path() / "dotfiles" / "sound.conf";
  fs::create_directories(kept.parent_path());
  for (const bool targetThere : {true, false}) {
    SCOPED_TRACE(targetThere ? "a link to a file" : "a link to nothing yet");
    // Removing a path that is not there just returns false, so the first pass is fine. On the
    // second pass it deletes the file that the first one saved through the link.
    fs::remove(kept);
    if (targetThere) WriteFile(kept, "mode = stereo\n");
    fs::remove(file);
    fs::create_symlink(kept, file);
    std::string error;
    ASSERT_TRUE(SaveKitSettings(file, Sentinel(), error)) << error;
    // symlink_status looks at the link itself, where status would follow it and report the target.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
    KitSettings loaded;
    // Loads from the target's own path, which proves the text landed there.
    EXPECT_EQ(LoadKitSettings(kept, loaded), std::nullopt);
    EXPECT_EQ(loaded, Sentinel());
  }

  fs::remove(file);
  WriteFile(file, "mode = mono\n");
  // Replacing a file by rename needs write access to the folder, not to the file, so these bits
  // alone would not stop a writer. There is no exception for root here, unlike in the test of
  // unreadable files.
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::string error;
  EXPECT_FALSE(SaveKitSettings(file, Sentinel(), error));
  EXPECT_NE(error.find("read-only, so it is not replaced"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(file), "mode = mono\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(KitSettingsFileTest, SaveFailureIsOneLineAndLeavesNoDebris) {
  std::string error;
  // A folder in the file's place: the rename cannot replace it.
  fs::create_directories(file);
  EXPECT_FALSE(SaveKitSettings(file, Sentinel(), error));
  EXPECT_NE(error.find(file.string()), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(file));
  // The one entry is the blocking folder itself, so a second would be a leftover temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);

  // A file where the folder should be.
  WriteFile(folder.path() / "blocked", "");
  // Emptied so that the check below sees text from this call and not from the failure before.
  error.clear();
  EXPECT_FALSE(
      SaveKitSettings(folder.path() / "blocked" / "invtro" / "sound.conf", Sentinel(), error));
  EXPECT_FALSE(error.empty());

  error.clear();
  // The braces make an empty path, which must fail with a message too.
  EXPECT_FALSE(SaveKitSettings({}, Sentinel(), error));
  EXPECT_FALSE(error.empty());
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // Keeps the name as a pointer, so it must outlive the object; the callers pass literals. A null
  // value unsets the variable for the object's lifetime.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied into a string because the pointer from getenv may no longer be valid once the
    // environment changes.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // A copy would put the old value back a second time, at the end of its own scope.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    // An empty optional means the variable was not set before, which differs from set to an empty
    // string.
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(KitSettingsPathTest, FollowsXdgConfigHomeElseHome) {
  const ScopedEnv home("HOME", "/home/tester");
  {
    const ScopedEnv config("XDG_CONFIG_HOME", "/tmp/xdg");
    EXPECT_EQ(KitSettingsPath(), fs::path("/tmp/xdg/invtro/sound.conf"));
  }
  // Unset, empty and relative values all fall back to .config under HOME. The cast gives the list
  // one element type, since a bare nullptr beside string literals would not compile.
  for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/config"}) {
    SCOPED_TRACE(ignored ? ignored : "(unset)");
    const ScopedEnv config("XDG_CONFIG_HOME", ignored);
    EXPECT_EQ(KitSettingsPath(), fs::path("/home/tester/.config/invtro/sound.conf"));
  }
}

}  // namespace
}  // namespace invtro
