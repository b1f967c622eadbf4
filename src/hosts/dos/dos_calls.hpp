// The DOS and BIOS calls and the I/O ports the DOS host uses:
//   int 21h  AH=09h/40h write, 3Ch create, 3Dh open, 3Eh close, 3Fh read,
//            42h seek, 48h/49h allocate and free memory, 4Ch end;
//   int 10h  AH=00h set the video mode (03h text, 13h 320x200x256),
//            AH=02h place the cursor;
//   in/out   any port (the DAC at 3C7h-3C9h, the retrace bit at 3DAh, the
//            keyboard controller at 60h, the PIC's mask at 21h).
// The program runs in flat 32-bit protected mode (extender.S); the calls go
// down to real mode. Buffers are plain pointers; for DOS they become a
// segment and an offset below 16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace invtro::dos {

// The linear address of pointer 0 (the base of the program's selectors),
// set once at start-up.
extern std::uint32_t gDataBase;

// The object at a linear address, as a pointer (wrapping round 4 GB below
// the base).
template <typename T>
T* Flat(std::uint32_t linear) {
  return reinterpret_cast<T*>(linear - gDataBase);
}
inline std::uint32_t LinearOf(const void* p) {
  return gDataBase + reinterpret_cast<std::uint32_t>(p);
}

inline std::uint8_t InPort(std::uint16_t port) {
  std::uint8_t value;
  asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
  return value;
}
inline void OutPort(std::uint16_t port, std::uint8_t value) {
  asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}
inline std::uint16_t InPort16(std::uint16_t port) {
  std::uint16_t value;
  asm volatile("inw %w1, %w0" : "=a"(value) : "Nd"(port));
  return value;
}
inline void OutPort16(std::uint16_t port, std::uint16_t value) {
  asm volatile("outw %w0, %w1" : : "a"(value), "Nd"(port));
}
// The BIOS's tick count (0040:006Ch), 18.2 a second.
inline std::uint32_t BiosTicks() {
  return *Flat<volatile std::uint32_t>(0x46C);
}

// Runs gBeforeExit first (what must be undone even on an early end: the
// sound card's IRQ vector points into this program), gives extended memory
// back and leaves protected mode.
[[noreturn]] void ExitProgram(std::uint8_t code);
extern void (*gBeforeExit)();
void WriteStandardOutput(std::string_view text);
void WriteStandardError(std::string_view text);
void SetVideoMode(std::uint8_t mode);
void SetCursor(std::uint8_t row, std::uint8_t column);

// A block of that many paragraphs, or false with the largest one free.
bool AllocateParagraphs(std::uint16_t paragraphs, std::uint16_t& segment, std::uint16_t& largest);
void FreeParagraphs(std::uint16_t segment);
// The block at `segment` cut to its first `paragraphs`, the rest given back.
void ShrinkParagraphs(std::uint16_t segment, std::uint16_t paragraphs);
// The largest block DOS could give now, in paragraphs.
std::uint16_t LargestFreeParagraphs();

inline constexpr int kNoHandle = -1;
int OpenFile(const char* name);    // for reading
int CreateFile(const char* name);  // empty, for writing
void CloseFile(int handle);
// Moves to `offset` from the start (0), the position (1) or the end (2);
// returns the new position.
std::uint32_t SeekFile(int handle, std::uint32_t offset, std::uint8_t from);
std::size_t ReadFile(int handle, void* into, std::size_t bytes);
std::size_t WriteFile(int handle, const void* from, std::size_t bytes);

// The BIOS's next key (int 16h): scan code in the high byte; whether one
// waits.
std::uint16_t ReadKey();
bool KeyWaiting();

// The value of a variable in the program's environment (PSP:2Ch), if set.
bool EnvironmentVariable(std::string_view name, std::string_view& value);

// The command line DOS passed (PSP:80h), without the leading blanks.
std::string_view CommandTail();

}  // namespace invtro::dos
