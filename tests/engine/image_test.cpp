#include "engine/image.h"
#include "engine/pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "fixtures/image_write.h"
#include "fixtures/log_capture.h"
#include "fixtures/test_folder.h"

namespace hz {
namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> encodePng(int w, int h, int channels, const std::vector<unsigned char>& px) {
  int length = 0;
  unsigned char* png = stbi_write_png_to_mem(px.data(), w * channels, w, h, channels, &length);
  std::vector<unsigned char> out(png, png + length);
  STBIW_FREE(png);
  return out;
}

// A 3 x 2 picture with a different colour and alpha in every pixel.
std::vector<unsigned char> samplePixels() {
  std::vector<unsigned char> px;
  for (int i = 0; i < 6; ++i) {
    px.insert(px.end(), {static_cast<unsigned char>(40 * i), static_cast<unsigned char>(255 - 30 * i),
                         static_cast<unsigned char>(7 * i), static_cast<unsigned char>(250 - 40 * i)});
  }
  return px;
}

TEST(DecodePng, KeepsSizeRowOrderAndChannels) {
  const auto px = samplePixels();
  std::string why;
  auto img = decodePng(encodePng(3, 2, 4, px), &why);
  ASSERT_TRUE(img) << why;
  EXPECT_EQ(img->width, 3);
  EXPECT_EQ(img->height, 2);
  EXPECT_FALSE(img->empty());
  EXPECT_EQ(img->rgba, px);
}

TEST(DecodePng, ExpandsGreyAndRgbToOpaqueRgba) {
  std::string why;
  auto grey = decodePng(encodePng(2, 1, 1, {10, 200}), &why);
  ASSERT_TRUE(grey) << why;
  EXPECT_EQ(grey->rgba, (std::vector<unsigned char>{10, 10, 10, 255, 200, 200, 200, 255}));
  auto rgb = decodePng(encodePng(1, 1, 3, {1, 2, 3}), &why);
  ASSERT_TRUE(rgb) << why;
  EXPECT_EQ(rgb->rgba, (std::vector<unsigned char>{1, 2, 3, 255}));
}

// Opaque backgrounds ship as JPEG under their .png names: the header gives the size, the pixels come
// out opaque and close to what was encoded, and a cut file is refused with a reason, never read past.
TEST(DecodePng, ReadsJpegOpaqueAndRefusesACutOne) {
  const int w = 40, h = 24;
  std::vector<unsigned char> rgb;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) rgb.insert(rgb.end(), {static_cast<unsigned char>(6 * x), 90, static_cast<unsigned char>(10 * y)});
  }
  const std::vector<unsigned char> jpeg = test::encodeJpeg(w, h, rgb, 95);
  std::string why;
  auto size = inspectPng(jpeg, &why);
  ASSERT_TRUE(size) << why;
  EXPECT_EQ(size->width, w);
  EXPECT_EQ(size->height, h);
  auto img = decodePng(jpeg, &why);
  ASSERT_TRUE(img) << why;
  ASSERT_EQ(img->rgba.size(), static_cast<size_t>(w * h * 4));
  int worst = 0;
  for (int i = 0; i < w * h; ++i) {
    EXPECT_EQ(img->rgba[i * 4 + 3], 255);
    for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(img->rgba[i * 4 + k] - rgb[i * 3 + k]));
  }
  EXPECT_LT(worst, 24);

  for (size_t cut : {size_t{2}, size_t{20}, jpeg.size() / 2}) {
    const std::vector<unsigned char> part(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(cut));
    auto partial = decodePng(part, &why);
    if (!partial) {
      EXPECT_FALSE(why.empty()) << cut;
    } else {
      EXPECT_EQ(partial->rgba.size(), static_cast<size_t>(w * h * 4));
    }
  }
}

TEST(DecodePng, RefusesDamagedDataWithAReason) {
  const auto good = encodePng(3, 2, 4, samplePixels());
  std::vector<std::vector<unsigned char>> bad;
  bad.push_back({});
  bad.push_back({'n', 'o', 't', ' ', 'p', 'n', 'g'});
  for (size_t cut = 1; cut < good.size(); ++cut) {
    bad.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
  }
  auto huge = good;  // IHDR width at bytes 16..19
  huge[16] = 0x7f;
  bad.push_back(huge);
  for (const auto& bytes : bad) {
    std::string why;
    auto img = decodePng(bytes, &why);
    // A cut inside the trailing IEND chunk can still hold every pixel; then the pixels must be right.
    if (img) {
      EXPECT_GE(bytes.size(), good.size() - 12);
      EXPECT_EQ(img->rgba, samplePixels());
    } else {
      EXPECT_FALSE(why.empty()) << bytes.size();
    }
  }
}

