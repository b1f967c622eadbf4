// Whether two names reach the same file: by the file's identity (device and
// inode) when both exist, so that links, "./" and a case-insensitive disk
// cannot hide it; else by the normalised absolute path, for files a run is
// about to create.
#pragma once

#include <filesystem>

namespace invtro {

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace invtro
