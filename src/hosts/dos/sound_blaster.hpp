// Sound Blaster output, 8-bit mono through auto-init DMA (every card from
// the DSP 2.0 on, the Pro and the 16 included):
//   base+6   DSP reset (1, wait, 0; the DSP answers AAh at base+A)
//   base+A   DSP read data; base+C DSP command/data (bit 7: busy);
//   base+E   read-buffer status (bit 7), reading it acknowledges the IRQ
//   DMA      8-bit controller: 0Ah mask, 0Bh mode, 0Ch flip-flop, the
//            channel's address, count and page ports
//   IRQ      its vector (int 21h, AH=35h/25h), its bit at the PIC's mask
//            (21h or A1h), end of interrupt at 20h (and A0h)
// The card is named by the BLASTER variable ("A220 I7 D1 ..."). The buffer
// has two halves; as the card finishes one, its IRQ has the other refilled.
#pragma once

#include <cstdint>
#include <string_view>

namespace invtro::dos {

struct BlasterSettings {
  std::uint16_t port = 0;
  std::uint8_t irq = 0;
  std::uint8_t dma = 0;
};

// False when a setting the card needs (A, I, D) is missing or out of range.
bool ParseBlaster(std::string_view value, BlasterSettings& settings);
// The value of a variable in the program's environment (PSP:2Ch), if set.
bool EnvironmentVariable(std::string_view name, std::string_view& value);

// Fills `bytes` unsigned 8-bit samples; called from the card's IRQ.
using SoundFill = void (*)(void* context, std::uint8_t* into, std::uint32_t bytes);

// False, with nothing started, when no DSP answers or DOS has no memory for
// the buffer. The rate the card plays is the nearest its time constant
// gives (PlayingRate).
bool OpenSoundBlaster(const BlasterSettings& settings, std::uint32_t rate, SoundFill fill,
                      void* context);
std::uint32_t PlayingRate();
// The IRQs served so far.
std::uint32_t SoundInterrupts();
void CloseSoundBlaster();

}  // namespace invtro::dos
