// int 21h and int 10h as the DOS host calls them (see dos_calls.hpp),
// through the extender's real-mode calls. A call that takes a buffer gets
// DS:DX made from the buffer's linear address.
#include "hosts/dos/dos_calls.hpp"

#include <algorithm>
#include <array>

#include "hosts/dos/extended_memory.hpp"
#include "hosts/dos/extender.hpp"

namespace invtro::dos {

std::uint32_t gDataBase = 0;
void (*gBeforeExit)() = nullptr;

namespace {

RealRegisters DosCall(RealRegisters in) {
  CallRealInterrupt(0x21, in);
  return in;
}

// int 21h with DS:DX pointing at `buffer` (any linear address below 1 MB).
RealRegisters DosCallWithBuffer(RealRegisters in, const void* buffer) {
  const std::uint32_t linear = LinearOf(buffer);
  in.ds = static_cast<std::uint16_t>(linear >> 4);
  in.edx = linear & 15;
  return DosCall(in);
}

// DOS reaches only the first megabyte: extended memory (the module's)
// is read and written through this buffer, which lies in the program. 4 KB
// keeps conventional memory for the rest; the module's 330 KB take about
// 80 reads, a switch down and up each.
std::uint8_t gBounce[4096];

bool BelowOneMegabyte(const void* p, std::size_t bytes) {
  return LinearOf(p) + bytes <= 0x100000;
}

RealRegisters Registers(std::uint32_t ax, std::uint32_t bx = 0, std::uint32_t cx = 0,
                        std::uint32_t dx = 0) {
  RealRegisters r;
  r.eax = ax;
  r.ebx = bx;
  r.ecx = cx;
  r.edx = dx;
  return r;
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
  ReleaseExtended();
  LeaveProtectedMode(code);
}

void WriteStandardOutput(std::string_view text) {
  WriteText(1, text);
}

void WriteStandardError(std::string_view text) {
  WriteText(2, text);
}

void SetVideoMode(std::uint8_t mode) {
  RealRegisters r = Registers(mode);
  CallRealInterrupt(0x10, r);
}

void SetCursor(std::uint8_t row, std::uint8_t column) {
  RealRegisters r = Registers(0x0200, 0, 0, (static_cast<std::uint32_t>(row) << 8) | column);
  CallRealInterrupt(0x10, r);
}

bool AllocateParagraphs(std::uint16_t paragraphs, std::uint16_t& segment, std::uint16_t& largest) {
  const RealRegisters out = DosCall(Registers(0x4800, paragraphs));
  if (out.Carry()) {
    largest = static_cast<std::uint16_t>(out.ebx);
    return false;
  }
  segment = static_cast<std::uint16_t>(out.eax);
  return true;
}

void FreeParagraphs(std::uint16_t segment) {
  RealRegisters r = Registers(0x4900);
  r.es = segment;
  DosCall(r);  // DOS reports an error nobody examines, as on the virtual PC
}

void ShrinkParagraphs(std::uint16_t segment, std::uint16_t paragraphs) {
  RealRegisters r = Registers(0x4A00, paragraphs);
  r.es = segment;
  DosCall(r);  // a block only ever shrinks: DOS has no reason to refuse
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
  const RealRegisters out = DosCallWithBuffer(Registers(0x3D00), name);
  return out.Carry() ? kNoHandle : static_cast<int>(out.eax & 0xFFFF);
}

int CreateFile(const char* name) {
  const RealRegisters out = DosCallWithBuffer(Registers(0x3C00), name);
  return out.Carry() ? kNoHandle : static_cast<int>(out.eax & 0xFFFF);
}

void CloseFile(int handle) {
  DosCall(Registers(0x3E00, static_cast<std::uint32_t>(handle)));
}

std::uint32_t SeekFile(int handle, std::uint32_t offset, std::uint8_t from) {
  const RealRegisters out = DosCall(
      Registers(0x4200u | from, static_cast<std::uint32_t>(handle), offset >> 16, offset & 0xFFFF));
  if (out.Carry()) return 0;
  return ((out.edx & 0xFFFF) << 16) | (out.eax & 0xFFFF);
}

std::size_t ReadFile(int handle, void* into, std::size_t bytes) {
  auto* at = static_cast<std::uint8_t*>(into);
  std::size_t total = 0;
  while (total < bytes) {
    // One call moves at most FFF0h bytes: its offset stays below 16.
    std::size_t chunk = std::min<std::size_t>(bytes - total, 0xFFF0);
    const bool above = !BelowOneMegabyte(at + total, chunk);
    if (above) chunk = std::min(chunk, sizeof gBounce);
    const RealRegisters out = DosCallWithBuffer(
        Registers(0x3F00, static_cast<std::uint32_t>(handle), chunk), above ? gBounce : at + total);
    if (out.Carry()) break;
    const std::size_t got = out.eax & 0xFFFF;
    if (above) std::copy(gBounce, gBounce + got, at + total);
    total += got;
    if (got < chunk) break;
  }
  return total;
}

std::size_t WriteFile(int handle, const void* from, std::size_t bytes) {
  const auto* at = static_cast<const std::uint8_t*>(from);
  std::size_t total = 0;
  while (total < bytes) {
    std::size_t chunk = std::min<std::size_t>(bytes - total, 0xFFF0);
    const bool above = !BelowOneMegabyte(at + total, chunk);
    if (above) {
      chunk = std::min(chunk, sizeof gBounce);
      std::copy(at + total, at + total + chunk, gBounce);
    }
    const RealRegisters out = DosCallWithBuffer(
        Registers(0x4000, static_cast<std::uint32_t>(handle), chunk), above ? gBounce : at + total);
    if (out.Carry()) break;
    const std::size_t put = out.eax & 0xFFFF;
    total += put;
    if (put < chunk) break;
  }
  return total;
}

std::string_view CommandTail() {
  // The PSP: the tail's length at 80h, the text from 81h.
  const char* psp = Flat<const char>(PspLinear());
  std::size_t length = static_cast<std::uint8_t>(psp[0x80]);
  std::string_view tail(psp + 0x81, length);
  while (!tail.empty() && (tail.front() == ' ' || tail.front() == '\t')) tail.remove_prefix(1);
  while (!tail.empty() && (tail.back() == ' ' || tail.back() == '\t' || tail.back() == '\r')) {
    tail.remove_suffix(1);
  }
  return tail;
}

std::uint16_t ReadKey() {
  RealRegisters r = Registers(0x0000);
  CallRealInterrupt(0x16, r);
  return static_cast<std::uint16_t>(r.eax);
}

bool KeyWaiting() {
  RealRegisters r = Registers(0x0100);
  CallRealInterrupt(0x16, r);
  return (r.flags & 0x40) == 0;  // ZF set: no key
}

bool EnvironmentVariable(std::string_view name, std::string_view& value) {
  // The PSP holds the environment's segment at 2Ch: NAME=VALUE strings,
  // each ending in 0, an empty one last.
  const char* psp = Flat<const char>(PspLinear());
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
