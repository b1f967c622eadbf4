// SETUP on DOS: a text-mode screen (B800h, keys from the BIOS, int 16h) to
// choose the card (a Sound Blaster or a Gravis UltraSound), its port, IRQ
// and DMA channel and the Sound Blaster's mixing rate, saved beside the
// program in INVTRO.SET in the form of the card's own variable:
// "A220 I7 D1 R22000" (BLASTER's, the rate added) or
// "ULTRASND=240,3,3,11,11".
#pragma once

#include <cstdint>

#include "hosts/dos/kit_line.hpp"
#include "hosts/dos/sound_blaster.hpp"

namespace invtro::dos {

struct SoundSettings {
  bool ultrasound = false;
  // The Sound Blaster's, or the UltraSound's port, IRQ and DMA channel.
  BlasterSettings card{0x220, 7, 1};
  std::uint32_t rate = 22000;  // the Sound Blaster's
};

inline constexpr char kSoundSettingsFile[] = "INVTRO.SET";
// Rates the DSP's auto-init modes play on every card.
inline constexpr std::uint32_t kSoundRates[] = {11025, 16000, 22000};

enum class SettingsFile : std::uint8_t { kNone, kLoaded, kBadCard };
// kNone when the file is missing; kBadCard, with `problem` saying what is
// wrong, when it names no card. A bad rate gives kLoaded at the default
// rate, `problem` saying so.
SettingsFile LoadSoundSettings(SoundSettings& settings, KitLine& problem);
enum class SetupEnd : std::uint8_t { kLeft, kSaved, kNotSaved };
// kSaved when the user chose with Enter and the file was written, kNotSaved
// when it could not be (the choices are in `settings` all the same), kLeft
// after Esc.
SetupEnd RunCardSetup(SoundSettings& settings);

}  // namespace invtro::dos
