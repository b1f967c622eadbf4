// The virtual PC: the parts of an IBM PC with VGA that the show touches,
// kept as plain state.
//
// What stands in for what:
//   - Dac:         the VGA DAC. Port 3C8h takes a write index; port 3C9h takes
//                  red, green, blue (6-bit) in turn and advances the index
//                  after blue.
//   - screen:      display memory of mode 13h at A000h (320x200, one byte per
//                  pixel; bytes 64,000..65,535 exist but are not shown).
//   - textScreen:  display memory of text mode 03h at B800h, 80x25 cells of
//                  character byte (code page 437) then attribute byte.
//   - memory:      the DOS memory pool that AcquireBuffer draws from.
//   - interruptMask: the primary PIC's mask register (port 21h); bit 1 is IRQ1,
//                  the keyboard.
//   - keyboard:    the keyboard (its own 16-byte buffer) and the keyboard
//                  controller's data byte (port 60h).
//
// The display, memory and keyboard services (pc.hpp) are free functions over
// this state, named as the show calls them; WaitRetraceStart, which needs the
// host, is in door.hpp. The show reaches this state only through them and
// the segments they hand out, so that a DOS build can do them for real.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/keyboard.hpp"
#include "platform/pc.hpp"
#include "platform/segment.hpp"

namespace invtro {

struct Dac {
  std::array<DacColour, 256> entries{};
  std::uint8_t writeIndex = 0;
  std::uint8_t component = 0;  // 0 red, 1 green, 2 blue: the next data write

  void WriteIndexPort(std::uint8_t index);  // port 3C8h
  void WriteDataPort(std::uint8_t value);   // port 3C9h; keeps the low 6 bits
};

struct DosMemory {
  // Conventional memory left for the program, in 16-byte paragraphs. The
  // headless host can lower it to exercise the refused-buffer path.
  std::uint32_t freeParagraphs = 0x8000;
  struct Block {
    SegmentHandle segment;
    std::uint32_t paragraphs;
    std::unique_ptr<Segment> bytes;
  };
  std::vector<Block> blocks;
  SegmentHandle nextSegment = 0x1000;
};

struct VirtualPc {
  Dac dac;
  Segment screen;
  TextScreen textScreen;
  VideoMode videoMode = VideoMode::Text;
  DosMemory memory;
  std::uint8_t interruptMask = 0xB8;  // as DOS leaves it: IRQ 3, 4, 5, 7 masked
  Keyboard keyboard;

  bool KeyboardIrqMasked() const { return (interruptMask & 0x02) != 0; }
  // The segment a handle names: the display or an allocated block.
  Segment& SegmentAt(SegmentHandle handle);
};

}  // namespace invtro
