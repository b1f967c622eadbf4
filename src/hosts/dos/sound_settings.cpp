// INVTRO.SET read back (blaster_setup.hpp): every program has it, whether or
// not it has SETUP's screen.
#include <array>
#include <string_view>

#include "hosts/dos/blaster_setup.hpp"
#include "hosts/dos/dos_calls.hpp"
#include "hosts/dos/ultrasound.hpp"

namespace invtro::dos {

// On kNone and kBadCard `settings` stays untouched, as everything is gathered in `loaded` first.
SettingsFile LoadSoundSettings(SoundSettings& settings, KitLine& problem) {
  std::array<char, 64> text{};
  const int file = OpenFile(kSoundSettingsFile);
  if (file == kNoHandle) return SettingsFile::kNone;
  const std::size_t size = ReadFile(file, text.data(), text.size() - 1);
  CloseFile(file);
  std::string_view value(text.data(), size);
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.remove_suffix(1);
  SoundSettings loaded;
  constexpr std::string_view kUltrasnd = "ULTRASND=";
  if (value.substr(0, kUltrasnd.size()) == kUltrasnd) {
    UltrasoundSettings gus;
    if (!ParseUltrasnd(value.substr(kUltrasnd.size()), gus, problem, kSoundSettingsFile)) {
      return SettingsFile::kBadCard;
    }
    loaded.ultrasound = true;
    // An UltraSound has no high DMA channel here, so highDma keeps its 0.
    loaded.card = BlasterSettings{gus.port, gus.irq, gus.dma};
    settings = loaded;
    return SettingsFile::kLoaded;
  }
  if (!ParseBlaster(value, loaded.card, &problem, kSoundSettingsFile))
    return SettingsFile::kBadCard;
  const std::size_t r = value.find(" R");
  if (r != std::string_view::npos) {
    // From "A220 I7 D1 R16000" this takes "R16000"; with no space after it, the oversized length
    // is clipped to the end of the text.
    const std::string_view item = value.substr(r + 1, value.find(' ', r + 1) - r - 1);
    std::uint32_t rate = 0;
    // A bare "R" has no digits and counts as a bad rate.
    bool digits = item.size() > 1;
    for (const char c : item.substr(1)) {
      // The limit is tested before each digit is added, so a seventh significant digit is refused
      // and `rate` cannot overflow.
      digits = digits && c >= '0' && c <= '9' && rate < 100000;
      if (digits) rate = rate * 10 + static_cast<std::uint32_t>(c - '0');
    }
    bool known = false;
    for (const std::uint32_t choice : kSoundRates) known = known || (digits && choice == rate);
    if (known) {
      loaded.rate = rate;
    } else {
      // A bad rate does not reject the card: loaded.rate keeps its default and the result is still
      // kLoaded, so `problem` can hold a message on success too.
      problem.NotA(kSoundSettingsFile, item, "a mixing rate (11025, 16000, 22000)");
      problem.Add(": 22000 Hz is played");
    }
  }
  settings = loaded;
  return SettingsFile::kLoaded;
}

}  // namespace invtro::dos
