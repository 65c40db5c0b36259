// Font loading and text layout: any bytes either load as a font or are refused with a reason; a font
// that loads answers every metric and lays out text (wrapped, shrunk, aligned) with finite sizes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/font.h"

namespace {

bool finite(float v) { return std::isfinite(v); }

void check(const hz::TextLayout& layout) {
  if (!finite(layout.width) || !finite(layout.height) || layout.width < 0 || layout.height < 0) std::abort();
  if (!finite(layout.appliedSize) || layout.lines < 0) std::abort();
  for (const hz::PlacedGlyph& g : layout.glyphs) {
    if (!finite(g.x) || !finite(g.y) || !finite(g.x0) || !finite(g.y0) || !finite(g.x1) || !finite(g.y1)) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string why;
  auto font = hz::Font::fromBytes(std::vector<unsigned char>(data, data + size), "fuzz.ttf", &why);
  if (!font) {
    if (why.empty()) std::abort();
    return 0;
  }
  (void)font->ascent(30);
  (void)font->descent(30);
  (void)font->lineHeight(30);
  const int count = font->glyphCount();
  if (count <= 0) std::abort();

  // Every glyph the first code points map to, and the first and last glyph ids.
  std::vector<int> glyphs{0, count - 1};
  for (char32_t cp : U"AVTo.,Wy 0\u2013\u20B9\uFFFD\U0001F3CF") {
    const int g = font->glyphIndex(cp);
    if (g < 0 || g >= count) std::abort();
    glyphs.push_back(g);
  }
  for (int a : glyphs) {
    (void)font->advance(a, 24);
    (void)font->advanceUnits(a);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    (void)font->glyphBox(a, x0, y0, x1, y1);
    for (int b : glyphs) {
      (void)font->kern(a, b, 24);
      (void)font->kernUnits(a, b);
    }
  }

  static constexpr std::string_view texts[] = {
      "Right answer \xE2\x80\x93 well played",
      "Who took the most wickets in the 1983 World Cup final?\nA long line to wrap at spaces",
      "Supercalifragilisticexpialidocious", "\xFF\xFE broken UTF-8 \xC3", "", "   \n\n  ",
  };
  const hz::TextStyle styles[] = {
      {.size = 32},
      {.size = 30, .boxWidth = 450, .boxHeight = 0, .hAlign = hz::HAlign::Center},
      {.size = 40, .boxWidth = 200, .boxHeight = 80, .hAlign = hz::HAlign::Right, .vAlign = hz::VAlign::Center,
       .shrink = true},
      {.size = 25, .boxWidth = 90, .boxHeight = 30, .vAlign = hz::VAlign::Bottom, .shrink = true, .wrap = false},
  };
  for (std::string_view text : texts) {
    for (const hz::TextStyle& style : styles) check(hz::layoutText(*font, text, style));
  }
  return 0;
}
