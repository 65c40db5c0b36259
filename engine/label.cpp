#include "engine/label.h"

#include "engine/drawlist.h"
#include "engine/engine.h"
#include "engine/json.h"

namespace hz {

Label::Label(std::string_view text, std::string_view font, bool systemFont, float size, Size box, HAlign h,
             VAlign v)
    : text_(text), fontName_(font) {
  setAnchor({0.5f, 0.5f});
  font_ = systemFont ? engine().fonts().system(font) : engine().fonts().get(font);
  style_.size = size;
  style_.boxWidth = box.width;
  style_.boxHeight = box.height;
  style_.hAlign = h;
  style_.vAlign = v;
  relayout();
}

Label* Label::createWithTTF(std::string_view text, std::string_view fontFile, float size, Size box, HAlign h,
                            VAlign v) {
  return make<Label>(text, fontFile, false, size, box, h, v);
}

Label* Label::createWithSystemFont(std::string_view text, std::string_view fontName, float size, Size box,
                                   HAlign h, VAlign v) {
  return make<Label>(text, fontName, true, size, box, h, v);
}

void Label::setString(std::string_view text) {
  if (text == text_) return;
  text_ = std::string(text);
  relayout();
  changed();  // what a reader of the screen is told; its box alone is a move (Node::setContentSize)
}

// A setting given again as it stands lays nothing out again: the layout would be the same (a new
// question sets each label's box and shrink as they were).
void Label::setDimensions(Size box) {
  if (box.width == style_.boxWidth && box.height == style_.boxHeight) return;
  style_.boxWidth = box.width;
  style_.boxHeight = box.height;
  relayout();
}

void Label::setAlignment(HAlign h, VAlign v) {
  if (h == style_.hAlign && v == style_.vAlign) return;
  style_.hAlign = h;
  style_.vAlign = v;
  relayout();
}

void Label::setOverflowShrink(bool on) {
  if (on == style_.shrink) return;
  style_.shrink = on;
  relayout();
}

void Label::setFontSize(float size) {
  if (size == style_.size) return;
  style_.size = size;
  relayout();
}

void Label::relayout() {
  if (font_) {
    layout_ = layoutText(*font_, text_, style_);
  } else {
    layout_ = TextLayout{};
    layout_.width = style_.boxWidth;
    layout_.height = style_.boxHeight;
    layout_.appliedSize = style_.size;
  }
  Node::setContentSize({layout_.width, layout_.height});
}

namespace {
const char* hName(HAlign h) { return h == HAlign::Left ? "left" : h == HAlign::Center ? "center" : "right"; }
const char* vName(VAlign v) { return v == VAlign::Top ? "top" : v == VAlign::Center ? "center" : "bottom"; }
}  // namespace

void Label::describe(JsonWriter& out) const {
  out.key("text").value(text_);
  out.key("font").value(fontName_);
  out.key("fontSize").value(style_.size);
  out.key("dims").beginArray().value(style_.boxWidth).value(style_.boxHeight).endArray();
  out.key("hAlign").value(hName(style_.hAlign));
  out.key("vAlign").value(vName(style_.vAlign));
}

void Label::draw(DrawList& list, const Affine& world, float opacity, Color3 color) const {
  if (!font_ || layout_.glyphs.empty()) return;
  const Color4 c{static_cast<std::uint8_t>(textColor_.r * color.r / 255),
                 static_cast<std::uint8_t>(textColor_.g * color.g / 255),
                 static_cast<std::uint8_t>(textColor_.b * color.b / 255),
                 static_cast<std::uint8_t>(static_cast<float>(textColor_.a) * opacity + 0.5f)};
  if (c.a == 0) return;
  for (const PlacedGlyph& g : layout_.glyphs) {
    if (g.x1 <= g.x0 || g.y1 <= g.y0) continue;
    DrawQuad& q = pushQuad(list, world, {{g.x0, g.y0}, {g.x1 - g.x0, g.y1 - g.y0}}, c);
    q.kind = DrawQuad::Kind::Glyph;
    q.font = font_.get();
    q.glyph = g.glyph;
    q.glyphSize = layout_.appliedSize;
  }
}

}  // namespace hz
