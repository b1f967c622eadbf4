/*
 * Chooses a folder for screenshots, numbers the next file in it and writes the picture there as an
 * indexed PNG. ScreenshotFolder works out the folder from the environment without creating it.
 * WriteScreenshot takes a folder, creates it if needed, then asks NextCapturePath for a name. No
 * counter is kept: the number comes from the names in the folder at each call.
 */
#include "hosts/capture/screenshot.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>

#include "hosts/capture/png_writer.hpp"

namespace invtro {
namespace {

constexpr std::string_view kPrefix = "invtro_";
constexpr std::string_view kSuffix = ".png";

// The number in "invtro_NNNN.png", if the name is one of ours.
std::optional<unsigned long> CaptureNumber(std::string_view name) {
  // At least one character must stand between prefix and suffix, so "invtro_.png" is refused; the
  // length test also keeps the subtraction below from wrapping.
  if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(kSuffix)) {
    return std::nullopt;
  }
  const std::string_view digits =
      name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  unsigned long number = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // The whole middle part must be a number that fits: "12b" stops early at the b, and a value too
  // large sets ec.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

#ifndef _WIN32
// XDG_PICTURES_DIR as user-dirs.dirs sets it: a line XDG_PICTURES_DIR="..."
// whose value is "$HOME/..." or an absolute path.
std::filesystem::path PicturesFromUserDirs(const std::filesystem::path& home) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, as an unset one is.
  const std::filesystem::path folder =
      config != nullptr && std::filesystem::path(config).is_absolute() ? config : home / ".config";
  // If the file cannot be opened, the first getline fails and the empty path tells the caller to
  // use its default.
  std::ifstream in(folder / "user-dirs.dirs");
  constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with(kKey) || !line.ends_with('"')) continue;
    std::string value = line.substr(kKey.size(), line.size() - kKey.size() - 1);
    // Drops the six characters of "$HOME/", slash included: joining a path that starts with a
    // slash would discard home.
    if (value.starts_with("$HOME/")) return home / value.substr(6);
    if (std::filesystem::path(value).is_absolute()) return value;
  }
  return {};
}
#endif

}  // namespace

std::optional<std::filesystem::path> ScreenshotFolder(std::string& error) {
#ifdef _WIN32
  const wchar_t* profile = _wgetenv(L"USERPROFILE");
  if (profile == nullptr || *profile == 0) {
    error = "no folder for screenshots: USERPROFILE is not set";
    return std::nullopt;
  }
  return std::filesystem::path(profile) / "Pictures" / "invtro";
#else
  if (const char* pictures = std::getenv("XDG_PICTURES_DIR");
      pictures != nullptr && std::filesystem::path(pictures).is_absolute()) {
    return std::filesystem::path(pictures) / "invtro";
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == 0) {
    error = "no folder for screenshots: neither XDG_PICTURES_DIR nor HOME is set";
    return std::nullopt;
  }
  std::filesystem::path pictures = PicturesFromUserDirs(home);
  // Reached when user-dirs.dirs is absent or names no usable folder.
  if (pictures.empty()) pictures = std::filesystem::path(home) / "Pictures";
  return pictures / "invtro";
#endif
}

std::filesystem::path NextCapturePath(const std::filesystem::path& directory) {
  unsigned long highest = 0;
  std::error_code ec;
  // The error_code forms do not throw on a folder that cannot be read: ec ends the loop, and a
  // missing folder leaves highest at 0.
  for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (const auto number = CaptureNumber(it->path().filename().string())) {
      // Compared as numbers, since by name 10000 would sort before 9999.
      highest = std::max(highest, *number);
    }
  }
  char name[48];
  // The width is a minimum: 9 gives 0010 next, and 9999 gives 10000.
  std::snprintf(name, sizeof name, "invtro_%04lu.png", highest + 1);
  return directory / name;
}

std::optional<std::filesystem::path> WriteScreenshot(const std::filesystem::path& directory,
                                                     const PictureSnapshot& picture,
                                                     std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(directory, ec);
  // A folder that already exists is no error here, though create_directories then returns false,
  // so ec decides.
  if (ec) {
    error = "cannot create " + directory.string() + ": " + ec.message();
    return std::nullopt;
  }
  const std::filesystem::path path = NextCapturePath(directory);
  if (!WriteIndexedPng(path, picture.width, picture.height, picture.indices, picture.dac, error,
                       true)) {
    return std::nullopt;
  }
  return path;
}

}  // namespace invtro
