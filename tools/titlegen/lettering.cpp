#include "lettering.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>

namespace invtro::titlegen {
namespace {

using Stroke = std::vector<Vec2>;

struct Glyph {
  double width;
  std::vector<Stroke> strokes;
};

const std::map<char, Glyph>& Font() {
  static const std::map<char, Glyph> font = {
      {'A', {4, {{{0, 6}, {0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 6}}, {{0, 3.5}, {4, 3.5}}}}},
      {'D', {4, {{{0, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {0, 6}, {0, 0}}}}},
      {'E', {4, {{{4, 0}, {0, 0}, {0, 6}, {4, 6}}, {{0, 3}, {3, 3}}}}},
      {'F', {4, {{{4, 0}, {0, 0}, {0, 6}}, {{0, 3}, {3, 3}}}}},
      {'G',
       {4, {{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 3}, {2, 3}}}}},
      {'H', {4, {{{0, 0}, {0, 6}}, {{4, 0}, {4, 6}}, {{0, 3}, {4, 3}}}}},
      {'L', {4, {{{0, 0}, {0, 6}, {4, 6}}}}},
      {'M', {5, {{{0, 6}, {0, 0}, {2.5, 3}, {5, 0}, {5, 6}}}}},
      {'N', {4, {{{0, 6}, {0, 0}, {4, 6}, {4, 0}}}}},
      {'O', {4, {{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}}}}},
      {'P', {4, {{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}}}}},
      {'R',
       {4, {{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}}, {{3, 3}, {4, 4}, {4, 6}}}}},
      {'S',
       {4,
        {{{4, 1},
          {3, 0},
          {1, 0},
          {0, 1},
          {0, 2},
          {1, 3},
          {3, 3},
          {4, 4},
          {4, 5},
          {3, 6},
          {1, 6},
          {0, 5}}}}},
      {'T', {4, {{{0, 0}, {4, 0}}, {{2, 0}, {2, 6}}}}},
      {'U', {4, {{{0, 0}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 0}}}}},
      {'V', {4, {{{0, 0}, {0, 2.5}, {2, 6}, {4, 2.5}, {4, 0}}}}},
      {'0',
       {4,
        {{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}},
         {{1.2, 4.2}, {2.8, 1.8}}}}},
      {'2',
       {4, {{{0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {1, 3}, {0, 4}, {0, 6}, {4, 6}}}}},
      {'7', {4, {{{0, 0}, {4, 0}, {4, 2}, {2, 4}, {2, 6}}}}},
      {'-', {3, {{{0, 3}, {3, 3}}}}},
      {' ', {2.5, {}}},
  };
  return font;
}

const Glyph& GlyphFor(char c) {
  const auto it = Font().find(c);
  if (it == Font().end()) throw std::invalid_argument(std::string("no glyph for ") + c);
  return it->second;
}

double DistanceToSegment(const Segment& s, Vec2 p) {
  const double dx = s.b.x - s.a.x;
  const double dy = s.b.y - s.a.y;
  const double lengthSquared = dx * dx + dy * dy;
  double t = 0.0;
  if (lengthSquared > 0.0) {
    t = std::clamp(((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / lengthSquared, 0.0, 1.0);
  }
  return std::hypot(p.x - (s.a.x + t * dx), p.y - (s.a.y + t * dy));
}

}  // namespace

TextLayout LayOutText(const std::string& text, double centreX, double top, const TextStyle& style) {
  double advance = 0.0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    advance += GlyphFor(text[i]).width + (i + 1 < text.size() ? style.tracking : 0.0);
  }
  // The slant leans the tops right; centre on the middle of the lean.
  const double left = centreX - 0.5 * advance * style.unit - 1.5 * style.slant * style.unit;
  TextLayout layout;
  layout.left = std::numeric_limits<double>::max();
  layout.top = top;
  layout.right = std::numeric_limits<double>::lowest();
  layout.bottom = top + 6.0 * style.unit;
  double pen = 0.0;
  for (char c : text) {
    const Glyph& glyph = GlyphFor(c);
    for (const Stroke& stroke : glyph.strokes) {
      auto place = [&](Vec2 g) {
        return Vec2{left + (pen + g.x + (6.0 - g.y) * style.slant) * style.unit,
                    top + g.y * style.unit};
      };
      for (std::size_t i = 0; i + 1 < stroke.size(); ++i) {
        const Segment s{place(stroke[i]), place(stroke[i + 1])};
        layout.segments.push_back(s);
        layout.left = std::min({layout.left, s.a.x, s.b.x});
        layout.right = std::max({layout.right, s.a.x, s.b.x});
      }
    }
    pen += glyph.width + style.tracking;
  }
  return layout;
}

double DistanceToStrokes(const TextLayout& layout, Vec2 p) {
  double best = std::numeric_limits<double>::max();
  for (const Segment& s : layout.segments) best = std::min(best, DistanceToSegment(s, p));
  return best;
}

}  // namespace invtro::titlegen
