/*
 * Looks up one upper-case name in folders whose files differ from it in case, length or letters,
 * and checks the path, note and error FindDosName returns. A lone match in another case gives its
 * path and a note; several give an error.
 */
#include "kit/dos_name.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/temp_folder.hpp"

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
  // When no single file can be picked, the path is still the exact name asked for. The two
  // spellings are listed in byte order, capitals first, whatever order the folder yields them in.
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

// A folder that cannot be read is not reported here: the caller learns of it on opening the path.
TEST(DosNameTest, AMissingFolderGivesTheExactName) {
  const DosNameLookup found = FindDosName("/nonexistent-folder", "vesk!low.pcx");
  EXPECT_EQ(found.path, std::filesystem::path("/nonexistent-folder/vesk!low.pcx"));
  EXPECT_TRUE(found.note.empty());
  EXPECT_TRUE(found.error.empty());
}

}  // namespace
}  // namespace invtro
