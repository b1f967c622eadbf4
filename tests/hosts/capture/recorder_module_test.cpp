// The recorder as a module of its own: the program starts without FFmpeg's
// libraries, loads the module only to record, finds it where an installation
// puts it, and without a working one says so in one line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/media_tools.hpp"
#include "support/temp_folder.hpp"

namespace invtro {
namespace {

namespace fs = std::filesystem;
using namespace media;

TEST(RecorderModule, TheProgramLoadsNoFfmpegLibraryToStart) {
  // What the dynamic loader maps before main, as ldd lists it.
  const std::string loaded = RunCommand("LD_TRACE_LOADED_OBJECTS=1 " + Quote(INVTRO_BINARY));
  ASSERT_NE(loaded.find("libc.so"), std::string::npos) << loaded;
  for (const char* library : {"libavformat", "libavcodec", "libavutil"}) {
    EXPECT_EQ(loaded.find(library), std::string::npos) << library << " in\n" << loaded;
  }
}

TEST(RecorderModule, FoundBesideAnInstalledProgramAndRefusedInOneLineWhenItCannotWork) {
  // The program as installed: <prefix>/bin/invtro and, in some cases, the
  // module in its place under <prefix>.
  enum class Module { Installed, Missing, NotAModule };
  const struct {
    const char* name;
    Module module;
    const char* says;  // in the one line of a refusal
  } cases[] = {
      {"installed: records", Module::Installed, ""},
      {"missing", Module::Missing, "is not installed"},
      {"not a shared object", Module::NotAModule, "does not load"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder prefix("recorder_prefix");
    const fs::path program = prefix.path() / "bin" / "invtro";
    const fs::path module = prefix.path() / INVTRO_RECORDER_DIR / "invtro-record.so";
    fs::create_directories(program.parent_path());
    fs::create_directories(module.parent_path());
    fs::copy_file(INVTRO_BINARY, program);
    if (c.module == Module::Installed) fs::copy_file(INVTRO_RECORDER_MODULE, module);
    if (c.module == Module::NotAModule) WriteFile(module, "not a module\n");
    const fs::path dir = prefix.path() / "user";
    for (const char* file : {"vesk!low.pcx", "WUXINV.S3M"}) {
      WriteFile(dir / file, ReadFile(fs::path(INVTRO_ASSETS) / file));
    }
    const std::string run = "cd " + Quote(dir) + " && XDG_CONFIG_HOME=.config " + Quote(program);
    const int recorded = std::system(
        (run + " --headless OFF --frames 2 --record clip.mkv >out.txt 2>err.txt").c_str());
    const std::string err = ReadFile(dir / "err.txt");
    if (*c.says == '\0') {
      EXPECT_EQ(recorded, 0) << err;
      EXPECT_EQ(Probe(dir / "clip.mkv")["video"]["codec_name"], "ffv1");
      continue;
    }
    EXPECT_NE(recorded, 0);
    EXPECT_FALSE(fs::exists(dir / "clip.mkv"));
    EXPECT_TRUE(err.starts_with("invtro: cannot record: ")) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    // Everything else runs without it.
    EXPECT_EQ(std::system((run + " --headless OFF --frames 2 --wav music.wav >/dev/null").c_str()),
              0);
    EXPECT_TRUE(fs::exists(dir / "music.wav"));
  }
}

}  // namespace
}  // namespace invtro
