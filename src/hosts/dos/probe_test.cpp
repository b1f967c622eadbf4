// The test build's probe (probe.hpp). TEST.CFG holds one setting a line:
//   frames N      end after show frame N-1, as the headless host's --frames
//   keys SCRIPT   instead of the keyboard, the headless host's key script: "F:Key" taps, "F-G:Key"
//                 holds with typematic repeats (35 ticks, then 10.9 a second)
//   shot F        write show frame F as F<F>.PIC
//   tick T        write start-up tick T as T<T>.PIC
//   fast          do not wait for the retrace between ticks
//   faststart     only the frames wait for the retrace
//   tone HZ       the kit plays a square wave of HZ through the Sound Blaster
//   gusmemory KB  the Gravis UltraSound is taken to have no more memory
//   free N        take memory from DOS before the show starts, so that the
//                 largest free block is N paragraphs (--free-paragraphs)
// A picture file is the 64,000 bytes of A000h, then the DAC read back from
// the ports (768 bytes). At the end EXIT.SCR gets the 4,000 bytes of B800h,
// RC.TXT the exit code, MEM.TXT the paragraphs DOS had free at frame 0,
// HEAP.TXT the free store's high-water mark, CURSOR.TXT the cursor's row,
// SOUND.BIN the card's IRQs, playing rate, the IRQs that had to finish a block, the sample bits and
// the IRQs that found the card's block unmixed (32-bit numbers),
// LOOP.TXT appears as frame 0 begins, and TIME.TXT the run's times in steps of the PIT (1,193,182 a
// second): the start-up's ticks, and of the frames after the first the longest and shortest time
// from one retrace to the next, and the longest and total time the show worked on a frame.
#include <array>
#include <string_view>

#include "hosts/dos/dos_calls.hpp"
#include "hosts/dos/dos_heap.hpp"
#include "hosts/dos/dos_pc.hpp"
#include "hosts/dos/extender.hpp"
#include "hosts/dos/probe.hpp"
#include "hosts/dos/sound_blaster.hpp"
#include "hosts/dos/ultrasound.hpp"

namespace invtro::dos {
namespace {

constexpr std::uint32_t kRepeatNumerator = 700;
constexpr std::uint32_t kRepeatDenominator = 109;
constexpr std::uint32_t kTypematicDelayTicks = 35;

struct Event {
  std::uint32_t frame;
  Key key;
  KeyAction action;
};

constexpr int kMaxEvents = 256;
constexpr int kMaxShots = 32;

struct Times {
  std::uint32_t startUpBegan = 0;
  std::uint32_t startUp = 0;
  std::uint32_t frames = 0;
  std::uint32_t lastFrameBegan = 0;
  std::uint32_t intervalMax = 0;
  std::uint32_t intervalMin = 0xFFFFFFFF;
  std::uint32_t tickBegan = 0;
  std::uint32_t workMax = 0;
  std::uint32_t workTotal = 0;
  bool started = false;
};

struct Script {
  bool pacedStartUp = true;
  bool pacedFrames = true;
  std::uint32_t frames = 0;  // 0: no end
  std::array<Event, kMaxEvents> events{};
  int eventCount = 0;
  int nextEvent = 0;
  std::array<std::uint32_t, kMaxShots> frameShots{};
  int frameShotCount = 0;
  std::array<std::uint32_t, kMaxShots> tickShots{};
  int tickShotCount = 0;
  bool lastFrameDone = false;
  std::uint16_t freeAtFrameLoop = 0;
  std::uint32_t kitPause = 0;  // BIOS ticks
  std::uint32_t gusMemoryKb = 0;
  bool limitFree = false;
  std::uint32_t freeParagraphs = 0;
  std::uint32_t faultFrame = 0;  // a #GP at the start of this frame; 0 none
};

// A square wave, phase in 16.16 cycles.
class Tone final : public MusicSource {
 public:
  std::uint32_t hz = 0;
  void Fill(void* into, std::uint32_t frames, std::uint32_t rate, SampleFormat format) override {
    const std::uint32_t step = (hz << 16) / rate;
    const bool sixteenBit = format.sixteenBit;
    // Both sides alike: each value of a frame in turn.
    if (format.stereo) frames *= 2;
    for (std::uint32_t i = 0; i < frames; ++i) {
      const bool high = (phase_ & 0x8000) != 0;
      if (sixteenBit) {
        static_cast<std::int16_t*>(into)[i] = static_cast<std::int16_t>(high ? 12288 : -12288);
      } else {
        static_cast<std::uint8_t*>(into)[i] = high ? 128 + 48 : 128 - 48;
      }
      if (!format.stereo || (i & 1) != 0) phase_ += step;
    }
  }

