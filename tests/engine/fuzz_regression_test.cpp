// Inputs the fuzz targets (fuzz/) found trouble with, kept so the trouble stays fixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/font.h"
#include "engine/image.h"
#include "fixtures/image_write.h"
#include "fixtures/log_capture.h"

namespace hz {
namespace {

// An empty IDAT chunk (length 0, then "IDAT" and its CRC) is valid PNG. Before any data arrived the
// decoder copied it with memcpy to a null pointer, which the sanitizers stop on.
TEST(FuzzRegression, PngWithAnEmptyDataChunkFirstDecodes) {
  const std::vector<unsigned char> pixels{10, 20, 30, 40, 50, 60, 70, 80};
  int length = 0;
  unsigned char* encoded = stbi_write_png_to_mem(pixels.data(), 8, 2, 1, 4, &length);
  ASSERT_NE(encoded, nullptr);
  std::vector<unsigned char> png(encoded, encoded + length);
  STBIW_FREE(encoded);
  // Signature (8) and the IHDR chunk (4 + 4 + 13 + 4) come first; the empty chunk goes right after.
  const std::vector<unsigned char> emptyIdat{0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
  ASSERT_EQ(std::string(png.begin() + 37, png.begin() + 41), "IDAT");
  png.insert(png.begin() + 33, emptyIdat.begin(), emptyIdat.end());

  std::string why;
  const auto image = decodePng(png, &why);
  ASSERT_TRUE(image) << why;
  EXPECT_EQ(image->width, 2);
  EXPECT_EQ(image->height, 1);
  EXPECT_EQ(image->rgba, pixels);
}

// A damaged data chunk that claims about 2 GiB made the decoder reserve that much before it found the
// bytes missing. Such a chunk is now refused up front, and a picture cut short in its data still is.
TEST(FuzzRegression, PngChunkLongerThanTheFileIsRefusedWithAReason) {
  const std::vector<unsigned char> pixels{10, 20, 30, 40, 50, 60, 70, 80};
  int length = 0;
  unsigned char* encoded = stbi_write_png_to_mem(pixels.data(), 8, 2, 1, 4, &length);
  ASSERT_NE(encoded, nullptr);
  const std::vector<unsigned char> good(encoded, encoded + length);
  STBIW_FREE(encoded);
  ASSERT_EQ(std::string(good.begin() + 37, good.begin() + 41), "IDAT");

  std::vector<unsigned char> huge = good;
  huge[33] = 0x78, huge[34] = 0x9C, huge[35] = 0x05, huge[36] = 0x8C;  // IDAT length 0x789C058C
  std::vector<unsigned char> cut(good.begin(), good.begin() + 45);   // in the middle of the IDAT data
  for (const auto& bad : {huge, cut}) {
    std::string why;
    EXPECT_FALSE(decodePng(bad, &why));
    EXPECT_EQ(why, "corrupt PNG (a chunk runs past the end of the file)");
  }
}

// Where the first marker of this kind starts in a JPEG (0xff, then the marker); the size when none.
std::size_t markerIn(const std::vector<unsigned char>& jpeg, unsigned char marker) {
  const std::vector<unsigned char> m{0xff, marker};
  const auto it = std::search(jpeg.begin(), jpeg.end(), m.begin(), m.end());
  EXPECT_NE(it, jpeg.end()) << "no marker " << int(marker);
  return static_cast<std::size_t>(it - jpeg.begin());
}

// JPEG faults the fuzzer found in stb_image (the backgrounds ship as JPEG, so JPEG is read too): code
// counts naming more than 256 symbols made it write past a Huffman table, a scan naming a table the
// file never defined made it read past one, and a few bytes declaring a huge picture made it allocate
// gigabytes. Each is now refused with its reason before stb_image reads the file; the picture as
// written still decodes.
TEST(FuzzRegression, DamagedJpegTablesAndSizesAreRefused) {
  std::vector<unsigned char> rgb;
  for (int i = 0; i < 16 * 8; ++i) rgb.insert(rgb.end(), {static_cast<unsigned char>(i * 2), 80, 160});
  const std::vector<unsigned char> good = test::encodeJpeg(16, 8, rgb, 90);
  std::string why;
  ASSERT_TRUE(decodePng(good, &why)) << why;
  const std::size_t dht = markerIn(good, 0xc4), sos = markerIn(good, 0xda), sof = markerIn(good, 0xc0);

  struct Case {
    std::size_t at;
    std::vector<unsigned char> bytes;
    const char* why;
  };
  const Case cases[] = {
      {dht + 5 + 14, {200, 200}, "corrupt JPEG (a Huffman table names more than 256 symbols)"},
      {sos + 6, {0x33}, "corrupt JPEG (a scan uses a Huffman table the file does not define)"},
      {sof + 5, {0x0f, 0xa0, 0x0f, 0xa0}, "corrupt JPEG (4000x4000 pixels in "},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> bad = good;
    std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(c.at));
    EXPECT_FALSE(decodePng(bad, &why)) << c.why;
    EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
  }
}

// A baseline JPEG whose scan data ends before its blocks do (the fuzzer's, with a damaged table that
// makes the blocks read more bits than the scan has) left stb_image decoding past the end, where it
// shifted its bit buffer by 33, which the sanitizers stop on. So did one whose scan names a component
// twice with other tables each time (stb_image decodes both with the tables named last, and so must
// the check), and a progressive one (whose refinement scans read a bit for each coefficient earlier
// scans left not 0). Such a file is refused before stb_image reads it, with one line naming it; a
// picture cut short in its scan data is too, baseline or progressive, and the picture as written
// still decodes.
TEST(FuzzRegression, JpegWhoseScanDataEndsBeforeItsBlocksIsRefusedWithOneLine) {
  AssetStore fixtures(HOWZAT_SOURCE_DIR "/tests/engine/fixtures");
  for (const std::string file :
       {"jpeg-scan-ends-early.jpg", "jpeg-component-twice.jpg", "jpeg-progressive-scan-ends-early.jpg"}) {
    test::LogCapture logs;
    const Image img = loadImage(fixtures, file);
    EXPECT_TRUE(img.empty()) << file;
    ASSERT_EQ(logs.lines.size(), 1u) << file;
    EXPECT_EQ(logs.lines[0], "Could not load picture \"" + file + "\": corrupt JPEG (a scan's data ends before its "
                             "blocks do)");
  }

  std::vector<unsigned char> rgb;
  for (int i = 0; i < 48 * 40; ++i) {
    rgb.insert(rgb.end(), {static_cast<unsigned char>(i * 37), static_cast<unsigned char>(i * 11), 160});
  }
  const std::vector<unsigned char> good = test::encodeJpeg(48, 40, rgb, 95);
  std::string why;
  ASSERT_TRUE(decodePng(good, &why)) << why;
  const std::size_t scan = markerIn(good, 0xda);
  ASSERT_LT(scan + 4, good.size());
  const std::size_t data = scan + 2 + (std::size_t(good[scan + 2]) << 8 | good[scan + 3]);
  ASSERT_LT(data + 200, good.size());
  // Cut at a few places inside the scan data, each closed with the end-of-image marker.
  for (const std::size_t keep : {std::size_t(1), (good.size() - data) / 2, good.size() - data - 40}) {
    std::vector<unsigned char> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(data + keep));
    if (cut.back() == 0xff) cut.pop_back();
    cut.insert(cut.end(), {0xff, 0xd9});
    EXPECT_FALSE(decodePng(cut, &why)) << keep;
    EXPECT_EQ(why, "corrupt JPEG (a scan's data ends before its blocks do)") << keep;
  }

