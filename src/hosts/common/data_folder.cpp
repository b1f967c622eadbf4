/*
 * Lists the folders to search for data, the current one first; the second is worked out from the
 * running program's own path and left out if that fails.
 */
#include "hosts/common/data_folder.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

#include <string>
#include <system_error>

namespace invtro {

std::filesystem::path InstalledDataFolder(const std::filesystem::path& executable) {
#ifdef _WIN32
  // The zip keeps them beside invtro.exe.
  return executable.parent_path();
#else
  // Worked out on the text alone, without touching the disk: /usr/bin/invtro gives
  // /usr/bin/../share/invtro, then /usr/share/invtro.
  return (executable.parent_path() / ".." / "share" / "invtro").lexically_normal();
#endif
}

std::optional<std::filesystem::path> ExecutablePath() {
#ifdef _WIN32
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return std::nullopt;
    // A length equal to the buffer size means the path was cut off, so the buffer doubles and the
    // call is repeated.
    if (length < name.size()) return std::filesystem::path(name.substr(0, length));
    name.resize(name.size() * 2);
  }
#else
  std::error_code ec;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || path.empty()) return std::nullopt;
  return path;
#endif
}

std::vector<std::filesystem::path> DataFolders() {
  std::vector<std::filesystem::path> folders{"."};
  if (const auto executable = ExecutablePath()) {
    std::filesystem::path installed = InstalledDataFolder(*executable);
    std::error_code ec;
    // With `ec`, a folder that is missing or cannot be queried counts as false instead of
    // throwing.
    if (std::filesystem::is_directory(installed, ec)) folders.push_back(std::move(installed));
  }
  return folders;
}

}  // namespace invtro
