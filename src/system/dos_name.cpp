#include "system/dos_name.hpp"

#include <algorithm>
#include <system_error>
#include <vector>

namespace invtro {
namespace fs = std::filesystem;

namespace {

char FoldAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return FoldAscii(x) == FoldAscii(y);
         });
}

DosNameLookup FindDosName(const fs::path& directory, std::string_view name) {
  DosNameLookup lookup;
  lookup.path = directory / name;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(lookup.path, ec))) return lookup;

  std::vector<std::string> matches;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string candidate = it->path().filename().string();
    if (SameDosName(candidate, name)) matches.push_back(candidate);
  }
  std::sort(matches.begin(), matches.end());
  const std::string asked(name);
  if (matches.size() == 1) {
    lookup.path = directory / matches.front();
    lookup.note = asked + ": not found; using " + matches.front() + " (names differ only in case)";
  } else if (matches.size() > 1) {
    lookup.error = asked + ": not found, and several files match it in any case:";
    for (std::size_t i = 0; i < matches.size(); ++i) {
      lookup.error += (i == 0 ? " " : ", ") + matches[i];
    }
  }
  return lookup;
}

DosNameLookup FindDosName(const std::vector<fs::path>& folders, std::string_view name) {
  for (const fs::path& folder : folders) {
    DosNameLookup lookup = FindDosName(folder, name);
    std::error_code ec;
    if (!lookup.error.empty() || fs::exists(fs::symlink_status(lookup.path, ec))) return lookup;
  }
  return FindDosName(folders.empty() ? fs::path(".") : folders.front(), name);
}

}  // namespace invtro
