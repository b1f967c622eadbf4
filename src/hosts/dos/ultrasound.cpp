#include "hosts/dos/ultrasound.hpp"

#include <new>

#include "hosts/dos/dos_calls.hpp"
#include "hosts/dos/probe.hpp"
#include "hosts/dos/sound_hardware.hpp"

namespace invtro::dos {
namespace {

constexpr std::uint8_t kIrqLatch[16] = {0, 0, 1, 3, 0, 2, 0, 4, 0, 0, 0, 5, 6, 0, 0, 7};
constexpr std::uint8_t kDmaLatch[8] = {0, 1, 0, 2, 0, 3, 4, 5};
// Timer 1 counts 80 microseconds; its IRQ comes as each tick is due (more
// than one IRQ a tick where a tick outlasts 255 counts).
constexpr std::uint32_t kCountsPerSecond = 12500;
constexpr std::uint32_t kUploadBytes = kDmaBufferMaxBytes;
constexpr std::uint32_t kBank = 0x40000;  // 16-bit samples stay inside one

// What each voice's registers hold, so that a tick writes only what changed.
struct HardwareVoice {
  bool sounding = false;
  std::uint16_t frequency = 0;
  std::uint16_t volume = 0;  // 12-bit logarithmic
  std::uint8_t pan = 0xFF;
  const s3m::Sample* bounds = nullptr;  // whose loop the voice's start and end hold
};

struct Gus {
  UltrasoundSettings settings;
  const s3m::Module* module = nullptr;
  s3m::Player* player = nullptr;
  std::uint32_t rate = 0;       // the player's
  std::uint32_t voiceRate = 0;  // the card's, for its number of voices
  std::uint32_t memory = 0;
  bool eightBit = false;
  std::int32_t due = 0;  // counts x rate until the next tick
  std::uint32_t tickFrames = 0;
  // The timer's periods in counts: the one that ends at the next IRQ, and
  // the one after it, set already (a new count takes hold at the reload
  // after next).
  std::uint32_t ending = 1;
  std::uint32_t following = 1;
  bool ended = false;
  // The tick the IRQ sets the voices to, and the next one where the frame
  // loop's wait has worked it out already (UltrasoundTickAhead).
  s3m::VoiceState* voices = tickVoices[0];
  s3m::VoiceState* ahead = tickVoices[1];
  std::uint32_t aheadFrames = 0;
  volatile bool aheadReady = false;  // set by the frame loop, taken by the IRQ
  s3m::VoiceState tickVoices[2][s3m::kMaxChannels];
  HardwareVoice hardware[s3m::kMaxChannels];
  std::uint32_t* placed = nullptr;  // each sample's address in the card, after the voices
};
Gus* gGus = nullptr;  // in a DOS block of its own: the program's segment has no room

// The card's base port and what its selection ports hold: each port access
// costs about a microsecond, so nothing is selected twice. 0xFF: not known.
struct Selection {
  std::uint16_t port = 0;
  std::uint8_t voice = 0xFF;
  std::uint8_t reg = 0xFF;
};
Selection gCard;
// What the probe reports after the card has closed.
struct Counts {
  std::uint32_t interrupts = 0;
  std::uint32_t memoryKb = 0;
};
Counts gCounts;

void Select(std::uint8_t reg) {
  if (reg == gCard.reg) return;
  gCard.reg = reg;
  OutPort(gCard.port + 0x103, reg);
}
void SelectVoice(std::uint32_t voice) {
  if (voice == gCard.voice) return;
  gCard.voice = static_cast<std::uint8_t>(voice);
  OutPort(gCard.port + 0x102, gCard.voice);
}
void Write8(std::uint8_t reg, std::uint8_t value) {
  Select(reg);
  OutPort(gCard.port + 0x105, value);
}
void Write16(std::uint8_t reg, std::uint16_t value) {
  Select(reg);
  OutPort16(gCard.port + 0x104, value);
}
std::uint8_t Read8(std::uint8_t reg) {
  Select(reg);
  return InPort(gCard.port + 0x105);
}
// The GF1 takes a few microseconds over some writes.
void Settle() {
  for (int i = 0; i < 8; ++i) InPort(gCard.port + 0x102);
}
void Poke(std::uint32_t address, std::uint8_t value) {
  Write16(0x43, static_cast<std::uint16_t>(address));
  Write8(0x44, static_cast<std::uint8_t>(address >> 16));
  OutPort(gCard.port + 0x107, value);
}
std::uint8_t Peek(std::uint32_t address) {
  Write16(0x43, static_cast<std::uint16_t>(address));
  Write8(0x44, static_cast<std::uint8_t>(address >> 16));
  return InPort(gCard.port + 0x107);
}

void Reset() {
  Write8(0x4C, 0);
  for (int i = 0; i < 10; ++i) Settle();
  Write8(0x4C, 1);
  for (int i = 0; i < 10; ++i) Settle();
  gCard.voice = gCard.reg = 0xFF;
}

bool Answers(std::uint16_t port) {
  gCard = {port};
  Reset();
  Poke(0, 0xAA);
  Poke(1, 0x55);
  return Peek(0) == 0xAA && Peek(1) == 0x55;
}

std::uint32_t MemoryBytes() {
  std::uint32_t bytes = kBank;
  Poke(0, 0xAA);
  for (std::uint32_t bank = 1; bank < 4; ++bank) {
    const auto mark = static_cast<std::uint8_t>(0x50 + bank);
    Poke(bank * kBank, mark);
    if (Peek(bank * kBank) != mark || Peek(0) != 0xAA) break;
    bytes = (bank + 1) * kBank;
  }
  return bytes;
}

// 16-bit samples stay so where the card has room for them.
bool Wide(const Gus& gus, const s3m::Sample& sample) {
  return sample.sixteenBit && !gus.eightBit;
}

// Where each sample goes: one frame more than its length (the loop's first
// frame again, or silence, for the card's interpolation past the end), 32
// bytes aligned. False when they do not all fit.
bool PlaceSamples(Gus& gus) {
  std::uint32_t at = 32;  // 0..31 stay silent
  for (std::uint32_t i = 0; i < gus.module->sampleCount; ++i) {
    const s3m::Sample& sample = gus.module->samples[i];
    gus.placed[i] = 0;
    if (sample.data == nullptr || sample.length == 0) continue;
    const bool wide = Wide(gus, sample);
    const std::uint32_t bytes = (sample.length + 1) * (wide ? 2 : 1);
    if (wide && at / kBank != (at + bytes - 1) / kBank) at = (at / kBank + 1) * kBank;
    gus.placed[i] = at;
    at = (at + bytes + 31) & ~31u;
    if (at > gus.memory) return false;
  }
  return true;
}

// Frame `i` of the sample as the card stores it, the padding frame included.
std::uint32_t FrameValue(const s3m::Sample& sample, std::uint32_t i) {
  if (i >= sample.length) {
    if (!sample.loop) return 0;
    i = sample.loopStart;
  }
  if (sample.sixteenBit)
    return static_cast<std::uint16_t>(static_cast<const std::int16_t*>(sample.data)[i]);
  return static_cast<std::uint8_t>(static_cast<const std::int8_t*>(sample.data)[i]);
}

// Copies the samples in, through DMA on an 8-bit channel (the card's
// channels 5..7 take words: those get the memory port instead). False when
// a transfer never ends.
bool UploadSamples(Gus& gus) {
  DmaBuffer buffer;
  const bool dma = gus.settings.dma < 4;
  if (dma && !AllocateDmaBuffer(kUploadBytes, buffer)) return false;
  bool ok = true;
  for (std::uint32_t s = 0; s < gus.module->sampleCount && ok; ++s) {
    const s3m::Sample& sample = gus.module->samples[s];
    if (gus.placed[s] == 0) continue;
    const bool wide = Wide(gus, sample);
    const std::uint32_t width = wide ? 2 : 1;
    const std::uint32_t total = (sample.length + 1) * width;
    for (std::uint32_t done = 0; done < total && ok;) {
      const std::uint32_t n = total - done < kUploadBytes ? total - done : kUploadBytes;
      const std::uint32_t address = gus.placed[s] + done;
      for (std::uint32_t b = 0; b < n; ++b) {
        const std::uint32_t frame = (done + b) / width;
        std::uint32_t value = FrameValue(sample, frame);
        // 16-bit values: low byte first, or only the high byte at 8 bits.
        if (sample.sixteenBit) value = wide ? value >> (8 * ((done + b) & 1)) : value >> 8;
        if (dma) {
          buffer.data[b] = static_cast<std::uint8_t>(value);
        } else {
          Poke(address + b, static_cast<std::uint8_t>(value));
        }
      }
      if (!dma) {
        done += n;
        continue;
      }
      StartDma(gus.settings.dma, buffer.physical, n, false);
      Write16(0x42, static_cast<std::uint16_t>(address >> 4));
      Write8(0x41, 0x01);  // to the card's memory, an 8-bit channel
      ok = false;
      for (std::uint32_t i = 0; i < 200000 && !ok; ++i) ok = DmaCount(gus.settings.dma) == 0xFFFF;
      Read8(0x41);  // acknowledges the transfer's end
      Write8(0x41, 0);
      StopDma(gus.settings.dma);
      done += n;
    }
  }
  FreeDmaBuffer(buffer);
  return ok;
}

// The 12-bit logarithmic level (4 bits of octave, 8 of mantissa) nearest
// above a linear 0..65535.
std::uint16_t LogVolume(std::uint32_t linear) {
  if (linear == 0) return 0;
  const auto e = static_cast<std::uint32_t>(31 - __builtin_clz(linear));
  const std::uint32_t mantissa = (e >= 8 ? linear >> (e - 8) : linear << (8 - e)) & 0xFF;
  return static_cast<std::uint16_t>(e << 8 | mantissa);
}

// The card's address of frame `i` of sample `s`: 16-bit voices count
// frames within their 256 KB bank.
std::uint32_t VoiceAddress(const Gus& gus, std::uint32_t s, bool wide, std::uint32_t i) {
  const std::uint32_t at = gus.placed[s];
  return wide ? (at & 0xC0000) | (((at & 0x3FFFF) >> 1) + i) : at + i;
}

void WriteAddress(std::uint8_t reg, std::uint32_t address) {
  Write16(reg, static_cast<std::uint16_t>((address >> 7) & 0x1FFF));
  Write16(static_cast<std::uint8_t>(reg + 1), static_cast<std::uint16_t>((address & 0x7F) << 9));
}

// From where the voice is to `target` over the tick, on the card's ramp;
// the voice is selected. A ramp an earlier tick set has ended by now (the
// card marks it stopped); only one still running is stopped first.
void GlideVolume(Gus& gus, HardwareVoice& voice, std::uint16_t target) {
  const std::uint16_t from = voice.volume;
  voice.volume = target;
  const std::uint32_t distance = from > target ? from - target : target - from;
  if ((Read8(0x8D) & 1) == 0) {
    Write8(0x0D, 3);
    Settle();
  }
  if (distance < 16) {
    Write16(0x09, static_cast<std::uint16_t>(target << 4));
    return;
  }
  // Steps rounded up, so that the ramp ends within the tick.
  const std::uint32_t frames = gus.tickFrames * (gus.voiceRate / 100) / (gus.rate / 100) + 1;
  std::uint32_t rate;
  if (distance >= frames) {
    const std::uint32_t step = (distance + frames - 1) / frames;
    rate = step > 63 ? 63 : step;
  } else {
    rate = 0x40 | (distance * 8 + frames - 1) / frames;  // a step each 8 frames
  }
  const std::uint16_t low = from < target ? from : target;
  const std::uint16_t high = from < target ? target : from;
  Write8(0x06, static_cast<std::uint8_t>(rate));
  Write8(0x07, static_cast<std::uint8_t>(low >> 4));
  Write8(0x08, static_cast<std::uint8_t>(high >> 4));
  Write8(0x0D, from > target ? 0x40 : 0x00);
}

bool Placed(const Gus& gus, const s3m::VoiceState& state) {
  return state.sample != nullptr && gus.placed[state.sample - gus.module->samples] != 0;
}

// The voice control that plays the sample.
std::uint8_t PlayingMode(const Gus& gus, const s3m::Sample& sample) {
  return static_cast<std::uint8_t>((Wide(gus, sample) ? 0x04 : 0) | (sample.loop ? 0x08 : 0));
}

// A selected, stopped voice set to start the sample again: its loop (unless
// it holds this sample's already), where it starts, its volume.
void PrepareStart(Gus& gus, const s3m::VoiceState& state, HardwareVoice& voice) {
  const s3m::Sample& sample = *state.sample;
  const auto s = static_cast<std::uint32_t>(&sample - gus.module->samples);
  const bool wide = Wide(gus, sample);
  const std::uint32_t start = sample.loop ? sample.loopStart : 0;
  const std::uint32_t end = sample.loop ? sample.loopEnd : sample.length;
  if (voice.bounds != &sample) {
    WriteAddress(0x02, VoiceAddress(gus, s, wide, start));
    WriteAddress(0x04, VoiceAddress(gus, s, wide, end));
    voice.bounds = &sample;
  }
  WriteAddress(0x0A, VoiceAddress(gus, s, wide, state.offset < end ? state.offset : start));
  voice.volume = LogVolume(state.volume);
  Write16(0x09, static_cast<std::uint16_t>(voice.volume << 4));
  voice.sounding = true;
}

// The card's voices as the tick left the channels, writing only the
// registers whose value changed. The GF1 takes a voice's stop and start
// written twice a few microseconds apart: the voices that start again are
// stopped together and started together, so that the tick waits twice, not
// twice for each.
void SetVoices(Gus& gus) {
  const std::uint32_t count = gus.player->ChannelCount();
  std::uint32_t placed = 0;    // a bit for each voice whose sample is in the card
  std::uint32_t starting = 0;  // and for each of those that starts again
  for (std::uint32_t c = 0; c < count; ++c) {
    if (!Placed(gus, gus.voices[c])) continue;
    placed |= 1u << c;
    if (!gus.voices[c].restart) continue;
    starting |= 1u << c;
    SelectVoice(c);
    Write8(0x00, 3);  // the voice and its ramp stopped
    Write8(0x0D, 3);
  }
  if (starting != 0) Settle();
  for (std::uint32_t c = 0; c < count; ++c) {
    const s3m::VoiceState& state = gus.voices[c];
    HardwareVoice& voice = gus.hardware[c];
    if ((placed & (1u << c)) == 0) {
      if (voice.sounding && voice.volume != 0) {
        SelectVoice(c);
        GlideVolume(gus, voice, 0);
      }
      continue;
    }
    if ((starting & (1u << c)) != 0) {
      SelectVoice(c);
      Write8(0x00, 3);
      PrepareStart(gus, state, voice);
    } else if (!voice.sounding) {
      continue;
    } else {
      const std::uint16_t volume = LogVolume(state.volume);
      if (volume != voice.volume) {
        SelectVoice(c);
        GlideVolume(gus, voice, volume);
      }
    }
    // Frequency in 1/1024 frames a frame of the card's (bit 0 unused).
    const std::uint32_t f = state.frequency;
    std::uint32_t frequency = (f / gus.voiceRate) * 4 + (f % gus.voiceRate) * 4 / gus.voiceRate;
    if (frequency > 0xFFFE) frequency = 0xFFFE;
    frequency &= ~1u;
    if (frequency != voice.frequency) {
      voice.frequency = static_cast<std::uint16_t>(frequency);
      SelectVoice(c);
      Write16(0x01, voice.frequency);
    }
    const auto pan = static_cast<std::uint8_t>((state.pan * 15u + 128) / 256);
    if (pan != voice.pan) {
      voice.pan = pan;
      SelectVoice(c);
      Write8(0x0C, pan);
    }
  }
  if (starting == 0) return;
  for (std::uint32_t twice = 0; twice < 2; ++twice) {
    if (twice == 1) Settle();
    for (std::uint32_t c = 0; c < count; ++c) {
      if ((starting & (1u << c)) == 0) continue;
      SelectVoice(c);
      Write8(0x00, PlayingMode(gus, *gus.voices[c].sample));
    }
  }
}

void SilenceVoices() {
  for (std::uint8_t v = 0; v < 32; ++v) {
    SelectVoice(v);
    Write8(0x00, 3);
    Write8(0x0D, 3);
    Write16(0x09, 0);
  }
}

// Timer 1's IRQ: the ticks that are due.
void CardIrq() {
  Gus& gus = *gGus;
  const std::uint8_t status = InPort(gCard.port + 6);
  if ((status & 0x80) != 0) Read8(0x41);
  if ((status & 0x04) == 0) return;
  Write8(0x45, 0x00);  // acknowledged, and on again
  Write8(0x45, 0x04);
  ++gCounts.interrupts;
  const auto rate = static_cast<std::int32_t>(gus.rate);
  gus.due -= static_cast<std::int32_t>(gus.ending) * rate;
  while (gus.due <= 0 && !gus.ended) {
    if (gus.aheadReady) {
      s3m::VoiceState* const next = gus.ahead;
      gus.ahead = gus.voices;
      gus.voices = next;
      gus.tickFrames = gus.aheadFrames;
      gus.aheadReady = false;
    } else {
      gus.tickFrames = gus.player->PlayTick(gus.voices);
    }
    if (gus.tickFrames == 0) {
      gus.ended = true;
      SilenceVoices();
      break;
    }
    SetVoices(gus);
    gus.due += static_cast<std::int32_t>(gus.tickFrames * kCountsPerSecond);
  }
  // The period after the one running now ends where the next tick is due
  // (or, where that falls inside the one running, the tick after).
  std::int32_t ahead = gus.due - static_cast<std::int32_t>(gus.following) * rate;
  if (ahead <= 0) ahead += static_cast<std::int32_t>(gus.tickFrames * kCountsPerSecond);
  std::int32_t counts = (ahead + rate - 1) / rate;
  counts = counts < 1 ? 1 : (counts > 255 ? 255 : counts);
  Write8(0x46, static_cast<std::uint8_t>(256 - counts));
  gus.ending = gus.following;
  gus.following = static_cast<std::uint32_t>(counts);
}

void StopCard() {
  // No IRQ between a register's selection and its data while the card's
  // IRQ is still ours.
  asm volatile("cli");
  OutPort(gCard.port + 8, 4);
  OutPort(gCard.port + 9, 0);  // the timers off
  Write8(0x45, 0);
  SilenceVoices();
  RemoveCardIrq();
  asm volatile("sti");
  Reset();
}

}  // namespace

bool ParseUltrasnd(std::string_view value, UltrasoundSettings& settings, KitLine& problem,
                   std::string_view name) {
  std::uint32_t fields[4] = {};
  for (std::uint32_t count = 0; count < 4; ++count) {
    const std::size_t comma = value.find(',');
    const std::string_view item = value.substr(0, comma);
    value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
    const std::uint32_t base = count == 0 ? 16 : 10;
    std::uint32_t n = 0;
    bool fits = !item.empty() && item.size() <= 3;
    for (const char c : item) {
      const std::uint32_t digit = c <= '9' ? static_cast<std::uint32_t>(c - '0')
                                           : static_cast<std::uint32_t>((c & ~0x20) - 'A' + 10);
      fits = fits && digit < base;
      n = n * base + digit;
    }
    fits = fits && (count == 0   ? n >= 0x210 && n <= 0x260 && (n & 0xF) == 0
                    : count <= 2 ? n < 8 && kDmaLatch[n] != 0
                                 : n < 16 && kIrqLatch[n] != 0);
    if (!fits) {
      if (item.empty() && value.empty()) {
        problem.Add(name).Add(" has no ").Add(count < 3 ? "DMA channel" : "IRQ");
        problem.Add(" (port,DMA,DMA,IRQ,IRQ)");
      } else {
        problem.NotA(name, item,
                     count == 0   ? "a port (210..260)"
                     : count <= 2 ? "a DMA channel (1, 3, 5, 6, 7)"
                                  : "an IRQ (2, 3, 5, 7, 11, 12, 15)");
      }
      return false;
    }
    fields[count] = n;
  }
  settings = {static_cast<std::uint16_t>(fields[0]), static_cast<std::uint8_t>(fields[1]),
              static_cast<std::uint8_t>(fields[3])};
  return true;
}

bool UltrasoundAnswers(std::uint16_t port) {
  return Answers(port);
}

bool FindUltrasound(std::uint16_t& port) {
  for (std::uint16_t p = 0x210; p <= 0x260; p += 0x10) {
    if (Answers(p)) {
      port = p;
      return true;
    }
  }
  return false;
}

UltrasoundResult OpenUltrasound(const UltrasoundSettings& settings, const s3m::Module& module,
                                s3m::Player& player, std::uint32_t rate) {
  if (gGus != nullptr || !Answers(settings.port)) return UltrasoundResult::kNoAnswer;
  const std::uint32_t bytes = sizeof(Gus) + 4 * module.sampleCount;
  std::uint16_t block = 0;
  std::uint16_t largest = 0;
  if (!AllocateParagraphs(static_cast<std::uint16_t>((bytes + 15) / 16), block, largest)) {
    return UltrasoundResult::kNoMemory;
  }
  auto* place = Flat<std::uint8_t>(static_cast<std::uint32_t>(block) << 4);
  Gus& gus = *new (place) Gus;
  gus.placed = reinterpret_cast<std::uint32_t*>(place + sizeof(Gus));
  gus.settings = settings;
  gus.module = &module;
  gus.player = &player;
  gus.rate = rate;
  gus.memory = MemoryBytes();
  const std::uint32_t limit = ProbeUltrasoundMemoryKb() * 1024;
  if (limit != 0 && limit < gus.memory) gus.memory = limit;
  // 16-bit samples too big for the card go there as 8-bit ones.
  bool fits = PlaceSamples(gus);
  if (!fits) {
    gus.eightBit = true;
    fits = PlaceSamples(gus);
  }
  gCounts = {0, gus.memory / 1024};
  UltrasoundResult result = UltrasoundResult::kPlaying;
  if (!fits) {
    result = UltrasoundResult::kCardTooSmall;
  } else {
    // The IRQ and DMA latches, then the output on.
    OutPort(settings.port, 0x0B);
    OutPort(settings.port + 0xB, kDmaLatch[settings.dma]);
    OutPort(settings.port, 0x4B);
    OutPort(settings.port + 0xB, kIrqLatch[settings.irq]);
    OutPort(settings.port, 0x09);
    if (!UploadSamples(gus)) result = UltrasoundResult::kNoDma;
  }
  if (result != UltrasoundResult::kPlaying) {
    Reset();
    FreeParagraphs(block);
    return result;
  }
  const std::uint32_t voices = module.channelCount < 14 ? 14 : module.channelCount;
  Write8(0x0E, static_cast<std::uint8_t>(0xC0 | (voices - 1)));
  gus.voiceRate = 617400 / voices;
  SilenceVoices();
  player.Start(module, rate);
  gGus = &gus;
  Write8(0x4C, 0x07);  // running, the output and the IRQ on
  InstallCardIrq(settings.irq, &CardIrq, /*playsTicks=*/true);
  gBeforeExit = &CloseUltrasound;
  Write8(0x46, 255);  // the first tick at once
  Write8(0x45, 0x04);
  OutPort(settings.port + 8, 4);
  OutPort(settings.port + 9, 1);  // timer 1 on
  const std::uint32_t start = BiosTicks();
  const volatile std::uint32_t& interrupts = gCounts.interrupts;  // the IRQ counts them
  while (interrupts == 0 && BiosTicks() - start < 3) {
  }
  if (interrupts == 0) {
    CloseUltrasound();
    return UltrasoundResult::kNoIrq;
  }
  return UltrasoundResult::kPlaying;
}

bool UltrasoundTickWanted() {
  const Gus* gus = gGus;
  return gus != nullptr && !gus->aheadReady && !gus->ended;
}

void UltrasoundTickAhead() {
  if (!UltrasoundTickWanted()) return;
  Gus& gus = *gGus;
  // The IRQ plays ticks too: not while this one is worked out.
  std::uint32_t flags;
  asm volatile("pushfl\n\tpopl %0\n\tcli" : "=r"(flags) : : "memory");
  gus.aheadFrames = gus.player->PlayTick(gus.ahead);
  gus.aheadReady = true;
  asm volatile("pushl %0\n\tpopfl" : : "r"(flags) : "memory", "cc");
}

std::uint32_t UltrasoundMemoryKb() {
  return gCounts.memoryKb;
}

std::uint32_t UltrasoundInterrupts() {
  return gCounts.interrupts;
}

void CloseUltrasound() {
  if (gGus == nullptr) return;
  StopCard();
  FreeParagraphs(static_cast<std::uint16_t>(LinearOf(gGus) >> 4));
  gGus = nullptr;
  if (gBeforeExit == &CloseUltrasound) gBeforeExit = nullptr;
}

}  // namespace invtro::dos