  // A progressive picture (ten scans) cut after the first byte of each of its scans' data that has more.
  std::ifstream in(HOWZAT_SOURCE_DIR "/fuzz/corpus/png/progressive.jpg", std::ios::binary);
  const std::vector<unsigned char> progressive{std::istreambuf_iterator<char>(in), {}};
  ASSERT_TRUE(decodePng(progressive, &why)) << why;
  int scans = 0;
  for (std::size_t at = 0; at + 4 < progressive.size(); ++at) {
    if (progressive[at] != 0xff || progressive[at + 1] != 0xda) continue;
    const std::size_t scanData = at + 2 + (std::size_t(progressive[at + 2]) << 8 | progressive[at + 3]);
    std::size_t next = scanData;
    while (next + 1 < progressive.size() && !(progressive[next] == 0xff && progressive[next + 1] != 0)) ++next;
    if (next - scanData < 2) continue;
    ++scans;
    std::vector<unsigned char> cut(progressive.begin(), progressive.begin() + static_cast<std::ptrdiff_t>(scanData + 1));
    if (cut.back() == 0xff) cut.pop_back();
    cut.insert(cut.end(), {0xff, 0xd9});
    EXPECT_FALSE(decodePng(cut, &why)) << "scan at " << at;
    EXPECT_EQ(why, "corrupt JPEG (a scan's data ends before its blocks do)") << "scan at " << at;
  }
  EXPECT_GT(scans, 1);
}

// Two more the fuzzer found on the same line of stb_image (its DC value times the quantizer, in an
// int): a frame whose components name a quantization table the file never defines had stb_image
// multiply by memory it never set (the fuzzer's file, whose chroma components name table 1), and a
// DC value piled up past what 8-bit samples can give would overflow the int. Both are refused with
// their reason; the picture as written still decodes.
TEST(FuzzRegression, JpegWithAnUndefinedQuantizerOrADcValueOutOfRangeIsRefused) {
  AssetStore fixtures(HOWZAT_SOURCE_DIR "/tests/engine/fixtures");
  {
    test::LogCapture logs;
    EXPECT_TRUE(loadImage(fixtures, "jpeg-undefined-quant-table.jpg").empty());
    ASSERT_EQ(logs.lines.size(), 1u);
    EXPECT_EQ(logs.lines[0], "Could not load picture \"jpeg-undefined-quant-table.jpg\": corrupt JPEG (a scan uses a "
                             "quantization table the file does not define)");
  }

  // A bright picture: its luminance DC values are large, and a DC quantizer of 255 in place of the
  // encoder's small one takes them far past any 8-bit picture's.
  const std::vector<unsigned char> rgb(32 * 16 * 3, 250);
  const std::vector<unsigned char> good = test::encodeJpeg(32, 16, rgb, 90);
  std::string why;
  ASSERT_TRUE(decodePng(good, &why)) << why;
  const std::size_t table = markerIn(good, 0xdb);
  ASSERT_LT(table + 5, good.size());
  ASSERT_EQ(good[table + 4], 0x00) << "the first table: 8-bit, id 0 (luminance)";
  std::vector<unsigned char> loud = good;
  loud[table + 5] = 255;
  EXPECT_FALSE(decodePng(loud, &why));
  EXPECT_EQ(why, "corrupt JPEG (a block's DC value is out of range)");
}

std::uint32_t be32(const std::vector<unsigned char>& b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// A GPOS table claiming 65535 lookups (the real kerning lookup first, then whatever bytes follow)
// made every kerning query walk all of them: laying out one label took seconds. The pair subtables
// are now found once when the font loads.
TEST(FuzzRegression, FontClaimingEveryGposLookupStillKernsAndLaysOut) {
  std::ifstream in(HOWZAT_SOURCE_DIR "/fuzz/corpus/font/Lato-Bold-subset.ttf", std::ios::binary);
  const std::vector<unsigned char> good{std::istreambuf_iterator<char>(in), {}};
  ASSERT_GT(good.size(), 12u);
  std::vector<unsigned char> bad = good;
  const std::size_t tables = std::size_t(good[4]) << 8 | good[5];
  std::size_t gpos = 0;
  for (std::size_t i = 0; i < tables; ++i) {
    if (std::string(good.begin() + 12 + 16 * i, good.begin() + 16 + 16 * i) == "GPOS") gpos = be32(good, 20 + 16 * i);
  }
  ASSERT_NE(gpos, 0u);
  const std::size_t list = gpos + (std::size_t(good[gpos + 8]) << 8 | good[gpos + 9]);
  ASSERT_EQ(good[list] << 8 | good[list + 1], 1);
  bad[list] = bad[list + 1] = 0xFF;

  std::string why;
  const auto original = Font::fromBytes(good, "good.ttf", &why);
  ASSERT_TRUE(original) << why;
  const auto damaged = Font::fromBytes(bad, "bad.ttf", &why);
  ASSERT_TRUE(damaged) << why;
  const int a = damaged->glyphIndex('A'), v = damaged->glyphIndex('V');
  ASSERT_NE(original->kernUnits(a, v), 0);
  EXPECT_EQ(damaged->kernUnits(a, v), original->kernUnits(a, v));

  std::string text;
  for (int i = 0; i < 60; ++i) text += "AVTo Howzat Wy ";
  const TextStyle style{.size = 40, .boxWidth = 300, .boxHeight = 120, .shrink = true};
  const TextLayout want = layoutText(*original, text, style);
  const TextLayout got = layoutText(*damaged, text, style);
  EXPECT_EQ(got.glyphs.size(), want.glyphs.size());
  EXPECT_TRUE(std::isfinite(got.width) && std::isfinite(got.height) && got.appliedSize > 0);
}

// A line gap of -30000 font units in "hhea" gave a negative line height, so every label in that
// font had a negative height. The gap is now taken as at least 0.
TEST(FuzzRegression, NegativeLineGapKeepsLinesApart) {
  std::ifstream in(HOWZAT_SOURCE_DIR "/fuzz/corpus/font/Lato-Bold-subset.ttf", std::ios::binary);
  const std::vector<unsigned char> good{std::istreambuf_iterator<char>(in), {}};
  ASSERT_GT(good.size(), 12u);
  std::vector<unsigned char> bad = good;
  const std::size_t tables = std::size_t(good[4]) << 8 | good[5];
  std::size_t hhea = 0;
  for (std::size_t i = 0; i < tables; ++i) {
    if (std::string(good.begin() + 12 + 16 * i, good.begin() + 16 + 16 * i) == "hhea") hhea = be32(good, 20 + 16 * i);
  }
  ASSERT_NE(hhea, 0u);
  bad[hhea + 8] = 0x8A, bad[hhea + 9] = 0xD0;  // lineGap = -30000

  std::string why;
  const auto font = Font::fromBytes(bad, "gap.ttf", &why);
  ASSERT_TRUE(font) << why;
  EXPECT_FLOAT_EQ(font->lineHeight(30), font->ascent(30) - font->descent(30));
  const TextLayout two = layoutText(*font, "Howzat\nHowzat", TextStyle{.size = 30});
  EXPECT_EQ(two.lines, 2);
  EXPECT_FLOAT_EQ(two.height, 2 * font->lineHeight(30));
}

// A second table directory entry for "cmap" (or any table the font reader checks) made the checks
// look at one table while stb_truetype, which takes the first, read the other past the end of the
// file. A repeated tag is now refused.
TEST(FuzzRegression, FontWithATableListedTwiceIsRefused) {
  std::ifstream in(HOWZAT_SOURCE_DIR "/fuzz/corpus/font/Lato-Bold-subset.ttf", std::ios::binary);
  const std::vector<unsigned char> good{std::istreambuf_iterator<char>(in), {}};
  ASSERT_GT(good.size(), 12u);
  const std::size_t tables = std::size_t(good[4]) << 8 | good[5];
  for (const char* twice : {"cmap", "head", "maxp", "loca", "glyf", "hmtx", "GPOS"}) {
    SCOPED_TRACE(twice);
    // Retag the first directory entry that is not already this table, so the tag comes twice.
    std::vector<unsigned char> bad = good;
    std::size_t entry = 12;
    while (std::string(bad.begin() + entry, bad.begin() + entry + 4) == twice) entry += 16;
    ASSERT_LT(entry, 12 + 16 * tables);
    std::copy(twice, twice + 4, bad.begin() + entry);
    std::string why;
    EXPECT_EQ(Font::fromBytes(bad, "twice.ttf", &why), nullptr);
    EXPECT_EQ(why, "a table appears twice");
  }
}

}  // namespace
}  // namespace hz
