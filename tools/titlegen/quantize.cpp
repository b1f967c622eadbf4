#include "quantize.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace invtro::titlegen {
namespace {

constexpr int kColours = 256;
constexpr int kSettleRounds = 12;
constexpr double kDitherStrength = 0.8;  // a little less than full hides the grain
// The eye tells greens apart best and blues worst; the night sky still needs
// its blues, so they are not weighted down as far as luminance would.
constexpr std::array<double, 3> kWeight = {3.0, 4.0, 2.4};

using Colour = std::array<double, 3>;

Colour ToColour(Rgb c) {
  return {c.r, c.g, c.b};
}

double Distance(const Colour& a, const Colour& b) {
  double sum = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double d = a[static_cast<std::size_t>(i)] - b[static_cast<std::size_t>(i)];
    sum += kWeight[static_cast<std::size_t>(i)] * d * d;
  }
  return sum;
}

int Nearest(const std::vector<Colour>& palette, const Colour& c) {
  int best = 0;
  double bestDistance = std::numeric_limits<double>::max();
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const double d = Distance(palette[i], c);
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

struct Box {
  std::vector<Colour> colours;
  double error = 0.0;  // weighted squared error along its widest axis
  int axis = 0;
};

void Measure(Box& box) {
  box.error = 0.0;
  for (int axis = 0; axis < 3; ++axis) {
    const auto a = static_cast<std::size_t>(axis);
    double mean = 0.0;
    for (const Colour& c : box.colours) mean += c[a];
    mean /= static_cast<double>(box.colours.size());
    double error = 0.0;
    for (const Colour& c : box.colours) error += (c[a] - mean) * (c[a] - mean);
    error *= kWeight[a];
    if (error > box.error) {
      box.error = error;
      box.axis = axis;
    }
  }
}

Colour Mean(const std::vector<Colour>& colours) {
  Colour sum{};
  for (const Colour& c : colours) {
    for (std::size_t i = 0; i < 3; ++i) sum[i] += c[i];
  }
  for (double& v : sum) v /= static_cast<double>(colours.size());
  return sum;
}

std::vector<Colour> MedianCut(const std::vector<Colour>& colours) {
  std::vector<Box> boxes(1);
  boxes[0].colours = colours;
  Measure(boxes[0]);
  while (static_cast<int>(boxes.size()) < kColours) {
    const auto worst = std::max_element(
        boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.error < b.error; });
    if (worst->error <= 0.0) break;
    Box& box = *worst;
    const auto axis = static_cast<std::size_t>(box.axis);
    std::stable_sort(box.colours.begin(), box.colours.end(),
                     [axis](const Colour& a, const Colour& b) { return a[axis] < b[axis]; });
    const auto half = static_cast<std::ptrdiff_t>(box.colours.size() / 2);
    Box upper;
    upper.colours.assign(box.colours.begin() + half, box.colours.end());
    box.colours.resize(static_cast<std::size_t>(half));
    Measure(box);
    Measure(upper);
    boxes.push_back(std::move(upper));
  }
  std::vector<Colour> palette;
  for (const Box& box : boxes) palette.push_back(Mean(box.colours));
  return palette;
}

void Settle(std::vector<Colour>& palette, const std::vector<Colour>& colours) {
  for (int round = 0; round < kSettleRounds; ++round) {
    std::vector<Colour> sums(palette.size(), Colour{});
    std::vector<int> counts(palette.size(), 0);
    for (const Colour& c : colours) {
      const auto i = static_cast<std::size_t>(Nearest(palette, c));
      for (std::size_t k = 0; k < 3; ++k) sums[i][k] += c[k];
      ++counts[i];
    }
    for (std::size_t i = 0; i < palette.size(); ++i) {
      if (counts[i] == 0) continue;
      for (std::size_t k = 0; k < 3; ++k) sums[i][k] /= counts[i];
      palette[i] = sums[i];
    }
  }
}

// The DAC's 6-bit steps, and the 8-bit value the display shows for each.
std::uint8_t To6Bit(double v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0) * 63.0 / 255.0));
}
double From6Bit(std::uint8_t v) {
  return static_cast<double>((v << 2) | (v >> 4));
}

}  // namespace

IndexedPicture Quantize(const Image& image) {
  std::vector<Colour> colours;
  colours.reserve(image.pixels.size());
  for (const Rgb& p : image.pixels) colours.push_back(ToColour(Clamp(p)));

  std::vector<Colour> palette = MedianCut(colours);
  Settle(palette, colours);
  palette.resize(kColours, Colour{});

  // Snap to the DAC and order from dark to bright.
  std::vector<std::array<std::uint8_t, 3>> dac;
  for (const Colour& c : palette) dac.push_back({To6Bit(c[0]), To6Bit(c[1]), To6Bit(c[2])});
  auto brightness = [](const std::array<std::uint8_t, 3>& c) {
    return 299 * c[0] + 587 * c[1] + 114 * c[2];
  };
  std::stable_sort(dac.begin(), dac.end(), [&](const auto& a, const auto& b) {
    return brightness(a) != brightness(b) ? brightness(a) < brightness(b) : a < b;
  });
  std::vector<Colour> shown;
  IndexedPicture out;
  for (std::size_t i = 0; i < dac.size(); ++i) {
    shown.push_back({From6Bit(dac[i][0]), From6Bit(dac[i][1]), From6Bit(dac[i][2])});
    for (std::size_t k = 0; k < 3; ++k) out.palette6[3 * i + k] = dac[i][k];
  }

  // Floyd-Steinberg, alternating direction each row.
  std::vector<Colour> work = colours;
  out.pixels.assign(colours.size(), 0);
  for (int y = 0; y < kHeight; ++y) {
    const bool leftToRight = y % 2 == 0;
    for (int step = 0; step < kWidth; ++step) {
      const int x = leftToRight ? step : kWidth - 1 - step;
      const auto at = static_cast<std::size_t>(y * kWidth + x);
      Colour want = work[at];
      for (double& v : want) v = std::clamp(v, 0.0, 255.0);
      const int index = Nearest(shown, want);
      out.pixels[at] = static_cast<std::uint8_t>(index);
      Colour error{};
      for (std::size_t k = 0; k < 3; ++k) {
        error[k] = (want[k] - shown[static_cast<std::size_t>(index)][k]) * kDitherStrength;
      }
      const int ahead = leftToRight ? 1 : -1;
      auto spread = [&](int dx, int dy, double share) {
        const int nx = x + dx;
        const int ny = y + dy;
        if (nx < 0 || nx >= kWidth || ny >= kHeight) return;
        Colour& c = work[static_cast<std::size_t>(ny * kWidth + nx)];
        for (std::size_t k = 0; k < 3; ++k) c[k] += error[k] * share;
      };
      spread(ahead, 0, 7.0 / 16.0);
      spread(-ahead, 1, 3.0 / 16.0);
      spread(0, 1, 5.0 / 16.0);
      spread(ahead, 1, 1.0 / 16.0);
    }
  }
  return out;
}

}  // namespace invtro::titlegen
