#include "hosts/capture/screenshot.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "hosts/capture/png_writer.hpp"

namespace invtro {
namespace {

constexpr std::string_view kPrefix = "invtro_";
constexpr std::string_view kSuffix = ".png";

// The number in "invtro_NNNN.png", if the name is one of ours.
std::optional<unsigned long> CaptureNumber(std::string_view name) {
  if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(kSuffix)) {
    return std::nullopt;
  }
  const std::string_view digits =
      name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  unsigned long number = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

}  // namespace

std::filesystem::path NextCapturePath(const std::filesystem::path& directory) {
  unsigned long highest = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (const auto number = CaptureNumber(it->path().filename().string())) {
      highest = std::max(highest, *number);
    }
  }
  char name[48];
  std::snprintf(name, sizeof name, "invtro_%04lu.png", highest + 1);
  return directory / name;
}

std::optional<std::filesystem::path> WriteScreenshot(const std::filesystem::path& directory,
                                                     const PictureSnapshot& picture,
                                                     std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(directory, ec);
  if (ec) {
    error = "cannot create " + directory.string() + ": " + ec.message();
    return std::nullopt;
  }
  const std::filesystem::path path = NextCapturePath(directory);
  if (!WriteIndexedPng(path, picture.indices, picture.dac, error)) return std::nullopt;
  return path;
}

}  // namespace invtro
