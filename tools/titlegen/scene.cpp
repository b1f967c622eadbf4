#include "scene.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "content/content.hpp"
#include "lettering.hpp"

namespace invtro::titlegen {
namespace {

constexpr int kHorizon = 138;  // the far shore; the lake below mirrors what is above
constexpr Vec2 kSun{236.0, kHorizon + 2.0};
constexpr double kSunRadius = 42.0;

// ---------------------------------------------------------------- the sky

struct Stop {
  double at;
  Rgb colour;
};

Rgb Gradient(const std::vector<Stop>& stops, double at) {
  if (at <= stops.front().at) return stops.front().colour;
  for (std::size_t i = 1; i < stops.size(); ++i) {
    if (at <= stops[i].at) {
      const double t = (at - stops[i - 1].at) / (stops[i].at - stops[i - 1].at);
      return Mix(stops[i - 1].colour, stops[i].colour, t);
    }
  }
  return stops.back().colour;
}

Rgb SkyAt(double x, double y) {
  static const std::vector<Stop> kSky = {
      {0.0, {6, 5, 24}},      {40.0, {18, 10, 48}},   {78.0, {52, 18, 78}},
      {108.0, {120, 36, 96}}, {126.0, {205, 80, 90}}, {138.0, {255, 150, 80}},
  };
  Rgb sky = Gradient(kSky, y);
  // The afterglow is strongest above the sun and fades along the horizon.
  const double dx = (x - kSun.x) / 150.0;
  const double dy = (kSun.y - y) / 70.0;
  const double glow = std::exp(-(dx * dx + dy * dy) * 1.6);
  sky = Screen(sky, Rgb{255, 120, 60} * (0.55 * glow));
  return sky;
}

void PaintSky(Image& image) {
  for (int y = 0; y < kHorizon; ++y) {
    for (int x = 0; x < kWidth; ++x) image.At(x, y) = SkyAt(x + 0.5, y + 0.5);
  }
}

void PaintSun(Image& image) {
  for (int y = 0; y < kHorizon; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double d = std::hypot(x + 0.5 - kSun.x, (y + 0.5 - kSun.y) * 1.05);
      const double disc = Clamp01(kSunRadius - d + 0.5);
      const double v = Clamp01((kSun.y - (y + 0.5)) / kSunRadius);  // 0 at the shore, 1 on top
      const Rgb face = Mix(Rgb{255, 96, 44}, Rgb{255, 214, 120}, std::pow(v, 0.8));
      Rgb& p = image.At(x, y);
      p = Mix(p, face, disc * 0.92);
      const double halo = std::exp(-std::max(0.0, d - kSunRadius) / 16.0);
      p = Screen(p, Rgb{255, 140, 60} * (0.35 * halo));
    }
  }
}

void PaintStars(Image& image) {
  Rng rng(0x5EED1234u);
  for (int i = 0; i < 190; ++i) {
    const int x = static_cast<int>(rng.Range(0, kWidth));
    const double y = 118.0 * std::pow(rng.Unit(), 1.6);  // denser high up
    const double fade = Clamp01(1.0 - y / 118.0);
    const double bright = rng.Range(0.25, 1.0) * fade;
    const Rgb tint = Mix(Rgb{190, 205, 255}, Rgb{255, 235, 210}, rng.Unit());
    const int iy = static_cast<int>(y);
    Rgb& p = image.At(x, iy);
    p = Screen(p, tint * bright);
    // The brightest few get a small cross of light.
    if (bright > 0.8) {
      for (auto [dx, dy] : std::array<std::pair<int, int>, 4>{{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}}) {
        const int nx = x + dx;
        const int ny = iy + dy;
        if (nx >= 0 && nx < kWidth && ny >= 0) {
          image.At(nx, ny) = Screen(image.At(nx, ny), tint * (0.35 * bright));
        }
      }
    }
  }
}

// Falling light: thin streaks with a bright head, their tails up and right.
void PaintMeteors(Image& image) {
  struct Meteor {
    Vec2 head;
    double length;
    double strength;
  };
  // Clear of the lettering, in the band of sky between the name and the roofs.
  constexpr std::array<Meteor, 6> kMeteors = {{
      {{44, 74}, 30, 0.9},
      {{276, 70}, 36, 1.0},
      {{22, 104}, 20, 0.6},
      {{230, 60}, 16, 0.5},
      {{96, 100}, 14, 0.45},
      {{300, 100}, 12, 0.4},
  }};
  const Vec2 dir{0.82, -0.57};  // towards the tail
  for (const Meteor& m : kMeteors) {
    const Vec2 tail{m.head.x + dir.x * m.length, m.head.y + dir.y * m.length};
    for (int y = static_cast<int>(tail.y) - 4; y <= static_cast<int>(m.head.y) + 4; ++y) {
      for (int x = static_cast<int>(m.head.x) - 4; x <= static_cast<int>(tail.x) + 4; ++x) {
        if (x < 0 || x >= kWidth || y < 0 || y >= kHorizon) continue;
        const double px = x + 0.5 - m.head.x;
        const double py = y + 0.5 - m.head.y;
        const double along = std::clamp(px * dir.x + py * dir.y, 0.0, m.length);
        const double across = std::hypot(px - along * dir.x, py - along * dir.y);
        const double t = along / m.length;
        const double line = Clamp01(1.0 - across / 0.9) * std::pow(1.0 - t, 2.0);
        const double head = std::exp(-(px * px + py * py) / 3.0);
        const Rgb light =
            Rgb{210, 225, 255} * (m.strength * line) + Rgb{255, 255, 240} * (m.strength * head);
        image.At(x, y) = Screen(image.At(x, y), light);
      }
    }
  }
}

// Long thin clouds low in the sky, dark against the afterglow and lit from
// beneath by the sun.
void PaintClouds(Image& image) {
  struct Cloud {
    Vec2 centre;
    double halfLength;
    double thickness;
  };
  constexpr std::array<Cloud, 5> kClouds = {{
      {{252, 110}, 52, 2.2},
      {{206, 124}, 40, 1.5},
      {{66, 106}, 58, 2.0},
      {{128, 97}, 30, 1.3},
      {{300, 122}, 30, 1.4},
  }};
  for (const Cloud& cloud : kClouds) {
    for (int y = 0; y < kHorizon; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const double u = (x + 0.5 - cloud.centre.x) / cloud.halfLength;
        if (std::abs(u) >= 1.0) continue;
        const double v = (y + 0.5 - cloud.centre.y) / cloud.thickness;
        // Thickest in the middle, tapering to points, wavy along its length.
        const double half =
            std::sqrt(1.0 - u * u) * (1.0 + 0.25 * std::sin(u * 9.0 + cloud.centre.x));
        const double cover = Clamp01((half - std::abs(v)) * cloud.thickness);
        if (cover <= 0.0) continue;
        const double underside = Clamp01(0.5 + 0.5 * v / std::max(half, 0.2));
        const double sunward = std::exp(-std::abs(x + 0.5 - kSun.x) / 90.0);
        const Rgb body =
            Mix(Rgb{58, 20, 62}, Rgb{255, 120, 70}, underside * (0.35 + 0.65 * sunward));
        image.At(x, y) = Mix(image.At(x, y), body, cover * 0.85);
      }
    }
  }
}