TEST(DecodePng, FlippedBytesNeverCrash) {
  const auto good = encodePng(3, 2, 4, samplePixels());
  for (size_t i = 0; i < good.size(); ++i) {
    for (unsigned char mask : {0x01, 0x80, 0xff}) {
      auto bytes = good;
      bytes[i] ^= mask;
      std::string why;
      auto img = decodePng(bytes, &why);
      if (img) {
        EXPECT_EQ(img->rgba.size(), static_cast<size_t>(img->width * img->height * 4));
      }
    }
  }
}

TEST(LoadImage, MissingOrCorruptIsOneLineAndAnEmptyPicture) {
  const fs::path root = test::freshTestFolder("image_test_assets");
  std::ofstream(root / "Corrupt.png", std::ios::binary) << "\x89PNG garbage";
  {
    const auto png = encodePng(3, 2, 4, samplePixels());
    std::ofstream(root / "Good.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  AssetStore assets(root.string());
  for (const char* name : {"Missing.png", "Corrupt.png", "../Good.png"}) {
    SCOPED_TRACE(name);
    test::LogCapture logs;
    const Image img = loadImage(assets, name);
    EXPECT_TRUE(img.empty());
    EXPECT_EQ(img.width, 0);
    EXPECT_EQ(img.height, 0);
    ASSERT_EQ(logs.lines.size(), 1u);
    EXPECT_EQ(logs.lines[0].rfind(std::string("Could not load picture \"") + name + "\": ", 0), 0u)
        << logs.lines[0];
  }
  test::LogCapture logs;
  const Image good = loadImage(assets, "Good.png");
  EXPECT_EQ(good.width, 3);
  EXPECT_EQ(good.rgba, samplePixels());
  EXPECT_TRUE(logs.lines.empty());
  fs::remove_all(root);
}

// The game's art is at most 4096 on a side: a larger size, from a real picture or from a header that
// lies about a few bytes of data, is refused before anything is decoded, and a picture that is refused
// is missing (0 x 0, one log line) in every build, the headless one included.
TEST(InspectPng, SizesPastTheCapAreRefusedAndTheDecodedSizeIsTheSize) {
  auto lying = encodePng(1, 1, 4, {1, 2, 3, 4});  // IHDR width at bytes 16..19, height at 20..23
  for (int i : {16, 20}) {
    lying[i + 2] = 0x40;  // 16384
    lying[i + 3] = 0x00;
  }
  const std::vector<unsigned char> wide(4097 * 4, 9), tall = wide;
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
  };
  const Case refused[] = {{"a header saying 16384 x 16384 over 1 pixel", lying},
                          {"4097 x 1", encodePng(4097, 1, 4, wide)},
                          {"1 x 4097", encodePng(1, 4097, 4, tall)}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_FALSE(inspectPng(c.bytes, &why));
    EXPECT_NE(why.find("out of range (at most 4096 on a side)"), std::string::npos) << why;
    EXPECT_FALSE(decodePng(c.bytes, &why));
  }
  const std::vector<unsigned char> edge(4096 * 4, 9);
  const auto atCap = encodePng(4096, 1, 4, edge);
  std::string why;
  const auto size = inspectPng(atCap, &why);
  ASSERT_TRUE(size) << why;
  const auto image = decodePng(atCap, &why);
  ASSERT_TRUE(image) << why;
  EXPECT_EQ(size->width, image->width);
  EXPECT_EQ(size->height, image->height);
  EXPECT_EQ(image->width, 4096);

  const fs::path root = test::freshTestFolder("image_test_lying");
  std::ofstream(root / "Pause.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(lying.data()), static_cast<std::streamsize>(lying.size()));
  AssetStore assets(root.string());
  Pictures pictures(assets);
  test::LogCapture logs;
  const Picture& p = pictures.get("Pause.png");
  EXPECT_EQ(p.width, 0);
  EXPECT_EQ(p.height, 0);
  ASSERT_EQ(logs.lines.size(), 1u);
  EXPECT_NE(logs.lines[0].find("Could not load picture \"Pause.png\": picture size 16384x16384 out of range"),
            std::string::npos)
      << logs.lines[0];
  EXPECT_TRUE(pictures.pixels(p.id).empty());
  fs::remove_all(root);
}

// A platform's decoded pixels stand in for the file's when they have the picture's size; else, or
// when it has none for the file, the file is decoded here. The source is asked by the folder's file
// name. A picture the source holds takes its size from it without the file being read, so a file the
// decoder here refuses, or one not in the folder, still shows what the source decoded, and is refused
// (logged, then empty) only when it must be decoded here. A name the asset store refuses is refused
// whatever the source says it holds, and the source is not asked.
TEST(Pictures, PixelsFromTheDecodedSourceWhenTheyFit) {
  const fs::path root = test::freshTestFolder("pictures");
  const auto px = samplePixels();
  const auto png = encodePng(3, 2, 4, px);
  std::ofstream(root / "Pause.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  std::ofstream(root / "Cut.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), 20);
  static constexpr AssetFile kFiles[] = {{"Mapped.png", "Pause.png"}};
  AssetStore assets(root.string());
  assets.setFiles(kFiles);
  const std::vector<unsigned char> theirs(3 * 2 * 4, 77);
  const auto image = [](int w, int h, std::vector<unsigned char> rgba) {
    Image img;
    img.width = w;
    img.height = h;
    img.rgba = std::move(rgba);
    return img;
  };
  // Pixels the source keeps, handed over as rows to copy out when asked.
  Image rowsOfTheirs = image(3, 2, {});
  rowsOfTheirs.rows = [&theirs](int first, int count, unsigned char* dest) {
    std::copy_n(theirs.begin() + first * 3 * 4, count * 3 * 4, dest);
    return true;
  };
  // The pixels as a renderer has them: held, or copied out of the source's rows.
  const auto pixelsOf = [](const Image& img) {
    if (!img.rgba.empty() || !img.rows) return img.rgba;
    std::vector<unsigned char> out(static_cast<std::size_t>(img.width) * img.height * 4);
    return img.rows(0, img.height, out.data()) ? out : std::vector<unsigned char>{};
  };
  struct Case {
    const char* name;
    const char* picture;
    std::optional<ImageSize> size;  // what the source says it holds
    std::optional<Image> given;     // what it hands over, once
    int width, height;
    std::vector<unsigned char> first, second;  // pixels asked for, then asked for again
    int asks = 3;                               // of the source: the size, then the pixels twice
  };
  const Case cases[] = {
      {"held, of its size", "Mapped.png", ImageSize{3, 2}, image(3, 2, theirs), 3, 2, theirs, px},
      {"not held", "Mapped.png", std::nullopt, std::nullopt, 3, 2, px, px},
      {"pixels alone, of the header's size", "Mapped.png", std::nullopt, image(3, 2, theirs), 3, 2, theirs, px},
      {"pixels of another size", "Mapped.png", std::nullopt, image(2, 3, theirs), 3, 2, px, px},
      {"too few bytes for the size", "Mapped.png", ImageSize{3, 2}, image(3, 2, std::vector<unsigned char>(8, 77)),
       3, 2, px, px},
      {"kept by the source, given by rows", "Mapped.png", ImageSize{3, 2}, rowsOfTheirs, 3, 2, theirs, px},
      {"neither pixels nor rows", "Mapped.png", ImageSize{3, 2}, image(3, 2, {}), 3, 2, px, px},
      {"a size out of range", "Mapped.png", ImageSize{5000, 2}, std::nullopt, 3, 2, px, px},
      {"held, of a file cut short", "Cut.png", ImageSize{3, 2}, image(3, 2, theirs), 3, 2, theirs, {}},
      {"held, of a file not in the folder", "Gone.png", ImageSize{3, 2}, image(3, 2, theirs), 3, 2, theirs, {}},
      {"held, of a refused name", "../Pause.png", ImageSize{3, 2}, image(3, 2, theirs), 0, 0, {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pictures pictures(assets);
    std::vector<std::string> asked;
    bool handed = false;
    Pictures::DecodedSource source;
    source.size = [&](std::string_view file) {
      asked.emplace_back(file);
      return c.size;
    };
    source.take = [&](std::string_view file) -> std::optional<Image> {
      asked.emplace_back(file);
      if (handed) return std::nullopt;
      handed = true;
      return c.given;
    };
    pictures.setDecodedSource(source);
    test::LogCapture logs;
    const Picture& p = pictures.get(c.picture);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(pixelsOf(pictures.pixels(p.id)), c.first);
    EXPECT_EQ(pixelsOf(pictures.pixels(p.id)), c.second);
    const std::string file = c.picture == std::string("Mapped.png") ? "Pause.png" : c.picture;
    EXPECT_EQ(asked, std::vector<std::string>(static_cast<std::size_t>(c.asks), file));
    EXPECT_EQ(logs.lines.size(), c.second.empty() ? 1u : 0u);
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace hz
