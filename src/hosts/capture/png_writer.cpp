/*
 * Encodes 8-bit indexed pictures as PNG with libpng, writing through an OutputFile's stream. The
 * overloads taking a path open the file, encode and commit; those taking an OutputFile leave the
 * commit to the caller. An error inside libpng jumps back to one setjmp point, which records the
 * reason in the file, so that a later Commit refuses to put a partial picture in place.
 */
#include "hosts/capture/png_writer.hpp"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <numeric>

#include "hosts/display/picture.hpp"
#include "system/system_reason.hpp"

namespace invtro {
namespace {

// libpng's own handlers print to standard error; the caller reports the one
// line that matters, naming the file.
[[noreturn]] void QuietError(png_structp png, png_const_charp) {
  // libpng requires that an error handler does not return; the 1 is what setjmp then yields in
  // WriteIndexedPng.
  png_longjmp(png, 1);
}
void QuietWarning(png_structp, png_const_charp) {}

}  // namespace

bool WriteIndexedPng(const std::filesystem::path& path,
                     std::span<const std::uint8_t, kPictureBytes> indices,
                     std::span<const DacColour, 256> dac, std::string& error) {
  return WriteIndexedPng(path, kScreenWidth, kScreenHeight, indices, dac, error);
}

bool WriteIndexedPng(const std::filesystem::path& path, int width, int height,
                     std::span<const std::uint8_t> indices, std::span<const DacColour> dac,
                     std::string& error, bool fourThree) {
  // Checked before Open, so a bad shape creates no temporary file. 320x200 needs exactly 64000
  // indices.
  if (width <= 0 || height <= 0 || indices.size() != static_cast<std::size_t>(width * height) ||
      dac.empty() || dac.size() > 256) {
    error = "no picture of that shape to write to " + path.string();
    return false;
  }
  OutputFile file;
  // Stops at the first step that fails; without the commit, file's destructor removes the
  // temporary file.
  return file.Open(path, error) &&
         WriteIndexedPng(file, width, height, indices, dac, error, fourThree) && file.Commit(error);
}

bool WriteIndexedPng(OutputFile& file, std::span<const std::uint8_t, kPictureBytes> indices,
                     std::span<const DacColour, 256> dac, std::string& error) {
  return WriteIndexedPng(file, kScreenWidth, kScreenHeight, indices, dac, error);
}

bool WriteIndexedPng(OutputFile& file, int width, int height, std::span<const std::uint8_t> indices,
                     std::span<const DacColour> dac, std::string& error, bool fourThree) {
  if (width <= 0 || height <= 0 || indices.size() != static_cast<std::size_t>(width * height) ||
      dac.empty() || dac.size() > 256) {
    // Marks the file as failed too, so a caller that ignores the result still cannot commit it.
    file.Fail("no picture of that shape");
    error = file.Error();
    return false;
  }
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &QuietError, &QuietWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    // Also handles the case where png was created but info was not.
    png_destroy_write_struct(&png, &info);
    file.Fail("out of memory");
    error = file.Error();
    return false;
  }
  // Not every libpng error comes from a system call; clearing errno keeps an old code from being
  // blamed, and EIO is used instead.
  errno = 0;
  // Yields 0 when first passed and 1 after an error in the calls below. png and info are not
  // changed in between, so both are still valid for the cleanup.
  if (setjmp(png_jmpbuf(png))) {
    // libpng gives up on a failed write; the stream's call left the reason.
    png_destroy_write_struct(&png, &info);
    file.Fail(SystemReason(errno != 0 ? errno : EIO));
    error = file.Error();
    return false;
  }
  png_init_io(png, file.Stream());
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // A palette shorter than 256 is filled up for WidenPalette; the filler is not written, as the
  // loop and PLTE stop at dac.size().
  std::array<DacColour, 256> padded{};
  std::copy(dac.begin(), dac.end(), padded.begin());
  const WidePalette wide = WidenPalette(padded, ChannelOrder::Rgba);
  std::array<png_color, 256> palette{};
  for (std::size_t i = 0; i < dac.size(); ++i) palette[i] = {wide[i][0], wide[i][1], wide[i][2]};
  png_set_PLTE(png, info, palette.data(), static_cast<int>(dac.size()));
  if (fourThree) {
    // Pixels a unit across : down, the inverse of the pixel's shape, so that
    // width x height shows as 4:3 (6:5 for 320x200, 27:20 for 720x400).
    const auto across = static_cast<png_uint_32>(3 * width);
    const auto down = static_cast<png_uint_32>(4 * height);
    // For 320x200 across is 960 and down 800; dividing by their common 160 gives 6 and 5.
    const png_uint_32 common = std::gcd(across, down);
    png_set_pHYs(png, info, across / common, down / common, PNG_RESOLUTION_UNKNOWN);
  }
  // Writes the chunks that precede the image data, so the palette and pixel shape must be set by
  // now.
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // One byte a pixel and no interlacing: row y starts at y * width and a single pass is enough.
    png_write_row(png, indices.data() + y * width);
  }
  // The last bytes may still sit in the stream's buffer, so a full disk may show only when the
  // file is closed or committed.
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace invtro
