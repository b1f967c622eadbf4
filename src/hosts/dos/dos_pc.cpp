// The show's PC services done on the hardware:
//   VGA modes    int 10h AX=0013h and AX=0003h (the BIOS clears the memory)
//   DAC          3C8h write index, 3C9h data (6 bits, red green blue),
//                3C7h read index for reading back
//   memory       A000h (mode 13h), B800h (text), DOS blocks from int 21h
//                AH=48h/49h, all through flat pointers
//   keyboard     the controller's data byte at 60h; IRQ1 is bit 1 of the
//                primary PIC's mask at 21h
//   retrace      3DAh bit 3, set during the vertical retrace; bit 0, set
//                while the picture is blanked
#include "hosts/dos/dos_pc.hpp"

#include <algorithm>
#include <cstring>

#include "hosts/dos/dos_calls.hpp"
#include "hosts/dos/sound_blaster.hpp"
#include "hosts/dos/sound_hardware.hpp"
#include "hosts/dos/ultrasound.hpp"
#include "platform/door.hpp"

namespace invtro {

namespace {

constexpr std::uint16_t kDacReadIndex = 0x3C7;
constexpr std::uint16_t kDacWriteIndex = 0x3C8;
constexpr std::uint16_t kDacData = 0x3C9;
constexpr std::uint16_t kInputStatus1 = 0x3DA;
constexpr std::uint8_t kVerticalRetrace = 0x08;
constexpr std::uint8_t kDisplayDisabled = 0x01;  // blanking, lines or frame
constexpr std::uint16_t kKeyboardData = 0x60;
constexpr std::uint16_t kPicMask = 0x21;
constexpr std::uint8_t kIrq1 = 0x02;
constexpr std::uint32_t kTextScreenLinear = 0xB8000;

std::uint32_t LinearOfSegment(SegmentHandle segment) {
  return static_cast<std::uint32_t>(segment) << 4;
}

}  // namespace

namespace dos {
namespace {

// The PIT's channel 0, latched (43h, then the count low and high at 40h).
std::uint16_t PitCount() {
  OutPort(0x43, 0x00);
  const std::uint8_t low = InPort(0x40);
  return static_cast<std::uint16_t>(InPort(0x40) << 8 | low);
}

// The UltraSound's next tick is worked out in the wait (its IRQ, which may
// come in the middle of a frame's work, then only sets the voices), but
// only where the rest of the frame holds the longest that took before and
// a margin: the PIT says how far the frame has come since the retrace.
struct AheadClock {
  std::uint16_t retraceAt = 0;  // the PIT's count as the last retrace began
  std::uint16_t lastFrame = 0;  // counts from the retrace before
  std::uint16_t frame = 0;      // a frame's counts, two alike in a row; 0 not yet
  std::uint16_t cost = 0;       // the longest the tick took; 0 not yet
};
AheadClock gAhead;

void RetraceBegins() {
  if (!UltrasoundTickWanted() && gAhead.frame == 0) return;
  const std::uint16_t now = PitCount();
  const auto frame = static_cast<std::uint16_t>(gAhead.retraceAt - now);
  const std::uint16_t last = gAhead.lastFrame;
  if (frame > last - last / 16 && frame < last + last / 16) gAhead.frame = frame;
  gAhead.lastFrame = frame;
  gAhead.retraceAt = now;
}

void TickAheadIfTime() {
  if (gAhead.frame == 0) return;
  const std::uint16_t start = PitCount();
  const auto elapsed = static_cast<std::uint16_t>(gAhead.retraceAt - start);
  const std::uint32_t cost = gAhead.cost != 0 ? gAhead.cost : gAhead.frame / 32u;
  if (elapsed >= gAhead.frame) return;
  const auto left = static_cast<std::uint32_t>(gAhead.frame - elapsed);
  if (left < cost + gAhead.frame / 64u) return;
  UltrasoundTickAhead();
  const auto took = static_cast<std::uint16_t>(start - PitCount());
  if (took > gAhead.cost) gAhead.cost = took;
}

}  // namespace

void ReadDac(VirtualPc& pc) {
  OutPort(kDacReadIndex, 0);
  for (DacColour& entry : pc.dac) {
    entry.red = InPort(kDacData);
    entry.green = InPort(kDacData);
    entry.blue = InPort(kDacData);
  }
}

// The wait is the sound card's time to mix ahead, but only while the
// picture's lines are drawn (bit 0 clear): the retrace is then at least 12
// lines away, longer than a piece of mixing takes, so it is never missed.
// The UltraSound's IRQ, though, plays a tick when the card's timer says and
// may outlast the retrace's two lines: after one,
// the vertical blank around the retrace (bit 0 set for longer than a line's
// horizontal blank, timed by the PIT) counts as the retrace.
void WaitForRetraceStart() {
  while ((InPort(kInputStatus1) & kVerticalRetrace) != 0) {
  }
  const std::uint32_t irqs = CardTickIrqCount();
  bool picture = false;  // a line drawn since the last retrace
  for (;;) {
    const std::uint8_t status = InPort(kInputStatus1);
    if ((status & kVerticalRetrace) != 0) break;
    if ((status & kDisplayDisabled) == 0) {
      picture = true;
      MixAhead();
      if (UltrasoundTickWanted()) TickAheadIfTime();
    } else if (picture && CardTickIrqCount() != irqs) {
      // 48 counts: 40 microseconds in the probe's mode 2, 20 in the BIOS's
      // mode 3 (which counts in twos); a horizontal blank lasts about 6.
      const std::uint16_t start = PitCount();
      bool blank = false;
      while (!blank && (InPort(kInputStatus1) & kDisplayDisabled) != 0) {
        blank = static_cast<std::uint16_t>(start - PitCount()) >= 48;
      }
      if (blank) break;
    }
  }
  RetraceBegins();
}

bool KeyboardIrqMasked() {
  return (InPort(kPicMask) & kIrq1) != 0;
}

}  // namespace dos

void SetDacEntry(VirtualPc&, std::uint8_t index, std::uint8_t red, std::uint8_t green,
                 std::uint8_t blue) {
  dos::OutPort(kDacWriteIndex, index);
  dos::OutPort(kDacData, red);
  dos::OutPort(kDacData, green);
  dos::OutPort(kDacData, blue);
}

void SetGraphicsMode(VirtualPc& pc) {
  pc.videoMode = VideoMode::Graphics;
  dos::SetVideoMode(0x13);
}

void SetTextMode(VirtualPc& pc) {
  pc.videoMode = VideoMode::Text;
  dos::SetVideoMode(0x03);
}

void FillSegment(VirtualPc& pc, SegmentHandle segment, std::uint8_t value) {
  std::memset(SegmentAt(pc, segment).data(), value, kFillBytes);
}

void PresentBuffer(VirtualPc& pc, SegmentHandle source, SegmentHandle destination) {
  std::memcpy(SegmentAt(pc, destination).data(), SegmentAt(pc, source).data(), kPresentBytes);
}

// A row's extent a dword at a time: DOSBox counts each pass of a rep as an
// instruction, so a row costs its dwords and a few instructions more.
void FillSegment(VirtualPc& pc, SegmentHandle segment, std::uint8_t value,
                 const DrawnExtents& drawn) {
  if (drawn.whole) {
    FillSegment(pc, segment, value);
    return;
  }
  std::uint8_t* row = SegmentAt(pc, segment).data();
  const std::uint32_t pattern = 0x01010101u * value;
  for (const std::uint8_t rowWords : drawn.words) {
    std::uint32_t words = rowWords;
    std::uint8_t* at = row;
    asm volatile("rep stosl %%eax, %%es:(%%edi)" : "+D"(at), "+c"(words) : "a"(pattern) : "memory");
    row += kScreenWidth;
  }
}

void PresentBuffer(VirtualPc& pc, SegmentHandle source, SegmentHandle destination,
                   const DrawnExtents& drawn, const DrawnExtents& shown) {
  if (drawn.whole || shown.whole) {
    PresentBuffer(pc, source, destination);
    return;
  }
  const std::uint8_t* from = SegmentAt(pc, source).data();
  std::uint8_t* to = SegmentAt(pc, destination).data();
  for (std::size_t r = 0; r < kPresentBytes / kScreenWidth; ++r) {
    std::uint32_t words = std::max(drawn.words[r], shown.words[r]);
    const std::uint8_t* in = from + r * kScreenWidth;
    std::uint8_t* out = to + r * kScreenWidth;
    asm volatile("rep movsl (%%esi), %%es:(%%edi)" : "+D"(out), "+S"(in), "+c"(words) : : "memory");
  }
}

void WriteDacIndexPort(VirtualPc&, std::uint8_t index) {
  dos::OutPort(kDacWriteIndex, index);
}

void WriteDacDataPort(VirtualPc&, std::uint8_t value) {
  dos::OutPort(kDacData, value);
}

Segment& SegmentAt(VirtualPc&, SegmentHandle handle) {
  return *dos::Flat<Segment>(LinearOfSegment(handle));
}

TextScreen& TextScreenMemory(VirtualPc&) {
  return *dos::Flat<TextScreen>(kTextScreenLinear);
}

SegmentHandle AcquireBuffer(VirtualPc& pc, std::uint32_t paragraphs) {
  SegmentHandle handle = kScreenSegment;  // the failure mark
  std::uint16_t segment = 0;
  std::uint16_t largest = 0;
  if (paragraphs <= 0xFFFF &&
      dos::AllocateParagraphs(static_cast<std::uint16_t>(paragraphs), segment, largest)) {
    handle = segment;
  }
  if (handle == kScreenSegment) SetTextMode(pc);
  return handle;
}

void ReleaseBuffer(VirtualPc&, SegmentHandle handle) {
  dos::FreeParagraphs(handle);
}

std::uint8_t ReadScanCode(VirtualPc& pc) {
  if (pc.scriptedKeyboard != nullptr) return pc.scriptedKeyboard->ReadPort();
  return dos::InPort(kKeyboardData);
}

void MaskKeyboardIrq(VirtualPc&) {
  dos::OutPort(kPicMask, static_cast<std::uint8_t>(dos::InPort(kPicMask) | kIrq1));
}

void UnmaskKeyboardIrq(VirtualPc&) {
  dos::OutPort(kPicMask, static_cast<std::uint8_t>(dos::InPort(kPicMask) & ~kIrq1));
}

Picture PictureOf(const VirtualPc& pc) {
  const auto* screen = dos::Flat<const std::uint8_t>(LinearOfSegment(kScreenSegment));
  return {pc.videoMode, std::span<const std::uint8_t, kPictureBytes>(screen, kPictureBytes), pc.dac,
          dos::Flat<const TextScreen>(kTextScreenLinear)->bytes};
}

}  // namespace invtro
