// File names as DOS reads them: without regard to case. Archives unpacked on
// other systems carry "wuxinv.s3m" or "VESK!LOW.PCX"; the show asks for
// "WUXINV.S3M" and "vesk!low.pcx". The exact name wins when it is there;
// otherwise the one name that matches under ASCII case folding is taken.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace invtro {

struct DosNameLookup {
  // The file to open: the exact name, the one match, or the exact name again
  // when nothing matches (opening it then says why).
  std::filesystem::path path;
  // A line for standard error when another spelling was taken, else empty.
  std::string note;
  // Set when two or more names match: which ones, for standard error.
  std::string error;
};

DosNameLookup FindDosName(const std::filesystem::path& directory, std::string_view name);

// The same through folders in order (the current directory, then the
// installed data folder): the name is looked up in the first folder where it
// finds anything (the exact name, another spelling, or several); where none
// does, in the first folder, whose lookup then says it is missing.
DosNameLookup FindDosName(const std::vector<std::filesystem::path>& folders, std::string_view name);

// Equal under ASCII case folding only: DOS names are ASCII, and no locale
// applies (nor to the settings file's words).
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b);
inline bool SameDosName(std::string_view a, std::string_view b) {
  return SameIgnoringAsciiCase(a, b);
}

}  // namespace invtro
