#include "hosts/dos/sound_blaster.hpp"

#include "hosts/dos/dos_calls.hpp"

extern "C" void SoundIrqEntry();
extern "C" void SoundIrq();

namespace invtro::dos {
namespace {

constexpr std::uint32_t kHalfBytes = 512;  // 23 ms at 22 kHz
constexpr std::uint16_t kDmaMask = 0x0A;
constexpr std::uint16_t kDmaMode = 0x0B;
constexpr std::uint16_t kDmaFlipFlop = 0x0C;
constexpr std::uint8_t kDmaAutoInitRead = 0x58;  // single, auto-init, memory to card
constexpr std::uint16_t kDmaAddress[4] = {0x00, 0x02, 0x04, 0x06};
constexpr std::uint16_t kDmaCount[4] = {0x01, 0x03, 0x05, 0x07};
constexpr std::uint16_t kDmaPage[4] = {0x87, 0x83, 0x81, 0x82};

struct Card {
  BlasterSettings settings;
  SoundFill fill = nullptr;
  void* context = nullptr;
  std::uint8_t* buffer = nullptr;  // two halves, inside one 64 KB DMA page
  std::uint16_t bufferSegment = 0;
  std::uint32_t rate = 0;
  std::uint8_t nextHalf = 0;
  std::uint32_t interrupts = 0;
  std::uint8_t vector = 0;
  std::uint16_t oldOffset = 0;
  std::uint16_t oldSegment = 0;
  bool oldMasked = true;
  bool open = false;
};
Card gCard;

bool WaitDsp(std::uint16_t port, std::uint8_t mask, std::uint8_t want) {
  for (std::uint32_t i = 0; i < 100000; ++i) {
    if ((InPort(port) & mask) == want) return true;
  }
  return false;
}

bool WriteDsp(std::uint8_t value) {
  if (!WaitDsp(gCard.settings.port + 0xC, 0x80, 0)) return false;
  OutPort(gCard.settings.port + 0xC, value);
  return true;
}

bool ResetDsp(std::uint16_t port) {
  OutPort(port + 6, 1);
  for (int i = 0; i < 100; ++i) InPort(port + 6);  // well over 3 microseconds
  OutPort(port + 6, 0);
  if (!WaitDsp(port + 0xE, 0x80, 0x80)) return false;
  return InPort(port + 0xA) == 0xAA;
}

std::uint16_t PicMaskPort(std::uint8_t irq) {
  return irq < 8 ? 0x21 : 0xA1;
}

void GetVector(std::uint8_t vector, std::uint16_t& segment, std::uint16_t& offset) {
  std::uint32_t bx;
  std::uint16_t es;
  asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %w1\n\tpopw %%es"
               : "=b"(bx), "=r"(es)
               : "a"(0x3500u | vector)
               : "memory");
  segment = es;
  offset = static_cast<std::uint16_t>(bx);
}

void SetVector(std::uint8_t vector, std::uint16_t segment, std::uint16_t offset) {
  asm volatile("pushw %%ds\n\tmovw %w1, %%ds\n\tint $0x21\n\tpopw %%ds"
               :
               : "a"(0x2500u | vector), "S"(segment), "d"(static_cast<std::uint32_t>(offset))
               : "memory");
}

void StartDma() {
  const std::uint8_t d = gCard.settings.dma;
  const std::uint32_t linear = LinearOf(gCard.buffer);
  const std::uint32_t last = 2 * kHalfBytes - 1;
  OutPort(kDmaMask, static_cast<std::uint8_t>(4 | d));
  OutPort(kDmaFlipFlop, 0);
  OutPort(kDmaMode, static_cast<std::uint8_t>(kDmaAutoInitRead | d));
  OutPort(kDmaAddress[d], static_cast<std::uint8_t>(linear));
  OutPort(kDmaAddress[d], static_cast<std::uint8_t>(linear >> 8));
  OutPort(kDmaPage[d], static_cast<std::uint8_t>(linear >> 16));
  OutPort(kDmaCount[d], static_cast<std::uint8_t>(last));
  OutPort(kDmaCount[d], static_cast<std::uint8_t>(last >> 8));
  OutPort(kDmaMask, d);
}

std::uint16_t OurCodeSegment() {
  std::uint16_t cs;
  asm("movw %%cs, %0" : "=r"(cs));
  return cs;
}

}  // namespace

