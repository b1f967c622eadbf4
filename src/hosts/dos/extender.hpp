// What the extender (extender.S) offers the rest of the DOS program, which
// runs in flat 32-bit protected mode: real-mode interrupts and far calls,
// IRQ handlers of our own, memory a DMA controller can reach, the end.
#pragma once

#include <cstdint>

namespace invtro::dos {

// The registers a real-mode call takes and gives back. DS and ES are
// real-mode segments; a buffer for DOS lies below 1 MB (every DOS block and
// the program itself do).
struct RealRegisters {
  std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0, ebp = 0;
  std::uint16_t ds = 0, es = 0;
  std::uint16_t flags = 0;       // in: the interrupt's flags image; out: the flags
  std::uint16_t ip = 0, cs = 0;  // a far call's target
  std::uint16_t unused = 0;
  bool Carry() const { return (flags & 1) != 0; }
};
static_assert(sizeof(RealRegisters) == 40);

// int `vector` in real mode (V86 mode under VCPI), with interrupts enabled
// for its duration as a DOS call from the program's own code would have.
void CallRealInterrupt(std::uint8_t vector, RealRegisters& registers);
// A far call to registers.cs:registers.ip, interrupts off (the XMS driver).
void CallRealProcedure(RealRegisters& registers);

// IRQ handlers: `handler` runs in protected mode with interrupts off,
// whether the IRQ came while the program ran or while DOS did; it
// acknowledges its device and the PIC itself, and must not make real-mode
// calls. The real-mode vector is ours until RemoveIrqHandler or the end
// (which restores it either way). The PIC's mask stays the caller's.
using IrqHandler = void (*)();
void InstallIrqHandler(std::uint8_t irq, IrqHandler handler);
void RemoveIrqHandler(std::uint8_t irq);

// A buffer of at most 4096 bytes in conventional memory, inside one 4 KB
// page: physically contiguous, below 16 MB and inside a 64 KB DMA page.
struct DmaBuffer {
  std::uint8_t* data = nullptr;
  std::uint32_t physical = 0;  // what the DMA controller is given
  std::uint16_t dosSegment = 0;
};
inline constexpr std::uint32_t kDmaBufferMaxBytes = 4096;
bool AllocateDmaBuffer(std::uint32_t bytes, DmaBuffer& buffer);
void FreeDmaBuffer(DmaBuffer& buffer);

// The physical address of a linear one below 1 MB (under VCPI the server's
// page table may place pages elsewhere).
std::uint32_t PhysicalOf(std::uint32_t linear);
// Makes extended memory at `physical` reachable at the same linear address
// (page tables under VCPI; raw mode has no paging). False without memory
// for the tables.
bool MapPhysical(std::uint32_t physical, std::uint32_t bytes);
// Under VCPI without XMS: where the server's own pages (int 67h DE04h) are
// mapped, one after another, in the first page table's upper half (2..4
// MB, which maps memory as it is only for an XMS block), so that they need
// no page table of their own.
inline constexpr std::uint32_t kServerPagesLinear = 0x200000;
inline constexpr std::uint32_t kServerPagesBytes = 0x200000;
// The page at `linear` (inside that window) made the server's page at
// `physical`; false outside it or in raw mode.
bool MapServerPage(std::uint32_t linear, std::uint32_t physical);
// The page at `linear` as it was (linear = physical); the server's page's
// physical address, 0 outside the window.
std::uint32_t UnmapServerPage(std::uint32_t linear);
// Whether the program entered protected mode through VCPI (else raw).
bool UnderVcpi();
// The linear address of the program's PSP.
std::uint32_t PspLinear();

// Down to real mode for good: our vectors, the PIC masks and A20 as they
// were, then DOS's end with `code`.
[[noreturn]] void LeaveProtectedMode(std::uint8_t code);

}  // namespace invtro::dos
