#include "text/title_picture.hpp"

#include <algorithm>

#include "platform/virtual_pc.hpp"

namespace invtro {
namespace {

constexpr std::uint64_t kHeaderBytes = 128;
constexpr std::uint64_t kPaletteBytes = 768;

// One fade step: each component becomes the smaller (fading in) or the
// larger (fading out) of its file value and fadeStep, on the DAC's scale.
void WriteFadeStep(VirtualPc& pc, const TitlePicture& title, bool fadingIn) {
  pc.dac.WriteIndexPort(0);
  for (const std::uint8_t p : title.TitlePalette) {
    const std::uint16_t v = fadingIn ? std::min<std::uint16_t>(p, title.fadeStep)
                                     : std::max<std::uint16_t>(p, title.fadeStep);
    pc.dac.WriteDataPort(static_cast<std::uint8_t>(v / 4));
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

void ShowTitlePicture(TitlePicture& title, VirtualPc& pc, Host& host,
                      const std::filesystem::path& file) {
  LoadTitlePicture(title, pc, file);
  FadeTitlePicture(title, pc, host);
}

void LoadTitlePicture(TitlePicture& title, VirtualPc& pc, const std::filesystem::path& file) {
  pc.dac.WriteIndexPort(0);
  for (std::size_t i = 0; i < kPaletteBytes; ++i) pc.dac.WriteDataPort(0);

  // A file that does not open reads as nothing: the picture stays colour 0.
  title.file.Open(file);
  title.file.Seek(kHeaderBytes);
  title.readPos = kReadBufferBytes;
  title.runCount = 0;

  for (std::uint16_t n = 0; n < kPictureBytes; ++n) pc.screen[n] = NextPixel(title);

  // The palette is the file's last 768 bytes. A file shorter than that gives
  // what it has from its start; the rest stays black.
  const std::uint64_t size = title.file.Size();
  title.file.Seek(size > kPaletteBytes ? size - kPaletteBytes : 0);
  title.file.Read(title.TitlePalette);
  title.file.Close();
}

void FadeTitlePicture(TitlePicture& title, VirtualPc& pc, Host& host) {
  for (title.fadeStep = 1; title.fadeStep <= kTitleFadeTicks; ++title.fadeStep) {
    WaitRetraceStart(pc, host);
    WriteFadeStep(pc, title, true);
  }
  for (int i = 0; i < kTitleHoldTicks; ++i) WaitRetraceStart(pc, host);
  for (title.fadeStep = 1; title.fadeStep <= kTitleFadeTicks; ++title.fadeStep) {
    WaitRetraceStart(pc, host);
    WriteFadeStep(pc, title, false);
  }
}

}  // namespace invtro
