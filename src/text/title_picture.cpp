#include "text/title_picture.hpp"

#include <algorithm>

#include "platform/door.hpp"
#include "platform/pc.hpp"

namespace invtro {
namespace {

constexpr std::uint32_t kHeaderBytes = 128;
constexpr std::uint32_t kPaletteBytes = 768;

// One fade step: each component becomes the smaller (fading in) or the
// larger (fading out) of its file value and fadeStep, on the DAC's scale.
void WriteFadeStep(VirtualPc& pc, const TitlePicture& title, bool fadingIn) {
  WriteDacIndexPort(pc, 0);
  for (const std::uint8_t p : title.TitlePalette) {
    const std::uint16_t v = fadingIn ? std::min<std::uint16_t>(p, title.fadeStep)
                                     : std::max<std::uint16_t>(p, title.fadeStep);
    WriteDacDataPort(pc, static_cast<std::uint8_t>(v / 4));
  }
}

}  // namespace

std::uint8_t NextFileByte(TitlePicture& title) {
  if (title.readPos >= kReadBufferBytes) {
    // A short read (the end of the file) is no error: the rest of the buffer
    // keeps the bytes of the load before.
    title.file.Read(title.ReadBuffer);
    title.readPos = 0;
  }
  return title.ReadBuffer[title.readPos++];
}

std::uint8_t NextPixel(TitlePicture& title) {
  if (title.runCount > 0) {
    --title.runCount;
    return title.runValue;
  }
  const std::uint8_t b = NextFileByte(title);
  title.runValue = b;
  if (b > 192) {
    title.runCount = static_cast<std::uint8_t>(b - 193);
    title.runValue = NextFileByte(title);
  }
  return title.runValue;
}

Task<> ShowTitlePicture(TitlePicture& title, VirtualPc& pc, Door& door, std::string_view file) {
  LoadTitlePicture(title, pc, door.Files(), file);
  co_await FadeTitlePicture(title, pc, door);
}

void LoadTitlePicture(TitlePicture& title, VirtualPc& pc, DosFiles& files, std::string_view file) {
  WriteDacIndexPort(pc, 0);
  for (std::uint32_t i = 0; i < kPaletteBytes; ++i) WriteDacDataPort(pc, 0);

  // A file that does not open reads as nothing: the picture stays colour 0.
  title.file.Open(files, file);
  title.file.Seek(kHeaderBytes);
  title.readPos = kReadBufferBytes;
  title.runCount = 0;

  Segment& screen = SegmentAt(pc, kScreenSegment);
  for (std::uint16_t n = 0; n < kPictureBytes; ++n) screen[n] = NextPixel(title);

  // The palette is the file's last 768 bytes. A file shorter than that gives
  // what it has from its start; the rest stays black.
  const std::uint32_t size = title.file.Size();
  title.file.Seek(size > kPaletteBytes ? size - kPaletteBytes : 0);
  title.file.Read(title.TitlePalette);
  title.file.Close();
}

Task<> FadeTitlePicture(TitlePicture& title, VirtualPc& pc, Door& door) {
  for (title.fadeStep = 1; title.fadeStep <= kTitleFadeTicks; ++title.fadeStep) {
    co_await WaitRetraceStart(pc, door);
    WriteFadeStep(pc, title, true);
  }
  for (int i = 0; i < kTitleHoldTicks; ++i) co_await WaitRetraceStart(pc, door);
  for (title.fadeStep = 1; title.fadeStep <= kTitleFadeTicks; ++title.fadeStep) {
    co_await WaitRetraceStart(pc, door);
    WriteFadeStep(pc, title, false);
  }
}

}  // namespace invtro
