// Label nodes: content size from the real font, shrink into a box, system-font mapping.
#include <gtest/gtest.h>

#include "engine/label.h"
#include "engine_fixture.h"

namespace hz {
namespace {

using test::EngineTest;

class LabelNode : public EngineTest {};

TEST_F(LabelNode, FreeSizeIsTheTextExtentAndGrowsWithTheText) {
  Label* a = Label::createWithTTF("99", "Cricket.ttf", 30);
  Label* b = Label::createWithTTF("99,99,999", "Cricket.ttf", 30);
  EXPECT_GT(a->contentSize().width, 10);
  EXPECT_GT(b->contentSize().width, a->contentSize().width * 3);
  EXPECT_NEAR(a->contentSize().height, b->contentSize().height, 1e-3);
  a->setString("99,99,999");
  EXPECT_EQ(a->contentSize(), b->contentSize());
}

TEST_F(LabelNode, FixedBoxIsTheContentSizeAndShrinkFitsLongTextInside) {
  const std::string longText =
      "Who hit the winning runs in India’s famous NatWest final victory against England in 2002?";
  Label* l = Label::createWithTTF(longText, "Cricket.ttf", 30, {355, 76}, HAlign::Center, VAlign::Top);
  l->setOverflowShrink(true);
  EXPECT_EQ(l->contentSize(), (Size{355, 76}));
  EXPECT_LT(l->renderedFontSize(), 30);
  for (const PlacedGlyph& g : l->layout().glyphs) {
    EXPECT_GE(g.x0, -1);
    EXPECT_LE(g.x1, 356);
    EXPECT_GE(g.y0, -1);
  }
  l->setString("Yes");
  EXPECT_FLOAT_EQ(l->renderedFontSize(), 30) << "short text keeps its size";
}

TEST_F(LabelNode, SystemFontNamesMapToInstalledFonts) {
  Label* arial = Label::createWithSystemFont("A", "Arial", 40);
  Label* rounded = Label::createWithSystemFont("A", "Arial Rounded MT Bold", 25);
  EXPECT_GT(arial->contentSize().width, 0);
  EXPECT_GT(rounded->contentSize().width, 0);
  EXPECT_EQ(arial->font(), "Arial");
}

TEST_F(LabelNode, MissingFontIsOneLogLineAndAnEmptyLabel) {
  Label* l = Label::createWithTTF("text", "NoSuchFont.ttf", 30);
  Label::createWithTTF("more", "NoSuchFont.ttf", 30);
  EXPECT_EQ(l->contentSize(), (Size{0, 0}));
  int lines = 0;
  for (const auto& line : logLines) lines += line.find("NoSuchFont.ttf") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

TEST_F(LabelNode, DrawsOneGlyphQuadPerVisibleGlyphInTheTextColour) {
  Scene* s = Scene::create();
  Label* l = Label::createWithTTF("A B", "Cricket.ttf", 30);
  l->setTextColor({255, 255, 0, 255});
  s->addChild(l);
  eng().runWithScene(s);
  DrawList list;
  eng().buildDrawList(list);
  ASSERT_EQ(list.quads.size(), 2u);
  EXPECT_EQ(list.quads[0].kind, DrawQuad::Kind::Glyph);
  EXPECT_EQ(list.quads[0].color, (Color4{255, 255, 0, 255}));
  EXPECT_FLOAT_EQ(list.quads[0].glyphSize, 30);
}

}  // namespace
}  // namespace hz
