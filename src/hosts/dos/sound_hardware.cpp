/*
 * Programs a DMA channel for a sound card and holds the one card IRQ that can be hooked at a time.
 * The DMA calls keep no state: each works on the controller's ports from the channel number alone,
 * so whoever starts a channel must stop it. The IRQ side shares gIrq: InstallCardIrq fills it
 * before unmasking, CardIrqArrived reads it at each interrupt, and RemoveCardIrq undoes the hook
 * from it. A non-null handler there means the slot is taken.
 */
#include "hosts/dos/sound_hardware.hpp"

#include "hosts/dos/dos_calls.hpp"

namespace invtro::dos {
namespace {

constexpr std::uint8_t kDmaSingleRead = 0x48;  // single transfers, memory to the card
constexpr std::uint8_t kDmaAutoInit = 0x10;
constexpr std::uint16_t kDmaAddress[8] = {0x00, 0x02, 0x04, 0x06, 0xC0, 0xC4, 0xC8, 0xCC};
constexpr std::uint16_t kDmaCount[8] = {0x01, 0x03, 0x05, 0x07, 0xC2, 0xC6, 0xCA, 0xCE};
constexpr std::uint16_t kDmaPage[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};

std::uint16_t MaskPort(std::uint8_t channel) {
  return channel < 4 ? 0x0A : 0xD4;
}

struct CardIrq {
  void (*handler)() = nullptr;
  std::uint32_t count = 0;  // only while playsTicks
  bool playsTicks = false;
  std::uint8_t irq = 0;
  bool oldMasked = true;
};
CardIrq gIrq;

std::uint16_t PicMaskPort(std::uint8_t irq) {
  return irq < 8 ? 0x21 : 0xA1;
}

// The extender's IRQ handler (extender.hpp): the card's, then the PIC's end.
void CardIrqArrived() {
  if (gIrq.playsTicks) ++gIrq.count;
  if (gIrq.handler != nullptr) gIrq.handler();
  if (gIrq.irq >= 8) OutPort(0xA0, 0x20);
  OutPort(0x20, 0x20);
}

}  // namespace

void StartDma(std::uint8_t channel, std::uint32_t physical, std::uint32_t bytes, bool autoInit) {
  const bool words = channel >= 4;
  const auto d = static_cast<std::uint8_t>(channel & 3);
  const std::uint16_t base = words ? 0xD4 : 0x0A;  // mask; mode and flip-flop follow at +2, +4
  // Words count from the address's bit 1; the page holds bits 17..23.
  const std::uint32_t address = words ? physical >> 1 : physical;
  // The controller moves one more than its count, so `bytes` must not be 0. On a 16-bit channel,
  // 1000h bytes at 12000h give address 9000h, count 7FFh and page 0, as bit 16 already sits in the
  // address.
  const std::uint32_t last = (words ? bytes / 2 : bytes) - 1;
  // Masked until all is set, or a request could run on a half-written address.
  OutPort(base, static_cast<std::uint8_t>(4 | d));
  // Resets the flip-flop, so the byte pairs below land low half first.
  OutPort(static_cast<std::uint16_t>(base + (words ? 4 : 2)), 0);
  OutPort(static_cast<std::uint16_t>(base + (words ? 2 : 1)),
          static_cast<std::uint8_t>(kDmaSingleRead | (autoInit ? kDmaAutoInit : 0) | d));
  OutPort(kDmaAddress[channel], static_cast<std::uint8_t>(address));
  OutPort(kDmaAddress[channel], static_cast<std::uint8_t>(address >> 8));
  OutPort(kDmaPage[channel], static_cast<std::uint8_t>((physical >> 16) & (words ? 0xFE : 0xFF)));
  OutPort(kDmaCount[channel], static_cast<std::uint8_t>(last));
  OutPort(kDmaCount[channel], static_cast<std::uint8_t>(last >> 8));
  OutPort(base, d);
}

void StopDma(std::uint8_t channel) {
  OutPort(MaskPort(channel), static_cast<std::uint8_t>(4 | (channel & 3)));
}

std::uint16_t DmaCount(std::uint8_t channel) {
  OutPort(channel < 4 ? 0x0C : 0xD8, 0);
  const std::uint8_t low = InPort(kDmaCount[channel]);
  const std::uint8_t high = InPort(kDmaCount[channel]);
  // After a single transfer's last byte this reads FFFFh, which UploadSamples waits for.
  return static_cast<std::uint16_t>(high << 8 | low);
}

bool InstallCardIrq(std::uint8_t irq, void (*handler)(), bool playsTicks) {
  if (irq < 2 || irq > 15 || gIrq.handler != nullptr) return false;
  gIrq.handler = handler;
  gIrq.irq = irq;
  gIrq.playsTicks = playsTicks;
  asm volatile("cli");
  InstallIrqHandler(irq, &CardIrqArrived);
  const std::uint16_t maskPort = PicMaskPort(irq);
  const auto bit = static_cast<std::uint8_t>(1 << (irq & 7));
  // Read before the bit is cleared: RemoveCardIrq masks the line again only if it was masked here.
  gIrq.oldMasked = (InPort(maskPort) & bit) != 0;
  OutPort(maskPort, static_cast<std::uint8_t>(InPort(maskPort) & ~bit));
  if (irq >= 8) OutPort(0x21, static_cast<std::uint8_t>(InPort(0x21) & ~0x04));
  asm volatile("sti");
  return true;
}

std::uint32_t CardTickIrqCount() {
  // Volatile, so that a loop waiting on the count reads memory each time.
  return *static_cast<volatile std::uint32_t*>(&gIrq.count);
}

void RemoveCardIrq() {
  if (gIrq.handler == nullptr) return;
  asm volatile("cli");
  const std::uint16_t maskPort = PicMaskPort(gIrq.irq);
  const auto bit = static_cast<std::uint8_t>(1 << (gIrq.irq & 7));
  if (gIrq.oldMasked) OutPort(maskPort, static_cast<std::uint8_t>(InPort(maskPort) | bit));
  RemoveIrqHandler(gIrq.irq);
  gIrq.handler = nullptr;
  asm volatile("sti");
}

}  // namespace invtro::dos
