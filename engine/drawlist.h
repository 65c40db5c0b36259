// The per-frame draw list: textured quads in drawing order, in design coordinates, which a renderer
// backend turns into draw calls. The engine builds it; it never talks to a graphics API.
//
//   hz::DrawList list;
//   engine.buildDrawList(list);
//   for (const hz::DrawQuad& q : list.quads) backend.draw(q);
//
// A quad has no padding bytes and every member has a fixed value, so two lists that would draw the
// same picture compare equal byte for byte (see redraw.h).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/geometry.h"

namespace hz {

class Font;

enum class Blend : std::uint8_t { Alpha, Additive };

struct DrawQuad {
  enum class Kind : std::uint8_t {
    Picture,  // `texture` is a picture id, uv in [0, 1] with v = 0 at the top of the picture
    Glyph,    // glyph `glyph` of `font` rasterised at `glyphSize` design units (uv unused)
    Solid,    // a flat colour
  };
  Kind kind = Kind::Solid;
  Blend blend = Blend::Alpha;
  std::uint8_t unused0[2] = {};  // what would be padding, held at zero
  std::uint32_t texture = 0;
  int glyph = 0;
  float glyphSize = 0;
  const Font* font = nullptr;
  // Bottom-left, bottom-right, top-right, top-left.
  Vec2 corners[4];
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  // Colour with the displayed opacity in alpha (not premultiplied).
  Color4 color;
  std::uint32_t unused1 = 0;  // fills what would be tail padding where pointers are 8 bytes
};
static_assert(sizeof(DrawQuad) == 4 * sizeof(std::uint8_t) + 3 * sizeof(std::uint32_t) + sizeof(const Font*) +
                                      13 * sizeof(float) + sizeof(Color4),
              "a draw quad has no padding, so lists compare byte for byte");

struct DrawList {
  Size designSize;
  // The depth test. Every quad lies on the design plane, and with the test on one is drawn only where
  // it is nearer than what is there already: where quads overlap, the one drawn first stays. Off,
  // later quads cover earlier ones.
  bool depthTest = false;
  std::vector<DrawQuad> quads;
  void clear() { quads.clear(); }
};

// Appends a quad covering `local` (node space) under `world`.
inline DrawQuad& pushQuad(DrawList& list, const Affine& world, Rect local, Color4 color) {
  DrawQuad& q = list.quads.emplace_back();
  q.corners[0] = world.apply(local.origin);
  q.corners[1] = world.apply({local.maxX(), local.minY()});
  q.corners[2] = world.apply({local.maxX(), local.maxY()});
  q.corners[3] = world.apply({local.minX(), local.maxY()});
  q.color = color;
  return q;
}

inline Color4 tint(Color3 c, float opacity) {
  const float a = opacity < 0 ? 0 : (opacity > 1 ? 1 : opacity);
  return {c.r, c.g, c.b, static_cast<std::uint8_t>(a * 255.0f + 0.5f)};
}

}  // namespace hz
