#include "engine/font.h"

#include <algorithm>
#include <cstring>

#include "engine/log.h"
#include "engine/utf8.h"

namespace hz {
namespace {

constexpr std::uint32_t tag(const char (&t)[5]) {
  return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
         (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
}

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

// ---- Bounded reads: everything outside the table reads as 0 --------------------------------------

std::uint16_t Font::u16(Table t, std::uint64_t at) const {
  if (at + 2 > t.length) {
    return 0;
  }
  const unsigned char* p = data_.data() + t.offset + at;
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

std::uint32_t Font::u32(Table t, std::uint64_t at) const {
  if (at + 4 > t.length) {
    return 0;
  }
  const unsigned char* p = data_.data() + t.offset + at;
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
         std::uint32_t(p[3]);
}

// ---- Loading -------------------------------------------------------------------------------------

std::shared_ptr<const Font> Font::fromBytes(std::vector<unsigned char> ttf, std::string name,
                                            std::string* error) {
  std::shared_ptr<Font> font(new Font());
  font->data_ = std::move(ttf);
  font->name_ = std::move(name);
  std::string why;
  if (!font->init(&why)) {
    if (error) {
      *error = why;
    }
    return nullptr;
  }
  return font;
}

bool Font::init(std::string* error) {
  auto fail = [&](const char* why) {
    *error = why;
    return false;
  };
  const std::uint64_t size = data_.size();
  if (size < 12 || size > 0x7fffffffu) {
    return fail("not a TrueType font (bad size)");
  }
  const Table whole{0, static_cast<std::uint32_t>(size)};
  std::uint32_t start = 0;
  if (u32(whole, 0) == tag("ttcf")) {
    if (u32(whole, 8) < 1) {
      return fail("empty font collection");
    }
    start = u32(whole, 12);
  }
  const std::uint32_t version = u32(whole, start);
  if (version == tag("OTTO")) {
    return fail("CFF outlines are not supported");
  }
  if (version != 0x00010000u && version != tag("true")) {
    return fail("not a TrueType font");
  }
  const std::uint32_t numTables = u16(whole, std::uint64_t(start) + 4);
  if (std::uint64_t(start) + 12 + 16 * std::uint64_t(numTables) > size) {
    return fail("truncated table directory");
  }
  Table cmap;
  // stb_truetype takes the first table of a tag and these checks must see the same one: a tag that
  // comes twice is refused.
  unsigned seen = 0;
  for (std::uint32_t i = 0; i < numTables; ++i) {
    const std::uint64_t rec = std::uint64_t(start) + 12 + 16 * std::uint64_t(i);
    const Table t{u32(whole, rec + 8), u32(whole, rec + 12)};
    if (std::uint64_t(t.offset) + t.length > size) {
      return fail("table outside the file (truncated?)");
    }
    Table* slot = nullptr;
    unsigned bit = 0;
    switch (u32(whole, rec)) {
      case tag("cmap"): slot = &cmap, bit = 1u << 0; break;
      case tag("head"): slot = &head_, bit = 1u << 1; break;
      case tag("hhea"): slot = &hhea_, bit = 1u << 2; break;
      case tag("hmtx"): slot = &hmtx_, bit = 1u << 3; break;
      case tag("maxp"): slot = &maxp_, bit = 1u << 4; break;
      case tag("loca"): slot = &loca_, bit = 1u << 5; break;
      case tag("glyf"): slot = &glyf_, bit = 1u << 6; break;
      case tag("kern"): slot = &kern_, bit = 1u << 7; break;
      case tag("GPOS"): slot = &gpos_, bit = 1u << 8; break;
      default: break;
    }
    if (slot) {
      if (seen & bit) {
        return fail("a table appears twice");
      }
      seen |= bit;
      *slot = t;
    }
  }
  if (!cmap.present() || !head_.present() || !hhea_.present() || !hmtx_.present() ||
      !maxp_.present() || !loca_.present() || !glyf_.present()) {
    return fail("a required table is missing");
  }
  if (head_.length < 54 || hhea_.length < 36 || maxp_.length < 6) {
    return fail("header table too short");
  }
  locaFormat_ = static_cast<std::int16_t>(u16(head_, 50));
  if (locaFormat_ != 0 && locaFormat_ != 1) {
    return fail("bad glyph location format");
  }
  numGlyphs_ = u16(maxp_, 4);
  numHMetrics_ = u16(hhea_, 34);
  if (numGlyphs_ < 1 || numHMetrics_ < 1) {
    return fail("no glyphs");
  }
  if (hmtx_.length < 4u * std::uint32_t(numHMetrics_) ||
      loca_.length < std::uint32_t(numGlyphs_ + 1) * (locaFormat_ ? 4u : 2u)) {
    return fail("metrics table too short");
  }
  ascentUnits_ = static_cast<std::int16_t>(u16(hhea_, 4));
  descentUnits_ = static_cast<std::int16_t>(u16(hhea_, 6));
  // A negative gap would pull lines over one another, or make a text's height negative.
  lineGapUnits_ = std::max<int>(0, static_cast<std::int16_t>(u16(hhea_, 8)));
  if (ascentUnits_ - descentUnits_ <= 0) {
    return fail("bad vertical metrics");
  }
  // Every cmap record must point inside the table (stb_truetype follows them unchecked); pick the
  // best Unicode subtable for our own lookups: format 12 over 4 over the byte formats.
  const std::uint32_t cmapCount = u16(cmap, 2);
  if (4 + 8 * std::uint64_t(cmapCount) > cmap.length) {
    return fail("truncated character map");
  }
  int best = -1;
  for (std::uint32_t i = 0; i < cmapCount; ++i) {
    const std::uint64_t rec = 4 + 8 * std::uint64_t(i);
    const std::uint16_t platform = u16(cmap, rec);
    const std::uint16_t encoding = u16(cmap, rec + 2);
    const std::uint32_t offset = u32(cmap, rec + 4);
    if (std::uint64_t(offset) + 8 > cmap.length) {
      return fail("character map entry outside the table");
    }
    const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
    if (!unicode) {
      continue;
    }
    const int format = u16(cmap, offset);
    const int rank = format == 12 ? 3 : format == 4 ? 2 : (format == 0 || format == 6) ? 1 : -1;
    if (rank > best) {
      best = rank;
      cmapFormat_ = format;
      cmapSub_ = Table{cmap.offset + offset, cmap.length - offset};
    }
  }
  if (best < 0) {
    return fail("no Unicode character map");
  }
  if (!stbtt_InitFont(&info_, data_.data(), static_cast<int>(start))) {
    return fail("stb_truetype refused the font");
  }
  findPairSubtables();
  indexPairCoverage();
  return true;
}

// ---- Metrics -------------------------------------------------------------------------------------

float Font::scaleForSize(float size) const {
  return size / static_cast<float>(ascentUnits_ - descentUnits_);
}

float Font::ascent(float size) const { return static_cast<float>(ascentUnits_) * scaleForSize(size); }

float Font::descent(float size) const {
  return static_cast<float>(descentUnits_) * scaleForSize(size);
}

float Font::lineHeight(float size) const {
  return static_cast<float>(ascentUnits_ - descentUnits_ + lineGapUnits_) * scaleForSize(size);
}

int Font::glyphIndex(char32_t cp) const {
  const Table t = cmapSub_;
  std::uint32_t glyph = 0;
  switch (cmapFormat_) {
    case 0:
      glyph = cp < 256 && 6 + cp < t.length ? data_[t.offset + 6 + cp] : 0;
      break;
    case 6: {
      const std::uint32_t first = u16(t, 6), count = u16(t, 8);
      if (cp >= first && cp < first + count) {
        glyph = u16(t, 10 + 2 * std::uint64_t(cp - first));
      }
      break;
    }
    case 4: {
      if (cp > 0xFFFF) {
        break;
      }
      const std::uint64_t segX2 = u16(t, 6);
      // Segments are sorted by end code; the first that ends at or after cp is the only candidate.
      for (std::uint64_t i = 0; 2 * i < segX2; ++i) {
        const std::uint32_t end = u16(t, 14 + 2 * i);
        if (cp > end) {
          continue;
        }
        const std::uint32_t startCode = u16(t, 16 + segX2 + 2 * i);
        if (cp < startCode) {
          break;
        }
        const std::uint32_t delta = u16(t, 16 + 2 * segX2 + 2 * i);
        const std::uint64_t rangeAt = 16 + 3 * segX2 + 2 * i;
        const std::uint32_t rangeOffset = u16(t, rangeAt);
        if (rangeOffset == 0) {
          glyph = (cp + delta) & 0xFFFF;
        } else {
          const std::uint32_t g = u16(t, rangeAt + rangeOffset + 2 * std::uint64_t(cp - startCode));
          glyph = g ? (g + delta) & 0xFFFF : 0;
        }
        break;
      }
      break;
    }
    case 12: {
      std::int64_t lo = 0, hi = std::int64_t(u32(t, 12)) - 1;
      while (lo <= hi) {
        const std::int64_t mid = (lo + hi) / 2;
        const std::uint64_t g = 16 + 12 * std::uint64_t(mid);
        const std::uint32_t first = u32(t, g), last = u32(t, g + 4);
        if (cp < first) {
          hi = mid - 1;
        } else if (cp > last) {
          lo = mid + 1;
        } else {
          glyph = u32(t, g + 8) + (cp - first);
          break;
        }
      }
      break;
    }
    default:
      break;
  }
  return glyph < std::uint32_t(numGlyphs_) ? static_cast<int>(glyph) : 0;
}

int Font::advanceUnits(int glyph) const {
  if (glyph < 0 || glyph >= numGlyphs_) {
    return 0;
  }
  const int metric = std::min(glyph, numHMetrics_ - 1);
  return u16(hmtx_, 4 * std::uint64_t(metric));
}

float Font::advance(int glyph, float size) const {
  return static_cast<float>(advanceUnits(glyph)) * scaleForSize(size);
}

bool Font::glyphBox(int glyph, int& x0, int& y0, int& x1, int& y1) const {
  if (glyph < 0 || glyph >= numGlyphs_) {
    return false;
  }
  const std::uint64_t g = static_cast<std::uint64_t>(glyph);
  const std::uint64_t from = locaFormat_ ? u32(loca_, 4 * g) : 2 * std::uint64_t(u16(loca_, 2 * g));
  const std::uint64_t to =
      locaFormat_ ? u32(loca_, 4 * g + 4) : 2 * std::uint64_t(u16(loca_, 2 * g + 2));
  if (to <= from || from + 10 > glyf_.length) {
    return false;
  }
  x0 = static_cast<std::int16_t>(u16(glyf_, from + 2));
  y0 = static_cast<std::int16_t>(u16(glyf_, from + 4));
  x1 = static_cast<std::int16_t>(u16(glyf_, from + 6));
  y1 = static_cast<std::int16_t>(u16(glyf_, from + 8));
  return x1 >= x0 && y1 >= y0;
}

// ---- Kerning: pair adjustments from GPOS, else the old kern table ---------------------------------

int Font::kernTableKern(int g1, int g2) const {
  // First subtable only, horizontal format 0.
  if (u16(kern_, 2) < 1 || u16(kern_, 8) != 1) {
    return 0;
  }
  const std::uint32_t needle = (std::uint32_t(g1) << 16) | std::uint32_t(g2);
  std::int64_t lo = 0, hi = std::int64_t(u16(kern_, 10)) - 1;
  while (lo <= hi) {
    const std::int64_t mid = (lo + hi) / 2;
    const std::uint32_t straw = u32(kern_, 18 + 6 * std::uint64_t(mid));
    if (needle < straw) {
      hi = mid - 1;
    } else if (needle > straw) {
      lo = mid + 1;
    } else {
      return static_cast<std::int16_t>(u16(kern_, 22 + 6 * std::uint64_t(mid)));
    }
  }
  return 0;
}

int Font::gposKern(int g1, int g2) const {
  const Table t = gpos_;
  if (u16(t, 0) != 1) {
    return 0;
  }
  auto coverageIndex = [&](std::uint64_t cov, int glyph) -> std::int64_t {
    const std::uint16_t format = u16(t, cov);
    std::int64_t lo = 0, hi = std::int64_t(u16(t, cov + 2)) - 1;
    while (lo <= hi) {
      const std::int64_t mid = (lo + hi) / 2;
      if (format == 1) {
        const int id = u16(t, cov + 4 + 2 * std::uint64_t(mid));
        if (glyph < id) {
          hi = mid - 1;
        } else if (glyph > id) {
          lo = mid + 1;
        } else {
          return mid;
        }
      } else if (format == 2) {
        const std::uint64_t r = cov + 4 + 6 * std::uint64_t(mid);
        const int first = u16(t, r), last = u16(t, r + 2);
        if (glyph < first) {
          hi = mid - 1;
        } else if (glyph > last) {
          lo = mid + 1;
        } else {
          return std::int64_t(u16(t, r + 4)) + glyph - first;
        }
      } else {
        return -1;
      }
    }
    return -1;
  };
  auto glyphClass = [&](std::uint64_t def, int glyph) -> int {
    const std::uint16_t format = u16(t, def);
    if (format == 1) {
      const int first = u16(t, def + 2), count = u16(t, def + 4);
      return glyph >= first && glyph < first + count
                 ? u16(t, def + 6 + 2 * std::uint64_t(glyph - first))
                 : 0;
    }
    if (format == 2) {
      std::int64_t lo = 0, hi = std::int64_t(u16(t, def + 2)) - 1;
      while (lo <= hi) {
        const std::int64_t mid = (lo + hi) / 2;
        const std::uint64_t r = def + 4 + 6 * std::uint64_t(mid);
        if (glyph < u16(t, r)) {
          hi = mid - 1;
        } else if (glyph > u16(t, r + 2)) {
          lo = mid + 1;
        } else {
          return u16(t, r + 4);
        }
      }
    }
    return 0;
  };
  // Pair adjustment subtable at `sub`: the x advance of the first glyph (value format 4 only).
  auto pairAdjust = [&](std::uint64_t sub, int& out) -> bool {
    const std::uint16_t format = u16(t, sub);
    if (u16(t, sub + 4) != 4 || u16(t, sub + 6) != 0) {
      return false;
    }
    const std::int64_t ci = coverageIndex(sub + u16(t, sub + 2), g1);
    if (ci < 0) {
      return false;
    }
    if (format == 1) {
      if (ci >= u16(t, sub + 8)) {
        return false;
      }
      const std::uint64_t set = sub + u16(t, sub + 10 + 2 * std::uint64_t(ci));
      std::int64_t lo = 0, hi = std::int64_t(u16(t, set)) - 1;
      while (lo <= hi) {
        const std::int64_t mid = (lo + hi) / 2;
        const std::uint64_t rec = set + 2 + 4 * std::uint64_t(mid);
        const int second = u16(t, rec);
        if (g2 < second) {
          hi = mid - 1;
        } else if (g2 > second) {
          lo = mid + 1;
        } else {
          out = static_cast<std::int16_t>(u16(t, rec + 2));
          return true;
        }
      }
      return false;
    }
    if (format == 2) {
      const int c1 = glyphClass(sub + u16(t, sub + 8), g1);
      const int c2 = glyphClass(sub + u16(t, sub + 10), g2);
      const int count1 = u16(t, sub + 12), count2 = u16(t, sub + 14);
      if (c1 >= count1 || c2 >= count2) {
        return false;
      }
      out = static_cast<std::int16_t>(
          u16(t, sub + 16 + 2 * (std::uint64_t(c1) * std::uint64_t(count2) + std::uint64_t(c2))));
      return true;
    }
    return false;
  };
  int value = 0;
  if (pairIndexed_) {
    for (const std::uint16_t s : pairSubtablesOf_[static_cast<std::size_t>(g1)]) {
      if (pairAdjust(pairSubtables_[s], value)) {
        return value;
      }
    }
    return 0;
  }
  for (const std::uint64_t sub : pairSubtables_) {
    if (pairAdjust(sub, value)) {
      return value;
    }
  }
  return 0;
}

void Font::indexPairCoverage() {
  // Every glyph a pair subtable's coverage table lists (a binary search there can find no other), so
  // a query looks only at the subtables that may hold its first glyph; with real fonts' dozens of
  // subtables, searching each one's coverage was most of a label's layout. A damaged table listing
  // more than this many glyphs in all is not indexed, and every query searches every subtable.
  constexpr std::size_t kMaxListed = std::size_t{1} << 18;
  const Table t = gpos_;
  std::vector<std::vector<std::uint16_t>> of(static_cast<std::size_t>(numGlyphs_));
  std::size_t listed = 0;
  for (std::size_t s = 0; s < pairSubtables_.size(); ++s) {
    const std::uint64_t sub = pairSubtables_[s];
    const std::uint64_t cov = sub + u16(t, sub + 2);
    const std::uint16_t format = u16(t, cov);
    const std::uint32_t count = u16(t, cov + 2);
    const auto list = [&](std::uint32_t glyph) {
      std::vector<std::uint16_t>& subs = of[glyph];
      if (subs.empty() || subs.back() != s) subs.push_back(static_cast<std::uint16_t>(s));
    };
    for (std::uint32_t i = 0; i < count && (format == 1 || format == 2); ++i) {
      std::uint32_t first = 0, last = 0;
      if (format == 1) {
        first = last = u16(t, cov + 4 + 2 * std::uint64_t(i));
      } else {
        first = u16(t, cov + 4 + 6 * std::uint64_t(i));
        last = u16(t, cov + 4 + 6 * std::uint64_t(i) + 2);
      }
      for (std::uint32_t g = first; g <= last && g < static_cast<std::uint32_t>(numGlyphs_); ++g) {
        if (++listed > kMaxListed) return;
        list(g);
      }
    }
  }
  pairSubtablesOf_ = std::move(of);
  pairIndexed_ = true;
}

void Font::findPairSubtables() {
  // Found once, not per glyph pair: a damaged table can claim 65535 lookups of 65535 subtables each.
  const Table t = gpos_;
  if (!t.present() || u16(t, 0) != 1) {
    return;
  }
  const std::uint64_t list = u16(t, 8);
  const std::uint32_t lookups = u16(t, list);
  for (std::uint32_t i = 0; i < lookups; ++i) {
    const std::uint64_t lookup = list + u16(t, list + 2 + 2 * std::uint64_t(i));
    const std::uint16_t type = u16(t, lookup);
    if (type != 2 && type != 9) {
      continue;
    }
    const std::uint32_t subtables = u16(t, lookup + 4);
    for (std::uint32_t s = 0; s < subtables; ++s) {
      std::uint64_t sub = lookup + u16(t, lookup + 6 + 2 * std::uint64_t(s));
      if (type == 9) {
        // Extension: a 32-bit offset to the real subtable.
        if (u16(t, sub) != 1 || u16(t, sub + 2) != 2) {
          continue;
        }
        sub += u32(t, sub + 4);
      }
      if (pairSubtables_.size() >= kMaxPairSubtables) {
        return;
      }
      pairSubtables_.push_back(sub);
    }
  }
}

int Font::kernUnits(int g1, int g2) const {
  if (g1 <= 0 || g2 <= 0 || g1 >= numGlyphs_ || g2 >= numGlyphs_) {
    return 0;
  }
  if (gpos_.present()) {
    return gposKern(g1, g2);
  }
  return kern_.present() ? kernTableKern(g1, g2) : 0;
}

float Font::kern(int g1, int g2, float size) const {
  return static_cast<float>(kernUnits(g1, g2)) * scaleForSize(size);
}

// ---- Cache ---------------------------------------------------------------------------------------

FontCache::FontCache(const AssetStore& assets) : assets_(assets) {}

std::shared_ptr<const Font> FontCache::get(std::string_view file) {
  if (auto it = fonts_.find(file); it != fonts_.end()) {
    return it->second;
  }
  std::string why;
  std::shared_ptr<const Font> font;
  if (auto bytes = assets_.tryRead(file, &why)) {
    font = Font::fromBytes(std::move(*bytes), std::string(file), &why);
  }
  if (!font) {
    log("Could not load font \"%s\": %s", AssetStore::printable(file).c_str(), why.c_str());
  }
  fonts_.emplace(std::string(file), font);
  return font;
}

void FontCache::mapSystemFont(std::string name, std::string file) {
  if (systemFonts_.empty()) fallback_ = name;
  systemFonts_.insert_or_assign(std::move(name), std::move(file));
}

std::shared_ptr<const Font> FontCache::system(std::string_view name) {
  auto it = systemFonts_.find(name);
  if (it == systemFonts_.end()) {
    if (warnedSystem_.emplace(std::string(name), true).second) {
      log("System font \"%s\" is not mapped; using %s", AssetStore::printable(name).c_str(),
          fallback_.empty() ? "none" : fallback_.c_str());
    }
    it = systemFonts_.find(std::string_view(fallback_));
    if (it == systemFonts_.end()) {
      return nullptr;
    }
  }
  return get(it->second);
}

// ---- UTF-8 ---------------------------------------------------------------------------------------

std::u32string decodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const size_t n = utf8Length(s.substr(i));
    if (n == 0) {
      // One replacement for the lead byte; the following bytes are looked at again on their own.
      out += kReplacement;
      ++i;
      continue;
    }
    // The lead byte's payload (all of an ASCII byte), then six bits from each continuation byte.
    const auto b0 = static_cast<unsigned char>(s[i]);
    char32_t cp = n == 1 ? b0 : b0 & (0x7Fu >> n);
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out += cp;
    i += n;
  }
  return out;
}

// ---- Layout --------------------------------------------------------------------------------------

namespace {

struct Item {
  char32_t cp;
  int glyph;
  int advance;  // Font units
  bool space;
  bool newline;
  // Kerning with the item before it, in font units: looked up once per text, since the shrink's
  // search breaks the same items into lines a dozen times (a GPOS pair lookup each time was most of a
  // play screen's label layout).
  int kernBefore = 0;
};

struct Line {
  size_t begin, end;  // Items [begin, end), trailing spaces excluded
  std::int64_t width;  // Font units
};

struct Breaks {
  std::vector<Line> lines;
  std::int64_t maxWidth = 0;
  bool overflowX = false;  // A word had to break between glyphs, or one glyph is wider than the box
};

std::int64_t rangeWidth(const std::vector<Item>& items, size_t b, size_t e) {
  std::int64_t w = 0;
  for (size_t i = b; i < e; ++i) {
    if (i > b) {
      w += items[i].kernBefore;
    }
    w += items[i].advance;
  }
  return w;
}

void addLine(const std::vector<Item>& items, size_t b, size_t e, Breaks& out) {
  while (e > b && items[e - 1].space) {
    --e;
  }
  const std::int64_t w = rangeWidth(items, b, e);
  out.lines.push_back({b, e, w});
  out.maxWidth = std::max(out.maxWidth, w);
}

// Splits the items into lines; maxUnits < 0 means no wrapping.
Breaks breakLines(const std::vector<Item>& items, double maxUnits) {
  Breaks out;
  size_t pos = 0;
  const size_t n = items.size();
  if (n == 0) {
    return out;
  }
  while (pos <= n) {
    size_t paraEnd = pos;
    while (paraEnd < n && !items[paraEnd].newline) {
      ++paraEnd;
    }
    if (maxUnits < 0) {
      addLine(items, pos, paraEnd, out);
    } else {
      size_t lineStart = pos;
      bool firstLine = true;
      do {
        if (!firstLine) {
          // Spaces at a wrap point vanish with it.
          while (lineStart < paraEnd && items[lineStart].space) {
            ++lineStart;
          }
        }
        firstLine = false;
        std::int64_t width = 0;
        size_t lastSpace = SIZE_MAX;  // A space after some glyph of this line: a wrap point
        bool seenGlyph = false;
        size_t j = lineStart;
        size_t next = paraEnd;
        for (; j < paraEnd; ++j) {
          const std::int64_t w =
              width + (j > lineStart ? items[j].kernBefore : 0) + items[j].advance;
          if (!items[j].space && static_cast<double>(w) > maxUnits) {
            if (j == lineStart) {
              out.overflowX = true;  // Not even one glyph fits: it gets a line of its own
              ++j;
            } else if (lastSpace != SIZE_MAX) {
              j = lastSpace;
            } else {
              out.overflowX = true;
            }
            next = j;
            break;
          }
          if (items[j].space) {
            if (seenGlyph) {
              lastSpace = j;
            }
          } else {
            seenGlyph = true;
          }
          width = w;
        }
        addLine(items, lineStart, j, out);
        lineStart = next;
      } while (lineStart < paraEnd);
    }
    pos = paraEnd + 1;
  }
  return out;
}

bool fits(const Font& font, const std::vector<Item>& items, const TextStyle& style, float size) {
  const float scale = font.scaleForSize(size);
  const bool wrap = style.wrap && style.boxWidth > 0;
  const Breaks b = breakLines(items, wrap && scale > 0 ? style.boxWidth / scale : -1.0);
  constexpr float kSlack = 1e-3f;
  if (style.boxWidth > 0) {
    if (wrap ? b.overflowX : static_cast<float>(b.maxWidth) * scale > style.boxWidth + kSlack) {
      return false;
    }
  }
  if (style.boxHeight > 0 &&
      static_cast<float>(b.lines.size()) * font.lineHeight(size) > style.boxHeight + kSlack) {
    return false;
  }
  return true;
}

}  // namespace

TextLayout layoutText(const Font& font, std::string_view utf8, const TextStyle& style) {
  std::vector<Item> items;
  for (char32_t cp : decodeUtf8(utf8)) {
    if (cp == '\t') {
      cp = ' ';
    }
    if (cp == '\n') {
      items.push_back({cp, 0, 0, false, true});
      continue;
    }
    if (cp < 0x20 || cp == 0x7F) {
      continue;  // Other control characters (a "\r" of "\r\n" among them) take no room
    }
    const int glyph = font.glyphIndex(cp);
    items.push_back({cp, glyph, font.advanceUnits(glyph), cp == ' ', false});
  }
  // Each pair of neighbours as the lines will meet them: a line break ("\n") is an item of its own,
  // so the first glyph after it is never kerned against the one before it.
  for (size_t i = 1; i < items.size(); ++i) {
    items[i].kernBefore = font.kernUnits(items[i - 1].glyph, items[i].glyph);
  }

  TextLayout layout;
  float size = std::max(style.size, 0.0f);
  const bool boxed = style.boxWidth > 0 || style.boxHeight > 0;
  if (style.shrink && boxed && !items.empty() && size > 0 && !fits(font, items, style, size)) {
    // Fitting gets easier as the size drops: keep the largest size known to fit.
    float lo = 0, hi = size;
    while (hi - lo > 0.05f) {
      const float mid = (lo + hi) / 2;
      if (fits(font, items, style, mid)) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    size = lo > 0 ? lo : std::min(size, 0.05f);
  }
  layout.appliedSize = size;

  const float scale = font.scaleForSize(size);
  const bool wrap = style.wrap && style.boxWidth > 0;
  const Breaks breaks =
      breakLines(items, wrap && scale > 0 ? style.boxWidth / scale : -1.0);
  const float lineHeight = font.lineHeight(size);
  const float blockHeight = static_cast<float>(breaks.lines.size()) * lineHeight;
  layout.lines = static_cast<int>(breaks.lines.size());
  layout.width = style.boxWidth > 0 ? style.boxWidth : static_cast<float>(breaks.maxWidth) * scale;
  layout.height = style.boxHeight > 0 ? style.boxHeight : blockHeight;

  float top = layout.height;
  if (style.vAlign == VAlign::Center) {
    top = (layout.height + blockHeight) / 2;
  } else if (style.vAlign == VAlign::Bottom) {
    top = blockHeight;
  }
  const float ascent = font.ascent(size);
  for (size_t li = 0; li < breaks.lines.size(); ++li) {
    const Line& line = breaks.lines[li];
    const float lineWidth = static_cast<float>(line.width) * scale;
    float x = 0;
    if (style.hAlign == HAlign::Center) {
      x = (layout.width - lineWidth) / 2;
    } else if (style.hAlign == HAlign::Right) {
      x = layout.width - lineWidth;
    }
    const float baseline = top - ascent - static_cast<float>(li) * lineHeight;
    std::int64_t pen = 0;
    for (size_t i = line.begin; i < line.end; ++i) {
      if (i > line.begin) {
        pen += items[i].kernBefore;
      }
      const Item& item = items[i];
      int bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
      if (font.glyphBox(item.glyph, bx0, by0, bx1, by1)) {
        const float px = x + static_cast<float>(pen) * scale;
        layout.glyphs.push_back({item.glyph, item.cp, px, baseline,
                                 px + static_cast<float>(bx0) * scale,
                                 baseline + static_cast<float>(by0) * scale,
                                 px + static_cast<float>(bx1) * scale,
                                 baseline + static_cast<float>(by1) * scale});
      }
      pen += item.advance;
    }
  }
  return layout;
}

}  // namespace hz
