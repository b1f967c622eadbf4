/*
 * Resizes 8-bit pictures from precomputed tables: for each target column and row, a tap names the
 * source positions to mix and the weight of the second. MakeSharpScaler builds both tables and the
 * scratch buffer. SharpScale then checks the buffers, widens the source rows into the scratch
 * buffer if the widths differ, and makes each target row from one or two rows. That buffer lives
 * in the scaler, so two threads must not scale with the same scaler at once.
 */
#include "hosts/display/sharp_scale.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace invtro {
namespace {

// Source indices reach at most 65534, so they fit the 16-bit fields of a tap.
constexpr int kMaxSize = 65535;

// Division in C++ truncates towards zero, but the pixel left of a negative coordinate needs
// rounding down: -160 / 1920 must give -1, not 0. The divisor must be positive.
std::int64_t FloorDiv(std::int64_t n, std::int64_t d) {
  const std::int64_t q = n / d;
  return (n % d != 0 && n < 0) ? q - 1 : q;
}

// The mix of two 8-bit values; weight 0..255 is the share of b in 1/256.
// The sum stays below 65,536, so the compiler can keep it in 16-bit lanes.
inline std::uint8_t Mix(std::uint8_t a, std::uint8_t b, unsigned weight) {
  return static_cast<std::uint8_t>((a * (256u - weight) + b * weight + 128u) >> 8);
}

// Two rows mixed, `bytes` of them. WebAssembly without SIMD would take them
// one byte at a time; there, four at once in a word, two 16-bit lanes
// each: a lane's sum stays below 65,536 as above, so the bytes are the same.
inline void MixRow(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out,
                   std::size_t bytes, unsigned weight) {
  std::size_t i = 0;
#ifdef __EMSCRIPTEN__
  const std::uint32_t keep = 256u - weight;
  for (; i + 4 <= bytes; i += 4) {
    std::uint32_t x;
    std::uint32_t y;
    std::memcpy(&x, a + i, 4);
    std::memcpy(&y, b + i, 4);
    // The two masked bytes sit 16 bits apart, so their products cannot carry into each other.
    // These results are shifted down into place, while the odd ones below already lie in the upper
    // byte of their lanes and need only the mask. Each byte keeps its position, so byte order does
    // not matter.
    const std::uint32_t even =
        ((x & 0x00FF00FFu) * keep + (y & 0x00FF00FFu) * weight + 0x00800080u) >> 8;
    const std::uint32_t odd =
        ((x >> 8) & 0x00FF00FFu) * keep + ((y >> 8) & 0x00FF00FFu) * weight + 0x00800080u;
    const std::uint32_t mixed = (even & 0x00FF00FFu) | (odd & 0xFF00FF00u);
    std::memcpy(out + i, &mixed, 4);
  }
#endif
  // Takes the whole row in ordinary builds, and the last 0 to 3 bytes after the word loop.
  for (; i < bytes; ++i) out[i] = Mix(a[i], b[i], weight);
}

// The channel count is a template argument so that the copies and the inner loop have a fixed
// size.
template <int kChannels>
void WidenRow(const SharpAxis& columns, const std::uint8_t* source, std::uint8_t* out) {
  if (columns.pure) {
    // A whole factor: each source pixel k times over.
    const std::size_t count = columns.taps.size() / std::size_t(columns.preScale);
    for (std::size_t i = 0; i < count; ++i, source += kChannels) {
      for (int k = 0; k < columns.preScale; ++k, out += kChannels) {
        std::memcpy(out, source, kChannels);
      }
    }
    return;
  }
  for (const SharpTap& tap : columns.taps) {
    const std::uint8_t* a = source + std::size_t{tap.first} * kChannels;
    if (tap.weight == 0) {
      std::memcpy(out, a, kChannels);
    } else {
      const std::uint8_t* b = source + std::size_t{tap.second} * kChannels;
      for (int c = 0; c < kChannels; ++c) out[c] = Mix(a[c], b[c], tap.weight);
    }
    out += kChannels;
  }
}

// Widens each source row once, before any rows are mixed, since several target rows can draw on
// the same source row.
void WidenAllRows(SharpScaler& s, std::span<const std::uint8_t> source) {
  const std::size_t sourceRow = std::size_t(s.sourceWidth) * std::size_t(s.channels);
  const std::size_t widenedRow = std::size_t(s.targetWidth) * std::size_t(s.channels);
  for (int r = 0; r < s.sourceHeight; ++r) {
    const std::uint8_t* in = source.data() + std::size_t(r) * sourceRow;
    std::uint8_t* out = s.widened.data() + std::size_t(r) * widenedRow;
    switch (s.channels) {
      case 1:
        WidenRow<1>(s.columns, in, out);
        break;
      case 2:
        WidenRow<2>(s.columns, in, out);
        break;
      case 3:
        WidenRow<3>(s.columns, in, out);
        break;
      default:
        WidenRow<4>(s.columns, in, out);
        break;
    }
  }
}

}  // namespace

