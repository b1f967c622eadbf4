// The PC of pc.hpp on DOS: the real machine, whose services (dos_pc.cpp)
// go to the BIOS, DOS and the ports. What it keeps is only what the
// hardware cannot be asked cheaply: the mode last set and, for pictures,
// the DAC as last read back.
#pragma once

#include <array>

#include "platform/keyboard.hpp"
#include "platform/pc.hpp"

namespace invtro {

struct VirtualPc {
  VideoMode videoMode = VideoMode::Text;
  std::array<DacColour, 256> dac{};  // filled by ReadDac
  // The test build's keys: read from this keyboard instead of port 60h.
  Keyboard* scriptedKeyboard = nullptr;
};

namespace dos {

// All 256 entries through ports 3C7h (read index) and 3C9h into pc.dac.
void ReadDac(VirtualPc& pc);
// Until the next vertical retrace begins (3DAh bit 3 rises).
void WaitForRetraceStart();
bool KeyboardIrqMasked();

}  // namespace dos
}  // namespace invtro
