// Pictures: PNG or JPEG files (whatever the name says; opaque backgrounds ship as JPEG) decoded to
// 8-bit RGBA, rows top to bottom, not premultiplied. A JPEG decodes with alpha 255.
//
//   hz::Image img = hz::loadImage(assets, "Background.png");
//   if (img.empty()) { /* already logged; draw nothing, size 0 x 0 */ }
//
// decodePng() works on bytes and reports why it failed; loadImage() reads the asset and turns any
// failure into one log line naming the file and an empty image.
//
// Pixels a platform keeps elsewhere (the browser page's own decoded copy) come as an image with no
// `rgba` but a `rows` function, which copies a band of rows out when asked: a renderer uploads them
// a band at a time, and the picture is never copied whole into memory here.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets.h"

namespace hz {

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;  // width * height * 4 bytes, or none where `rows` gives them
  // Copies `count` rows from row `first` (width * 4 bytes each, top to bottom) to `dest`; false when
  // the pixels are no longer there.
  std::function<bool(int first, int count, unsigned char* dest)> rows;
  // Every alpha is 255, as the decoder knows (a JPEG's): nothing to premultiply or look for.
  bool opaque = false;

  bool empty() const { return width <= 0 || height <= 0; }
  // Whether it holds all of its pixels, or a way to have them.
  bool whole() const {
    return !empty() && (rgba.empty() ? static_cast<bool>(rows)
                                     : rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  }
};

// Pictures larger than this on either side are refused as corrupt: the game's art stays well within
// it, so a larger size is a header that lies (and would cost gigabytes to decode).
inline constexpr int kMaxImageSide = 4096;

struct ImageSize {
  int width = 0, height = 0;
};

// The size from the header, after the checks that need no decoding (signature, size range, and for a
// PNG every chunk inside the file); nullopt and *error otherwise. Cheap: nothing is inflated.
std::optional<ImageSize> inspectPng(std::span<const unsigned char> bytes, std::string* error);

std::optional<Image> decodePng(std::span<const unsigned char> bytes, std::string* error);

Image loadImage(const AssetStore& assets, std::string_view name);

}  // namespace hz
