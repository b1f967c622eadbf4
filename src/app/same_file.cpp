#include "app/same_file.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <optional>
#include <system_error>
#include <tuple>

namespace invtro {
namespace fs = std::filesystem;
namespace {

#ifdef _WIN32
// Windows' identity of a file: its volume's serial number and its index there.
using Identity = std::tuple<DWORD, DWORD, DWORD>;

std::optional<Identity> IdentityOf(const fs::path& path) {
  // No access asked for: a file another program holds open still answers.
  const HANDLE file =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  if (!ok) return std::nullopt;
  return Identity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

// Windows' file names are the same names in any case.
bool SameName(const fs::path& a, const fs::path& b) {
  const std::wstring& left = a.native();
  const std::wstring& right = b.native();
  return CompareStringOrdinal(left.c_str(), static_cast<int>(left.size()), right.c_str(),
                              static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}
#else
using Identity = std::tuple<dev_t, ino_t>;

std::optional<Identity> IdentityOf(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return Identity{info.st_dev, info.st_ino};
}

bool SameName(const fs::path& a, const fs::path& b) {
  return a == b;
}
#endif

// As far as the system lets a name be resolved: a step that fails (no
// current folder any more, a folder that cannot be read) leaves the name as
// it was, never empty, so that two names are not the same for both failing.
fs::path Normalised(const fs::path& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  if (ec) return path.lexically_normal();
  const fs::path canonical = fs::weakly_canonical(absolute, ec);
  return (ec ? absolute : canonical).lexically_normal();
}

}  // namespace

bool SameFile(const fs::path& a, const fs::path& b) {
  const std::optional<Identity> first = IdentityOf(a);
  const std::optional<Identity> second = IdentityOf(b);
  if (first && second) return *first == *second;
  if (first.has_value() != second.has_value()) return false;
  return SameName(Normalised(a), Normalised(b));
}

}  // namespace invtro
