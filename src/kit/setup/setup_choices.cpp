/*
 * Turns the settings and the playback device names into four rows of options, moves a selected
 * index in each as keys arrive, and turns the indexes back into settings. Rows hold display text;
 * the values behind the device and rate rows sit in parallel lists, while mode and interpolation
 * are read from the index itself. MakeSetupChoices must fill the choices first, since the other
 * functions index them unchecked. Keys change the choices alone, so the settings stay as they were
 * until ApplySetupChoices is called.
 */
#include "kit/setup/setup_choices.hpp"

#include <algorithm>
#include <utility>

namespace invtro {

SetupChoices MakeSetupChoices(const KitSettings& settings,
                              const std::vector<std::string>& playbackDevices) {
  SetupChoices choices;
  SetupRow& device = choices.rows[kDeviceRow];
  device.name = "Output device";
  // Pushes value and option together, so one index fits both lists. The value stays apart from the
  // label because the two can differ, as with "System default", whose value is "".
  const auto addDevice = [&](std::string value, std::string label, std::string note) {
    choices.devices.push_back(std::move(value));
    device.options.push_back({std::move(label), std::move(note)});
  };
  addDevice("", "System default", "Plays on the device the system uses by default.");
  std::vector<std::string> listed;
  for (const std::string& name : playbackDevices) {
    // "" and "No sound" have their own entries; a name given twice shows once.
    if (name.empty() || name == kNoSoundDevice) continue;
    if (std::find(listed.begin(), listed.end(), name) != listed.end()) continue;
    listed.push_back(name);
  }
  // Runs after the filtering because each note needs the final count: names A, A, B give "1 of 2"
  // and "2 of 2".
  for (std::size_t i = 0; i < listed.size(); ++i) {
    addDevice(listed[i], listed[i],
              "Playback device " + std::to_string(i + 1) + " of " + std::to_string(listed.size()) +
                  " on this system.");
  }
  const bool known = settings.device.empty() || settings.device == kNoSoundDevice ||
                     std::find(listed.begin(), listed.end(), settings.device) != listed.end();
  if (!known) {
    // A device chosen earlier and not plugged in now stays choosable.
    addDevice(settings.device, settings.device + " (not found)",
              "Chosen before but not present now; kept if you confirm.");
  }
  addDevice(std::string(kNoSoundDevice), std::string(kNoSoundDevice),
            "The show runs silently, without music.");
  // The search cannot miss: "", "No sound", a listed name and a missing one have each been added
  // by now.
  device.selected = static_cast<std::size_t>(
      std::find(choices.devices.begin(), choices.devices.end(), settings.device) -
      choices.devices.begin());

  SetupRow& rate = choices.rows[kRateRow];
  rate.name = "Mixing rate";
  choices.rates.assign(kKitMixingRates.begin(), kKitMixingRates.end());
  if (std::find(choices.rates.begin(), choices.rates.end(), settings.mixingRate) ==
      choices.rates.end()) {
    // Inserting at the upper bound keeps the rates ascending, so Right always raises the rate:
    // 24000 lands at index 2, between 22000 and 32000.
    choices.rates.insert(
        std::upper_bound(choices.rates.begin(), choices.rates.end(), settings.mixingRate),
        settings.mixingRate);
  }
  for (const int hz : choices.rates) {
    std::string note = "Mixes " + std::to_string(hz) + " samples a second";
    if (hz == 22000) note += ", the kit's standard rate";
    if (hz < 22000) note += ", the least work and the dullest sound";
    if (hz == 44100) note += ", as on a CD";
    if (hz == 48000) note += ", most devices' own rate";
    rate.options.push_back({std::to_string(hz) + " Hz", note + "."});
  }
  rate.selected = static_cast<std::size_t>(
      std::find(choices.rates.begin(), choices.rates.end(), settings.mixingRate) -
      choices.rates.begin());

  SetupRow& mode = choices.rows[kModeRow];
  mode.name = "Output mode";
  mode.options = {{"Stereo", "Two channels, with the music's panning."},
                  {"Mono", "One channel, both sides mixed together."}};
  mode.selected = settings.stereo ? 0 : 1;

  SetupRow& interpolation = choices.rows[kInterpolationRow];
  interpolation.name = "Interpolation";
  // The order must match the Interpolation enum, whose values serve as indexes here and are cast
  // back in ApplySetupChoices.
  interpolation.options = {{"None", "Nearest sample: crisp and raw, the least work."},
                           {"Linear", "Two-point interpolation: a little smoother."},
                           {"Cubic", "Four-point interpolation: smooth."},
                           {"Sinc", "Eight-point windowed sinc: the smoothest sound."}};
  // A value beyond the enum's last falls back to index 3, Sinc, keeping the index inside the
  // options.
  interpolation.selected =
      std::min(static_cast<std::size_t>(settings.interpolation), std::size_t{3});
  return choices;
}

void ApplySetupChoices(const SetupChoices& choices, KitSettings& settings) {
  settings.device = choices.devices[choices.rows[kDeviceRow].selected];
  settings.mixingRate = choices.rates[choices.rows[kRateRow].selected];
  settings.stereo = choices.rows[kModeRow].selected == 0;
  settings.interpolation = static_cast<Interpolation>(choices.rows[kInterpolationRow].selected);
}

SetupStep ApplySetupKey(SetupChoices& choices, SetupKey key) {
  SetupRow& row = choices.rows[choices.row];
  switch (key) {
    case SetupKey::Up:
      // The cursor stops at the ends instead of wrapping; the test also keeps the unsigned index
      // from going below zero.
      if (choices.row > 0) --choices.row;
      break;
    case SetupKey::Down:
      if (choices.row + 1 < kRowCount) ++choices.row;
      break;
    case SetupKey::Left:
      if (row.selected > 0) --row.selected;
      break;
    case SetupKey::Right:
      // Adding one to the index, rather than subtracting one from the size, stays correct even for
      // an empty list.
      if (row.selected + 1 < row.options.size()) ++row.selected;
      break;
    case SetupKey::Confirm:
      return SetupStep::Confirmed;
    case SetupKey::Cancel:
      return SetupStep::Cancelled;
  }
  return SetupStep::Going;
}

}  // namespace invtro
