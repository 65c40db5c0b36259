/*
 * Draws one picture as a single quad. setPicture() looks the picture up and keeps its texture id
 * and size, so draw() needs no lookup.
 */
#include "engine/sprite.h"

#include "engine/engine.h"
#include "engine/json.h"
#include "engine/pictures.h"

namespace hz {

Sprite::Sprite(std::string_view picture) {
  setAnchor({0.5f, 0.5f});
  setPicture(picture);
}

Sprite* Sprite::create(std::string_view picture) { return make<Sprite>(picture); }

void Sprite::setPicture(std::string_view picture) {
  const Picture& p = engine().pictures().get(picture);
  // Compared before picture_ is overwritten; setting the same name again still refreshes the
  // texture and size.
  if (picture != picture_) changed();
  picture_ = std::string(picture);
  texture_ = p.id;
  setContentSize({static_cast<float>(p.width), static_cast<float>(p.height)});
}

void Sprite::describe(JsonWriter& out) const { out.key("picture").value(picture_); }

void Sprite::draw(DrawList& list, const Affine& world, float opacity, Color3 color) const {
  const Size s = contentSize();
  // A picture without area adds no quad.
  if (s.width <= 0 || s.height <= 0) return;
  DrawQuad& q = pushQuad(list, world, {{0, 0}, s}, tint(color, opacity));
  q.kind = DrawQuad::Kind::Picture;
  q.texture = texture_;
  q.blend = blend_;
}

}  // namespace hz
