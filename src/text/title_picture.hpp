// The title picture: a 320x200, 256-colour PCX decoded straight into display
// memory under a black palette, faded in from black, held, and faded out to
// white (810 display ticks in all; no key cuts it short).
//
// Of the PCX format only this is used: the pixel data from byte 128 on, run
// length encoded (a byte 193..255 is a run of byte - 192 copies of the next
// byte; any other byte, 192 included, is one pixel), and the palette in the
// file's last 768 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/dos_file.hpp"
#include "platform/task.hpp"

namespace invtro {

struct VirtualPc;
class Door;

inline constexpr std::uint16_t kReadBufferBytes = 16384;

struct TitlePicture {
  DosFile file;
  std::array<std::uint8_t, kReadBufferBytes> ReadBuffer{};
  std::uint16_t readPos = 0;  // kReadBufferBytes: used up
  std::uint8_t runCount = 0;
  std::uint8_t runValue = 0;
  std::array<std::uint8_t, 768> TitlePalette{};
  std::uint16_t fadeStep = 0;
};

inline constexpr int kTitleFadeTicks = 255;
inline constexpr int kTitleHoldTicks = 300;

Task<> ShowTitlePicture(TitlePicture& title, VirtualPc& pc, Door& door, std::string_view file);
// Its two halves: blacking out, decoding into display memory and reading the
// palette; then the fade in, the hold and the fade out.
void LoadTitlePicture(TitlePicture& title, VirtualPc& pc, DosFiles& files, std::string_view file);
Task<> FadeTitlePicture(TitlePicture& title, VirtualPc& pc, Door& door);
std::uint8_t NextFileByte(TitlePicture& title);
std::uint8_t NextPixel(TitlePicture& title);

}  // namespace invtro
