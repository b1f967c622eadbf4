#include "hosts/web/changed_area.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

namespace invtro {

namespace {

struct Span {
  int first = 0;
  int end = 0;  // one past the last changed pixel
};

bool PixelDiffers(const std::uint8_t* a, const std::uint8_t* b, int x) {
  return std::memcmp(a + 4 * x, b + 4 * x, 4) != 0;
}

std::optional<Span> ChangedSpan(const std::uint8_t* before, const std::uint8_t* after, int width) {
  if (std::memcmp(before, after, static_cast<std::size_t>(width) * 4) == 0) return std::nullopt;
  Span span{0, width};
  while (!PixelDiffers(before, after, span.first)) ++span.first;
  while (!PixelDiffers(before, after, span.end - 1)) --span.end;
  return span;
}

}  // namespace

std::vector<PixelRect> FindChangedRects(std::span<const std::uint8_t> before,
                                        std::span<const std::uint8_t> after, int width,
                                        int height) {
  const auto rowBytes = static_cast<std::size_t>(width) * 4;
  std::vector<PixelRect> bands;
  std::optional<PixelRect> open;
  // A row joins a band when the band's rectangle and the row's span are
  // both within a quarter (and a few pixels) of their union's width: each
  // rectangle costs a call, each pixel covered in vain a copy.
  constexpr int kSlackPixels = 16;
  for (int y = 0; y < height; ++y) {
    const auto at = static_cast<std::size_t>(y) * rowBytes;
    const auto span = ChangedSpan(before.data() + at, after.data() + at, width);
    if (!span) {
      if (open) bands.push_back(*open);
      open.reset();
      continue;
    }
    const int spanWidth = span->end - span->first;
    if (open) {
      const int x0 = std::min(open->x, span->first);
      const int x1 = std::max(open->x + open->width, span->end);
      if (4 * (x1 - x0) <= 5 * std::min(open->width, spanWidth) + 4 * kSlackPixels) {
        *open = {x0, open->y, x1 - x0, open->height + 1};
        continue;
      }
      bands.push_back(*open);
    }
    open = PixelRect{span->first, y, spanWidth, 1};
  }
  if (open) bands.push_back(*open);

  if (bands.size() <= kMaxChangedRects) return bands;
  PixelRect all = bands.front();
  for (const PixelRect& band : bands) {
    const int x0 = std::min(all.x, band.x);
    const int x1 = std::max(all.x + all.width, band.x + band.width);
    all = {x0, all.y, x1 - x0, band.y + band.height - all.y};
  }
  return {all};
}

}  // namespace invtro