bool ParseBlaster(std::string_view value, BlasterSettings& settings) {
  bool port = false, irq = false, dma = false;
  while (!value.empty()) {
    const std::size_t end = value.find(' ');
    const std::string_view item = value.substr(0, end);
    value = end == std::string_view::npos ? std::string_view() : value.substr(end + 1);
    if (item.size() < 2) continue;
    const bool hex = item[0] == 'A' || item[0] == 'a';
    std::uint32_t n = 0;
    bool digits = true;
    for (const char c : item.substr(1)) {
      std::uint32_t v;
      if (c >= '0' && c <= '9') {
        v = static_cast<std::uint32_t>(c - '0');
      } else if (hex && c >= 'A' && c <= 'F') {
        v = static_cast<std::uint32_t>(c - 'A' + 10);
      } else if (hex && c >= 'a' && c <= 'f') {
        v = static_cast<std::uint32_t>(c - 'a' + 10);
      } else {
        digits = false;
        break;
      }
      n = n * (hex ? 16 : 10) + v;
      if (n > 0xFFFF) digits = false;
    }
    if (!digits) continue;
    switch (item[0]) {
      case 'A':
      case 'a':
        settings.port = static_cast<std::uint16_t>(n);
        port = n >= 0x200 && n <= 0x2F0;
        break;
      case 'I':
      case 'i':
        settings.irq = static_cast<std::uint8_t>(n);
        irq = n >= 2 && n <= 15;
        break;
      case 'D':
      case 'd':
        settings.dma = static_cast<std::uint8_t>(n);
        dma = n <= 3;
        break;
      default:
        break;
    }
  }
  return port && irq && dma;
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

bool OpenSoundBlaster(const BlasterSettings& settings, std::uint32_t rate, SoundFill fill,
                      void* context) {
  if (gCard.open || !ResetDsp(settings.port)) return false;
  gCard = Card{};
  gCard.settings = settings;
  gCard.fill = fill;
  gCard.context = context;
  // Twice the buffer: one of its halves lies inside a 64 KB page, which a
  // DMA transfer cannot cross.
  std::uint16_t largest = 0;
  if (!AllocateParagraphs(4 * kHalfBytes / 16, gCard.bufferSegment, largest)) return false;
  std::uint32_t linear = static_cast<std::uint32_t>(gCard.bufferSegment) << 4;
  if ((linear & 0xFFFF) + 2 * kHalfBytes > 0x10000) linear += 2 * kHalfBytes;
  gCard.buffer = Flat<std::uint8_t>(linear);

  const std::uint32_t constant = 256 - (1000000 + rate / 2) / rate;
  gCard.rate = 1000000 / (256 - constant);
  fill(context, gCard.buffer, 2 * kHalfBytes);

  gCard.vector =
      static_cast<std::uint8_t>(settings.irq < 8 ? 8 + settings.irq : 0x70 + settings.irq - 8);
  GetVector(gCard.vector, gCard.oldSegment, gCard.oldOffset);
  asm volatile("cli");
  SetVector(gCard.vector, OurCodeSegment(),
            static_cast<std::uint16_t>(reinterpret_cast<std::uint32_t>(&SoundIrqEntry)));
  const std::uint16_t maskPort = PicMaskPort(settings.irq);
  const auto bit = static_cast<std::uint8_t>(1 << (settings.irq & 7));
  gCard.oldMasked = (InPort(maskPort) & bit) != 0;
  OutPort(maskPort, static_cast<std::uint8_t>(InPort(maskPort) & ~bit));
  if (settings.irq >= 8) OutPort(0x21, static_cast<std::uint8_t>(InPort(0x21) & ~0x04));
  asm volatile("sti");
  gCard.open = true;
  gBeforeExit = &CloseSoundBlaster;

  StartDma();
  WriteDsp(0xD1);  // speaker on
  WriteDsp(0x40);  // time constant
  WriteDsp(static_cast<std::uint8_t>(constant));
  WriteDsp(0x48);  // block size: one half
  WriteDsp(static_cast<std::uint8_t>(kHalfBytes - 1));
  WriteDsp(static_cast<std::uint8_t>((kHalfBytes - 1) >> 8));
  WriteDsp(0x1C);  // auto-init 8-bit output
  return true;
}

std::uint32_t PlayingRate() {
  return gCard.rate;
}

std::uint32_t SoundInterrupts() {
  return gCard.interrupts;
}

void CloseSoundBlaster() {
  if (!gCard.open) return;
  WriteDsp(0xD0);  // pause
  WriteDsp(0xDA);  // leave auto-init
  WriteDsp(0xD3);  // speaker off
  OutPort(kDmaMask, static_cast<std::uint8_t>(4 | gCard.settings.dma));
  asm volatile("cli");
  const std::uint16_t maskPort = PicMaskPort(gCard.settings.irq);
  const auto bit = static_cast<std::uint8_t>(1 << (gCard.settings.irq & 7));
  if (gCard.oldMasked) OutPort(maskPort, static_cast<std::uint8_t>(InPort(maskPort) | bit));
  SetVector(gCard.vector, gCard.oldSegment, gCard.oldOffset);
  asm volatile("sti");
  ResetDsp(gCard.settings.port);
  FreeParagraphs(gCard.bufferSegment);
  gCard.open = false;
  if (gBeforeExit == &CloseSoundBlaster) gBeforeExit = nullptr;
}

}  // namespace invtro::dos

// From irq.S, on a stack of its own: the half the card has just played is
// refilled while it plays the other.
extern "C" void SoundIrq() {
  using namespace invtro::dos;
  InPort(gCard.settings.port + 0xE);  // acknowledge the card
  ++gCard.interrupts;
  gCard.fill(gCard.context, gCard.buffer + gCard.nextHalf * kHalfBytes, kHalfBytes);
  gCard.nextHalf ^= 1;
  if (gCard.settings.irq >= 8) OutPort(0xA0, 0x20);
  OutPort(0x20, 0x20);
}
