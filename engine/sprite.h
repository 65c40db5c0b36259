// A picture on screen. Its content size is the picture's size in design units; its anchor is its
// centre, so its position names its centre.
//
//   auto* button = hz::Sprite::create("Play.png");
//   button->setPicture("Play2.png");   // size follows the new picture
#pragma once

#include <string>
#include <string_view>

#include "engine/drawlist.h"
#include "engine/node.h"

namespace hz {

class Sprite : public Node {
 public:
  explicit Sprite(std::string_view picture);
  static Sprite* create(std::string_view picture);

  void setPicture(std::string_view picture);
  const std::string& picture() const { return picture_; }
  void setBlend(Blend b) { blend_ = b; }

  std::string_view className() const override { return "Sprite"; }
  void describe(JsonWriter& out) const override;
  void draw(DrawList& list, const Affine& world, float opacity, Color3 color) const override;

 private:
  std::string picture_;
  std::uint32_t texture_ = 0;
  Blend blend_ = Blend::Alpha;
};

}  // namespace hz
