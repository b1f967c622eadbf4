#include "app/title_check.hpp"

#include <algorithm>

namespace invtro {
namespace {

constexpr std::string_view kShownAsItIs = "; shown as it is";

int U16(std::span<const std::uint8_t> header, std::size_t at) {
  return header[at] | (header[at + 1] << 8);
}

constexpr std::uint8_t kPcxMark = 0x0A;

// A picture of another kind, named by its first bytes, for the warning.
std::optional<std::string_view> OtherPictureKind(std::span<const std::uint8_t> header) {
  const auto startsWith = [&](std::string_view magic) {
    return header.size() >= magic.size() &&
           std::equal(magic.begin(), magic.end(), header.begin(),
                      [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
  };
  if (startsWith("\x89PNG")) return "a PNG picture";
  if (startsWith("GIF8")) return "a GIF picture";
  if (startsWith("\xFF\xD8\xFF")) return "a JPEG picture";
  if (startsWith("BM")) return "a BMP picture";
  return std::nullopt;
}

std::string Hex(int byte) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string{kDigits[(byte >> 4) & 15], kDigits[byte & 15]} + "h";
}

}  // namespace

std::optional<std::string> TitlePictureWarning(std::string_view name,
                                               std::span<const std::uint8_t> header,
                                               std::uint64_t size) {
  const std::string start = std::string(name) + ": ";
  if (const auto kind = OtherPictureKind(header)) {
    return start + std::string(*kind) + ", not a PCX one" + std::string(kShownAsItIs);
  }
  if (size < kPcxHeaderBytes + kPcxPaletteBytes || header.size() < kPcxHeaderBytes) {
    return start + std::to_string(size) + (size == 1 ? " byte" : " bytes") +
           ", shorter than a PCX header and palette (" +
           std::to_string(kPcxHeaderBytes + kPcxPaletteBytes) + " bytes)" +
           std::string(kShownAsItIs);
  }
  if (header[0] != kPcxMark) {
    return start + "not a PCX picture (it starts with " + Hex(header[0]) + ", not " +
           Hex(kPcxMark) + ")" + std::string(kShownAsItIs);
  }
  // The window's corners, inclusive: 0,0 to 319,199 for the show's picture.
  const int left = U16(header, 4);
  const int top = U16(header, 6);
  const int right = U16(header, 8);
  const int bottom = U16(header, 10);
  if (right < left || bottom < top) {
    return start + "its picture window (" + std::to_string(left) + "," + std::to_string(top) +
           " to " + std::to_string(right) + "," + std::to_string(bottom) +
           ") is empty, not 320x200" + std::string(kShownAsItIs);
  }
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  if (width != 320 || height != 200) {
    return start + std::to_string(width) + "x" + std::to_string(height) + ", not 320x200" +
           std::string(kShownAsItIs);
  }
  const int bits = header[3];
  const int planes = header[65];
  if (bits != 8 || planes != 1) {
    return start + std::to_string(bits) + (bits == 1 ? " bit" : " bits") + " in " +
           std::to_string(planes) + (planes == 1 ? " plane" : " planes") + ", not 8 bits in one" +
           std::string(kShownAsItIs);
  }
  return std::nullopt;
}

}  // namespace invtro
