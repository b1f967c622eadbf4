#include "system/output_file.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.hpp"

namespace invtro {
namespace {

namespace fs = std::filesystem;

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class OutputFileTest : public ::testing::Test {
 protected:
  TempFolder folder;
  fs::path Target() const { return folder.path() / "out.wav"; }
};

TEST_F(OutputFileTest, CommitPutsTheWholeFileInPlaceAndAbandonLeavesTheOldOne) {
  WriteFile(Target(), "old");
  {
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(Target(), error)) << error;
    EXPECT_TRUE(file.Write(Bytes("new data")));
    // Until the commit the old file is what a reader sees.
    EXPECT_EQ(ReadFile(Target()), "old");
    EXPECT_EQ(file.WritePath().parent_path(), folder.path());
  }  // dropped without a commit
  EXPECT_EQ(ReadFile(Target()), "old");
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"out.wav"});

  OutputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(Target(), error)) << error;
  EXPECT_TRUE(file.Write(Bytes("xxxx data")));
  EXPECT_TRUE(file.Seek(0));
  EXPECT_TRUE(file.Write(Bytes("head")));
  ASSERT_TRUE(file.Commit(error)) << error;
  EXPECT_EQ(ReadFile(Target()), "head data");
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"out.wav"});
}

TEST_F(OutputFileTest, ReservedFileIsWrittenByNameAndRenamedOnCommit) {
  OutputFile file;
  std::string error;
  ASSERT_TRUE(file.Reserve(Target(), error)) << error;
  EXPECT_EQ(file.Stream(), nullptr);
  WriteFile(file.WritePath(), "from another writer");
  ASSERT_TRUE(file.Commit(error)) << error;
  EXPECT_EQ(ReadFile(Target()), "from another writer");
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"out.wav"});
}

TEST_F(OutputFileTest, ADeviceIsReservedAsItself) {
  OutputFile file;
  std::string error;
  ASSERT_TRUE(file.Reserve("/dev/null", error)) << error;
  EXPECT_EQ(file.WritePath(), fs::path("/dev/null"));
  EXPECT_TRUE(file.Commit(error)) << error;
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(OutputFileTest, ThroughALinkTheFileItNamesIsReplaced) {
  WriteFile(folder.path() / "real.wav", "old");
  fs::create_symlink("real.wav", Target());
  OutputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(Target(), error)) << error;
  file.Write(Bytes("new"));
  ASSERT_TRUE(file.Commit(error)) << error;
  EXPECT_TRUE(fs::is_symlink(Target()));
  EXPECT_EQ(ReadFile(folder.path() / "real.wav"), "new");
}

TEST_F(OutputFileTest, FailuresNameTheFileAndTheReasonAndLeaveNothingBehind) {
  struct Case {
    const char* what;
    std::string target;  // under the folder unless absolute
    bool reserve;
    const char* reason;
  };
  fs::create_directory(folder.path() / "folder.wav");
  const Case cases[] = {
      {"a folder", "folder.wav", false, "is a directory"},
      {"a missing folder", "nowhere/out.wav", false, "no such file or directory"},
      {"a folder, for a writer of its own", "folder.wav", true, "is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path target = c.target[0] == '/' ? fs::path(c.target) : folder.path() / c.target;
    OutputFile file;
    std::string error;
    EXPECT_FALSE(c.reserve ? file.Reserve(target, error) : file.Open(target, error));
    EXPECT_EQ(error, target.string() + ": " + c.reason);
  }
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"folder.wav"});
}

TEST_F(OutputFileTest, AWriteThatDoesNotFitFailsTheCommitAndKeepsTheOldFile) {
  // A full disk, as a file-size limit gives it: writes past it fail.
  WriteFile(Target(), "old");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  OutputFile file;
  std::string error;
  const bool opened = file.Open(Target(), error);
  const std::string block(1000, 'x');
  for (int i = 0; opened && i < 10; ++i) file.Write(Bytes(block));
  const bool committed = opened && file.Commit(error);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);

  ASSERT_TRUE(opened);
  EXPECT_FALSE(committed);
  EXPECT_EQ(error, Target().string() + ": file too large");
  EXPECT_EQ(ReadFile(Target()), "old");
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"out.wav"});
}

TEST_F(OutputFileTest, ADeviceIsWrittenInPlaceWithItsErrorsReported) {
  for (const auto& [device, committed, error] :
       std::vector<std::tuple<std::string, bool, std::string>>{
           {"/dev/null", true, ""},
           {"/dev/full", false, "/dev/full: no space left on device"},
       }) {
    SCOPED_TRACE(device);
    OutputFile file;
    std::string got;
    ASSERT_TRUE(file.Open(device, got)) << got;
    file.Write(Bytes("data"));
    EXPECT_EQ(file.Commit(got), committed);
    EXPECT_EQ(got, error);
    EXPECT_TRUE(fs::exists(device));
  }
}

}  // namespace
}  // namespace invtro
