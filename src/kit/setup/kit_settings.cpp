/*
 * Reads and writes the sound settings as a text of "key = value" lines, and works out where that
 * text is kept for the current user. Loading goes from the file's bytes through a line splitter to
 * one parser per key; the first fault ends it with a one-line message, and the caller's settings
 * change only if the whole text is good. Saving formats all the settings anew, so whatever else
 * the old text held is not carried over. The device name takes the most care: the writer escapes
 * what the reader decodes.
 */
#include "kit/setup/kit_settings.hpp"

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#else
#include <shlobj.h>
#include <windows.h>
#endif

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>
#include <vector>

#include "kit/setup/utf8.hpp"
#include "system/dos_name.hpp"
#include "system/input_file.hpp"
#include "system/output_file.hpp"

namespace invtro {
namespace {

namespace fs = std::filesystem;

// Reader and writer share these spellings. Keys are compared exactly, case included, unlike the
// mode and interpolation values.
constexpr std::string_view kKeyDevice = "device";
constexpr std::string_view kKeyRate = "mixing_rate";
constexpr std::string_view kKeyMode = "mode";
constexpr std::string_view kKeyInterpolation = "interpolation";

// Indexed by the numeric value of Interpolation in both directions, so the order here must match
// the enumerators.
constexpr std::string_view kInterpolationNames[] = {"none", "linear", "cubic", "sinc"};

// Returns a view into the same characters, valid only as long as the text passed in.
std::string_view Trim(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

// A character that shows as nothing, or as a plain space, in a terminal:
// the byte order mark, zero-width and direction marks, separators.
bool Invisible(char32_t c) {
  return c == 0xA0 || c == 0xAD || c == 0xFEFF || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202F) || (c >= 0x2060 && c <= 0x206F);
}

// A piece of the file quoted back in a warning: short, already known to be
// UTF-8 without control characters, and with every invisible character
// written out ("<U+FEFF>"), so that the quote shows what is there.
std::string Quoted(std::string_view text) {
  // Counted in bytes of the source text, not in characters on screen. The test comes before each
  // sequence and none is split, so a four-byte one that starts at 39 is still shown whole.
  constexpr std::size_t kMaxShown = 40;
  std::string quoted = "\"";
  std::size_t shown = 0;
  while (!text.empty() && shown < kMaxShown) {
    // At least 1, so that the loop moves on even where no sequence is recognised.
    const std::size_t length = std::max<std::size_t>(Utf8SequenceLength(text), 1);
    char32_t c = static_cast<unsigned char>(text[0]);
    if (length > 1) {
      // Strips the length marker from the lead byte; each later byte then adds six bits. EF BB BF
      // has length 3: EF & 0F gives F, then 3FB, then FEFF.
      c &= 0x7Fu >> length;
      for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (text[i] & 0x3F);
    }
    if (Invisible(c)) {
      char name[16];
      std::snprintf(name, sizeof name, "<U+%04X>", static_cast<unsigned>(c));
      quoted += name;
    } else {
      quoted += text.substr(0, length);
    }
    shown += length;
    text.remove_prefix(length);
  }
  if (!text.empty()) quoted += "...";
  return quoted + '"';
}

// The mark some editors (Windows' Notepad) put before the text.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Returns -1 for anything but a hex digit; ParseDevice tests for that before it uses the value.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a device value: a quoted string with \" \\ \xHH escapes, or bare text.
std::optional<std::string> ParseDevice(std::string_view value, std::string& device) {
  // Bare text is taken literally, backslashes included, and an empty value gives an empty name.
  if (value.empty() || value.front() != '"') {
    device = std::string(value);
    return std::nullopt;
  }
  // Collected apart, so `device` stays as it was if a fault turns up later in the value.
  std::string result;
  std::size_t i = 1;
  for (;; ++i) {
    if (i >= value.size()) return "the device name has no closing quote";
    const char c = value[i];
    if (c == '"') break;
    if (c != '\\') {
      result += c;
      continue;
    }
    if (i + 1 >= value.size()) return "the device name has no closing quote";
    const char escaped = value[++i];
    if (escaped == '"' || escaped == '\\') {
      result += escaped;
    } else if (escaped == 'x' && i + 2 < value.size() && HexDigit(value[i + 1]) >= 0 &&
               HexDigit(value[i + 2]) >= 0) {
      // \x41 gives 4 * 16 + 1 = 65, an "A". The file's UTF-8 and control character checks saw only
      // the escape, so a name can hold any byte this way.
      result += static_cast<char>(HexDigit(value[i + 1]) * 16 + HexDigit(value[i + 2]));
      // Skips the first digit and lands on the second; the loop's own step moves past it.
      i += 2;
    } else {
      return "the device name has an unknown escape \\" + std::string(1, escaped);
    }
  }
  // `i` stands on the closing quote here, so it must be the last character of the value.
  if (i + 1 != value.size()) return "text after the device name's closing quote";
  device = std::move(result);
  return std::nullopt;
}

// Returns nothing on success, otherwise the fault without its line number, which the caller adds.
// A field is written only once its value has been accepted.
std::optional<std::string> ParseSetting(std::string_view key, std::string_view value,
                                        KitSettings& settings) {
  if (key == kKeyDevice) return ParseDevice(value, settings.device);
  if (key == kKeyRate) {
    int rate = 0;
    // from_chars stops at the first character that does not fit, so "44100Hz" parses as 44100;
    // comparing `end` with the value's end is what refuses it.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), rate);
    const bool known =
        error == std::errc() && end == value.data() + value.size() &&
        std::find(kKitMixingRates.begin(), kKitMixingRates.end(), rate) != kKitMixingRates.end();
    if (!known) {
      return "mixing rate " + Quoted(value) + " is not 11025, 22000, 32000, 44100 or 48000";
    }
    settings.mixingRate = rate;
    return std::nullopt;
  }
  if (key == kKeyMode) {
    if (SameIgnoringAsciiCase(value, "stereo")) {
      settings.stereo = true;
    } else if (SameIgnoringAsciiCase(value, "mono")) {
      settings.stereo = false;
    } else {
      return "mode " + Quoted(value) + " is not stereo or mono";
    }
    return std::nullopt;
  }
  if (key == kKeyInterpolation) {
    for (std::size_t i = 0; i < std::size(kInterpolationNames); ++i) {
      if (SameIgnoringAsciiCase(value, kInterpolationNames[i])) {
        settings.interpolation = static_cast<Interpolation>(i);
        return std::nullopt;
      }
    }
    return "interpolation " + Quoted(value) + " is not none, linear, cubic or sinc";
  }
  return "unknown setting " + Quoted(key);
}

// Reads the whole text into `settings`; on a fault returns what and where.
std::optional<std::string> ParseKitSettings(std::string_view text, KitSettings& settings) {
  // Must come first: Quoted relies on valid UTF-8 when it cuts and decodes pieces of this text.
  if (!IsValidUtf8(text)) return "it holds bytes that are not UTF-8 text";
  // Left in place, the mark would become part of the first line, and neither a key nor a "#" would
  // be recognised there.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::vector<std::string_view> seen;
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t lineEnd = text.find('\n');
    std::string_view line = text.substr(0, lineEnd);
    // The last line may lack its newline; then everything left is taken, and the loop ends.
    text.remove_prefix(lineEnd == std::string_view::npos ? text.size() : lineEnd + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    const auto where = [&](const std::string& what) {
      return "line " + std::to_string(lineNumber) + ": " + what;
    };
    // Runs before comments are skipped, so they are held to it too. The cast matters where char is
    // signed: bytes from 0x80 up would be negative and count as control characters.
    const bool control = std::any_of(line.begin(), line.end(), [](char c) {
      return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F;
    });
    if (control) return where("control characters");
    line = Trim(line);
    // "#" starts a comment only at the head of a line; after a value it belongs to the value.
    if (line.empty() || line.front() == '#') continue;

    // Splits at the first "=", so a device name may itself contain one.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return where("no '=' in " + Quoted(line));
    const std::string_view key = Trim(line.substr(0, equals));
    const std::string_view value = Trim(line.substr(equals + 1));
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
      return where(Quoted(key) + " is set twice");
    }
    seen.push_back(key);
    // Earlier lines have already been stored by now, so on a fault `settings` may be half filled;
    // LoadKitSettings passes a copy for this reason.
    if (auto fault = ParseSetting(key, value, settings)) return where(*fault);
  }
  return std::nullopt;
}

// A file name inside a one-line message: control characters would break the line.
std::string Printable(const fs::path& path) {
  std::string text = path.string();
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}

std::string Ignored(const fs::path& path, const std::string& why) {
  return "Sound settings file " + Printable(path) + " ignored (" + why + "); using the defaults.";
}

// The device name as written: quoted, with every byte that is not plain
// printable UTF-8 escaped so that any name reads back unchanged.
std::string QuoteDevice(std::string_view name) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < name.size()) {
    // Bytes are tried in order: quote and backslash get a backslash, printable ASCII goes as it
    // is, a whole UTF-8 sequence is copied together, and anything left becomes \xHH, one byte at a
    // time. Byte 07 is written as \x07.
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += name[i++];
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += name[i++];
    } else if (const std::size_t length = Utf8SequenceLength(name.substr(i));
               byte >= 0x80 && length > 0) {
      out += name.substr(i, length);
      i += length;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
      ++i;
    }
  }
  return out + "\"";
}

