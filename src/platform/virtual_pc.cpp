#include "platform/virtual_pc.hpp"

#include <algorithm>
#include <cstring>

#include "platform/door.hpp"

namespace invtro {

void Dac::WriteIndexPort(std::uint8_t index) {
  writeIndex = index;
  component = 0;
}

void Dac::WriteDataPort(std::uint8_t value) {
  // The DAC keeps 6 bits per component.
  const auto six = static_cast<std::uint8_t>(value & 0x3F);
  DacColour& entry = entries[writeIndex];
  switch (component) {
    case 0:
      entry.red = six;
      break;
    case 1:
      entry.green = six;
      break;
    default:
      entry.blue = six;
      break;
  }
  if (++component == 3) {
    component = 0;
    ++writeIndex;  // wraps from 255 to 0, as the DAC does
  }
}

Segment& VirtualPc::SegmentAt(SegmentHandle handle) {
  if (handle == kScreenSegment) return screen;
  for (auto& block : memory.blocks) {
    if (block.segment == handle) return *block.bytes;
  }
  // The show only ever passes handles it was given; anything else is a bug.
  std::abort();
}

void SetDacEntry(VirtualPc& pc, std::uint8_t index, std::uint8_t red, std::uint8_t green,
                 std::uint8_t blue) {
  pc.dac.WriteIndexPort(index);
  pc.dac.WriteDataPort(red);
  pc.dac.WriteDataPort(green);
  pc.dac.WriteDataPort(blue);
}

void SetGraphicsMode(VirtualPc& pc) {
  pc.videoMode = VideoMode::Graphics;
  pc.screen.bytes.fill(0);  // the BIOS clears display memory on a mode change
}

void SetTextMode(VirtualPc& pc) {
  pc.videoMode = VideoMode::Text;
  for (std::size_t i = 0; i < pc.textScreen.bytes.size(); i += 2) {
    pc.textScreen.bytes[i] = ' ';
    pc.textScreen.bytes[i + 1] = 0x07;
  }
}

void FillSegment(VirtualPc& pc, SegmentHandle segment, std::uint8_t value) {
  std::memset(pc.SegmentAt(segment).data(), value, kFillBytes);
}

void PresentBuffer(VirtualPc& pc, SegmentHandle source, SegmentHandle destination) {
  std::memcpy(pc.SegmentAt(destination).data(), pc.SegmentAt(source).data(), kPresentBytes);
}

void FillSegment(VirtualPc& pc, SegmentHandle segment, std::uint8_t value,
                 const DrawnExtents& drawn) {
  if (drawn.whole) {
    FillSegment(pc, segment, value);
    return;
  }
  std::uint8_t* bytes = pc.SegmentAt(segment).data();
  for (std::size_t row = 0; row < kScreenHeight; ++row) {
    std::memset(bytes + row * kScreenWidth, value, drawn.words[row] * DrawnExtents::kWordBytes);
  }
}

void PresentBuffer(VirtualPc& pc, SegmentHandle source, SegmentHandle destination,
                   const DrawnExtents& drawn, const DrawnExtents& shown) {
  if (drawn.whole || shown.whole) {
    PresentBuffer(pc, source, destination);
    return;
  }
  const std::uint8_t* from = pc.SegmentAt(source).data();
  std::uint8_t* to = pc.SegmentAt(destination).data();
  for (std::size_t row = 0; row < kPresentBytes / kScreenWidth; ++row) {
    const std::size_t at = row * kScreenWidth;
    const int words = std::max(drawn.words[row], shown.words[row]);
    std::memcpy(to + at, from + at, static_cast<std::size_t>(words * DrawnExtents::kWordBytes));
  }
}

void WriteDacIndexPort(VirtualPc& pc, std::uint8_t index) {
  pc.dac.WriteIndexPort(index);
}

void WriteDacDataPort(VirtualPc& pc, std::uint8_t value) {
  pc.dac.WriteDataPort(value);
}

Segment& SegmentAt(VirtualPc& pc, SegmentHandle handle) {
  return pc.SegmentAt(handle);
}

TextScreen& TextScreenMemory(VirtualPc& pc) {
  return pc.textScreen;
}

SegmentHandle AcquireBuffer(VirtualPc& pc, std::uint32_t paragraphs) {
  SegmentHandle handle = kScreenSegment;  // the failure mark
  DosMemory& memory = pc.memory;
  if (paragraphs <= memory.freeParagraphs) {
    handle = memory.nextSegment;
    memory.freeParagraphs -= paragraphs;
    memory.nextSegment = static_cast<SegmentHandle>(memory.nextSegment + paragraphs);
    memory.blocks.push_back({handle, paragraphs, std::make_unique<Segment>()});
  }
  // The test is on the value: a block placed at A000h would count as a
  // failure too.
  if (handle == kScreenSegment) SetTextMode(pc);
  return handle;
}

void ReleaseBuffer(VirtualPc& pc, SegmentHandle handle) {
  auto& blocks = pc.memory.blocks;
  auto it = std::find_if(blocks.begin(), blocks.end(),
                         [handle](const DosMemory::Block& b) { return b.segment == handle; });
  if (it == blocks.end()) return;  // DOS reports an error nobody examines
  pc.memory.freeParagraphs += it->paragraphs;
  blocks.erase(it);
}

std::uint8_t ReadScanCode(VirtualPc& pc) {
  return pc.keyboard.ReadPort();
}

void MaskKeyboardIrq(VirtualPc& pc) {
  pc.interruptMask = static_cast<std::uint8_t>(pc.interruptMask | 0x02);
}

void UnmaskKeyboardIrq(VirtualPc& pc) {
  pc.interruptMask = static_cast<std::uint8_t>(pc.interruptMask & 0xFD);
}

Picture PictureOf(const VirtualPc& pc) {
  return {pc.videoMode,
          std::span<const std::uint8_t, kPictureBytes>(pc.screen.data(), kPictureBytes),
          pc.dac.entries, pc.textScreen.bytes};
}

}  // namespace invtro