// ----------------------------------------------------------- the shore

double HillHeight(double x) {
  return 5.0 + 3.0 * std::sin(x * 0.031 + 1.3) + 2.0 * std::sin(x * 0.083 + 0.4) +
         1.0 * std::sin(x * 0.21);
}

void PaintHills(Image& image) {
  for (int x = 0; x < kWidth; ++x) {
    const double top = kHorizon - HillHeight(x + 0.5);
    for (int y = static_cast<int>(top); y < kHorizon; ++y) {
      const double cover = Clamp01(y + 1.0 - top);
      const Rgb haze = Mix(Rgb{60, 22, 58}, Rgb{120, 48, 70}, Clamp01((y - top) / 8.0));
      image.At(x, y) = Mix(image.At(x, y), haze, cover * 0.85);
    }
  }
}

// The depot as a signed shape, negative inside. Heights are measured up
// from the shore line.
double Box(Vec2 p, double x0, double y0, double x1, double y1) {
  const double dx = std::max(x0 - p.x, p.x - x1);
  const double dy = std::max(y0 - p.y, p.y - y1);
  return std::max(dx, dy);
}

double Gable(Vec2 p, Vec2 apex, double halfWidth, double eave) {
  const double slope = (eave - apex.y) / halfWidth;
  const double roof = (apex.y + slope * std::abs(p.x - apex.x) - p.y) / std::hypot(1.0, slope);
  return std::max(roof, p.y - (eave + 1.0));
}

