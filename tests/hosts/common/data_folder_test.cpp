/*
 * Tests the search for data files: how the installed folder follows from the program's path, that
 * the current folder heads the list, and that NativeDosFiles tries its folders in the order given.
 * The last test builds two real folders with TwoFolders, fills them through Write and opens names
 * found in one, both or neither.
 */
#include "hosts/common/data_folder.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "hosts/common/native_files.hpp"
#include "support/temp_folder.hpp"

namespace invtro {
namespace {

namespace fs = std::filesystem;

TEST(DataFolder, InstalledDataIsShareInvtroBesideTheProgramsBin) {
  const struct {
    const char* executable;
    const char* folder;
  } cases[] = {
      {"/usr/bin/invtro", "/usr/share/invtro"},
      {"/usr/local/bin/invtro", "/usr/local/share/invtro"},
      {"/tmp/root/usr/bin/invtro", "/tmp/root/usr/share/invtro"},
      {"/opt/invtro/bin/./invtro", "/opt/invtro/share/invtro"},
      {"/home/a/invtro-1.0.0/bin/invtro", "/home/a/invtro-1.0.0/share/invtro"},
  };
  // Paths compare element by element without a look at the disk, so
  // /opt/invtro/bin/../share/invtro would not match. The row with /./ needs its dot dropped: two
  // parents up from the raw path is still /opt/invtro/bin.
  for (const auto& c : cases) EXPECT_EQ(InstalledDataFolder(c.executable), fs::path(c.folder));
}

TEST(DataFolder, TheCurrentFolderComesFirstAndTheProgramIsKnown) {
  const auto folders = DataFolders();
  ASSERT_FALSE(folders.empty());
  EXPECT_EQ(folders.front(), fs::path("."));
  const auto executable = ExecutablePath();
  ASSERT_TRUE(executable.has_value());
  EXPECT_TRUE(fs::is_regular_file(*executable));
  // The running program is this test binary, so renaming it breaks this check.
  EXPECT_EQ(executable->filename(), "host_common_tests");
}

// A fresh pair of folders, "here" and "installed", removed when it goes.
class TwoFolders {
 public:
  TwoFolders() {
    fs::create_directories(here());
    fs::create_directories(installed());
  }
  fs::path here() const { return root_.path() / "here"; }
  fs::path installed() const { return root_.path() / "share" / "invtro"; }
  // The order matters: here() is searched before installed().
  std::vector<fs::path> both() const { return {here(), installed()}; }

 private:
  TempFolder root_{"data-folder"};
};

void Write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(DataFolder, DosFilesOpenFromTheFirstFolderHoldingTheFile) {
  const TwoFolders folders;
  Write(folders.here() / "HERE.TXT", "here");
  Write(folders.here() / "BOTH.TXT", "mine");
  Write(folders.installed() / "BOTH.TXT", "installed");
  Write(folders.installed() / "SHARED.TXT", "installed");
  NativeDosFiles files(folders.both());
  const auto read = [&files](const char* name) -> std::string {
    const DosFiles::Handle handle = files.Open(name);
    if (handle == DosFiles::kNoFile) return "(none)";
    // The longest text written below is 9 bytes; one over 64 would be cut short and fail the Size
    // check.
    std::array<std::uint8_t, 64> bytes{};
    const std::size_t got = files.Read(handle, bytes);
    EXPECT_EQ(files.Size(handle), got);
    files.Close(handle);
    return {bytes.begin(), bytes.begin() + static_cast<long>(got)};
  };
  EXPECT_EQ(read("HERE.TXT"), "here");
  EXPECT_EQ(read("BOTH.TXT"), "mine");
  EXPECT_EQ(read("SHARED.TXT"), "installed");
  EXPECT_EQ(read("NONE.TXT"), "(none)");
}

}  // namespace
}  // namespace invtro
