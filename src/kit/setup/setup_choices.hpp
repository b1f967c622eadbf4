// The sound setup's choices, shared by its two screens (the terminal's and
// the text screen's): the four settings with their options, the row the
// cursor is on, and what each key does to them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/setup/kit_settings.hpp"

namespace invtro {

struct SetupOption {
  std::string label;
  std::string note;  // one line about this option, shown under the settings
};

struct SetupRow {
  std::string_view name;
  std::vector<SetupOption> options;
  std::size_t selected = 0;
};

enum Row : std::size_t { kDeviceRow, kRateRow, kModeRow, kInterpolationRow, kRowCount };

// What the screen edits; turned back into KitSettings on confirm.
struct SetupChoices {
  std::vector<std::string> devices;  // parallel to rows[kDeviceRow].options
  std::vector<int> rates;            // parallel to rows[kRateRow].options
  std::array<SetupRow, kRowCount> rows;
  std::size_t row = kDeviceRow;
};

// The choices offered for `settings` and the system's playback devices:
// "System default" (device ""), each device once, a chosen device that is
// gone (kept, marked not found), and "No sound".
SetupChoices MakeSetupChoices(const KitSettings& settings,
                              const std::vector<std::string>& playbackDevices);
void ApplySetupChoices(const SetupChoices& choices, KitSettings& settings);

// Up/Down pick a setting, Left/Right change it, Enter confirms, Esc leaves.
enum class SetupKey : std::uint8_t { Up, Down, Left, Right, Confirm, Cancel };
enum class SetupStep : std::uint8_t { Going, Confirmed, Cancelled };
SetupStep ApplySetupKey(SetupChoices& choices, SetupKey key);

}  // namespace invtro
