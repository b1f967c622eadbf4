#include "hosts/dos/sound_blaster.hpp"

#include "hosts/dos/dos_calls.hpp"
#include "hosts/dos/sound_hardware.hpp"

namespace invtro::dos {
namespace {

// The ring of blocks the card plays round: an IRQ after each block. Small
// blocks keep what an IRQ may have to mix small; eight of them let the frame
// loop mix 40 ms ahead.
constexpr std::uint32_t kBlockFrames = 128;  // 5.8 ms at 22 kHz
constexpr std::uint32_t kBlocks = 8;
constexpr std::uint32_t kRingFrames = kBlocks * kBlockFrames;
constexpr std::uint32_t kRingMaxBytes = 4 * kRingFrames;  // 16-bit stereo
static_assert(kRingMaxBytes <= kDmaBufferMaxBytes);
// What MixAhead adds at a time: about 1 ms of sound at 22 kHz, mixed in
// well under the 12 lines (0.4 ms) from the picture's last line to the
// retrace even in stereo on a slow machine (pieces of 64 frames were seen
// to miss a retrace there at 16000 cycles).
constexpr std::uint32_t kPieceFrames = 20;
// The usual ports, the factory's first.
constexpr std::uint16_t kProbePorts[] = {0x220, 0x240, 0x260, 0x280, 0x210, 0x230, 0x250};
constexpr std::uint8_t kProbeDmas[] = {1, 3, 0};
constexpr std::uint8_t kProbeIrqs[] = {5, 7, 2, 3, 10};

struct Card {
  BlasterSettings settings;
  SoundFill fill = nullptr;
  void* context = nullptr;
  DmaBuffer buffer;
  std::uint32_t rate = 0;
  SampleFormat format;
  std::uint8_t dsp = 0;  // the DSP's major version
  std::uint8_t dmaChannel = 0;
  std::uint8_t oldMixerOutput = 0;  // a Pro's register 0Eh
  std::uint32_t playing = 0;        // the block the card reads now
  // Frames mixed from the start of that block on, the block included:
  // at most the whole ring.
  std::uint32_t ready = 0;
  std::uint32_t interrupts = 0;
  std::uint32_t lateFills = 0;
  std::uint32_t underruns = 0;  // IRQs that found the card's block unmixed
  bool open = false;
};
Card gCard;

bool WaitDsp(std::uint16_t port, std::uint8_t mask, std::uint8_t want) {
  for (std::uint32_t i = 0; i < 100000; ++i) {
    if ((InPort(port) & mask) == want) return true;
  }
  return false;
}

bool WriteDspAt(std::uint16_t port, std::uint8_t value) {
  if (!WaitDsp(port + 0xC, 0x80, 0)) return false;
  OutPort(port + 0xC, value);
  return true;
}

bool WriteDsp(std::uint8_t value) {
  return WriteDspAt(gCard.settings.port, value);
}

bool ResetDsp(std::uint16_t port) {
  OutPort(port + 6, 1);
  for (int i = 0; i < 100; ++i) InPort(port + 6);  // well over 3 microseconds
  OutPort(port + 6, 0);
  if (!WaitDsp(port + 0xE, 0x80, 0x80)) return false;
  return InPort(port + 0xA) == 0xAA;
}

// The DSP's major version (command E1h), 0 when it does not answer.
std::uint8_t DspVersion(std::uint16_t port) {
  if (!WriteDspAt(port, 0xE1) || !WaitDsp(port + 0xE, 0x80, 0x80)) return 0;
  const std::uint8_t major = InPort(port + 0xA);
  if (WaitDsp(port + 0xE, 0x80, 0x80)) InPort(port + 0xA);  // the minor
  return major;
}

// The interrupt requests both PICs hold (OCW3: read the IRR).
std::uint16_t PendingIrqs() {
  OutPort(0x20, 0x0A);
  OutPort(0xA0, 0x0A);
  return static_cast<std::uint16_t>(InPort(0xA0) << 8 | InPort(0x20));
}

// Mixes `frames` at the ring's write position, in two parts where the ring
// ends between.
void MixAt(std::uint32_t frames) {
  const std::uint32_t bytes = gCard.format.FrameBytes();
  while (frames > 0) {
    const std::uint32_t at = (gCard.playing * kBlockFrames + gCard.ready) % kRingFrames;
    const std::uint32_t n = frames < kRingFrames - at ? frames : kRingFrames - at;
    gCard.fill(gCard.context, gCard.buffer.data + bytes * at, n, gCard.format);
    gCard.ready += n;
    frames -= n;
  }
}

// As the card moves on to the next block: the one it has just played is
// free for MixAhead to fill again, and the one it now plays must be whole;
// if the frames left MixAhead no time for it, it is finished here.
void CardIrq() {
  // Acknowledged where the transfer's width says.
  InPort(static_cast<std::uint16_t>(gCard.settings.port + (gCard.format.sixteenBit ? 0xF : 0xE)));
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
}

void WriteMixer(std::uint8_t index, std::uint8_t value) {
  OutPort(gCard.settings.port + 4, index);
  OutPort(gCard.settings.port + 5, value);
}

std::uint8_t ReadMixer(std::uint8_t index) {
  OutPort(gCard.settings.port + 4, index);
  return InPort(gCard.settings.port + 5);
}

// Starts the card's output round the ring.
void StartOutput(std::uint32_t rate) {
  const std::uint32_t blockValues = kBlockFrames * (gCard.format.stereo ? 2 : 1) - 1;
  WriteDsp(0xD1);  // speaker on
  if (gCard.dsp >= 4) {
    WriteDsp(0x41);  // output rate, high byte first
    WriteDsp(static_cast<std::uint8_t>(rate >> 8));
    WriteDsp(static_cast<std::uint8_t>(rate));
    WriteDsp(gCard.format.sixteenBit ? 0xB6 : 0xC6);  // auto-init, FIFO
    // Stereo; signed 16-bit or unsigned 8-bit.
    WriteDsp(gCard.format.sixteenBit ? 0x30 : 0x20);
    WriteDsp(static_cast<std::uint8_t>(blockValues));
    WriteDsp(static_cast<std::uint8_t>(blockValues >> 8));
    return;
  }
  // A time constant for the bytes a second, both sides counted.
  const std::uint32_t bytesPerSecond = gCard.rate * (gCard.format.stereo ? 2 : 1);
  WriteDsp(0x40);
  WriteDsp(static_cast<std::uint8_t>(256 - 1000000 / bytesPerSecond));
  WriteDsp(0x48);  // block size
  WriteDsp(static_cast<std::uint8_t>(blockValues));
  WriteDsp(static_cast<std::uint8_t>(blockValues >> 8));
  // The normal mode reaches about 23,000 bytes a second.
  WriteDsp(bytesPerSecond > 23000 ? 0x90 : 0x1C);
}

void ForgetCard() {
  RemoveCardIrq();
  StopDma(gCard.dmaChannel);
  ResetDsp(gCard.settings.port);
  if (gCard.dsp == 3) WriteMixer(0x0E, gCard.oldMixerOutput);
  FreeDmaBuffer(gCard.buffer);
  gCard.open = false;
}

}  // namespace

bool ParseBlaster(std::string_view value, BlasterSettings& settings, KitLine* problem,
                  std::string_view name) {
  bool port = false, irq = false, dma = false;
  bool bad = false;
  auto refuse = [&](std::string_view item, const char* what) {
    if (problem != nullptr && !bad) problem->NotA(name, item, what);
    bad = true;
  };
  while (!value.empty()) {
    const std::size_t end = value.find(' ');
    const std::string_view item = value.substr(0, end);
    value = end == std::string_view::npos ? std::string_view() : value.substr(end + 1);
    if (item.empty()) continue;
    const char letter = static_cast<char>(item[0] & ~0x20);
    if (letter != 'A' && letter != 'I' && letter != 'D' && letter != 'H') continue;
    const bool hex = letter == 'A';
    std::uint32_t n = 0;
    bool digits = item.size() >= 2;
    for (const char c : item.substr(1)) {
      std::uint32_t v;
      if (c >= '0' && c <= '9') {
        v = static_cast<std::uint32_t>(c - '0');
      } else if (hex && (c & ~0x20) >= 'A' && (c & ~0x20) <= 'F') {
        v = static_cast<std::uint32_t>((c & ~0x20) - 'A' + 10);
      } else {
        digits = false;
        break;
      }
      n = n * (hex ? 16 : 10) + v;
      if (n > 0xFFFF) digits = false;
    }
    switch (letter) {
      case 'A':
        port = digits && n >= 0x200 && n <= 0x2F0;
        if (!port) refuse(item, "a port (200..2F0)");
        settings.port = static_cast<std::uint16_t>(n);
        break;
      case 'I':
        irq = digits && n >= 2 && n <= 15;
        if (!irq) refuse(item, "an IRQ (2..15)");
        settings.irq = static_cast<std::uint8_t>(n);
        break;
      case 'D':
        dma = digits && n <= 3;
        if (!dma) refuse(item, "a DMA channel (0..3)");
        settings.dma = static_cast<std::uint8_t>(n);
        break;
      default:
        settings.highDma = digits && n >= 5 && n <= 7 ? static_cast<std::uint8_t>(n) : 0;
        if (settings.highDma == 0) refuse(item, "a 16-bit DMA channel (5..7)");
        break;
    }
  }
  if (!bad && !(port && irq && dma) && problem != nullptr) {
    problem->Add(name).Add(" names no ");
    problem->Add(!port ? "port (A)" : !irq ? "IRQ (I)" : "DMA channel (D)");
  }
  return !bad && port && irq && dma;
}

bool SoundBlasterAnswers(std::uint16_t port) {
  return ResetDsp(port);
}

bool FindSoundBlaster(BlasterSettings& settings) {
  std::uint16_t port = 0;
  for (const std::uint16_t p : kProbePorts) {
    if (ResetDsp(p)) {
      port = p;
      break;
    }
  }
  if (port == 0) return false;
  settings = BlasterSettings{port, 7, 1, 0};
  DmaBuffer two;
  if (!AllocateDmaBuffer(16, two)) return true;
  two.data[0] = two.data[1] = 128;
  // Two silent bytes on each channel in turn, with interrupts held off: the
  // channel whose count runs out is the card's, and the IRQ its end raises
  // shows at the PIC without being served.
  for (const std::uint8_t d : kProbeDmas) {
    ResetDsp(port);
    asm volatile("cli" ::: "memory");
    const std::uint16_t before = PendingIrqs();
    StartDma(d, two.physical, 2, false);
    WriteDspAt(port, 0x40);
    WriteDspAt(port, 0xD3);  // 22 kHz
    WriteDspAt(port, 0x14);  // 8-bit output, once
    WriteDspAt(port, 1);
    WriteDspAt(port, 0);
    bool moved = false;
    for (std::uint32_t i = 0; i < 20000 && !moved; ++i) moved = DmaCount(d) == 0xFFFF;
    for (std::uint32_t i = 0; i < 2000; ++i) InPort(port + 0xC);  // the IRQ follows the count
    const std::uint16_t raised = PendingIrqs() & ~before;
    InPort(port + 0xE);
    StopDma(d);
    asm volatile("sti" ::: "memory");
    if (!moved) continue;
    settings.dma = d;
    for (const std::uint8_t irq : kProbeIrqs) {
      // IRQ 2 arrives on the second PIC's line 9.
      if ((raised & (1u << (irq == 2 ? 9 : irq))) != 0) {
        settings.irq = irq;
        break;
      }
    }
    break;
  }
  ResetDsp(port);
  FreeDmaBuffer(two);
  return true;
}

BlasterResult OpenSoundBlaster(const BlasterSettings& settings, std::uint32_t rate, SoundFill fill,
                               void* context) {
  if (gCard.open || !ResetDsp(settings.port)) return BlasterResult::kNoAnswer;
  gCard = Card{};
  gCard.settings = settings;
  gCard.fill = fill;
  gCard.context = context;
  gCard.dsp = DspVersion(settings.port);
  // A 16 (DSP 4) and a Pro (DSP 3) play stereo; a 16 with a high DMA
  // channel 16-bit samples at the rate itself, the others 8-bit ones at a
  // time constant's rate.
  gCard.format.stereo = gCard.dsp >= 3;
  gCard.format.sixteenBit = gCard.dsp >= 4 && settings.highDma != 0;
  gCard.dmaChannel = gCard.format.sixteenBit ? settings.highDma : settings.dma;
  if (!AllocateDmaBuffer(kRingMaxBytes, gCard.buffer)) return BlasterResult::kNoMemory;
  if (gCard.dsp >= 4) {
    gCard.rate = rate;
  } else {
    const std::uint32_t sides = gCard.format.stereo ? 2 : 1;
    const std::uint32_t divisor = (1000000 + rate * sides / 2) / (rate * sides);
    gCard.rate = 1000000 / divisor / sides;
  }
  if (gCard.dsp == 3) {
    gCard.oldMixerOutput = ReadMixer(0x0E);
    WriteMixer(0x0E, 0x22);  // stereo, the output filter off
  }
  const std::uint32_t ringBytes = kRingFrames * gCard.format.FrameBytes();
  fill(context, gCard.buffer.data, kRingFrames, gCard.format);
  gCard.ready = kRingFrames;

  gCard.open = true;
  InstallCardIrq(settings.irq, &CardIrq);
  gBeforeExit = &CloseSoundBlaster;
  StartDma(gCard.dmaChannel, gCard.buffer.physical, ringBytes, true);
  const std::uint16_t full = DmaCount(gCard.dmaChannel);
  StartOutput(rate);

  // The first block lasts 6 ms: two to three BIOS ticks are plenty.
  const std::uint32_t start = BiosTicks();
  const volatile std::uint32_t& interrupts = gCard.interrupts;  // the IRQ counts them
  while (interrupts == 0 && BiosTicks() - start < 3) {
  }
  if (interrupts == 0) {
    const bool moved = DmaCount(gCard.dmaChannel) != full;
    gBeforeExit = nullptr;
    ForgetCard();
    return moved ? BlasterResult::kNoIrq : BlasterResult::kNoDma;
  }
  return BlasterResult::kPlaying;
}

std::uint32_t PlayingRate() {
  return gCard.rate;
}

SampleFormat PlayingFormat() {
  return gCard.format;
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
  WriteDsp(gCard.format.sixteenBit ? 0xD5 : 0xD0);  // pause
  WriteDsp(gCard.format.sixteenBit ? 0xD9 : 0xDA);  // leave auto-init
  WriteDsp(0xD3);                                   // speaker off
  ForgetCard();
  if (gBeforeExit == &CloseSoundBlaster) gBeforeExit = nullptr;
}

}  // namespace invtro::dos
