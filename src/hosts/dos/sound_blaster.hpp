// Sound Blaster output, mono through auto-init DMA: 8-bit on every card from
// the DSP 2.0 on (time constant 40h, block size 48h, output 1Ch), 16-bit on
// a 16 (DSP 4: rate 41h, output B6h):
//   base+6   DSP reset (1, wait, 0; the DSP answers AAh at base+A)
//   base+A   DSP read data; base+C DSP command/data (bit 7: busy);
//   base+E   read-buffer status (bit 7), reading it acknowledges an 8-bit
//            IRQ; base+F acknowledges a 16-bit one
//   DMA      8-bit controller: 0Ah mask, 0Bh mode, 0Ch flip-flop, the
//            channel's address, count and page ports; the 16-bit one at
//            D4h, D6h, D8h and C0h..CEh, counting words
//   IRQ      its vector (int 21h, AH=35h/25h), its bit at the PIC's mask
//            (21h or A1h), end of interrupt at 20h (and A0h)
// The card is named by the BLASTER variable ("A220 I7 D1 H5 ..."). The buffer
// is a ring of small blocks. The frame loop mixes ahead into the blocks the
// card has played, in small pieces while it waits for the retrace
// (MixAhead); as the card finishes a block, its IRQ finishes the next if
// the loop had no time to. Mixing everything from the IRQ would cost the
// same, but at moments the show cannot choose: inside a frame's work, or
// across the two lines of a retrace that the show's wait would then miss.
#pragma once

#include <cstdint>
#include <string_view>

namespace invtro::dos {

struct BlasterSettings {
  std::uint16_t port = 0;
  std::uint8_t irq = 0;
  std::uint8_t dma = 0;
  std::uint8_t highDma = 0;  // a 16's 16-bit channel (H5..H7), 0 for none
};

// False when a setting the card needs (A, I, D) is missing or out of range;
// H is optional.
bool ParseBlaster(std::string_view value, BlasterSettings& settings);
// The value of a variable in the program's environment (PSP:2Ch), if set.
bool EnvironmentVariable(std::string_view name, std::string_view& value);

// Fills `frames` mono samples, unsigned 8-bit or signed 16-bit; called from
// the frame loop's wait and the card's IRQ.
using SoundFill = void (*)(void* context, void* into, std::uint32_t frames, bool sixteenBit);

// Whether a DSP answers its reset at `port`.
bool SoundBlasterAnswers(std::uint16_t port);
// False, with nothing started, when no DSP answers or DOS has no memory for
// the buffer. A Sound Blaster 16 (DSP 4) named with its high DMA channel
// plays 16-bit samples at `rate`; the others 8-bit ones at the nearest rate
// their time constant gives (PlayingRate).
bool OpenSoundBlaster(const BlasterSettings& settings, std::uint32_t rate, SoundFill fill,
                      void* context);
std::uint32_t PlayingRate();
bool PlayingSixteenBit();
// The IRQs served so far (one a block of 128 frames), and how many of them
// had to finish the block the card went on to.
std::uint32_t SoundInterrupts();
std::uint32_t SoundLateFills();
// The IRQs that found the block the card went on to not mixed whole: the
// card played some of it before its sound was there.
std::uint32_t SoundUnderruns();
// Mixes one small piece ahead of the card; false when the whole ring is
// mixed already (or no card plays).
bool MixAhead();
void CloseSoundBlaster();

}  // namespace invtro::dos
