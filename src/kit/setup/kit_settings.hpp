// The music kit's own settings: which device plays, at what mixing rate, in
// stereo or mono, with which interpolation. They live in a small text file in
// the user's configuration folder, written by the sound setup screen:
//
//   # comment lines start with '#'; blank lines are skipped
//   device = "Built-in Audio"   (quoted; "" the system default, "No sound" silence;
//                                \" \\ and \xHH escape inside the quotes)
//   mixing_rate = 22000         (11025, 22000, 32000, 44100 or 48000)
//   mode = stereo               (stereo or mono)
//   interpolation = sinc        (none, linear, cubic or sinc)
//
// Keys are lower case and each may appear once; a key left out keeps its
// current value. Values are case-insensitive, and a device name may also be
// written without quotes (taken as the text after '=', trimmed).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace invtro {

enum class Interpolation : std::uint8_t { None, Linear, Cubic, Sinc };

struct KitSettings {
  std::string device;      // "" = the system's default device; kNoSoundDevice = play silently
  int mixingRate = 22000;  // Hz, one of kKitMixingRates
  bool stereo = true;
  Interpolation interpolation = Interpolation::Sinc;

  friend bool operator==(const KitSettings&, const KitSettings&) = default;
};

inline constexpr std::string_view kNoSoundDevice = "No sound";
inline constexpr std::array<int, 5> kKitMixingRates = {11025, 22000, 32000, 44100, 48000};
// Files larger than this are not settings files; reading stops there.
inline constexpr std::size_t kMaxKitSettingsBytes = 64 * 1024;

// libopenmpt's interpolation filter length for each choice: 1, 2, 4, 8.
int InterpolationFilterLength(Interpolation interpolation);

// What KitSetDefaults sets: the default device, 22000 Hz, stereo, sinc.
KitSettings DefaultKitSettings();

// $XDG_CONFIG_HOME/invtro/sound.conf when that is an absolute path, else
// $HOME/.config/invtro/sound.conf (HOME falling back to the password
// database). Empty when no home folder is known at all.
std::filesystem::path KitSettingsPath();

// Reads the file over `settings` (system/input_file.hpp: regular files
// only, never waiting on a FIFO). A missing file changes nothing and returns
// no warning. A damaged or unreadable one (unknown key, bad value, bytes that
// are not text, a folder in its place, more than kMaxKitSettingsBytes) leaves
// `settings` untouched and returns a one-line warning naming the file.
std::optional<std::string> LoadKitSettings(const std::filesystem::path& path,
                                           KitSettings& settings);

// Writes `settings` to `path`, creating its folder, whole or not at all
// (system/output_file.hpp), so a reader never sees half a file. On failure
// returns false and sets `error` to one line.
bool SaveKitSettings(const std::filesystem::path& path, const KitSettings& settings,
                     std::string& error);

}  // namespace invtro