 private:
  std::uint32_t phase_ = 0;
};

Tone gTone;
// On the free store, made in ProbeStart: the program's segment has no room.
Script* gScript = nullptr;
Times gTimes;
std::uint32_t gFirstBiosTick = 0;
Keyboard gKeyboard;
// TEST.CFG is read into a DOS block of this size while it is parsed: the
// program's one segment has no room to spare for it.
constexpr std::uint16_t kConfigParagraphs = 8192 / 16;

bool ParseNumber(std::string_view text, std::uint32_t& value) {
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return true;
}

void Fail(std::string_view what, std::string_view item) {
  WriteStandardError("TEST.CFG: ");
  WriteStandardError(what);
  WriteStandardError(" '");
  WriteStandardError(item);
  WriteStandardError("'\n");
  ExitProgram(3);
}

void AddEvent(std::uint32_t frame, Key key, KeyAction action, std::string_view item) {
  if (gScript->eventCount == kMaxEvents) Fail("too many key events at", item);
  // Kept in frame order, events of one frame in the order they came.
  int at = gScript->eventCount++;
  while (at > 0 && gScript->events[static_cast<std::size_t>(at - 1)].frame > frame) {
    gScript->events[static_cast<std::size_t>(at)] =
        gScript->events[static_cast<std::size_t>(at - 1)];
    --at;
  }
  gScript->events[static_cast<std::size_t>(at)] = {frame, key, action};
}

void ParseKeyItem(std::string_view item) {
  const std::size_t colon = item.find(':');
  if (colon == std::string_view::npos) Fail("key item needs FRAME:KEY", item);
  const std::string_view frames = item.substr(0, colon);
  const auto key = KeyFromName(item.substr(colon + 1));
  if (!key) Fail("unknown key in", item);
  const std::size_t dash = frames.find('-');
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  if (!ParseNumber(frames.substr(0, dash), first)) Fail("bad frame in", item);
  last = first;
  if (dash != std::string_view::npos && !ParseNumber(frames.substr(dash + 1), last)) {
    Fail("bad frame in", item);
  }
  if (last < first) Fail("bad frame range in", item);
  AddEvent(first, *key, KeyAction::Press, item);
  for (std::uint32_t k = 0;; ++k) {
    const std::uint32_t at =
        first + kTypematicDelayTicks + k * kRepeatNumerator / kRepeatDenominator;
    if (at > last) break;
    AddEvent(at, *key, KeyAction::Repeat, item);
  }
  AddEvent(last + 1, *key, KeyAction::Release, item);
}

void ParseKeys(std::string_view script) {
  while (!script.empty()) {
    const std::size_t end = script.find_first_of(", ");
    const std::string_view item = script.substr(0, end);
    script = end == std::string_view::npos ? std::string_view() : script.substr(end + 1);
    if (!item.empty()) ParseKeyItem(item);
  }
}

void AddShot(std::array<std::uint32_t, kMaxShots>& shots, int& count, std::string_view value,
             std::string_view line) {
  std::uint32_t n = 0;
  if (!ParseNumber(value, n) || count == kMaxShots) Fail("bad shot", line);
  shots[static_cast<std::size_t>(count++)] = n;
}

void ParseLine(VirtualPc& pc, std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  if (line.empty()) return;
  const std::size_t space = line.find(' ');
  const std::string_view name = line.substr(0, space);
  const std::string_view value =
      space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
  if (name == "fast") {
    gScript->pacedStartUp = false;
    gScript->pacedFrames = false;
  } else if (name == "faststart") {
    gScript->pacedStartUp = false;
  } else if (name == "frames") {
    if (!ParseNumber(value, gScript->frames) || gScript->frames == 0) Fail("bad frames", line);
  } else if (name == "keys") {
    ParseKeys(value);
    pc.scriptedKeyboard = &gKeyboard;
  } else if (name == "gusmemory") {
    if (!ParseNumber(value, gScript->gusMemoryKb) || gScript->gusMemoryKb == 0) {
      Fail("bad gusmemory", line);
    }
  } else if (name == "tone") {
    if (!ParseNumber(value, gTone.hz) || gTone.hz == 0 || gTone.hz > 5000) Fail("bad tone", line);
  } else if (name == "free") {
    gScript->limitFree = true;
    if (!ParseNumber(value, gScript->freeParagraphs)) Fail("bad free", line);
  } else if (name == "fault") {
    if (!ParseNumber(value, gScript->faultFrame) || gScript->faultFrame == 0) {
      Fail("bad fault", line);
    }
  } else if (name == "shot") {
    AddShot(gScript->frameShots, gScript->frameShotCount, value, line);
  } else if (name == "tick") {
    AddShot(gScript->tickShots, gScript->tickShotCount, value, line);
  } else {
    Fail("unknown setting", line);
  }
}

// "F123.PIC" and the like.
void NumberedName(char* out, char prefix, std::uint32_t n) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  *out++ = prefix;
  while (count > 0) *out++ = digits[--count];
  for (const char c : std::string_view(".PIC")) *out++ = c;
  *out = 0;
}

void WriteWholeFile(const char* name, const void* bytes, std::size_t size) {
  const int file = CreateFile(name);
  if (file == kNoHandle) Fail("cannot create", name);
  if (WriteFile(file, bytes, size) != size) Fail("cannot write", name);
  CloseFile(file);
}

void WriteNumberFile(const char* name, std::uint32_t n) {
  char text[12];
  int count = 0;
  char digits[10];
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  int length = 0;
  while (count > 0) text[length++] = digits[--count];
  text[length++] = '\r';
  text[length++] = '\n';
  WriteWholeFile(name, text, static_cast<std::size_t>(length));
}

void WritePicture(VirtualPc& pc, const Picture& picture, char prefix, std::uint32_t number) {
  ReadDac(pc);  // picture.dac views pc.dac
  char name[16];
  NumberedName(name, prefix, number);
  const int file = CreateFile(name);
  if (file == kNoHandle) Fail("cannot create", name);
  WriteFile(file, picture.indices.data(), picture.indices.size());
  WriteFile(file, picture.dac.data(), sizeof(DacColour) * picture.dac.size());
  CloseFile(file);
}

// The PIT's channel 0 as a rate generator (mode 2) at the BIOS's own rate,
// so that its count falls evenly from 65,536 to 1 between the BIOS's timer
// ticks (counted at 0040:006Ch); the BIOS leaves it in mode 3, which counts
// each period twice.
constexpr std::uint16_t kPitCommand = 0x43;
constexpr std::uint16_t kPitChannel0 = 0x40;
constexpr std::uint16_t kPicCommand = 0x20;
constexpr std::uint32_t kBiosTicks = 0x46C;

void SetPitMode(std::uint8_t command) {
  OutPort(kPitCommand, command);
  OutPort(kPitChannel0, 0);
  OutPort(kPitChannel0, 0);
}

// PIT steps since the first call, for runs shorter than an hour.
std::uint32_t PitNow() {
  asm volatile("cli");
  OutPort(kPitCommand, 0x00);  // latch channel 0
  const std::uint32_t low = InPort(kPitChannel0);
  const std::uint32_t count = (InPort(kPitChannel0) << 8) | low;
  std::uint32_t ticks = *Flat<volatile std::uint32_t>(kBiosTicks);
  OutPort(kPicCommand, 0x0A);  // read the request register
  // The count wrapped but IRQ0 has not been served yet: one tick more. A
  // count of 0 is 65536 just reloaded, the wrap itself (at cycles 13500 a
  // frame read it, and its time went back a tick).
  if ((InPort(kPicCommand) & 1) != 0 && (count == 0 || count > 0x8000)) ++ticks;
  asm volatile("sti");
  const std::uint32_t steps = count == 0 ? 0 : 0x10000 - count;
  return (ticks - gFirstBiosTick) * 0x10000 + steps;
}

// Splitting a free block costs a paragraph for the rest's memory control
// block, so the block taken is one shorter than the difference.
void LimitFreeMemory(std::uint32_t paragraphs) {
  const std::uint16_t largest = LargestFreeParagraphs();
  std::uint16_t segment = 0;
  std::uint16_t left = 0;
  if (largest > paragraphs + 1 &&
      !AllocateParagraphs(static_cast<std::uint16_t>(largest - paragraphs - 1), segment, left)) {
    Fail("cannot take memory for", "free");
  }
  if (LargestFreeParagraphs() != paragraphs) Fail("cannot leave that much free:", "free");
}

void WriteTimes() {
  const Times& t = gTimes;
  const std::uint32_t values[] = {t.startUp,     t.frames,  t.intervalMax,
                                  t.intervalMin, t.workMax, t.workTotal};
  const std::string_view names[] = {"startup ",      "frames ",   "interval_max ",
                                    "interval_min ", "work_max ", "work_total "};
  std::array<char, 256> text{};
  std::size_t length = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    for (const char c : names[i]) text[length++] = c;
    char digits[10];
    int count = 0;
    std::uint32_t n = values[i];
    do {
      digits[count++] = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0);
    while (count > 0) text[length++] = digits[--count];
    text[length++] = '\r';
    text[length++] = '\n';
  }
  WriteWholeFile("TIME.TXT", text.data(), length);
}

}  // namespace

