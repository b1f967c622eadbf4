// int 21h and int 10h as the DOS host calls them (see dos_calls.hpp). A call
// that takes a buffer gets DS:DX made from the buffer's linear address, so
// that buffers above 64 KB work; DS is restored at once.
#include "hosts/dos/dos_calls.hpp"

#include <algorithm>
#include <array>

namespace invtro::dos {

std::uint32_t gDataBase = 0;
void (*gBeforeExit)() = nullptr;

namespace {

struct Registers {
  std::uint32_t ax = 0, bx = 0, cx = 0, dx = 0;
  bool carry = false;
};

// int 21h with DS:DX pointing at `buffer` (any linear address below 1 MB).
Registers DosCallWithBuffer(Registers in, const void* buffer) {
  const std::uint32_t linear = LinearOf(buffer);
  const auto segment = static_cast<std::uint16_t>(linear >> 4);
  in.dx = linear & 15;
  Registers out;
  bool carry;
  asm volatile(
      "pushw %%ds\n\t"
      "movw %w[segment], %%ds\n\t"
      "int $0x21\n\t"
      "popw %%ds"
      : "=a"(out.ax), "=b"(out.bx), "=c"(out.cx), "=d"(out.dx), "=@ccc"(carry)
      : "a"(in.ax), "b"(in.bx), "c"(in.cx), "d"(in.dx), [segment] "S"(segment)
      : "memory");
  out.carry = carry;
  return out;
}

Registers DosCall(Registers in) {
  Registers out;
  bool carry;
  asm volatile("int $0x21"
               : "=a"(out.ax), "=b"(out.bx), "=c"(out.cx), "=d"(out.dx), "=@ccc"(carry)
               : "a"(in.ax), "b"(in.bx), "c"(in.cx), "d"(in.dx)
               : "memory");
  out.carry = carry;
  return out;
}

void WriteText(std::uint16_t handle, std::string_view text) {
  // DOS text ends its lines with CR LF.
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      WriteFile(handle, text.data() + start, i - start);
      if (i < text.size()) WriteFile(handle, "\r\n", 2);
      start = i + 1;
    }
  }
}

}  // namespace

void ExitProgram(std::uint8_t code) {
  if (gBeforeExit != nullptr) {
    void (*before)() = gBeforeExit;
    gBeforeExit = nullptr;
    before();
  }
  asm volatile("int $0x21" : : "a"(0x4C00u | code));
  __builtin_unreachable();
}

void WriteStandardOutput(std::string_view text) {
  WriteText(1, text);
}

void WriteStandardError(std::string_view text) {
  WriteText(2, text);
}

void SetVideoMode(std::uint8_t mode) {
  std::uint32_t ax = mode;
  asm volatile("int $0x10" : "+a"(ax) : : "ebx", "ecx", "edx", "esi", "edi", "memory");
}

void SetCursor(std::uint8_t row, std::uint8_t column) {
  const std::uint32_t dx = (static_cast<std::uint32_t>(row) << 8) | column;
  asm volatile("int $0x10" : : "a"(0x0200u), "b"(0u), "d"(dx) : "memory");
}

bool AllocateParagraphs(std::uint16_t paragraphs, std::uint16_t& segment, std::uint16_t& largest) {
  const Registers out = DosCall({0x4800, paragraphs, 0, 0});
  if (out.carry) {
    largest = static_cast<std::uint16_t>(out.bx);
    return false;
  }
  segment = static_cast<std::uint16_t>(out.ax);
  return true;
}

void FreeParagraphs(std::uint16_t segment) {
  std::uint32_t ax = 0x4900;
  bool carry;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w[segment], %%es\n\t"
      "int $0x21\n\t"
      "popw %%es"
      : "+a"(ax), "=@ccc"(carry)
      : [segment] "r"(segment)
      : "memory");
  (void)carry;  // DOS reports an error nobody examines, as on the virtual PC
}

std::uint16_t LargestFreeParagraphs() {
  std::uint16_t segment = 0;
  std::uint16_t largest = 0;
  if (AllocateParagraphs(0xFFFF, segment, largest)) {  // cannot happen below 1 MB
    FreeParagraphs(segment);
    return 0xFFFF;
  }
  return largest;
}

