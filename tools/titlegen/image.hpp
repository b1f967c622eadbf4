// A true-colour working picture: the scene is painted in floating-point RGB
// (0..255 a component) and only reduced to 256 colours at the end.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace invtro::titlegen {

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 200;

struct Rgb {
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;
};

inline Rgb operator+(Rgb a, Rgb b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Rgb operator-(Rgb a, Rgb b) {
  return {a.r - b.r, a.g - b.g, a.b - b.b};
}
inline Rgb operator*(Rgb a, double k) {
  return {a.r * k, a.g * k, a.b * k};
}
inline Rgb operator*(Rgb a, Rgb b) {
  return {a.r * b.r / 255.0, a.g * b.g / 255.0, a.b * b.b / 255.0};
}

inline Rgb Mix(Rgb a, Rgb b, double t) {
  return a + (b - a) * t;
}

// Adds light without passing white: 1 - (1 - a)(1 - b) per component.
inline Rgb Screen(Rgb a, Rgb b) {
  auto one = [](double x, double y) { return 255.0 - (255.0 - x) * (255.0 - y) / 255.0; };
  return {one(a.r, b.r), one(a.g, b.g), one(a.b, b.b)};
}

inline Rgb Clamp(Rgb c) {
  return {std::clamp(c.r, 0.0, 255.0), std::clamp(c.g, 0.0, 255.0), std::clamp(c.b, 0.0, 255.0)};
}

inline double Clamp01(double x) {
  return std::clamp(x, 0.0, 1.0);
}

inline double SmoothStep(double edge0, double edge1, double x) {
  const double t = Clamp01((x - edge0) / (edge1 - edge0));
  return t * t * (3.0 - 2.0 * t);
}

struct Image {
  std::vector<Rgb> pixels = std::vector<Rgb>(kWidth * kHeight);
  Rgb& At(int x, int y) { return pixels[static_cast<std::size_t>(y * kWidth + x)]; }
  const Rgb& At(int x, int y) const { return pixels[static_cast<std::size_t>(y * kWidth + x)]; }
};

// A small fixed-seed generator, so the picture is the same on every run.
class Rng {
 public:
  explicit Rng(std::uint32_t seed) : state_(seed) {}
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Uniform in [0, 1).
  double Unit() { return (Next() >> 8) / 16777216.0; }
  double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }

 private:
  std::uint32_t state_;
};

}  // namespace invtro::titlegen