SharpAxis MakeSharpAxis(int sourceSize, int targetSize) {
  if (sourceSize < 1 || sourceSize > kMaxSize || targetSize < 1 || targetSize > kMaxSize) {
    throw std::invalid_argument("sharp scale: sizes must be 1..65535");
  }
  SharpAxis axis;
  axis.preScale = std::max(1, targetSize / sourceSize);
  const std::int64_t k = axis.preScale;
  const std::int64_t preSize = std::int64_t{sourceSize} * k;
  const std::int64_t twoT = 2 * std::int64_t{targetSize};
  axis.taps.resize(std::size_t(targetSize));
  for (int t = 0; t < targetSize; ++t) {
    // The coordinate is n / 2T, kept as a fraction. For 200 to 960, k = 4 and P = 800: t = 4 gives
    // n = 9 * 800 - 960 = 6240, so i = 3 with remainder 480 and weight 64. Pre-scaled pixels 3 and
    // 4 are source pixels 0 and 1, mixed 192 to 64. The products can exceed 32 bits, hence the
    // 64-bit arithmetic.
    const std::int64_t n = (2 * std::int64_t{t} + 1) * preSize - targetSize;
    std::int64_t i = FloorDiv(n, twoT);
    const std::int64_t remainder = n - i * twoT;                  // 0 .. 2T-1
    std::int64_t weight = (remainder * 512 + twoT) / (2 * twoT);  // rounded to nearest 1/256
    // Keeps stored weights within 0..255, as Mix expects.
    if (weight == 256) {
      ++i;
      weight = 0;
    }
    // Clamping comes before the division by k, so at either edge both positions fall on the same
    // source pixel. When shrinking, k is 1 and source pixels between the taps are skipped.
    const std::int64_t a = std::clamp<std::int64_t>(i, 0, preSize - 1) / k;
    const std::int64_t b = std::clamp<std::int64_t>(i + 1, 0, preSize - 1) / k;
    SharpTap& tap = axis.taps[std::size_t(t)];
    tap.first = static_cast<std::uint16_t>(a);
    // Two positions inside one source pixel would mix it with itself, so weight 0 gives the same
    // bytes and lets the callers copy.
    if (a == b || weight == 0) {
      tap.second = tap.first;
      tap.weight = 0;
    } else {
      tap.second = static_cast<std::uint16_t>(b);
      tap.weight = static_cast<std::uint16_t>(weight);
    }
  }
  axis.pure = targetSize == sourceSize * axis.preScale;
  return axis;
}

SharpScaler MakeSharpScaler(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight,
                            int channels) {
  if (channels < 1 || channels > 4) throw std::invalid_argument("sharp scale: channels 1..4");
  SharpScaler s;
  s.sourceWidth = sourceWidth;
  s.sourceHeight = sourceHeight;
  s.targetWidth = targetWidth;
  s.targetHeight = targetHeight;
  s.channels = channels;
  // The axes are built before the buffer is sized because they throw on sizes out of range, which
  // would otherwise be converted to huge unsigned values.
  s.columns = MakeSharpAxis(sourceWidth, targetWidth);
  s.rows = MakeSharpAxis(sourceHeight, targetHeight);
  s.widened.resize(std::size_t(sourceHeight) * std::size_t(targetWidth) * std::size_t(channels));
  return s;
}

void SharpScale(SharpScaler& s, std::span<const std::uint8_t> source,
                std::span<std::uint8_t> target, std::size_t targetStride) {
  const std::size_t rowBytes = std::size_t(s.targetWidth) * std::size_t(s.channels);
  if (targetStride == 0) targetStride = rowBytes;
  // Checked before anything is written. The last target row needs only its own bytes, not a full
  // stride; any gap between rows is left untouched.
  if (source.size() <
          std::size_t(s.sourceWidth) * std::size_t(s.sourceHeight) * std::size_t(s.channels) ||
      targetStride < rowBytes ||
      target.size() < targetStride * std::size_t(s.targetHeight - 1) + rowBytes) {
    throw std::invalid_argument("sharp scale: buffer too small");
  }

  // Rows already as wide as the target are used as they are.
  const std::uint8_t* rows = source.data();
  if (s.targetWidth != s.sourceWidth) {
    WidenAllRows(s, source);
    rows = s.widened.data();
  }
  for (int y = 0; y < s.targetHeight; ++y) {
    const SharpTap& tap = s.rows.taps[std::size_t(y)];
    const std::uint8_t* a = rows + std::size_t{tap.first} * rowBytes;
    std::uint8_t* out = target.data() + std::size_t(y) * targetStride;
    // A pure row is copied whole; when enlarging, most rows between seams take this path once k is
    // large.
    if (tap.weight == 0) {
      std::memcpy(out, a, rowBytes);
    } else {
      const std::uint8_t* b = rows + std::size_t{tap.second} * rowBytes;
      MixRow(a, b, out, rowBytes, tap.weight);
    }
  }
}

}  // namespace invtro
