#include "hosts/dos/sound_blaster.hpp"

#include "hosts/dos/dos_calls.hpp"
#include "hosts/dos/extender.hpp"

extern "C" void SoundIrq();

namespace invtro::dos {
namespace {

// The ring of blocks the card plays round: an IRQ after each block. Small
// blocks keep what an IRQ may have to mix small; eight of them let the frame
// loop mix 40 ms ahead.
constexpr std::uint32_t kBlockFrames = 128;  // 5.8 ms at 22 kHz
constexpr std::uint32_t kBlocks = 8;
constexpr std::uint32_t kRingFrames = kBlocks * kBlockFrames;
constexpr std::uint32_t kRingMaxBytes = 2 * kRingFrames;  // 16-bit
// What MixAhead adds at a time: 2.9 ms of sound at 22 kHz, mixed in about
// 0.2 ms at DOSBox's 25000 cycles, inside the 12 lines (0.4 ms) from the
// picture's last line to the retrace (pieces of 128 bytes were seen to miss
// a retrace there).
constexpr std::uint32_t kPieceFrames = 64;
constexpr std::uint16_t kDmaMask = 0x0A;
constexpr std::uint16_t kDmaMode = 0x0B;
constexpr std::uint16_t kDmaFlipFlop = 0x0C;
constexpr std::uint8_t kDmaAutoInitRead = 0x58;  // single, auto-init, memory to card
constexpr std::uint16_t kDmaAddress[4] = {0x00, 0x02, 0x04, 0x06};
constexpr std::uint16_t kDmaCount[4] = {0x01, 0x03, 0x05, 0x07};
constexpr std::uint16_t kDmaPage[4] = {0x87, 0x83, 0x81, 0x82};
// The 16-bit controller (channels 4..7), counting in words.
constexpr std::uint16_t kDma16Mask = 0xD4;
constexpr std::uint16_t kDma16Mode = 0xD6;
constexpr std::uint16_t kDma16FlipFlop = 0xD8;
constexpr std::uint16_t kDma16Address[4] = {0xC0, 0xC4, 0xC8, 0xCC};
constexpr std::uint16_t kDma16Count[4] = {0xC2, 0xC6, 0xCA, 0xCE};
constexpr std::uint16_t kDma16Page[4] = {0x8F, 0x8B, 0x89, 0x8A};

struct Card {
  BlasterSettings settings;
  SoundFill fill = nullptr;
  void* context = nullptr;
  DmaBuffer dma;  // the ring
  std::uint8_t* buffer = nullptr;
  std::uint32_t rate = 0;
  bool sixteenBit = false;    // a Sound Blaster 16 with its high DMA channel
  std::uint32_t playing = 0;  // the block the card reads now
  // Frames mixed from the start of that block on, the block included:
  // at most the whole ring.
  std::uint32_t ready = 0;
  std::uint32_t interrupts = 0;
  std::uint32_t lateFills = 0;
  std::uint32_t underruns = 0;  // IRQs that found the card's block unmixed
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

void StartDma() {
  const std::uint32_t linear = gCard.dma.physical;
  if (gCard.sixteenBit) {
    // Words: the address register holds bits 1..16, the page bits 17..23.
    const auto d = static_cast<std::uint8_t>(gCard.settings.highDma - 4);
    const std::uint32_t address = linear >> 1;
    const std::uint32_t last = kRingFrames - 1;
    OutPort(kDma16Mask, static_cast<std::uint8_t>(4 | d));
    OutPort(kDma16FlipFlop, 0);
    OutPort(kDma16Mode, static_cast<std::uint8_t>(kDmaAutoInitRead | d));
    OutPort(kDma16Address[d], static_cast<std::uint8_t>(address));
    OutPort(kDma16Address[d], static_cast<std::uint8_t>(address >> 8));
    OutPort(kDma16Page[d], static_cast<std::uint8_t>((linear >> 16) & 0xFE));
    OutPort(kDma16Count[d], static_cast<std::uint8_t>(last));
    OutPort(kDma16Count[d], static_cast<std::uint8_t>(last >> 8));
    OutPort(kDma16Mask, d);
    return;
  }
  const std::uint8_t d = gCard.settings.dma;
  const std::uint32_t last = kRingFrames - 1;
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

// The DSP's major version (command E1h), 0 when it does not answer.
std::uint8_t DspVersion(std::uint16_t port) {
  if (!WriteDsp(0xE1) || !WaitDsp(port + 0xE, 0x80, 0x80)) return 0;
  const std::uint8_t major = InPort(port + 0xA);
  if (WaitDsp(port + 0xE, 0x80, 0x80)) InPort(port + 0xA);  // the minor
  return major;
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
      case 'H':
      case 'h':
        settings.highDma = n >= 5 && n <= 7 ? static_cast<std::uint8_t>(n) : 0;
        break;
      default:
        break;
    }
  }
  return port && irq && dma;
}

bool EnvironmentVariable(std::string_view name, std::string_view& value) {
  // The PSP holds the environment's segment at 2Ch: NAME=VALUE
  // strings, each ending in 0, an empty one last.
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

bool SoundBlasterAnswers(std::uint16_t port) {
  return ResetDsp(port);
}

bool OpenSoundBlaster(const BlasterSettings& settings, std::uint32_t rate, SoundFill fill,
                      void* context) {
  if (gCard.open || !ResetDsp(settings.port)) return false;
  gCard = Card{};
  gCard.settings = settings;
  gCard.fill = fill;
  gCard.context = context;
  // A DSP 4 (the 16) with a high DMA channel plays 16-bit samples at the
  // rate itself; the others take 8-bit ones at a time constant's rate.
  gCard.sixteenBit = settings.highDma != 0 && DspVersion(settings.port) >= 4;
  if (!AllocateDmaBuffer(kRingMaxBytes, gCard.dma)) return false;
  gCard.buffer = gCard.dma.data;

  const std::uint32_t constant = 256 - (1000000 + rate / 2) / rate;
  gCard.rate = gCard.sixteenBit ? rate : 1000000 / (256 - constant);
  fill(context, gCard.buffer, kRingFrames, gCard.sixteenBit);
  gCard.ready = kRingFrames;

  asm volatile("cli");
  InstallIrqHandler(settings.irq, &SoundIrq);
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
  if (gCard.sixteenBit) {
    WriteDsp(0x41);  // output rate, high byte first
    WriteDsp(static_cast<std::uint8_t>(rate >> 8));
    WriteDsp(static_cast<std::uint8_t>(rate));
    WriteDsp(0xB6);  // 16-bit output, auto-init, FIFO
    WriteDsp(0x10);  // mono, signed
  } else {
    WriteDsp(0x40);  // time constant
    WriteDsp(static_cast<std::uint8_t>(constant));
    WriteDsp(0x48);  // block size, then auto-init 8-bit output below
  }
  // An IRQ after each block.
  WriteDsp(static_cast<std::uint8_t>(kBlockFrames - 1));
  WriteDsp(static_cast<std::uint8_t>((kBlockFrames - 1) >> 8));
  if (!gCard.sixteenBit) WriteDsp(0x1C);
  return true;
}

std::uint32_t PlayingRate() {
  return gCard.rate;
}

std::uint32_t SoundInterrupts() {
  return gCard.interrupts;
}

std::uint32_t SoundLateFills() {
  return gCard.lateFills;
}

std::uint32_t SoundUnderruns() {
  return gCard.underruns;
}

bool PlayingSixteenBit() {
  return gCard.sixteenBit;
}

// Mixes `frames` at the ring's write position (never past its end).
void MixAt(std::uint32_t frames) {
  const std::uint32_t at = (gCard.playing * kBlockFrames + gCard.ready) % kRingFrames;
  gCard.fill(gCard.context, gCard.buffer + (gCard.sixteenBit ? 2 * at : at), frames,
             gCard.sixteenBit);
  gCard.ready += frames;
}

bool MixAhead() {
  if (!gCard.open) return false;
  // With the IRQ held off, which would otherwise find a piece half-done.
  asm volatile("cli" ::: "memory");
  const bool work = gCard.ready < kRingFrames;
  if (work) {
    const std::uint32_t room = kRingFrames - gCard.ready;
    MixAt(room < kPieceFrames ? room : kPieceFrames);
  }
  asm volatile("sti" ::: "memory");
  return work;
}

void CloseSoundBlaster() {
  if (!gCard.open) return;
  WriteDsp(gCard.sixteenBit ? 0xD5 : 0xD0);  // pause
  WriteDsp(gCard.sixteenBit ? 0xD9 : 0xDA);  // leave auto-init
  WriteDsp(0xD3);                            // speaker off
  if (gCard.sixteenBit) {
    OutPort(kDma16Mask, static_cast<std::uint8_t>(4 | (gCard.settings.highDma - 4)));
  } else {
    OutPort(kDmaMask, static_cast<std::uint8_t>(4 | gCard.settings.dma));
  }
  asm volatile("cli");
  const std::uint16_t maskPort = PicMaskPort(gCard.settings.irq);
  const auto bit = static_cast<std::uint8_t>(1 << (gCard.settings.irq & 7));
  if (gCard.oldMasked) OutPort(maskPort, static_cast<std::uint8_t>(InPort(maskPort) | bit));
  RemoveIrqHandler(gCard.settings.irq);
  asm volatile("sti");
  ResetDsp(gCard.settings.port);
  FreeDmaBuffer(gCard.dma);
  gCard.open = false;
  if (gBeforeExit == &CloseSoundBlaster) gBeforeExit = nullptr;
}

}  // namespace invtro::dos

// The card's IRQ handler (extender.hpp), as the card moves on to the next
// block: the one it has just played is free for MixAhead to fill again, and
// the one it now plays must be whole; if the frames left MixAhead no time for
// it, it is finished here.
extern "C" void SoundIrq() {
  using namespace invtro::dos;
  // Acknowledged where the transfer's width says.
  InPort(static_cast<std::uint16_t>(gCard.settings.port + (gCard.sixteenBit ? 0xF : 0xE)));
  ++gCard.interrupts;
  gCard.playing = (gCard.playing + 1) % kBlocks;
  gCard.ready = gCard.ready > kBlockFrames ? gCard.ready - kBlockFrames : 0;
  // The card may read on before this ends (DOSBox's does): the block after
  // is made whole too.
  if (gCard.ready < 2 * kBlockFrames) {
    ++gCard.lateFills;
    if (gCard.ready < kBlockFrames) ++gCard.underruns;
    MixAt(2 * kBlockFrames - gCard.ready);
  }
  if (gCard.settings.irq >= 8) OutPort(0xA0, 0x20);
  OutPort(0x20, 0x20);
}
