// The screenshot comparison itself: threshold, share, sizes and the diff picture.
#include "render/screenshot_compare.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "render/render_fixture.h"

namespace hz::test {
namespace {

// Pixels lie row by row, four bytes each: in a picture 4 wide, (2, 1) starts at byte (1 * 4 + 2) *
// 4 = 24. The coordinates are not checked.
void setPixel(Image& img, int x, int y, Rgba c) {
  unsigned char* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
  p[0] = static_cast<unsigned char>(c.r);
  p[1] = static_cast<unsigned char>(c.g);
  p[2] = static_cast<unsigned char>(c.b);
  p[3] = static_cast<unsigned char>(c.a);
}

// The pictures have 100 pixels, so the expected share is the count over 100. A difference of 10 at
// threshold 10 is not counted but still shows up as largest; 11 is counted.
TEST(ScreenshotCompare, CountsPixelsOverTheThreshold) {
  const Image base = solidImage(10, 10, {100, 100, 100});
  struct Case {
    const char* name;
    int changed;  // pixels changed, from the first
    Rgba to;
    int threshold;
    long long differing;
    int largest;
  };
  const Case cases[] = {
      {"identical", 0, {}, 0, 0, 0},
      {"within threshold", 5, {110, 95, 100}, 10, 0, 10},
      {"just over", 5, {111, 100, 100}, 10, 5, 11},
      {"alpha counts", 3, {100, 100, 100, 0}, 24, 3, 255},
      {"every pixel", 100, {0, 0, 0}, 24, 100, 100},
  };
  for (const Case& c : cases) {
    Image changed = base;
    // Fills from the top left along each row: i = 37 becomes x = 7, y = 3.
    for (int i = 0; i < c.changed; ++i) setPixel(changed, i % 10, i / 10, c.to);
    const ImageDifference d = compareImages(changed, base, c.threshold);
    EXPECT_TRUE(d.sameSize) << c.name;
    EXPECT_EQ(d.differing, c.differing) << c.name;
    EXPECT_DOUBLE_EQ(d.share, static_cast<double>(c.differing) / 100) << c.name;
    EXPECT_EQ(d.largest, c.largest) << c.name;
  }
}

TEST(ScreenshotCompare, DifferentSizesNeverMatch) {
  // No channel difference can exceed 255, so at this threshold only the size can make the
  // comparison fail.
  const ImageDifference d = compareImages(solidImage(10, 10, {}), solidImage(10, 11, {}), 255);
  EXPECT_FALSE(d.sameSize);
  EXPECT_EQ(d.share, 1);
  EXPECT_FALSE(compareImages(Image{}, Image{}, 255).sameSize);
}

TEST(ScreenshotCompare, DiffMarksDifferingPixelsRedOverTheDimmedReference) {
  const Image expected = solidImage(4, 3, {90, 60, 30});
  Image actual = expected;
  // Red differs by 165, green by 195 and blue by 225, so the pixel is well over the threshold of
  // 8.
  setPixel(actual, 2, 1, {255, 255, 255});
  const Image diff = diffImage(actual, expected, 8);
  ASSERT_EQ(diff.width, 4);
  ASSERT_EQ(diff.height, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      const unsigned char* p = &diff.rgba[(static_cast<std::size_t>(y) * 4 + x) * 4];
      if (x == 2 && y == 1) {
        EXPECT_EQ(p[0], 255);
        EXPECT_EQ(p[1], 0);
      } else {
        // The reference colour 90, 60, 30 divided by three.
        EXPECT_EQ(p[0], 30);
        EXPECT_EQ(p[1], 20);
        EXPECT_EQ(p[2], 10);
      }
      EXPECT_EQ(p[3], 255);
    }
  }
}
}  // namespace
}  // namespace hz::test

namespace hz::test {
namespace {

// A mismatch leaves the picture and its diff in the build folder; a match leaves nothing.
TEST(ScreenshotCompare, FailureWritesThePictureAndItsDiff) {
  // Any value of the variable skips the test, not just the "1" that makes matchesReference write.
  if (std::getenv("HOWZAT_UPDATE_REFERENCES")) GTEST_SKIP() << "would overwrite its own reference";
  const std::string shot = failureDir() + "/compare_check.png";
  const std::string diff = failureDir() + "/compare_check-diff.png";
  // Files left by an earlier run would break the check that a match writes nothing, and would let
  // the later existence checks pass without a new write.
  std::filesystem::remove(shot);
  std::filesystem::remove(diff);
  Image same = solidImage(8, 8, {90, 60, 30});
  // With both tolerances at 0, the stored reference has to equal this 8 x 8 picture exactly.
  EXPECT_TRUE(matchesReference("compare_check", same, {.threshold = 0, .maxShare = 0}));
  EXPECT_FALSE(std::filesystem::exists(shot));

  Image off = same;
  // Red goes from 90 to 200, a difference of 110 against a threshold of 8. The share is 1 / 64 =
  // 0.015625, between the two limits tried below.
  off.rgba[0] = 200;  // one pixel of 64: within a share of 2 %, not of 1 %
  EXPECT_TRUE(matchesReference("compare_check", off, {.threshold = 8, .maxShare = 0.02}));
  const auto result = matchesReference("compare_check", off, {.threshold = 8, .maxShare = 0.01});
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("1 pixels"), std::string::npos) << result.message();
  EXPECT_TRUE(std::filesystem::exists(shot));
  EXPECT_TRUE(std::filesystem::exists(diff));

  // One row taller than the reference, so it fails on size although the colour is the same.
  EXPECT_FALSE(matchesReference("compare_check", solidImage(8, 9, {90, 60, 30}), {}));
  // Here the reference cannot be read, which fails the match even though the picture itself is
  // fine.
  EXPECT_FALSE(matchesReference("no_such_reference", same, {}));
}

}  // namespace
}  // namespace hz::test
