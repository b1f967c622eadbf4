/*
 * Checks that SameFile goes by which file a path leads to, not by its spelling or contents, for
 * files that exist and for names not yet written.
 */
#include "app/same_file.hpp"

#include <gtest/gtest.h>

#include "support/temp_folder.hpp"

namespace invtro {
namespace {

namespace fs = std::filesystem;

TEST(SameFileTest, SeesThroughEveryOtherNameForAFile) {
  TempFolder folder;
  const fs::path dir = folder.path();
  WriteFile(dir / "song.s3m", "x");
  // The same contents as song.s3m, so a comparison by bytes would wrongly call the two one file.
  WriteFile(dir / "other.s3m", "x");
  // The relative target is resolved from the link's own folder, so it reaches dir/song.s3m.
  fs::create_symlink("song.s3m", dir / "link.s3m");
  fs::create_hard_link(dir / "song.s3m", dir / "hard.s3m");
  fs::create_directory(dir / "sub");
  struct Case {
    fs::path a;
    fs::path b;
    bool same;
  };
  const Case cases[] = {
      {dir / "song.s3m", dir / "song.s3m", true},
      {dir / "song.s3m", dir / "sub/../song.s3m", true},
      {dir / "song.s3m", dir / "link.s3m", true},
      {dir / "song.s3m", dir / "hard.s3m", true},
      {dir / "song.s3m", dir / "other.s3m", false},
      // Files yet to be written: the same name, however spelt.
      {dir / "new.wav", dir / "sub/../new.wav", true},
      {dir / "new.wav", dir / "./new.wav", true},
      {dir / "new.wav", dir / "new.mkv", false},
      {dir / "new.wav", dir / "song.s3m", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameFile(c.a, c.b), c.same) << c.a << " " << c.b;
  }
}

}  // namespace
}  // namespace invtro
