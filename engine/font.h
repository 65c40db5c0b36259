// Fonts and text layout, measured with the real TrueType font so every backend gets the same sizes.
//
//   hz::FontCache fonts(assets);
//   fonts.mapSystemFont("Arial", "LiberationSans-Regular.ttf");   // the first mapped is the fallback
//   auto font = fonts.get("Cricket.ttf");         // nullptr (logged once) when missing or corrupt
//   hz::TextStyle style{.size = 32, .boxWidth = 450, .hAlign = hz::HAlign::Center, .shrink = true};
//   hz::TextLayout layout = hz::layoutText(*font, "Right answer – well played", style);
//   // layout.width/height is the label's content size; layout.glyphs says where each glyph goes.
//
// Sizes are pixel heights in design units: size = ascent - descent, as stbtt_ScaleForPixelHeight.
// All metrics (cmap, advances, kerning, glyph boxes) are read by Font itself with bounds checks, so a
// damaged file cannot make layout read outside it; info() is there for the renderer to rasterize glyph
// outlines of a font that passed those checks.
#pragma once

#include <stb_truetype.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets.h"

namespace hz {

class Font {
 public:
  // nullptr when the bytes are not a TrueType font we can use; *error (if given) says why.
  static std::shared_ptr<const Font> fromBytes(std::vector<unsigned char> ttf, std::string name,
                                               std::string* error = nullptr);

  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const std::string& name() const { return name_; }

  float scaleForSize(float size) const;
  float ascent(float size) const;   // above the baseline, positive
  float descent(float size) const;  // below the baseline, negative
  float lineHeight(float size) const;  // ascent - descent + line gap

  // 0 (the missing-glyph box) when the font has no glyph for the code point.
  int glyphIndex(char32_t cp) const;
  int glyphCount() const { return numGlyphs_; }
  float advance(int glyph, float size) const;
  float kern(int g1, int g2, float size) const;

  // The same in font units (unscaled), for callers that do their own scaling.
  int advanceUnits(int glyph) const;
  int kernUnits(int g1, int g2) const;
  // The glyph's outline box in font units, y up; false for a glyph with no outline (a space).
  bool glyphBox(int glyph, int& x0, int& y0, int& x1, int& y1) const;

  const stbtt_fontinfo& info() const { return info_; }

 private:
  struct Table {
    std::uint32_t offset = 0, length = 0;
    bool present() const { return length > 0; }
  };
  Font() = default;
  bool init(std::string* error);
  std::uint16_t u16(Table t, std::uint64_t at) const;
  std::uint32_t u32(Table t, std::uint64_t at) const;
  int gposKern(int g1, int g2) const;
  void findPairSubtables();
  void indexPairCoverage();
  int kernTableKern(int g1, int g2) const;

  std::vector<unsigned char> data_;
  std::string name_;
  stbtt_fontinfo info_{};
  Table head_, hhea_, hmtx_, maxp_, loca_, glyf_, kern_, gpos_, cmapSub_;
  // The GPOS pair-adjustment subtables in lookup order; real fonts have a few dozen at most.
  static constexpr std::size_t kMaxPairSubtables = 512;
  std::vector<std::uint64_t> pairSubtables_;
  // By glyph: the positions in pairSubtables_ of the subtables whose coverage lists it, in lookup
  // order (indexPairCoverage); pairIndexed_ false when the table was too large to index.
  std::vector<std::vector<std::uint16_t>> pairSubtablesOf_;
  bool pairIndexed_ = false;
  int cmapFormat_ = 0;
  int numGlyphs_ = 0, numHMetrics_ = 0, locaFormat_ = 0;
  int ascentUnits_ = 0, descentUnits_ = 0, lineGapUnits_ = 0;
};

// Loads fonts from the assets once per file name.
class FontCache {
 public:
  explicit FontCache(const AssetStore& assets);

  // One log line and nullptr when missing or corrupt, logged once per name.
  std::shared_ptr<const Font> get(std::string_view file);

  // Which font file a system font name stands for.
  void mapSystemFont(std::string name, std::string file);
  // Unknown names fall back to the name mapped first (one log line per unknown name); nullptr when
  // none is mapped.
  std::shared_ptr<const Font> system(std::string_view name);

 private:
  const AssetStore& assets_;
  std::map<std::string, std::shared_ptr<const Font>, std::less<>> fonts_;
  std::map<std::string, std::string, std::less<>> systemFonts_;
  std::string fallback_;
  std::map<std::string, bool, std::less<>> warnedSystem_;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

struct TextStyle {
  float size = 12;
  float boxWidth = 0, boxHeight = 0;  // 0 = free on that axis
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  bool shrink = false;  // Overflow shrink: scale the text down until it fits the box
  bool wrap = true;     // Word wrap when boxWidth > 0; off keeps each "\n" line whole
};

struct PlacedGlyph {
  int glyph;
  char32_t codepoint;
  float x, y;              // Pen origin on the baseline, label-local, y up, origin bottom-left of the box
  float x0, y0, x1, y1;    // Glyph outline box, label-local, y up
};

struct TextLayout {
  // Glyphs with an outline, in text order (spaces take room but are not listed).
  std::vector<PlacedGlyph> glyphs;
  // Content size: per axis the box size when fixed, else the laid-out text's extent.
  float width = 0, height = 0;
  float appliedSize = 0;  // The size after shrinking
  int lines = 0;
};

// Lays out UTF-8 text (invalid bytes become U+FFFD). "\n" breaks lines; with a box width the text wraps
// at spaces, and a word longer than the width breaks between glyphs. A line's width is its pen advance
// without trailing spaces; lines are lineHeight() apart. Shrink searches (to about 0.05) for the largest
// size at most style.size at which the text fits: no line wider than the box (with wrap: no word broken)
// and the lines no taller than the box.
TextLayout layoutText(const Font& font, std::string_view utf8, const TextStyle& style);

// The code points of UTF-8 text, invalid bytes as U+FFFD.
std::u32string decodeUtf8(std::string_view utf8);

}  // namespace hz