void ProbeStart(VirtualPc& pc) {
  gScript = new Script;
  gFirstBiosTick = *Flat<volatile std::uint32_t>(kBiosTicks);
  SetPitMode(0x34);
  const int file = OpenFile("TEST.CFG");
  if (file == kNoHandle) return;
  std::uint16_t segment = 0;
  std::uint16_t largest = 0;
  if (!AllocateParagraphs(kConfigParagraphs, segment, largest)) Fail("no memory for", "TEST.CFG");
  char* config = Flat<char>(static_cast<std::uint32_t>(segment) << 4);
  const std::size_t capacity = std::size_t{kConfigParagraphs} * 16;
  const std::size_t size = ReadFile(file, config, capacity);
  CloseFile(file);
  if (size == capacity) Fail("too long", "TEST.CFG");
  std::string_view text(config, size);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    ParseLine(pc, text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  FreeParagraphs(segment);
  if (gScript->limitFree) LimitFreeMemory(gScript->freeParagraphs);
}

bool ProbePaced(TickKind kind) {
  return kind == TickKind::Frame ? gScript->pacedFrames : gScript->pacedStartUp;
}

void ProbeTickBegins(VirtualPc& pc, TickKind kind, std::uint32_t frame) {
  Times& t = gTimes;
  t.tickBegan = PitNow();
  if (!t.started) {
    t.started = true;
    t.startUpBegan = t.tickBegan;
  }
  if (kind == TickKind::Frame) {
    if (frame == 0) {
      t.startUp = t.tickBegan - t.startUpBegan;
      gScript->freeAtFrameLoop = LargestFreeParagraphs();
      // For a test that types on the keyboard: the frames have begun.
      WriteWholeFile("LOOP.TXT", "frames\r\n", 8);
    } else {
      const std::uint32_t interval = t.tickBegan - t.lastFrameBegan;
      if (interval > t.intervalMax) t.intervalMax = interval;
      if (interval < t.intervalMin) t.intervalMin = interval;
    }
    t.lastFrameBegan = t.tickBegan;
    if (frame == gScript->faultFrame && frame != 0) {
      // A selector past the GDT's end: the processor raises #GP (vector
      // 0Dh, where IRQ 5 also arrives), which the extender must end on.
      asm volatile("movw $0xFFF8, %%ax\n\tmovw %%ax, %%fs" : : : "eax", "memory");
    }
  }
  if (kind != TickKind::Frame || pc.scriptedKeyboard == nullptr) return;
  while (gScript->nextEvent < gScript->eventCount &&
         gScript->events[static_cast<std::size_t>(gScript->nextEvent)].frame <= frame) {
    const Event& event = gScript->events[static_cast<std::size_t>(gScript->nextEvent++)];
    SendKeyEvent(*pc.scriptedKeyboard, KeyboardIrqMasked(), event.key, event.action);
  }
}

void ProbeTickEnds(TickKind kind) {
  if (kind != TickKind::Frame) return;
  Times& t = gTimes;
  const std::uint32_t work = PitNow() - t.tickBegan;
  ++t.frames;
  if (work > t.workMax) t.workMax = work;
  t.workTotal += work;
}

void ProbePicture(VirtualPc& pc, const Picture& picture, PictureMoment moment,
                  std::uint32_t number) {
  const bool tick = moment == PictureMoment::StartUpTick;
  const auto& shots = tick ? gScript->tickShots : gScript->frameShots;
  const int count = tick ? gScript->tickShotCount : gScript->frameShotCount;
  for (int i = 0; i < count; ++i) {
    if (shots[static_cast<std::size_t>(i)] == number) {
      WritePicture(pc, picture, tick ? 'T' : 'F', number);
    }
  }
  if (!tick && gScript->frames != 0 && number + 1 >= gScript->frames) gScript->lastFrameDone = true;
}

MusicSource* ProbeMusicSource() {
  return gTone.hz != 0 ? &gTone : nullptr;
}

bool ProbeQuitRequested() {
  return gScript->lastFrameDone;
}

std::uint32_t ProbeUltrasoundMemoryKb() {
  return gScript->gusMemoryKb;
}

void ProbeKitPaused(std::uint32_t biosTicks) {
  gScript->kitPause = biosTicks;
}

void ProbeEnd(VirtualPc& pc, int exitCode) {
  SetPitMode(0x36);  // back to the BIOS's square wave
  WriteTimes();
  WriteWholeFile("EXIT.SCR", TextScreenMemory(pc).bytes.data(), kTextScreenBytes);
  WriteNumberFile("MEM.TXT", gScript->freeAtFrameLoop);
  WriteNumberFile("HEAP.TXT", static_cast<std::uint32_t>(HeapHighWater()));
  const SampleFormat format = PlayingFormat();
  const std::uint32_t sound[] = {SoundInterrupts(),      PlayingRate(),
                                 SoundLateFills(),       format.sixteenBit ? 16u : 8u,
                                 SoundUnderruns(),       format.stereo ? 2u : 1u,
                                 UltrasoundInterrupts(), gScript->kitPause};
  WriteWholeFile("SOUND.BIN", sound, sizeof sound);
  WriteNumberFile("CURSOR.TXT", *Flat<volatile std::uint8_t>(0x451));  // BIOS: page 0's row
  WriteNumberFile("RC.TXT", static_cast<std::uint32_t>(exitCode));
  // How the extender entered protected mode: 1 through VCPI, 0 raw.
  WriteNumberFile("VCPI.TXT", UnderVcpi() ? 1 : 0);
}

}  // namespace invtro::dos