constexpr double Up(double height) {
  return kHorizon - height;
}
constexpr double kHallLeft = 110.0;
constexpr double kHallRight = 210.0;
constexpr double kWingLeft = 44.0;
constexpr double kWingRight = 276.0;

double DepotShape(Vec2 p) {
  const double ground = kHorizon + 1.0;
  // Wings with sawtooth north-light roofs.
  double d = Box(p, kWingLeft, Up(14), kWingRight, ground);
  if (p.x >= kWingLeft && p.x <= kWingRight) {
    const double tooth = std::fmod(p.x - kWingLeft, 12.0) / 12.0;
    d = std::min(d,
                 std::max(Box(p, kWingLeft, Up(21), kWingRight, ground), Up(14 + 6 * tooth) - p.y));
  }
  // The great hall with its gable, and the clock turret on the ridge.
  d = std::min(d, Box(p, kHallLeft, Up(25), kHallRight, ground));
  d = std::min(d, Gable(p, {160, Up(46)}, 56, Up(24)));
  d = std::min(d, Box(p, 155, Up(56), 165, Up(40)));
  d = std::min(d, Gable(p, {160, Up(64)}, 7, Up(55)));
  return d;
}

// An arch: a rectangle from the ground up to `springing` with a half circle
// on top; negative inside.
double Arch(Vec2 p, double cx, double halfWidth, double springing, double sill) {
  const double sides = std::max(std::abs(p.x - cx) - halfWidth, p.y - sill);
  if (p.y >= springing) return std::max(sides, springing - p.y - 0.01);
  return std::hypot(p.x - cx, p.y - springing) - halfWidth;
}

// Warm light from the depot's doors and windows; 0 where there is none.
double WindowLight(Vec2 p, const std::vector<double>& windowLevels) {
  double light = 0.0;
  // Three great arched doors with their glazing bars.
  for (double cx : {136.0, 160.0, 184.0}) {
    if (Arch(p, cx, 8.0, Up(12), kHorizon + 1.0) < 0.0) {
      const bool bar = std::abs(p.x - cx) < 0.55 || std::abs(p.y - Up(9)) < 0.5;
      light = std::max(light, bar ? 0.25 : 0.75 + 0.25 * Clamp01((p.y - Up(18)) / 18.0));
    }
  }
  // The rose window in the gable and the clock face.
  if (std::hypot(p.x - 160.0, p.y - Up(34)) < 4.5) light = std::max(light, 0.85);
  if (std::hypot(p.x - 160.0, p.y - Up(48)) < 2.6) light = std::max(light, 0.95);
  // Rows of small arched windows in the wings, some lit, some dark.
  std::size_t w = 0;
  for (double cx = kWingLeft + 8.0; cx < kWingRight - 2.0; cx += 8.0) {
    if (cx > kHallLeft - 6.0 && cx < kHallRight + 6.0) continue;
    const double level = windowLevels[w++ % windowLevels.size()];
    if (Arch(p, cx, 2.0, Up(9), Up(3)) < 0.0) light = std::max(light, level);
  }
  return light;
}

void PaintDepot(Image& image) {
  Rng rng(0xDE907u);
  std::vector<double> windowLevels;
  for (int i = 0; i < 32; ++i) {
    windowLevels.push_back(rng.Unit() < 0.7 ? rng.Range(0.55, 0.9) : 0.08);
  }
  for (int y = 60; y <= kHorizon; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Vec2 p{x + 0.5, y + 0.5};
      const double shape = DepotShape(p);
      const double cover = Clamp01(0.5 - shape);
      if (cover <= 0.0) continue;
      // Brick-dark, with the sun behind catching the roof edges.
      const double rim = Clamp01(1.0 + shape * 0.7);
      Rgb wall = Mix(Rgb{18, 7, 24}, Rgb{150, 60, 50}, rim * 0.55);
      const double lit = WindowLight(p, windowLevels);
      if (lit > 0.0) {
        const Rgb lamp = Mix(Rgb{200, 90, 40}, Rgb{255, 226, 150}, lit);
        wall = Mix(wall, lamp, Clamp01(lit * 1.2));
      }
      image.At(x, y) = Mix(image.At(x, y), wall, cover);
    }
  }
}

