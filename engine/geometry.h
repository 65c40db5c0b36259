// Plain 2D value types: points, sizes, rectangles, colours and affine transforms.
//
//   hz::Vec2 p{512, 384};
//   hz::Rect box{{10, 10}, {100, 40}};
//   if (box.contains(p)) ...
//   hz::Affine m = hz::Affine::translate(p) * hz::Affine::scale(2, 1);
//
// Design space: x right, y up, origin bottom-left, in design units.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace hz {

struct Vec2 {
  float x = 0, y = 0;
  friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  friend constexpr bool operator==(Vec2, Vec2) = default;
};

struct Size {
  float width = 0, height = 0;
  friend constexpr bool operator==(Size, Size) = default;
};

struct Rect {
  Vec2 origin;
  Size size;
  constexpr float minX() const { return origin.x; }
  constexpr float minY() const { return origin.y; }
  constexpr float maxX() const { return origin.x + size.width; }
  constexpr float maxY() const { return origin.y + size.height; }
  constexpr bool contains(Vec2 p) const {
    return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
  }
  friend constexpr bool operator==(Rect, Rect) = default;
};

struct Color3 {
  std::uint8_t r = 255, g = 255, b = 255;
  friend constexpr bool operator==(Color3, Color3) = default;
};

struct Color4 {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  friend constexpr bool operator==(Color4, Color4) = default;
};

// Column-vector affine transform: p' = (a c; b d) p + (tx, ty).
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static constexpr Affine identity() { return {}; }
  static constexpr Affine translate(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
  static constexpr Affine scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }

  constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

  friend constexpr Affine operator*(const Affine& m, const Affine& n) {
    return {m.a * n.a + m.c * n.b,         m.b * n.a + m.d * n.b,
            m.a * n.c + m.c * n.d,         m.b * n.c + m.d * n.d,
            m.a * n.tx + m.c * n.ty + m.tx, m.b * n.tx + m.d * n.ty + m.ty};
  }

  // Inverse; a degenerate transform (zero scale) inverts to one that maps everything to its origin.
  constexpr Affine inverse() const {
    const float det = a * d - b * c;
    if (det == 0) return {0, 0, 0, 0, 0, 0};
    const float id = 1 / det;
    return {d * id, -b * id, -c * id, a * id, (c * ty - d * tx) * id, (b * tx - a * ty) * id};
  }

  // Axis-aligned bounds of a rectangle after this transform.
  Rect applyRect(Rect r) const {
    const Vec2 p[4] = {apply(r.origin), apply({r.maxX(), r.minY()}), apply({r.minX(), r.maxY()}),
                       apply({r.maxX(), r.maxY()})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vec2& q : p) {
      x0 = std::min(x0, q.x);
      x1 = std::max(x1, q.x);
      y0 = std::min(y0, q.y);
      y1 = std::max(y1, q.y);
    }
    return {{x0, y0}, {x1 - x0, y1 - y0}};
  }
};

}  // namespace hz
