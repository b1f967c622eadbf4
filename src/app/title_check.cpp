#include "app/title_check.hpp"

namespace invtro {
namespace {

constexpr std::string_view kShownAsItIs = "; shown as it is";

int U16(std::span<const std::uint8_t> header, std::size_t at) {
  return header[at] | (header[at + 1] << 8);
}

}  // namespace

std::optional<std::string> TitlePictureWarning(std::string_view name,
                                               std::span<const std::uint8_t> header,
                                               std::uint64_t size) {
  const std::string start = std::string(name) + ": ";
  if (size < kPcxHeaderBytes + kPcxPaletteBytes || header.size() < kPcxHeaderBytes) {
    return start + std::to_string(size) + (size == 1 ? " byte" : " bytes") +
           ", shorter than a PCX header and palette (" +
           std::to_string(kPcxHeaderBytes + kPcxPaletteBytes) + " bytes)" +
           std::string(kShownAsItIs);
  }
  // The window's corners, inclusive: 0,0 to 319,199 for the show's picture.
  const int width = U16(header, 8) - U16(header, 4) + 1;
  const int height = U16(header, 10) - U16(header, 6) + 1;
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
