#include "hosts/dos/extended_memory.hpp"

#include "hosts/dos/dos_calls.hpp"
#include "hosts/dos/extender.hpp"

extern "C" std::uint32_t xms_entry;  // extender.S: the XMS driver's far entry, 0 without

namespace invtro::dos {
namespace {

constexpr std::uint32_t kMegabyte = 0x100000;
constexpr std::uint32_t kHmaEnd = 0x110000;  // int 15h memory: above the HMA
constexpr std::uint32_t kPage = 4096;

struct ExtendedBlock {
  std::uint8_t* data = nullptr;
  std::uint32_t bytes = 0;
  std::uint32_t used = 0;
  std::uint16_t xmsHandle = 0;
  bool fromXms = false;
  std::uint32_t serverPages = 0;  // mapped from kServerPagesLinear on
};
ExtendedBlock gBlock;

// An XMS function: AH = `function`, DX = `dx`; AX = 1 is success.
bool CallXms(std::uint8_t function, RealRegisters& registers) {
  registers.eax = static_cast<std::uint32_t>(function) << 8;
  registers.ip = static_cast<std::uint16_t>(xms_entry);
  registers.cs = static_cast<std::uint16_t>(xms_entry >> 16);
  CallRealProcedure(registers);
  return (registers.eax & 0xFFFF) == 1;
}

bool ReserveXms(std::uint32_t kilobytes, std::uint32_t& physical) {
  RealRegisters allocate;
  allocate.edx = kilobytes;
  if (kilobytes > 0xFFFF || !CallXms(0x09, allocate)) return false;
  gBlock.xmsHandle = static_cast<std::uint16_t>(allocate.edx);
  RealRegisters lock;
  lock.edx = gBlock.xmsHandle;
  if (!CallXms(0x0C, lock)) {
    RealRegisters release;
    release.edx = gBlock.xmsHandle;
    CallXms(0x0A, release);
    return false;
  }
  physical = ((lock.edx & 0xFFFF) << 16) | (lock.ebx & 0xFFFF);
  gBlock.fromXms = true;
  return true;
}

// The VCPI server's: int 67h DE04h (allocate a 4 KB page, its physical
// address in EDX) and DE05h (free the page at EDX); AH = 0 is success.
bool CallServer(std::uint16_t function, std::uint32_t& edx) {
  RealRegisters registers;
  registers.eax = function;
  registers.edx = edx;
  CallRealInterrupt(0x67, registers);
  edx = registers.edx;
  return (registers.eax & 0xFF00) == 0;
}

void ReleaseServerPages() {
  for (std::uint32_t i = gBlock.serverPages; i > 0; --i) {
    std::uint32_t physical = UnmapServerPage(kServerPagesLinear + (i - 1) * kPage);
    if (physical != 0) CallServer(0xDE05, physical);
  }
  gBlock.serverPages = 0;
}

// Under VCPI without XMS: the server's pages one by one, each mapped after
// the one before, so that the block is one run of linear addresses (2 MB
// at most: the module's limit is 384 KB).
bool ReserveServerPages(std::uint32_t kilobytes) {
  const std::uint32_t pages = (kilobytes * 1024 + kPage - 1) / kPage;
  if (!UnderVcpi() || pages > kServerPagesBytes / kPage) return false;
  while (gBlock.serverPages < pages) {
    std::uint32_t physical = 0;
    if (!CallServer(0xDE04, physical)) break;
    if (!MapServerPage(kServerPagesLinear + gBlock.serverPages * kPage, physical)) {
      CallServer(0xDE05, physical);
      break;
    }
    ++gBlock.serverPages;
  }
  if (gBlock.serverPages < pages) {
    ReleaseServerPages();
    return false;
  }
  return true;
}

// Without HIMEM: int 15h AH=88h counts the kilobytes above 1 MB that no one
// has taken from the top; ours is taken from the top too.
bool ReserveBelowTop(std::uint32_t kilobytes, std::uint32_t& physical) {
  if (UnderVcpi()) return false;  // the server owns what int 15h would count
  RealRegisters size;
  size.eax = 0x8800;
  CallRealInterrupt(0x15, size);
  if (size.Carry()) return false;
  const std::uint32_t top = kMegabyte + (size.eax & 0xFFFF) * 1024;
  if (top < kHmaEnd + kilobytes * 1024) return false;
  physical = top - kilobytes * 1024;
  return true;
}

}  // namespace

bool ReserveExtended(std::uint32_t bytes) {
  if (gBlock.data != nullptr) return false;
  const std::uint32_t kilobytes = (bytes + 1023) / 1024;
  if (xms_entry == 0 && UnderVcpi()) {
    if (!ReserveServerPages(kilobytes)) return false;
    gBlock.bytes = gBlock.serverPages * kPage;
    gBlock.data = Flat<std::uint8_t>(kServerPagesLinear);
    gBlock.used = 0;
    return true;
  }
  std::uint32_t physical = 0;
  const bool reserved =
      xms_entry != 0 ? ReserveXms(kilobytes, physical) : ReserveBelowTop(kilobytes, physical);
  if (!reserved) return false;
  gBlock.bytes = kilobytes * 1024;
  if (!MapPhysical(physical, gBlock.bytes)) {
    ReleaseExtended();
    return false;
  }
  gBlock.data = Flat<std::uint8_t>(physical);
  gBlock.used = 0;
  return true;
}

void* AllocateExtended(std::uint32_t bytes) {
  const std::uint32_t rounded = (bytes + 15) & ~15u;
  if (gBlock.data == nullptr || rounded < bytes || rounded > gBlock.bytes - gBlock.used) {
    return nullptr;
  }
  void* p = gBlock.data + gBlock.used;
  gBlock.used += rounded;
  return p;
}

void ReleaseExtended() {
  ReleaseServerPages();
  if (gBlock.fromXms) {
    RealRegisters unlock;
    unlock.edx = gBlock.xmsHandle;
    CallXms(0x0D, unlock);
    RealRegisters release;
    release.edx = gBlock.xmsHandle;
    CallXms(0x0A, release);
  }
  gBlock = ExtendedBlock{};
}

}  // namespace invtro::dos
