#include "system/dos_name.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.hpp"

namespace invtro {
namespace {

TEST(DosNameTest, FindsTheFileDosWouldOpen) {
  struct Case {
    const char* what;
    std::vector<std::string> files;  // in the folder
    std::string used;                // the name opened
    std::string note;
    std::string error;
  };
  const Case cases[] = {
      {"exact name", {"WUXINV.S3M", "wuxinv.s3m"}, "WUXINV.S3M", "", ""},
      {"one other spelling",
       {"wuxinv.s3m", "other.s3m"},
       "wuxinv.s3m",
       "WUXINV.S3M: not found; using wuxinv.s3m (names differ only in case)",
       ""},
      {"two other spellings",
       {"wuxinv.s3m", "Wuxinv.S3M"},
       "WUXINV.S3M",
       "",
       "WUXINV.S3M: not found, and several files match it in any case: Wuxinv.S3M, wuxinv.s3m"},
      {"nothing like it", {"WUXINV.S3", "XWUXINV.S3M"}, "WUXINV.S3M", "", ""},
      // Folding is ASCII only: a byte of a UTF-8 letter is never folded.
      {"non-ASCII letters", {"WUXÍNV.S3M"}, "WUXINV.S3M", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    for (const std::string& name : c.files) WriteFile(folder.path() / name, name);
    const DosNameLookup found = FindDosName(folder.path(), "WUXINV.S3M");
    EXPECT_EQ(found.path, folder.path() / c.used);
    EXPECT_EQ(found.note, c.note);
    EXPECT_EQ(found.error, c.error);
  }
}

// Through folders in order, as the program looks (the current directory,
// then the installed data folder): the first where the name finds anything.
TEST(DosNameTest, TheFirstFolderWhereTheNameIsFoundWins) {
  struct Case {
    const char* what;
    std::vector<std::string> here;       // files in the first folder
    std::vector<std::string> installed;  // in the second
    std::string used;                    // "here/NAME" or "installed/NAME"
    std::string note;
    std::string error;
  };
  const Case cases[] = {
      {"only installed", {}, {"WUXINV.S3M"}, "installed/WUXINV.S3M", "", ""},
      {"only here", {"WUXINV.S3M"}, {}, "here/WUXINV.S3M", "", ""},
      {"both: here wins", {"WUXINV.S3M"}, {"WUXINV.S3M"}, "here/WUXINV.S3M", "", ""},
      {"another spelling here still wins",
       {"wuxinv.s3m"},
       {"WUXINV.S3M"},
       "here/wuxinv.s3m",
       "WUXINV.S3M: not found; using wuxinv.s3m (names differ only in case)",
       ""},
      {"several spellings here stop the search",
       {"wuxinv.s3m", "Wuxinv.S3M"},
       {"WUXINV.S3M"},
       "here/WUXINV.S3M",
       "",
       "WUXINV.S3M: not found, and several files match it in any case: Wuxinv.S3M, wuxinv.s3m"},
      {"another spelling installed",
       {},
       {"wuxinv.s3m"},
       "installed/wuxinv.s3m",
       "WUXINV.S3M: not found; using wuxinv.s3m (names differ only in case)",
       ""},
      {"a folder of that name here is taken (and will not open)",
       {"WUXINV.S3M/inside"},
       {"WUXINV.S3M"},
       "here/WUXINV.S3M",
       "",
       ""},
      {"in neither: the name here", {"other.s3m"}, {"WUXINV.S3"}, "here/WUXINV.S3M", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder root;
    const std::filesystem::path here = root.path() / "here";
    const std::filesystem::path installed = root.path() / "installed";
    std::filesystem::create_directories(here);
    std::filesystem::create_directories(installed);
    for (const std::string& name : c.here) WriteFile(here / name, name);
    for (const std::string& name : c.installed) WriteFile(installed / name, name);
    const DosNameLookup found = FindDosName(std::vector{here, installed}, "WUXINV.S3M");
    EXPECT_EQ(found.path, root.path() / c.used);
    EXPECT_EQ(found.note, c.note);
    EXPECT_EQ(found.error, c.error);
  }
  EXPECT_EQ(FindDosName(std::vector<std::filesystem::path>{}, "A.S3M").path,
            std::filesystem::path(".") / "A.S3M");
}

TEST(DosNameTest, AMissingFolderGivesTheExactName) {
  const DosNameLookup found = FindDosName("/nonexistent-folder", "vesk!low.pcx");
  EXPECT_EQ(found.path, std::filesystem::path("/nonexistent-folder/vesk!low.pcx"));
  EXPECT_TRUE(found.note.empty());
  EXPECT_TRUE(found.error.empty());
}

}  // namespace
}  // namespace invtro
