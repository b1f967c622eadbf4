/*
 * Turns a small "key = value" text into WindowOptions and back. Loading checks the file's kind and
 * size, reads it whole and hands the text to the parser, which works on a copy of the options and
 * stores it only once the whole text has proved good. Saving formats the options and writes them
 * through OutputFile. Both directions share the same name tables, which keeps the written words
 * and the accepted ones in step. A problem in loading comes back as a warning, with the options as
 * they were.
 */
#include "hosts/sdl/video_settings.hpp"

#include <algorithm>
#include <fstream>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "kit/setup/kit_settings.hpp"
#include "system/output_file.hpp"

namespace invtro {
namespace {

namespace fs = std::filesystem;

// Larger than any settings file; reading stops there.
constexpr std::uintmax_t kMaxVideoSettingsBytes = 4096;

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // A file with CRLF line ends leaves '\r' at the end of each line, since the parser splits at
  // '\n' only.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    // ASCII only and independent of the locale; other bytes pass unchanged.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return lower;
}

template <typename T>
using Names = std::span<const std::pair<std::string_view, T>>;

constexpr std::pair<std::string_view, bool> kYesNo[] = {{"yes", true}, {"no", false}};
constexpr std::pair<std::string_view, ScalingMode> kScalings[] = {{"sharp", ScalingMode::Sharp},
                                                                  {"integer", ScalingMode::Integer},
                                                                  {"nearest", ScalingMode::Nearest},
                                                                  {"linear", ScalingMode::Linear}};
constexpr std::pair<std::string_view, AspectMode> kAspects[] = {{"4:3", AspectMode::FourThree},
                                                                {"square", AspectMode::Square},
                                                                {"stretch", AspectMode::Stretch}};

template <typename T>
std::optional<T> Lookup(Names<T> names, std::string_view word) {
  for (const auto& [name, value] : names) {
    if (name == word) return value;
  }
  return std::nullopt;
}

template <typename T>
std::string_view NameOf(Names<T> names, T value) {
  for (const auto& [name, v] : names) {
    if (v == value) return name;
  }
  // Reached only by a value without a row in the table: a new mode needs its row there, or the
  // saved line would have an empty value, which Lookup refuses.
  return "";
}

}  // namespace

fs::path VideoSettingsPath() {
  const fs::path sound = KitSettingsPath();
  if (sound.empty()) return {};
  return sound.parent_path() / "video.conf";
}

std::optional<std::string> ParseVideoSettings(std::string_view text, WindowOptions& options) {
  WindowOptions read = options;
  std::vector<std::string> seen;
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = Trim(text.substr(0, end));
    // The newline goes too, if there is one. For "window = 1280x960" as a last line without a
    // newline, end is 17 and min(18, 17) removes just the 17 characters, as remove_prefix must not
    // go past the size.
    text.remove_prefix(std::min(end + 1, text.size()));
    ++lineNumber;
    // A '#' counts only at the start of a line: "aspect = square # x" gives the value "square #
    // x", which is refused.
    if (line.empty() || line.front() == '#') continue;
    const std::string at = "line " + std::to_string(lineNumber) + ": ";
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return at + "no '=' in it";
    // Keys are compared as written and only values are lowered, so "Scaling" is unknown while
    // "Sharp" is good.
    const std::string key(Trim(line.substr(0, eq)));
    const std::string value = Lower(Trim(line.substr(eq + 1)));
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) return at + key + " given twice";
    seen.push_back(key);
    bool good = false;
    if (key == "fullscreen") {
      const auto fullscreen = Lookup<bool>(kYesNo, value);
      if (fullscreen) read.fullscreen = *fullscreen;
      good = fullscreen.has_value();
    } else if (key == "scaling") {
      const auto scaling = Lookup<ScalingMode>(kScalings, value);
      if (scaling) read.scaling = *scaling;
      good = scaling.has_value();
    } else if (key == "aspect") {
      const auto aspect = Lookup<AspectMode>(kAspects, value);
      if (aspect) read.aspect = *aspect;
      good = aspect.has_value();
    } else if (key == "window") {
      const auto size = ParseWindowSize(value);
      if (size) read.size = *size;
      good = size.has_value();
    } else {
      return at + "unknown setting '" + key + "'";
    }
    if (!good) return at + "'" + value + "' is no value for " + key;
  }
  options = read;
  return std::nullopt;
}

std::optional<std::string> LoadVideoSettings(const fs::path& path, WindowOptions& options) {
  if (path.empty()) return std::nullopt;
  const auto ignored = [&](const std::string& why) {
    return path.string() + " is ignored: " + why;
  };
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  // Tested before ec, because status may set ec for a missing file as well, and that is no fault
  // here.
  if (status.type() == fs::file_type::not_found) return std::nullopt;
  // Not opened unless a plain file: a FIFO in its place would stall the start.
  if (ec) return ignored(ec.message());
  if (status.type() != fs::file_type::regular) return ignored("it is not a regular file");
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return ignored(ec.message());
  if (size > kMaxVideoSettingsBytes) return ignored("it is larger than 4 KiB");
  std::ifstream in(path, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  // Fails as well when the open failed or the file shrank since its size was taken; an empty file
  // reads zero bytes and passes, changing nothing.
  if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) {
    return ignored("it cannot be read");
  }
  if (auto fault = ParseVideoSettings(text, options)) return ignored(*fault);
  return std::nullopt;
}

std::string FormatVideoSettings(const WindowOptions& options) {
  std::string text = "# invtro's window, as the last run left it\n";
  text += "fullscreen = " + std::string(NameOf<bool>(kYesNo, options.fullscreen)) + "\n";
  text += "scaling = " + std::string(NameOf<ScalingMode>(kScalings, options.scaling)) + "\n";
  text += "aspect = " + std::string(NameOf<AspectMode>(kAspects, options.aspect)) + "\n";
  // Without a size no line is written, so a later load leaves the size as its caller set it.
  if (options.size) {
    text += "window = " + std::to_string(options.size->width) + "x" +
            std::to_string(options.size->height) + "\n";
  }
  return text;
}

bool SaveVideoSettings(const fs::path& path, const WindowOptions& options, std::string& error) {
  if (path.empty()) {
    error = "no folder for the video settings: neither XDG_CONFIG_HOME nor HOME is set";
    return false;
  }
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) {
    error = "cannot create " + path.parent_path().string() + ": " + ec.message();
    return false;
  }
  const std::string text = FormatVideoSettings(options);
  OutputFile file;
  // Each step runs only if the one before it succeeded, so Commit is not reached after a failed
  // write.
  return file.Open(path, error) &&
         file.Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())) &&
         file.Commit(error);
}

}  // namespace invtro
