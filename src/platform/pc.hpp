// The PC as the show sees it: the display, memory and keyboard services it
// calls, by the names it calls them, and the few types they pass.
//
// The machine itself (VirtualPc) is only declared here. The program defines
// it as the virtual PC of virtual_pc.hpp, plain state that the hosts show; a
// DOS build defines it over the real hardware and does each service for
// real. The show includes this header, never that one.
#pragma once

#include <array>
#include <cstdint>

#include "platform/drawn_extents.hpp"
#include "platform/segment.hpp"

namespace invtro {

struct VirtualPc;

struct DacColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const DacColour&, const DacColour&) = default;
};

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr int kTextScreenBytes = kTextColumns * kTextRows * 2;

struct TextScreen {
  std::array<std::uint8_t, kTextScreenBytes> bytes{};
};

enum class VideoMode : std::uint8_t { Text = 0x03, Graphics = 0x13 };

// A segment value; A000h is the display, and the failure mark of AcquireBuffer.
using SegmentHandle = std::uint16_t;
inline constexpr SegmentHandle kScreenSegment = 0xA000;

// --- Display services -------------------------------------------------------
void SetDacEntry(VirtualPc& pc, std::uint8_t index, std::uint8_t red, std::uint8_t green,
                 std::uint8_t blue);
void SetGraphicsMode(VirtualPc& pc);
void SetTextMode(VirtualPc& pc);
// 65,000 bytes from offset 0, not 64,000: the show relies on the exact count.
void FillSegment(VirtualPc& pc, SegmentHandle segment, std::uint8_t value);
// 63,680 bytes (rows 0..198): row 199 of the destination is never written.
void PresentBuffer(VirtualPc& pc, SegmentHandle source, SegmentHandle destination);
// The frame's two, with the same result for a buffer that holds `value`
// (the frame's 0) everywhere but where `drawn` says and a screen that holds
// 0 everywhere but where `shown`, the last frame's record, says: only the
// rows' columns that may differ are cleared or copied.
void FillSegment(VirtualPc& pc, SegmentHandle segment, std::uint8_t value,
                 const DrawnExtents& drawn);
void PresentBuffer(VirtualPc& pc, SegmentHandle source, SegmentHandle destination,
                   const DrawnExtents& drawn, const DrawnExtents& shown);
// The DAC's ports, for code that streams a whole palette: 3C8h then 3C9h.
void WriteDacIndexPort(VirtualPc& pc, std::uint8_t index);
void WriteDacDataPort(VirtualPc& pc, std::uint8_t value);
// The 64 KB segment a handle names: kScreenSegment or an acquired block.
Segment& SegmentAt(VirtualPc& pc, SegmentHandle handle);
TextScreen& TextScreenMemory(VirtualPc& pc);

// --- Memory services --------------------------------------------------------
// A block of that many paragraphs. When the pool cannot supply it the
// handle is kScreenSegment, the failure mark: the screen is then back in
// text mode, and the caller ends the run with exit code 0 and no message.
SegmentHandle AcquireBuffer(VirtualPc& pc, std::uint32_t paragraphs);
void ReleaseBuffer(VirtualPc& pc, SegmentHandle handle);

// --- Keyboard services ------------------------------------------------------
std::uint8_t ReadScanCode(VirtualPc& pc);
void MaskKeyboardIrq(VirtualPc& pc);
void UnmaskKeyboardIrq(VirtualPc& pc);

inline constexpr std::uint32_t kFillBytes = 65000;
inline constexpr std::uint32_t kPresentBytes = 63680;

}  // namespace invtro
