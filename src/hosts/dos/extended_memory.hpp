// Memory above 1 MB for the module: one block, from XMS when HIMEM (or the
// memory manager) offers it, else under a VCPI server its own 4 KB pages
// (int 67h DE04h, mapped one after another), else on plain DOS the top of
// what int 15h AH=88h counts. Handed out in order; all of it goes back at
// once, on every way out (ExitProgram).
#pragma once

#include <cstdint>

namespace invtro::dos {

// False, with nothing taken, when there is not that much.
bool ReserveExtended(std::uint32_t bytes);
// From the reserved block, 16-byte aligned; nullptr when it is used up.
void* AllocateExtended(std::uint32_t bytes);
// The block back (XMS: unlocked and freed); also done at the end.
void ReleaseExtended();

}  // namespace invtro::dos