int OpenFile(const char* name) {
  const Registers out = DosCallWithBuffer({0x3D00, 0, 0, 0}, name);
  return out.carry ? kNoHandle : static_cast<int>(out.ax & 0xFFFF);
}

int CreateFile(const char* name) {
  const Registers out = DosCallWithBuffer({0x3C00, 0, 0, 0}, name);
  return out.carry ? kNoHandle : static_cast<int>(out.ax & 0xFFFF);
}

void CloseFile(int handle) {
  DosCall({0x3E00, static_cast<std::uint32_t>(handle), 0, 0});
}

std::uint32_t SeekFile(int handle, std::uint32_t offset, std::uint8_t from) {
  const Registers out =
      DosCall({0x4200u | from, static_cast<std::uint32_t>(handle), offset >> 16, offset & 0xFFFF});
  if (out.carry) return 0;
  return ((out.dx & 0xFFFF) << 16) | (out.ax & 0xFFFF);
}

std::size_t ReadFile(int handle, void* into, std::size_t bytes) {
  auto* at = static_cast<std::uint8_t*>(into);
  std::size_t total = 0;
  while (total < bytes) {
    // One call moves at most FFF0h bytes: its offset stays below 16.
    const std::size_t chunk = std::min<std::size_t>(bytes - total, 0xFFF0);
    const Registers out =
        DosCallWithBuffer({0x3F00, static_cast<std::uint32_t>(handle), chunk, 0}, at + total);
    if (out.carry) break;
    const std::size_t got = out.ax & 0xFFFF;
    total += got;
    if (got < chunk) break;
  }
  return total;
}

std::size_t WriteFile(int handle, const void* from, std::size_t bytes) {
  const auto* at = static_cast<const std::uint8_t*>(from);
  std::size_t total = 0;
  while (total < bytes) {
    const std::size_t chunk = std::min<std::size_t>(bytes - total, 0xFFF0);
    const Registers out =
        DosCallWithBuffer({0x4000, static_cast<std::uint32_t>(handle), chunk, 0}, at + total);
    if (out.carry) break;
    const std::size_t put = out.ax & 0xFFFF;
    total += put;
    if (put < chunk) break;
  }
  return total;
}

std::string_view CommandTail() {
  // The PSP is DS:0 in a .COM: length at 80h, the text from 81h.
  // Made opaque so that g++ does not treat it as a null pointer.
  const char* psp;
  asm("xorl %0, %0" : "=r"(psp));
  std::size_t length = static_cast<std::uint8_t>(psp[0x80]);
  std::string_view tail(psp + 0x81, length);
  while (!tail.empty() && (tail.front() == ' ' || tail.front() == '\t')) tail.remove_prefix(1);
  while (!tail.empty() && (tail.back() == ' ' || tail.back() == '\t' || tail.back() == '\r')) {
    tail.remove_suffix(1);
  }
  return tail;
}

std::uint16_t ReadKey() {
  std::uint32_t ax = 0;
  asm volatile("int $0x16" : "+a"(ax) : : "memory");
  return static_cast<std::uint16_t>(ax);
}

bool KeyWaiting() {
  bool none;
  asm volatile("int $0x16" : "=@ccz"(none) : "a"(0x0100u) : "memory", "ebx", "ecx", "edx");
  return !none;
}

bool EnvironmentVariable(std::string_view name, std::string_view& value) {
  // The PSP (DS:0) holds the environment's segment at 2Ch: NAME=VALUE
  // strings, each ending in 0, an empty one last.
  const char* psp;
  asm("xorl %0, %0" : "=r"(psp));
  const auto segment = *reinterpret_cast<const std::uint16_t*>(psp + 0x2C);
  const char* at = Flat<const char>(static_cast<std::uint32_t>(segment) << 4);
  for (std::uint32_t guard = 0; *at != 0 && guard < 32768; ++guard) {
    std::string_view entry(at);
    if (entry.size() > name.size() && entry.substr(0, name.size()) == name &&
        entry[name.size()] == '=') {
      value = entry.substr(name.size() + 1);
      return true;
    }
    at += entry.size() + 1;
  }
  return false;
}

}  // namespace invtro::dos
