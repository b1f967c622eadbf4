#include "platform/virtual_pc.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/cp437.hpp"

namespace invtro {
namespace {

TEST(Dac, IndexThenRedGreenBlueAdvancing) {
  Dac dac;
  dac.WriteIndexPort(254);
  for (int v = 1; v <= 9; ++v) dac.WriteDataPort(static_cast<std::uint8_t>(v));
  EXPECT_EQ(dac.entries[254], (DacColour{1, 2, 3}));
  EXPECT_EQ(dac.entries[255], (DacColour{4, 5, 6}));
  EXPECT_EQ(dac.entries[0], (DacColour{7, 8, 9}));  // the index wraps
  // A new index restarts at red, whatever component was due.
  dac.WriteDataPort(33);
  dac.WriteIndexPort(10);
  dac.WriteDataPort(63);
  EXPECT_EQ(dac.entries[10], (DacColour{63, 0, 0}));
  EXPECT_EQ(dac.entries[1].red, 33);
}

TEST(Dac, SetDacEntryWritesOneEntry) {
  auto pc = std::make_unique<VirtualPc>();
  SetDacEntry(*pc, 7, 10, 20, 30);
  EXPECT_EQ(pc->dac.entries[7], (DacColour{10, 20, 30}));
  EXPECT_EQ(pc->dac.entries[8], DacColour{});
  EXPECT_EQ(pc->dac.writeIndex, 8);
}

TEST(Segments, FillWritesExactly65000AndPresentCopies63680) {
  auto pc = std::make_unique<VirtualPc>();
  const SegmentHandle buffer = AcquireBuffer(*pc, 4096);
  Segment& b = pc->SegmentAt(buffer);
  b.bytes.fill(0xEE);
  FillSegment(*pc, buffer, 0x11);
  EXPECT_EQ(b[0], 0x11);
  EXPECT_EQ(b[64999], 0x11);
  EXPECT_EQ(b[65000], 0xEE);
  EXPECT_EQ(b[65535], 0xEE);

  pc->screen.bytes.fill(0x55);
  PresentBuffer(*pc, buffer, kScreenSegment);
  EXPECT_EQ(pc->screen[0], 0x11);
  EXPECT_EQ(pc->screen[63679], 0x11);
  EXPECT_EQ(pc->screen[63680], 0x55);  // row 199 is never written
  EXPECT_EQ(pc->screen[65535], 0x55);
}

// The frame's fill and present, given where the buffer and the screen may
// hold more than 0, end as the whole ones do; a whole record is the whole one.
TEST(Segments, FrameFillAndPresentEndAsTheWholeOnes) {
  for (const bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "whole" : "rows");
    auto pc = std::make_unique<VirtualPc>();
    const SegmentHandle buffer = AcquireBuffer(*pc, 4096);
    Segment& b = pc->SegmentAt(buffer);
    DrawnExtents drawn;
    DrawnExtents shown;
    drawn.Clear();
    shown.Clear();
    drawn.Note(0, 2, 113);     // a landscape's run
    drawn.Note(9, 8, 263);     // a heading
    drawn.Note(189, 11, 320);  // down to row 199
    shown.Note(0, 2, 150);     // the last frame's wider run
    shown.Note(120, 3, 320);
    drawn.whole = whole;
    b.bytes.fill(0);
    b[65000] = 0xEE;
    pc->screen.bytes.fill(0);
    for (int row = 0; row < kScreenHeight; ++row) {
      const auto r = static_cast<std::size_t>(row);
      const auto at = static_cast<std::size_t>(row * kScreenWidth);
      std::fill_n(b.data() + at, drawn.words[r] * 4, std::uint8_t{7});
      std::fill_n(pc->screen.data() + at, shown.words[r] * 4, std::uint8_t{9});
    }
    pc->screen[63680 + 5] = 9;  // row 199 stays as it is

    auto expected = std::make_unique<Segment>(pc->screen);
    std::copy_n(b.data(), kPresentBytes, expected->data());
    PresentBuffer(*pc, buffer, kScreenSegment, drawn, shown);
    EXPECT_TRUE(pc->screen.bytes == expected->bytes);

    FillSegment(*pc, buffer, 0, drawn);
    EXPECT_TRUE(
        std::all_of(b.data(), b.data() + kFillBytes, [](std::uint8_t v) { return v == 0; }));
    EXPECT_EQ(b[65000], 0xEE);
  }
}

TEST(Memory, RefusedBufferIsTheScreenSegmentWithTheScreenBackInTextMode) {
  auto pc = std::make_unique<VirtualPc>();
  pc->memory.freeParagraphs = 4095;
  SetGraphicsMode(*pc);
  EXPECT_EQ(AcquireBuffer(*pc, 4096), kScreenSegment);
  EXPECT_EQ(pc->videoMode, VideoMode::Text);
  EXPECT_EQ(pc->textScreen.bytes[1], 0x07);
}

TEST(Memory, ReleaseReturnsTheBlock) {
  auto pc = std::make_unique<VirtualPc>();
  pc->memory.freeParagraphs = 4096;
  const SegmentHandle buffer = AcquireBuffer(*pc, 4096);
  EXPECT_NE(buffer, kScreenSegment);
  EXPECT_EQ(pc->memory.freeParagraphs, 0u);
  ReleaseBuffer(*pc, buffer);
  EXPECT_EQ(pc->memory.freeParagraphs, 4096u);
  EXPECT_TRUE(pc->memory.blocks.empty());
}

TEST(Modes, GraphicsClearsDisplayTextBlanksWithLightGrey) {
  auto pc = std::make_unique<VirtualPc>();
  pc->screen.bytes.fill(9);
  pc->textScreen.bytes.fill(0x41);
  SetGraphicsMode(*pc);
  EXPECT_EQ(pc->screen[65535], 0);
  SetTextMode(*pc);
  for (std::size_t i = 0; i < pc->textScreen.bytes.size(); i += 2) {
    ASSERT_EQ(pc->textScreen.bytes[i], ' ');
    ASSERT_EQ(pc->textScreen.bytes[i + 1], 0x07);
  }
}

TEST(InterruptMask, KeyboardBitOnlyAndRoundTrip) {
  for (const int start : {0x00, 0xB8, 0xFF, 0x02, 0xFD}) {
    VirtualPc pc;
    pc.interruptMask = static_cast<std::uint8_t>(start);
    MaskKeyboardIrq(pc);
    EXPECT_EQ(pc.interruptMask, start | 0x02);
    UnmaskKeyboardIrq(pc);
    EXPECT_EQ(pc.interruptMask, start & 0xFD);
  }
}

TEST(Cp437, RoundTripsEveryGraphicByte) {
  for (int b = 1; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(byte)), byte) << b;
  }
  EXPECT_EQ(Cp437ToUnicode(0xC9), U'\u2554');
  EXPECT_FALSE(UnicodeToCp437(U'\u20AC').has_value());
}

}  // namespace
}  // namespace invtro