std::string FormatKitSettings(const KitSettings& settings) {
  std::string text =
      "# invtro sound settings, written by the sound setup (start invtro with SETUP).\n"
      "# One \"key = value\" a line; lines starting with # are comments.\n"
      "#   device        \"name\" of the output device in quotes; \"\" for the system's\n"
      "#                 default device, \"No sound\" to play without sound\n"
      "#   mixing_rate   11025, 22000, 32000, 44100 or 48000 (Hz)\n"
      "#   mode          stereo or mono\n"
      "#   interpolation none, linear, cubic or sinc\n";
  text += std::string(kKeyDevice) + " = " + QuoteDevice(settings.device) + "\n";
  text += std::string(kKeyRate) + " = " + std::to_string(settings.mixingRate) + "\n";
  text += std::string(kKeyMode) + " = " + (settings.stereo ? "stereo" : "mono") + "\n";
  const auto interpolation = static_cast<std::size_t>(settings.interpolation);
  // The clamp keeps the index inside the table: a value past the last name is written as "sinc".
  text += std::string(kKeyInterpolation) + " = " +
          std::string(kInterpolationNames[std::min(interpolation, std::size_t{3})]) + "\n";
  return text;
}

}  // namespace

int InterpolationFilterLength(Interpolation interpolation) {
  switch (interpolation) {
    case Interpolation::None:
      return 1;
    case Interpolation::Linear:
      return 2;
    case Interpolation::Cubic:
      return 4;
    case Interpolation::Sinc:
      break;
  }
  // Reached by Sinc and by any value outside the enumeration.
  return 8;
}

