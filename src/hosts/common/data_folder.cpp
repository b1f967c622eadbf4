#include "hosts/common/data_folder.hpp"

#include <system_error>

namespace invtro {

std::filesystem::path InstalledDataFolder(const std::filesystem::path& executable) {
  return (executable.parent_path() / ".." / "share" / "invtro").lexically_normal();
}

std::optional<std::filesystem::path> ExecutablePath() {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || path.empty()) return std::nullopt;
  return path;
}

std::vector<std::filesystem::path> DataFolders() {
  std::vector<std::filesystem::path> folders{"."};
  if (const auto executable = ExecutablePath()) {
    std::filesystem::path installed = InstalledDataFolder(*executable);
    std::error_code ec;
    if (std::filesystem::is_directory(installed, ec)) folders.push_back(std::move(installed));
  }
  return folders;
}

}  // namespace invtro
