// What both sound cards need of the PC, kept to a few calls so that a
// protected-mode build changes them alone:
//   DMA    the 8237 controllers: 0Ah mask, 0Bh mode, 0Ch flip-flop, 08h
//          status (terminal count of channels 0..3), the channel's address,
//          count and page ports; channels 4..7 at D4h, D6h, D8h, D0h and
//          C0h..CEh, counting words
//   IRQ    the card's handler through the extender (extender.hpp), its bit
//          at the PIC's mask (21h or A1h), end of interrupt at 20h (and A0h)
#pragma once

#include <cstdint>

#include "hosts/dos/extender.hpp"

namespace invtro::dos {

// Memory a DMA transfer reaches: DmaBuffer, AllocateDmaBuffer and
// FreeDmaBuffer (extender.hpp), physical addresses below 16 MB.
// Memory to the card: `bytes` from `physical` (even, on channels 4..7), once
// or round again (autoInit).
void StartDma(std::uint8_t channel, std::uint32_t physical, std::uint32_t bytes, bool autoInit);
void StopDma(std::uint8_t channel);
// The channel's count register: it moves as the card takes the bytes.
std::uint16_t DmaCount(std::uint8_t channel);

// Points the IRQ's vector at `handler`, called with the IRQ acknowledged at
// the PIC once it returns, and unmasks it. False for an IRQ outside 2..15.
// `playsTicks`: the handler plays a whole tick of the music (the
// UltraSound's), long enough to cover the retrace's two lines.
bool InstallCardIrq(std::uint8_t irq, void (*handler)(), bool playsTicks = false);
// Puts the vector and the mask back as they were.
void RemoveCardIrq();
// The IRQs served so far of a card whose handler plays ticks (none for a
// Sound Blaster, whose short IRQs the retrace wait need not allow for).
std::uint32_t CardTickIrqCount();

}  // namespace invtro::dos
