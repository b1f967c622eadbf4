// SETUP on DOS: a text-mode screen (B800h, keys from the BIOS, int 16h) to
// choose the Sound Blaster's port, IRQ and DMA channel and the mixing rate,
// saved beside the program in INVTRO.SET as "A220 I7 D1 R22000", the
// BLASTER variable's own form with the rate added.
#pragma once

#include <cstdint>

#include "hosts/dos/sound_blaster.hpp"

namespace invtro::dos {

struct SoundSettings {
  BlasterSettings card{0x220, 7, 1};
  std::uint32_t rate = 22000;
};

inline constexpr char kSoundSettingsFile[] = "INVTRO.SET";

// False when the file is missing or names no card.
bool LoadSoundSettings(SoundSettings& settings);
// Nonzero when the user saved with Enter, 0 when they left with Esc.
int RunSoundSetup(SoundSettings& settings);

}  // namespace invtro::dos
