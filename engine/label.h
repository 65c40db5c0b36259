// Text on screen, laid out with the real font (stb_truetype), so its content size is the same on
// every backend. The anchor is the centre.
//
//   auto* q = hz::Label::createWithTTF("Who hit…?", "Cricket.ttf", 30, {800, 200},
//                                      hz::HAlign::Center, hz::VAlign::Center);
//   q->setOverflowShrink(true);        // scale the text down until it fits the box
//   auto* s = hz::Label::createWithSystemFont("Privacy Policy", "Arial Rounded MT Bold", 25);
//
// A box dimension of 0 leaves that axis free: the content size there is the text's own extent.
// Width > 0 wraps words. "\n" breaks lines.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/font.h"
#include "engine/node.h"

namespace hz {

class Label : public Node {
 public:
  Label(std::string_view text, std::string_view font, bool systemFont, float size, Size box, HAlign h,
        VAlign v);
  static Label* createWithTTF(std::string_view text, std::string_view fontFile, float size, Size box = {},
                              HAlign h = HAlign::Left, VAlign v = VAlign::Top);
  static Label* createWithSystemFont(std::string_view text, std::string_view fontName, float size,
                                     Size box = {}, HAlign h = HAlign::Left, VAlign v = VAlign::Top);

  void setString(std::string_view text);
  const std::string& string() const { return text_; }
  void setDimensions(Size box);
  Size dimensions() const { return {style_.boxWidth, style_.boxHeight}; }
  void setAlignment(HAlign h, VAlign v);
  void setOverflowShrink(bool on);
  void setFontSize(float size);
  float fontSize() const { return style_.size; }
  // Size the text is drawn at after shrinking.
  float renderedFontSize() const { return layout_.appliedSize; }
  const std::string& font() const { return fontName_; }
  void setTextColor(Color4 c) { textColor_ = c; }
  Color4 textColor() const { return textColor_; }
  void setOutline(Color4 c, float width) { outlineColor_ = c; outlineWidth_ = width; }
  const TextLayout& layout() const { return layout_; }

  void setContentSize(Size) override {}
  std::string_view className() const override { return "Label"; }
  void describe(JsonWriter& out) const override;
  void draw(DrawList& list, const Affine& world, float opacity, Color3 color) const override;

 private:
  void relayout();

  std::string text_;
  std::string fontName_;
  std::shared_ptr<const Font> font_;
  TextStyle style_;
  TextLayout layout_;
  Color4 textColor_;
  Color4 outlineColor_{0, 0, 0, 0};
  float outlineWidth_ = 0;
};

}  // namespace hz