KitSettings DefaultKitSettings() {
  return KitSettings{};
}

#ifdef _WIN32
// The settings file's place on Windows.
#include "kit/setup/kit_settings_windows.inl"
#else
constexpr const char* kNoSettingsFolder =
    "No folder for the sound settings: neither XDG_CONFIG_HOME nor HOME is set.";

// Tries XDG_CONFIG_HOME, then HOME, then the user database. With HOME=/home/user the result is
// /home/user/.config/invtro/sound.conf. An empty path means no folder was found; loading then does
// nothing, and saving reports it.
fs::path KitSettingsPath() {
  const fs::path leaf = fs::path("invtro") / "sound.conf";
  // Relative values are ignored, as the XDG base directory rules ask.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
    if (fs::path(config).is_absolute()) return fs::path(config) / leaf;
  }
  fs::path home;
  if (const char* value = std::getenv("HOME"); value && *value) {
    home = value;
  } else {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // A user without an entry gives 0 with `found` null, so both are tested. pw_dir points into
    // `buffer`, hence the copy into `home` before that goes away.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir) {
      home = found->pw_dir;
    }
  }
  if (home.empty()) return {};
  return home / ".config" / leaf;
}

#endif

// Returns a message only if a file was there and could not be used. No path, a missing file and a
// good file all return nothing; keys the file leaves out keep the caller's values.
std::optional<std::string> LoadKitSettings(const fs::path& path, KitSettings& settings) {
  if (path.empty()) return std::nullopt;
  InputFile file;
  if (!file.Open(path)) {
    // A link to nothing is a file the user meant to have, not a missing one.
    std::error_code ec;
    if (file.Missing() && fs::is_symlink(fs::symlink_status(path, ec))) {
      return Ignored(path, "it is a link to " + Printable(fs::read_symlink(path, ec)) +
                               ", which is not there");
    }
    if (file.Missing()) return std::nullopt;
    return Ignored(path, "cannot be read: " + file.Problem());
  }
  // One byte more than allowed: if that byte gets filled, the file is too large, with no need to
  // ask for its size.
  std::string text(kMaxKitSettingsBytes + 1, '\0');
  const std::size_t length = file.Read({reinterpret_cast<std::uint8_t*>(text.data()), text.size()});
  // Tested before the length, as a read that failed part way could otherwise pass for a short
  // file.
  if (!file.Problem().empty()) return Ignored(path, "cannot be read: " + file.Problem());
  if (length > kMaxKitSettingsBytes) return Ignored(path, "it is larger than 64 KiB");
  text.resize(length);

  KitSettings read = settings;
  if (auto fault = ParseKitSettings(text, read)) return Ignored(path, *fault);
  settings = std::move(read);
  return std::nullopt;
}

bool SaveKitSettings(const fs::path& path, const KitSettings& settings, std::string& error) {
  if (path.empty()) {
    error = kNoSettingsFolder;
    return false;
  }
  // A folder that cannot be made shows as the file's failure to open, in
  // the writer's words.
  std::error_code ignored;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ignored);
  const std::string text = FormatKitSettings(settings);
  OutputFile file;
  std::string why;
  // The chain stops at the first failure, so Commit runs only after the whole text was written.
  // Write has no `why` argument; its reason is fetched from the file below.
  if (!file.Open(path, why) ||
      !file.Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}) ||
      !file.Commit(why)) {
    if (why.empty()) why = file.Error();
    error = "Cannot save the sound settings: " + why;
    return false;
  }
  return true;
}

}  // namespace invtro