// ------------------------------------------------------------ lanterns

struct Lantern {
  Vec2 at;
  double size;  // height in pixels
};

std::vector<Lantern> Lanterns() {
  // Placed by hand: rising from the depot, drifting left and up, the nearer
  // ones larger.
  return {
      {{78, 100}, 6.5},  {{58, 78}, 5.0},  {{96, 72}, 4.0},   {{32, 118}, 5.5}, {{118, 90}, 3.5},
      {{230, 98}, 6.0},  {{262, 80}, 4.5}, {{292, 106}, 7.0}, {{204, 70}, 3.5}, {{248, 58}, 3.0},
      {{20, 60}, 3.0},   {{174, 54}, 2.2}, {{300, 44}, 2.6},  {{72, 50}, 2.2},  {{112, 40}, 1.8},
      {{272, 124}, 4.0}, {{14, 96}, 3.8},
  };
}

void PaintLanterns(Image& image) {
  for (const Lantern& l : Lanterns()) {
    const double h = l.size;
    const double w = h * 0.72;
    const int reach = static_cast<int>(h * 3.5) + 2;
    for (int y = static_cast<int>(l.at.y) - reach; y <= static_cast<int>(l.at.y) + reach; ++y) {
      for (int x = static_cast<int>(l.at.x) - reach; x <= static_cast<int>(l.at.x) + reach; ++x) {
        if (x < 0 || x >= kWidth || y < 0 || y >= kHorizon) continue;
        const double px = x + 0.5 - l.at.x;
        const double py = y + 0.5 - l.at.y;
        // A paper body a little wider at the top, rounded at the corners.
        const double v = Clamp01(py / h + 0.5);  // 0 top .. 1 bottom
        const double halfWidth = w * (0.55 - 0.12 * v);
        const double body = std::max(std::abs(px) - halfWidth, std::abs(py) - 0.5 * h);
        const double cover = Clamp01(0.5 - body * std::max(1.0, 6.0 / h));
        const double glow = std::exp(-std::hypot(px, py * 0.8) / (0.9 * h));
        Rgb& p = image.At(x, y);
        p = Screen(p, Rgb{255, 130, 50} * (0.55 * glow));
        if (cover > 0.0) {
          const double centre = Clamp01(1.0 - std::abs(px) / std::max(halfWidth, 0.5));
          const Rgb paper =
              Mix(Rgb{230, 100, 40}, Rgb{255, 236, 170}, Clamp01(0.3 + 0.7 * centre * v + 0.3 * v));
          p = Mix(p, paper, cover);
        }
      }
    }
  }
}

// ------------------------------------------------------------- the lake

Rgb Sample(const Image& image, double x, double y) {
  x = std::clamp(x, 0.0, kWidth - 1.001);
  y = std::clamp(y, 0.0, kHorizon - 1.001);
  const int x0 = static_cast<int>(x);
  const int y0 = static_cast<int>(y);
  const double fx = x - x0;
  const double fy = y - y0;
  const int x1 = std::min(x0 + 1, kWidth - 1);
  const int y1 = std::min(y0 + 1, kHorizon - 1);
  return Mix(Mix(image.At(x0, y0), image.At(x1, y0), fx),
             Mix(image.At(x0, y1), image.At(x1, y1), fx), fy);
}

void PaintLake(Image& image) {
  Rng rng(0x1A4Eu);
  for (int y = kHorizon; y < kHeight; ++y) {
    const double depth = (y - kHorizon + 0.5) / (kHeight - kHorizon);  // 0 far .. 1 near
    for (int x = 0; x < kWidth; ++x) {
      const double wave = std::sin(y * 1.9 + std::sin(x * 0.045 + y * 0.3) * 2.0);
      const double sx = x + 0.5 + wave * (0.4 + 3.0 * depth);
      const double sy = kHorizon - (y - kHorizon + 0.5) * 1.15 - 0.5 + 0.6 * wave * depth;
      Rgb mirrored = Sample(image, sx, sy);
      const Rgb water = Mix(Rgb{24, 14, 52}, Rgb{8, 8, 30}, depth);
      Rgb c = Mix(mirrored * 0.78, water, 0.25 + 0.45 * depth);
      // Ripple crests catch the light of the sun low on the water.
      const double path = std::exp(-std::pow((x + 0.5 - kSun.x) / (26.0 + 40.0 * depth), 2.0));
      if (wave > 0.6 && rng.Unit() < 0.55 * path) c = Screen(c, Rgb{255, 170, 90} * (0.55 * path));
      image.At(x, y) = c;
    }
  }
  // The bright line where the far shore meets the water.
  for (int x = 0; x < kWidth; ++x) {
    image.At(x, kHorizon) = Mix(image.At(x, kHorizon), Rgb{255, 170, 110}, 0.35);
  }
}

