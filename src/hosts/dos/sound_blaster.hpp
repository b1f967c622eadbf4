// Sound Blaster output through auto-init DMA, in stereo where the card has
// it: the plain card (DSP 2) 8-bit mono (time constant 40h, block size 48h,
// output 1Ch); the Pro (DSP 3) 8-bit stereo, its mixer's register 0Eh
// switched to stereo and the high-speed output (90h) where the rate needs
// it; the 16 (DSP 4) 16-bit stereo on its high DMA channel (rate 41h,
// output B6h), else 8-bit stereo (C6h):
//   base+4/5 mixer index and data
//   base+6   DSP reset (1, wait, 0; the DSP answers AAh at base+A)
//   base+A   DSP read data; base+C DSP command/data (bit 7: busy);
//   base+E   read-buffer status (bit 7), reading it acknowledges an 8-bit
//            IRQ; base+F acknowledges a 16-bit one
// The card is named by the BLASTER variable ("A220 I7 D1 H5 ..."), or found
// at the usual ports. The buffer is a ring of small blocks. The frame loop
// mixes ahead into the blocks the card has played, in small pieces while it
// waits for the retrace (MixAhead); as the card finishes a block, its IRQ
// finishes the next if the loop had no time to. Mixing everything from the
// IRQ would cost the same, but at moments the show cannot choose: inside a
// frame's work, or across the two lines of a retrace that the show's wait
// would then miss.
#pragma once

#include <cstdint>
#include <string_view>

#include "hosts/dos/kit_line.hpp"
#include "hosts/dos/music_source.hpp"

namespace invtro::dos {

struct BlasterSettings {
  std::uint16_t port = 0;
  std::uint8_t irq = 0;
  std::uint8_t dma = 0;
  std::uint8_t highDma = 0;  // a 16's 16-bit channel (H5..H7), 0 for none
};

// False when a setting the card needs (A, I, D) is missing or one that is
// there (H too) is out of range; `problem` then says which, as
// "NAME: "I99" is not an IRQ (2..15)". Letters the card does not need are
// passed over.
bool ParseBlaster(std::string_view value, BlasterSettings& settings, KitLine* problem,
                  std::string_view name);

// Fills `frames` frames as the card takes them; called from the frame
// loop's wait and the card's IRQ.
using SoundFill = void (*)(void* context, void* into, std::uint32_t frames, SampleFormat format);

// Whether a DSP answers its reset at `port`.
bool SoundBlasterAnswers(std::uint16_t port);
// Looks for a DSP at the usual ports, and its IRQ and DMA channel by a
// two-byte transfer: false when none answers.
bool FindSoundBlaster(BlasterSettings& settings);

enum class BlasterResult : std::uint8_t { kPlaying, kNoAnswer, kNoMemory, kNoDma, kNoIrq };
// Anything but kPlaying leaves nothing started. The first block's IRQ is
// waited for: kNoDma when the card took no byte, kNoIrq when it did but
// the IRQ did not come.
BlasterResult OpenSoundBlaster(const BlasterSettings& settings, std::uint32_t rate, SoundFill fill,
                               void* context);
std::uint32_t PlayingRate();
SampleFormat PlayingFormat();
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
