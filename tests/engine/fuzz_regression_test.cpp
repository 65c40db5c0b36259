// Inputs the fuzz targets (fuzz/) found trouble with, kept so the trouble stays fixed.
#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <string>
#include <vector>

#include "engine/image.h"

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

}  // namespace
}  // namespace hz