// ----------------------------------------------------------- lettering

Vec2 Gradient(const TextLayout& layout, Vec2 p) {
  constexpr double e = 0.35;
  const double dx =
      DistanceToStrokes(layout, {p.x + e, p.y}) - DistanceToStrokes(layout, {p.x - e, p.y});
  const double dy =
      DistanceToStrokes(layout, {p.x, p.y + e}) - DistanceToStrokes(layout, {p.x, p.y - e});
  const double length = std::hypot(dx, dy);
  return length > 1e-9 ? Vec2{dx / length, dy / length} : Vec2{0.0, 0.0};
}

// How far a glow of `strength` that falls off over `scale` pixels reaches
// before it is too faint to change a colour.
double GlowReach(double strength, double scale) {
  return scale * std::log(strength * 255.0 / 0.25);
}

void ForArea(const TextLayout& layout, double margin,
             const std::function<void(int, int, Vec2)>& paint) {
  const int x0 = std::max(0, static_cast<int>(layout.left - margin));
  const int x1 = std::min(kWidth - 1, static_cast<int>(layout.right + margin));
  const int y0 = std::max(0, static_cast<int>(layout.top - margin));
  const int y1 = std::min(kHeight - 1, static_cast<int>(layout.bottom + margin));
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) paint(x, y, {x + 0.5, y + 0.5});
  }
}

// Bevelled gold with a chrome horizon through the middle of the letters, a
// dark rim, a drop shadow and a warm glow into the sky.
void PaintGoldTitle(Image& image, const std::string& text, double top, const TextStyle& style,
                    double radius) {
  const TextLayout layout = LayOutText(text, kWidth / 2.0, top, style);
  const double height = layout.bottom - layout.top;
  const double rim = 1.4;
  const double bevel = radius * 0.75;
  const Vec2 light = {-0.45, -0.7};
  ForArea(layout, GlowReach(0.55, 6.0), [&](int x, int y, Vec2 p) {
    Rgb& c = image.At(x, y);
    const double d = DistanceToStrokes(layout, p) - radius;
    // Glow and shadow beneath everything else.
    c = Screen(c, Rgb{255, 120, 40} * (0.55 * std::exp(-std::max(0.0, d) / 6.0)));
    const double shadowD = DistanceToStrokes(layout, {p.x - 2.5, p.y - 3.0}) - radius;
    c = c * (1.0 - 0.55 * Clamp01(0.5 - shadowD / 1.5));
    const double outline = Clamp01(0.5 - (d - rim));
    c = Mix(c, Rgb{26, 8, 20}, outline);
    const double fill = Clamp01(0.5 - d);
    if (fill <= 0.0) return;
    // Height profile: a rounded bevel up to a flat face.
    const double depth = -d;
    const double slope = depth < bevel ? (1.0 - depth / bevel) : 0.0;
    const Vec2 outward = Gradient(layout, p);
    double nx = outward.x * slope * 1.3;
    double ny = outward.y * slope * 1.3;
    const double nz = 1.0;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    nx /= length;
    ny /= length;
    const double diffuse = std::max(0.0, -(nx * light.x + ny * light.y) + 0.35 * nz / length);
    // The chrome horizon: bright sky-gold above, a dark band and molten gold below.
    const double v = Clamp01((p.y - layout.top + radius) / (height + 2.0 * radius)) + 0.35 * ny;
    static const std::vector<Stop> kGold = {
        {0.00, {255, 252, 226}}, {0.30, {255, 222, 130}}, {0.50, {235, 150, 50}},
        {0.52, {110, 34, 18}},   {0.62, {175, 70, 25}},   {0.85, {255, 170, 60}},
        {1.00, {255, 225, 140}},
    };
    Rgb gold = Gradient(kGold, v);
    gold = gold * (0.62 + 0.55 * diffuse);
    const double highlight = std::pow(Clamp01(-(nx * light.x + ny * light.y) * 1.4), 6.0);
    gold = Screen(Clamp(gold), Rgb{255, 255, 235} * (0.8 * highlight));
    c = Mix(c, Clamp(gold), fill);
  });
}

