// The Gravis UltraSound: the module's samples in the card's memory, played
// by its own voices, which the S3M player sets once a tick (Player::PlayTick)
// from the card's timer IRQ; the processor mixes nothing.
//   base+0    mix control (bit 3 latches the IRQ and DMA below; bit 6 picks
//             which one base+B takes)
//   base+6    IRQ status (bit 2: timer 1); base+8/9 the timers' command
//   base+102h voice; base+103h register; base+104h/105h its data (word or
//             high byte); base+107h the memory byte at registers 43h/44h
//   voices    00h control, 01h frequency, 02h..05h start and end, 06h..09h
//             the volume's ramp and level, 0Ah/0Bh position, 0Ch pan,
//             0Dh ramp control
//   global    0Eh voices, 41h/42h DMA control and address, 45h..46h timer 1
//             (80 microseconds a count), 4Ch reset
// The card is named by ULTRASND ("240,3,3,5,5": port, DMA for playing, DMA
// for recording, IRQ, MIDI IRQ), or found at 210h..260h.
#pragma once

#include <cstdint>
#include <string_view>

#include "hosts/dos/kit_line.hpp"
#include "kit/s3m/s3m_player.hpp"

namespace invtro::dos {

struct UltrasoundSettings {
  std::uint16_t port = 0x240;
  std::uint8_t dma = 3;
  std::uint8_t irq = 11;
};

// False, with `problem` saying which field is wrong or missing, unless the
// value names a port, a DMA channel and an IRQ the card can take.
bool ParseUltrasnd(std::string_view value, UltrasoundSettings& settings, KitLine& problem,
                   std::string_view name);
bool UltrasoundAnswers(std::uint16_t port);
// The first port of 210h..260h with a card; false for none.
bool FindUltrasound(std::uint16_t& port);

enum class UltrasoundResult : std::uint8_t {
  kPlaying,
  kNoAnswer,
  kNoMemory,      // DOS had none for the voices' state
  kCardTooSmall,  // the samples do not fit the card's memory, even at 8 bits
  kNoDma,
  kNoIrq,
};
// Uploads the samples, starts `player` at `rate` (which times the ticks as
// Render would) and the card's timer. Anything but kPlaying leaves nothing
// started.
UltrasoundResult OpenUltrasound(const UltrasoundSettings& settings, const s3m::Module& module,
                                s3m::Player& player, std::uint32_t rate);
// Whether the card is playing and its next tick is not worked out yet.
bool UltrasoundTickWanted();
// Works the next tick out now, in the frame loop's wait, so that the IRQ
// that plays it has only the voices to set.
void UltrasoundTickAhead();
// The card's memory in KB, once looked at.
std::uint32_t UltrasoundMemoryKb();
std::uint32_t UltrasoundInterrupts();
void CloseUltrasound();

}  // namespace invtro::dos
