#include "engine/font.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fixtures/log_capture.h"
#include "fixtures/system_fonts.h"

namespace hz {
namespace {

namespace fs = std::filesystem;

const char* const kFontFiles[] = {"Cricket.ttf", "LiberationSans-Regular.ttf", "Comfortaa-Bold.ttf"};

std::shared_ptr<const Font> loadFont(const char* file) {
  static AssetStore assets(HOWZAT_TEST_ASSET_DIR);
  static FontCache cache(assets);
  auto font = cache.get(file);
  EXPECT_TRUE(font) << file;
  return font;
}

std::vector<unsigned char> fontBytes(const char* file) {
  AssetStore assets(HOWZAT_TEST_ASSET_DIR);
  return assets.read(file).value_or(std::vector<unsigned char>{});
}

std::u32string glyphText(const TextLayout& layout) {
  std::u32string s;
  for (const auto& g : layout.glyphs) {
    s += g.codepoint;
  }
  return s;
}

// Our own bounded reader of the font tables must agree with stb_truetype on every real font.
TEST(Font, MetricsAgreeWithStbTruetype) {
  for (const char* file : kFontFiles) {
    SCOPED_TRACE(file);
    auto font = loadFont(file);
    ASSERT_TRUE(font);
    const stbtt_fontinfo* info = &font->info();
    EXPECT_FLOAT_EQ(font->scaleForSize(40), stbtt_ScaleForPixelHeight(info, 40));
    EXPECT_NEAR(font->ascent(40) - font->descent(40), 40, 1e-3);
    int a = 0, d = 0, gap = 0;
    stbtt_GetFontVMetrics(info, &a, &d, &gap);
    EXPECT_FLOAT_EQ(font->lineHeight(40), static_cast<float>(a - d + gap) * font->scaleForSize(40));

    std::vector<int> glyphs;
    for (char32_t cp = 0; cp < 0x2100; ++cp) {
      const int g = font->glyphIndex(cp);
      ASSERT_EQ(g, stbtt_FindGlyphIndex(info, static_cast<int>(cp))) << std::hex << static_cast<std::uint32_t>(cp);
      if (g != 0 && ((cp >= 'A' && cp <= 'z') || cp == 0x2019 || cp == '.')) {
        glyphs.push_back(g);
      }
    }
    for (int g : glyphs) {
      int adv = 0, lsb = 0;
      stbtt_GetGlyphHMetrics(info, g, &adv, &lsb);
      EXPECT_EQ(font->advanceUnits(g), adv);
      int x0, y0, x1, y1, sx0, sy0, sx1, sy1;
      const bool has = font->glyphBox(g, x0, y0, x1, y1);
      ASSERT_EQ(has, stbtt_GetGlyphBox(info, g, &sx0, &sy0, &sx1, &sy1) != 0);
      if (has) {
        EXPECT_EQ(std::tie(x0, y0, x1, y1), std::tie(sx0, sy0, sx1, sy1));
      }
    }
    int kerned = 0;
    for (int g1 : glyphs) {
      for (int g2 : glyphs) {
        const int k = font->kernUnits(g1, g2);
        ASSERT_EQ(k, stbtt_GetGlyphKernAdvance(info, g1, g2)) << g1 << " " << g2;
        kerned += k != 0;
      }
    }
    RecordProperty(std::string("kerned_pairs_") + file, kerned);
  }
}

TEST(Font, TypographicPunctuationHasRealGlyphs) {
  for (const char* file : {"Cricket.ttf", "LiberationSans-Regular.ttf"}) {
    auto font = loadFont(file);
    ASSERT_TRUE(font);
    for (char32_t cp : {U'\u2019', U'\u2018', U'\u201C', U'\u2013', U'\u2014'}) {
      EXPECT_NE(font->glyphIndex(cp), 0) << file << " U+" << std::hex << static_cast<int>(cp);
    }
    // The same marks arrive as UTF-8 in label text and must come out as those glyphs.
    const TextLayout layout = layoutText(*font, "‘a’ “b” – —", TextStyle{.size = 20});
    EXPECT_EQ(glyphText(layout), U"‘a’“b”–—");
    for (const auto& g : layout.glyphs) {
      EXPECT_NE(g.glyph, 0);
    }
  }
}

TEST(Layout, WidthIsTheFontsAdvancesAndGrowsWithText) {
  auto font = loadFont("Cricket.ttf");
  ASSERT_TRUE(font);
  const TextStyle style{.size = 30};
  float previous = 0;
  for (const char* text : {"W", "WA", "WAT", "WATE", "WATER"}) {
    const TextLayout layout = layoutText(*font, text, style);
    EXPECT_GT(layout.width, previous) << text;
    previous = layout.width;
  }
  // "AV" is a classic kerning pair; the width is the advances plus the kerning.
  const int a = font->glyphIndex('A'), v = font->glyphIndex('V');
  const TextLayout av = layoutText(*font, "AV", style);
  EXPECT_NEAR(av.width, font->advance(a, 30) + font->kern(a, v, 30) + font->advance(v, 30), 1e-3);
  EXPECT_EQ(av.lines, 1);
  EXPECT_NEAR(av.height, font->lineHeight(30), 1e-4);
  EXPECT_FLOAT_EQ(av.appliedSize, 30);
  ASSERT_EQ(av.glyphs.size(), 2u);
  EXPECT_NEAR(av.glyphs[1].x, font->advance(a, 30) + font->kern(a, v, 30), 1e-3);
  // Trailing spaces take no width; inner spaces do.
  EXPECT_FLOAT_EQ(layoutText(*font, "AV   ", style).width, av.width);
  EXPECT_GT(layoutText(*font, "A V", style).width, av.width);
}

TEST(Layout, HorizontalAlignmentInTheBox) {
  auto font = loadFont("Cricket.ttf");
  ASSERT_TRUE(font);
  const float natural = layoutText(*font, "Howzat", TextStyle{.size = 24}).width;
  struct Case {
    HAlign align;
    float left;  // Pen x of the first glyph
  };
  const float box = 300;
  for (const Case& c : {Case{HAlign::Left, 0}, Case{HAlign::Center, (box - natural) / 2},
                        Case{HAlign::Right, box - natural}}) {
    const TextLayout layout =
        layoutText(*font, "Howzat", TextStyle{.size = 24, .boxWidth = box, .hAlign = c.align});
    ASSERT_EQ(layout.glyphs.size(), 6u);
    EXPECT_FLOAT_EQ(layout.width, box);
    EXPECT_NEAR(layout.glyphs.front().x, c.left, 1e-3);
    const auto& last = layout.glyphs.back();
    EXPECT_NEAR(last.x + font->advance(last.glyph, 24), c.left + natural, 1e-3);
  }
  // Each line is aligned on its own.
  const TextLayout two = layoutText(
      *font, "Wide line here\nab", TextStyle{.size = 24, .boxWidth = 400, .hAlign = HAlign::Right});
  ASSERT_EQ(two.lines, 2);
  const auto& b = two.glyphs.back();
  EXPECT_NEAR(b.x + font->advance(b.glyph, 24), 400, 1e-3);
  const auto& e = two.glyphs[11];  // the last glyph of "Wide line here" (spaces are not listed)
  ASSERT_EQ(e.codepoint, U'e');
  EXPECT_NEAR(e.x + font->advance(e.glyph, 24), 400, 1e-3);
}

TEST(Layout, VerticalAlignmentInTheBox) {
  auto font = loadFont("LiberationSans-Regular.ttf");
  ASSERT_TRUE(font);
  const float size = 20, height = 200;
  const float lh = font->lineHeight(size), ascent = font->ascent(size);
  struct Case {
    VAlign align;
    float firstBaseline;
  };
  // Two lines: the block of two line heights sits at the top, the middle or the bottom of the box.
  for (const Case& c : {Case{VAlign::Top, height - ascent},
                        Case{VAlign::Center, (height + 2 * lh) / 2 - ascent},
                        Case{VAlign::Bottom, 2 * lh - ascent}}) {
    const TextLayout layout = layoutText(
        *font, "Hg\nHg", TextStyle{.size = size, .boxWidth = 100, .boxHeight = height, .vAlign = c.align});
    ASSERT_EQ(layout.glyphs.size(), 4u);
    EXPECT_FLOAT_EQ(layout.height, height);
    EXPECT_NEAR(layout.glyphs[0].y, c.firstBaseline, 1e-3);
    EXPECT_NEAR(layout.glyphs[2].y, c.firstBaseline - lh, 1e-3);
    for (const auto& g : layout.glyphs) {
      EXPECT_GE(g.y0, -1e-3);
      EXPECT_LE(g.y1, height + 1e-3);
      EXPECT_LT(g.y0, g.y1);
    }
  }
  // Glyph boxes: 'H' stands on the baseline, 'g' reaches below it.
  const TextLayout hg = layoutText(*font, "Hg", TextStyle{.size = size});
  EXPECT_NEAR(hg.glyphs[0].y0, hg.glyphs[0].y, 0.05);
  EXPECT_LT(hg.glyphs[1].y0, hg.glyphs[1].y - 2);
}

TEST(Layout, NewlinesMakeLinesOneLineHeightApart) {
  auto font = loadFont("Cricket.ttf");
  ASSERT_TRUE(font);
  const TextLayout layout = layoutText(*font, "One\n\nThree\n", TextStyle{.size = 18});
  EXPECT_EQ(layout.lines, 4);
  EXPECT_NEAR(layout.height, 4 * font->lineHeight(18), 1e-3);
  EXPECT_EQ(glyphText(layout), U"OneThree");
  EXPECT_NEAR(layout.glyphs[0].y - layout.glyphs[3].y, 2 * font->lineHeight(18), 1e-3);
  EXPECT_NEAR(layout.width, layoutText(*font, "Three", TextStyle{.size = 18}).width, 1e-4);
}

TEST(Layout, WrapsAtSpacesWithinTheWidth) {
  auto font = loadFont("Cricket.ttf");
  ASSERT_TRUE(font);
  const std::string text = "Which bowler took the most wickets in the first season of the league?";
  for (float width : {120.0f, 200.0f, 350.0f}) {
    SCOPED_TRACE(width);
    const TextLayout layout = layoutText(*font, text, TextStyle{.size = 22, .boxWidth = width});
    EXPECT_GT(layout.lines, 1);
    EXPECT_FLOAT_EQ(layout.width, width);
    EXPECT_NEAR(layout.height, static_cast<float>(layout.lines) * font->lineHeight(22), 1e-3);
    // Every word stays whole (no letter-level breaks needed at these widths) and in order.
    std::u32string expected;
    for (char c : text) {
      if (c != ' ') {
        expected += static_cast<char32_t>(c);
      }
    }
    EXPECT_EQ(glyphText(layout), expected);
    int lineCount = 1;
    for (size_t i = 0; i < layout.glyphs.size(); ++i) {
      const auto& g = layout.glyphs[i];
      EXPECT_GE(g.x, -1e-3);
      EXPECT_LE(g.x + font->advance(g.glyph, 22), width + 1e-3);
      if (i > 0 && g.y < layout.glyphs[i - 1].y) {
        ++lineCount;
        // A new line starts at the left edge.
        EXPECT_NEAR(g.x, 0, 1e-3);
      }
    }
    EXPECT_EQ(lineCount, layout.lines);
  }
  // Wider box, fewer lines.
  EXPECT_LT(layoutText(*font, text, TextStyle{.size = 22, .boxWidth = 350}).lines,
            layoutText(*font, text, TextStyle{.size = 22, .boxWidth = 120}).lines);
}

TEST(Layout, AWordLongerThanTheWidthBreaksBetweenGlyphs) {
  auto font = loadFont("Cricket.ttf");
  ASSERT_TRUE(font);
  const TextLayout layout =
      layoutText(*font, "Supercalifragilistic", TextStyle{.size = 24, .boxWidth = 60});
  EXPECT_GT(layout.lines, 2);
  EXPECT_EQ(glyphText(layout), U"Supercalifragilistic");
  for (const auto& g : layout.glyphs) {
    EXPECT_LE(g.x + font->advance(g.glyph, 24), 60 + 1e-3);
  }
  // A box narrower than one glyph still shows every glyph, one a line.
  const TextLayout narrow = layoutText(*font, "WW", TextStyle{.size = 24, .boxWidth = 1});
  EXPECT_EQ(narrow.lines, 2);
  EXPECT_EQ(narrow.glyphs.size(), 2u);
}

// Whether the text fits its box when laid out at `size` without shrinking.
bool fitsAt(const Font& font, const std::string& text, TextStyle style, float size) {
  style.size = size;
  style.shrink = false;
  const TextLayout l = layoutText(font, text, style);
  const float blockHeight = static_cast<float>(l.lines) * font.lineHeight(size);
  if (style.boxHeight > 0 && blockHeight > style.boxHeight + 1e-3f) {
    return false;
  }
  for (const auto& g : l.glyphs) {
    if (style.boxWidth > 0 && g.x + font.advance(g.glyph, size) > style.boxWidth + 1e-3f) {
      return false;
    }
  }
  return true;
}

TEST(Layout, ShrinkFindsTheLargestSizeThatFits) {
  auto font = loadFont("Cricket.ttf");
  ASSERT_TRUE(font);
  const std::string line = "The answer was Sachin Tendulkar, of course";
  struct Case {
    const char* what;
    std::string text;
    TextStyle style;
  };
  const Case cases[] = {
      {"one line, no wrap", line, TextStyle{.size = 40, .boxWidth = 300, .shrink = true, .wrap = false}},
      {"wrapped, too tall", line,
       TextStyle{.size = 40, .boxWidth = 300, .boxHeight = 90, .shrink = true}},
      {"height only", "A\nB\nC\nD", TextStyle{.size = 40, .boxHeight = 100, .shrink = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(fitsAt(*font, c.text, c.style, c.style.size));
    const TextLayout layout = layoutText(*font, c.text, c.style);
    EXPECT_LT(layout.appliedSize, c.style.size);
    EXPECT_GT(layout.appliedSize, 1);
    EXPECT_TRUE(fitsAt(*font, c.text, c.style, layout.appliedSize));
    EXPECT_FALSE(fitsAt(*font, c.text, c.style, layout.appliedSize + 0.1f));
    // The box size stays the content size on the fixed axes.
    if (c.style.boxWidth > 0) {
      EXPECT_FLOAT_EQ(layout.width, c.style.boxWidth);
    }
    if (c.style.boxHeight > 0) {
      EXPECT_FLOAT_EQ(layout.height, c.style.boxHeight);
    }
    // Laid out at the applied size exactly as without shrink.
    TextStyle plain = c.style;
    plain.shrink = false;
    plain.size = layout.appliedSize;
    const TextLayout same = layoutText(*font, c.text, plain);
    ASSERT_EQ(same.glyphs.size(), layout.glyphs.size());
    EXPECT_FLOAT_EQ(same.glyphs.back().x, layout.glyphs.back().x);
    EXPECT_FLOAT_EQ(same.glyphs.back().y, layout.glyphs.back().y);
  }
}

TEST(Layout, ShrinkKeepsAnUnbreakableWordWhole) {
  auto font = loadFont("Cricket.ttf");
  ASSERT_TRUE(font);
  const std::string word = "Howzaaaaaaaaaaaat";
  TextStyle style{.size = 40, .boxWidth = 120, .shrink = true};
  const TextLayout layout = layoutText(*font, word, style);
  EXPECT_EQ(layout.lines, 1);
  EXPECT_LT(layout.appliedSize, 40);
  const auto& last = layout.glyphs.back();
  EXPECT_LE(last.x + font->advance(last.glyph, layout.appliedSize), 120 + 1e-3);
  // Just above the applied size the word would have to break.
  style.shrink = false;
  style.size = layout.appliedSize + 0.1f;
  EXPECT_EQ(layoutText(*font, word, style).lines, 2);
}

TEST(Layout, ShrinkLeavesTextThatFitsAlone) {
  auto font = loadFont("Cricket.ttf");
  ASSERT_TRUE(font);
  const TextLayout layout =
      layoutText(*font, "Short", TextStyle{.size = 30, .boxWidth = 400, .boxHeight = 100, .shrink = true});
  EXPECT_FLOAT_EQ(layout.appliedSize, 30);
  EXPECT_EQ(layout.lines, 1);
  // Without shrink an overflowing text keeps its size.
  EXPECT_FLOAT_EQ(
      layoutText(*font, "Far too long for this", TextStyle{.size = 30, .boxWidth = 50, .boxHeight = 20})
          .appliedSize,
      30);
}

TEST(Layout, EmptyTextHasNoGlyphsAndTheBoxSize) {
  auto font = loadFont("Cricket.ttf");
  ASSERT_TRUE(font);
  const TextLayout free = layoutText(*font, "", TextStyle{.size = 30});
  EXPECT_TRUE(free.glyphs.empty());
  EXPECT_EQ(free.width, 0);
  EXPECT_EQ(free.height, 0);
  EXPECT_EQ(free.lines, 0);
  const TextLayout boxed =
      layoutText(*font, "", TextStyle{.size = 30, .boxWidth = 120, .boxHeight = 40, .shrink = true});
  EXPECT_TRUE(boxed.glyphs.empty());
  EXPECT_EQ(boxed.width, 120);
  EXPECT_EQ(boxed.height, 40);
  const TextLayout spaces = layoutText(*font, "   ", TextStyle{.size = 30});
  EXPECT_TRUE(spaces.glyphs.empty());
  EXPECT_EQ(spaces.lines, 1);
}

TEST(Utf8, DecodesAndReplacesInvalidBytes) {
  struct Case {
    std::string in;
    std::u32string out;
  };
  const Case cases[] = {
      {"abc", U"abc"},
      {"\xC3\xA9", U"\u00E9"},
      {"\xE2\x80\x99", U"\u2019"},
      {"\xF0\x9F\x8F\x8F", U"\U0001F3CF"},
      {"\xFF", U"\uFFFD"},
      {"a\x80z", U"a\uFFFDz"},
      {"\xC0\xAF", U"\uFFFD\uFFFD"},          // overlong '/'
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
      {"\xE2\x80", U"\uFFFD\uFFFD"},           // cut short
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xE2\x80z", U"\uFFFD\uFFFDz"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decodeUtf8(c.in), c.out) << c.in;
  }
  auto font = loadFont("Cricket.ttf");
  ASSERT_TRUE(font);
  const TextLayout layout = layoutText(*font, "\xFF" "A\xC3", TextStyle{.size = 20, .boxWidth = 50});
  EXPECT_EQ(layout.lines, 1);
}

TEST(Font, RefusesDataThatIsNotAUsableFont) {
  const auto good = fontBytes("Cricket.ttf");
  ASSERT_FALSE(good.empty());
  std::vector<std::vector<unsigned char>> bad{{}, {0, 1, 0, 0}, std::vector<unsigned char>(4096, 0xAB)};
  // A file cut short anywhere before its last table ends.
  for (size_t cut = 0; cut < good.size() - 4096; cut += 1 + cut / 3) {
    bad.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
  }
  for (const auto& bytes : bad) {
    std::string why;
    EXPECT_EQ(Font::fromBytes(bytes, "bad.ttf", &why), nullptr) << bytes.size();
    EXPECT_FALSE(why.empty());
  }
}

// Damaged tables that pass the structural checks must still never make layout read out of bounds
// (AddressSanitizer watches this test).
TEST(Font, DamagedTablesNeverCrashLayout) {
  const auto good = fontBytes("Cricket.ttf");
  ASSERT_FALSE(good.empty());
  std::uint32_t state = 12345;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  int loaded = 0;
  for (int round = 0; round < 60; ++round) {
    auto bytes = good;
    for (int k = 0; k < 200; ++k) {
      bytes[next() % bytes.size()] = static_cast<unsigned char>(next());
    }
    auto font = Font::fromBytes(std::move(bytes), "damaged.ttf");
    if (!font) {
      continue;
    }
    ++loaded;
    const TextLayout layout = layoutText(
        *font, "AV To “Howzat” – 99’s\nWrap me", TextStyle{.size = 20, .boxWidth = 80, .shrink = true});
    EXPECT_GE(layout.lines, 1);
  }
  EXPECT_GT(loaded, 0);
}

class FontCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per process: test programs of several builds may run at once.
    root_ = fs::path(::testing::TempDir()) / ("font_cache_assets-" + std::to_string(::getpid()));
    fs::create_directories(root_);
    std::ofstream(root_ / "Broken.ttf", std::ios::binary) << "not a font at all";
    fs::copy_file(fs::path(HOWZAT_TEST_ASSET_DIR) / "LiberationSans-Regular.ttf",
                  root_ / "LiberationSans-Regular.ttf", fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(HOWZAT_TEST_ASSET_DIR) / "Cricket.ttf", root_ / "Cricket.ttf",
                  fs::copy_options::overwrite_existing);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(FontCacheTest, LoadsOnceAndLogsFailuresOnce) {
  AssetStore assets(root_.string());
  FontCache cache(assets);
  test::LogCapture logs;
  auto a = cache.get("Cricket.ttf");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->name(), "Cricket.ttf");
  EXPECT_EQ(cache.get("Cricket.ttf"), a);
  EXPECT_TRUE(logs.lines.empty());
  for (const char* file : {"Missing.ttf", "Broken.ttf"}) {
    logs.lines.clear();
    EXPECT_EQ(cache.get(file), nullptr);
    EXPECT_EQ(cache.get(file), nullptr);
    ASSERT_EQ(logs.lines.size(), 1u) << file;
    EXPECT_EQ(logs.lines[0].rfind(std::string("Could not load font \"") + file + "\": ", 0), 0u)
        << logs.lines[0];
  }
}

TEST_F(FontCacheTest, SystemFontsMapToFilesAndFallBackToArial) {
  AssetStore assets(root_.string());
  FontCache cache(assets);
  for (auto& [name, file] : test::systemFonts()) cache.mapSystemFont(name, file);
  test::LogCapture logs;
  auto arial = cache.system("Arial");
  ASSERT_TRUE(arial);
  EXPECT_EQ(arial->name(), "LiberationSans-Regular.ttf");
  EXPECT_TRUE(logs.lines.empty());
  EXPECT_EQ(cache.system("Papyrus"), arial);
  EXPECT_EQ(cache.system("Papyrus"), arial);
  ASSERT_EQ(logs.lines.size(), 1u);
  EXPECT_NE(logs.lines[0].find("\"Papyrus\""), std::string::npos);
  cache.mapSystemFont("Papyrus", "Cricket.ttf");
  EXPECT_EQ(cache.system("Papyrus")->name(), "Cricket.ttf");
  // A mapping to a file that is not there: the file's one log line, and nothing to draw with.
  logs.lines.clear();
  cache.mapSystemFont("Arial Rounded MT Bold", "Missing.ttf");
  EXPECT_EQ(cache.system("Arial Rounded MT Bold"), nullptr);
  EXPECT_EQ(logs.lines.size(), 1u);
}

}  // namespace
}  // namespace hz