// Neon tubes: a white-hot core fading to cyan, with a wide blue halo.
void PaintNeon(Image& image, const std::string& text, double top, const TextStyle& style,
               double radius) {
  const TextLayout layout = LayOutText(text, kWidth / 2.0, top, style);
  ForArea(layout, GlowReach(0.45, 9.0), [&](int x, int y, Vec2 p) {
    Rgb& c = image.At(x, y);
    const double d = DistanceToStrokes(layout, p);
    c = Screen(c, Rgb{40, 120, 255} * (0.45 * std::exp(-d / 9.0)));
    c = Screen(c, Rgb{80, 220, 255} * (0.8 * std::exp(-std::max(0.0, d - radius) / 2.2)));
    const double tube = Clamp01(radius + 0.5 - d);
    const Rgb core = Mix(Rgb{90, 230, 255}, Rgb{245, 255, 255}, Clamp01(1.0 - d / radius));
    c = Mix(c, core, tube);
  });
}

// Small print: cream letters with a dark halo so they read over anything.
void PaintCaption(Image& image, const std::string& text, double top, const TextStyle& style,
                  double radius, Rgb colour) {
  const TextLayout layout = LayOutText(text, kWidth / 2.0, top, style);
  ForArea(layout, 5.0, [&](int x, int y, Vec2 p) {
    Rgb& c = image.At(x, y);
    const double d = DistanceToStrokes(layout, p) - radius;
    c = c * (1.0 - 0.55 * std::exp(-std::max(0.0, d) / 1.6));
    const double shadow = DistanceToStrokes(layout, {p.x - 1.0, p.y - 1.0}) - radius;
    c = Mix(c, Rgb{10, 4, 16}, Clamp01(0.5 - shadow) * 0.8);
    c = Mix(c, colour, Clamp01(0.5 - d));
  });
}

}  // namespace

TitleWords WordsOf(const content::Facts& facts) {
  const auto upper = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  };
  std::string dates;
  for (std::size_t at = 0; at <= facts.dates.size();) {
    const std::size_t end = std::min(facts.dates.find(' ', at), facts.dates.size());
    const std::string word = facts.dates.substr(at, end - at);
    const bool weekday = word.size() > 3 && word.substr(word.size() - 3) == "day";
    if (word == "to") {
      dates += "-";
    } else if (!weekday && !word.empty()) {
      if (!dates.empty() && dates.back() != '-') dates += ' ';
      dates += word;
    }
    at = end + 1;
  }
  const std::size_t comma = facts.place.rfind(", ");
  TitleWords words{upper(facts.name), facts.year, upper(dates), upper(facts.place), ""};
  if (comma != std::string::npos) {
    words.town = upper(facts.place.substr(comma + 2));
    words.venue = upper(facts.place.substr(0, comma));
  }
  return words;
}

Image PaintTitle(const TitleWords& words) {
  Image image;
  PaintSky(image);
  PaintStars(image);
  PaintMeteors(image);
  PaintSun(image);
  PaintClouds(image);
  PaintHills(image);
  PaintDepot(image);
  PaintLanterns(image);
  PaintLake(image);

  PaintGoldTitle(image, words.name, 11.0, {5.3, 1.9, 0.12}, 3.1);
  PaintNeon(image, words.year, 60.0, {3.3, 2.2, 0.12}, 1.3);
  PaintCaption(image, words.dates, 147.0, {1.6, 1.9, 0.0}, 0.95, {255, 236, 200});
  PaintCaption(image, words.town, 161.0, {1.6, 1.9, 0.0}, 0.95, {255, 200, 130});
  PaintCaption(image, words.venue, 175.0, {1.6, 1.9, 0.0}, 0.95, {255, 236, 200});
  return image;
}

}  // namespace invtro::titlegen
