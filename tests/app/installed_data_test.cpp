// The installed program, run from a folder of the user's: it finds the title
// picture and the module in <prefix>/share/invtro when they are not in the
// current folder, and files in the current folder still win.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "run_program.hpp"

namespace invtro::e2e {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The shipped title picture with every palette entry turned around: a
// picture the show reads as well, which looks different.
void WriteOtherTitle(const fs::path& path) {
  std::string bytes = Slurp(fs::path(INVTRO_ASSETS) / "vesk!low.pcx");
  ASSERT_GT(bytes.size(), 769u);
  for (std::size_t i = bytes.size() - 768; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(0xFC - static_cast<unsigned char>(bytes[i]));
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(InstalledData, FoundBesideTheProgramUnlessTheCurrentFolderHasItsOwn) {
  // A run of the title (tick 400) and the first frames with music, its
  // pictures and sound kept, from a folder holding the shipped files.
  const std::vector<std::string> args = {"--frames", "10",         "--shot-tick", "400:title.png",
                                         "--shot",   "9:menu.png", "--wav",       "music.wav"};
  const TempFolder reference("installed_reference");
  AddAssets(reference.path());
  ASSERT_EQ(RunInvtro(reference.path(), args).exitCode, 0);
  const std::string title = Slurp(reference.path() / "title.png");
  const std::string music = Slurp(reference.path() / "music.wav");
  ASSERT_FALSE(title.empty());
  ASSERT_FALSE(music.empty());

  // The program as installed: <prefix>/bin/invtro, <prefix>/share/invtro.
  const TempFolder prefix("installed_prefix");
  fs::create_directories(prefix.path() / "bin");
  fs::create_directories(prefix.path() / "share" / "invtro");
  const fs::path program = prefix.path() / "bin" / "invtro";
  fs::copy_file(INVTRO_BINARY, program);
  for (const char* file : {"vesk!low.pcx", "WUXINV.S3M"})
    fs::copy_file(fs::path(INVTRO_ASSETS) / file, prefix.path() / "share" / "invtro" / file);

  enum class Here { Nothing, OtherTitle, BrokenModule };
  const struct {
    const char* name;
    Here here;
    bool sameTitle;
    const char* ending;  // a line the run must print; empty for a normal run
  } cases[] = {
      {"nothing here: the installed files", Here::Nothing, true, ""},
      {"a title picture here wins", Here::OtherTitle, false, ""},
      {"a module here wins, broken as it is", Here::BrokenModule, true,
       "MIDAS Error: Invalid module file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder user("installed_user");
    if (c.here == Here::OtherTitle) WriteOtherTitle(user.path() / "vesk!low.pcx");
    if (c.here == Here::BrokenModule)
      std::ofstream(user.path() / "WUXINV.S3M", std::ios::binary) << std::string(3000, 'x');
    const ProgramResult run = RunInvtroAt(program, user.path(), args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    if (*c.ending != '\0') {
      EXPECT_NE(run.out.find(c.ending), std::string::npos) << run.out;
      continue;
    }
    EXPECT_EQ(run.out.find("MIDAS Error"), std::string::npos) << run.out;
    EXPECT_EQ(Slurp(user.path() / "title.png") == title, c.sameTitle);
    EXPECT_TRUE(Slurp(user.path() / "menu.png") == Slurp(reference.path() / "menu.png"));
    // The mixer dithers, so the sound is the same only in length, and not silence.
    const std::string sound = Slurp(user.path() / "music.wav");
    EXPECT_EQ(sound.size(), music.size());
    EXPECT_NE(sound.find_first_not_of('\0', 44), std::string::npos);
  }

  // An output over an installed file the run reads is refused, from any
  // folder and by any name; the file stays as it was.
  const fs::path share = prefix.path() / "share" / "invtro";
  const TempFolder user("installed_outputs");
  for (const auto& [output, what, name] :
       {std::tuple{share / "WUXINV.S3M", "the module", "WUXINV.S3M"},
        std::tuple{share / "vesk!low.pcx", "the title picture", "vesk!low.pcx"},
        std::tuple{prefix.path() / "bin" / ".." / "share" / "invtro" / "WUXINV.S3M", "the module",
                   "WUXINV.S3M"}}) {
    SCOPED_TRACE(output.string());
    const ProgramResult run =
        RunInvtroAt(program, user.path(), {"--frames", "10", "--wav", output});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "invtro: --wav " + output.string() + " would overwrite " + what + " " +
                           name + ", which the show reads\n");
    EXPECT_EQ(Slurp(output), Slurp(fs::path(INVTRO_ASSETS) / name));
  }
}

}  // namespace
}  // namespace invtro::e2e
