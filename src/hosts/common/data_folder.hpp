// Where the program finds its data files (the title picture and the module):
// first in the current folder, so that a user's own files win, then in the
// folder an installation puts them in, share/invtro beside the program's
// bin/ (for /usr/bin/invtro, /usr/share/invtro). The names are looked up in
// these folders by FindDosName (system/dos_name.hpp). On Windows the second is
// the program's own folder, where the zip puts them.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace invtro {

// <prefix>/share/invtro for a program at <prefix>/bin/NAME (on Windows the
// program's folder).
std::filesystem::path InstalledDataFolder(const std::filesystem::path& executable);

// The running program's own file, links resolved, where the system says
// (/proc/self/exe; on Windows GetModuleFileNameW); nothing elsewhere.
std::optional<std::filesystem::path> ExecutablePath();

// The folders to look in, in order: "." and, when it exists, the installed
// data folder of the running program.
std::vector<std::filesystem::path> DataFolders();

}  // namespace invtro
