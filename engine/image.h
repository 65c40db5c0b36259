// Pictures: PNG or JPEG files (whatever the name says; opaque backgrounds ship as JPEG) decoded to
// 8-bit RGBA, rows top to bottom, not premultiplied. A JPEG decodes with alpha 255.
//
//   hz::Image img = hz::loadImage(assets, "Background.png");
//   if (img.empty()) { /* already logged; draw nothing, size 0 x 0 */ }
//
// decodePng() works on bytes and reports why it failed; loadImage() reads the asset and turns any
// failure into one log line naming the file and an empty image.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets.h"

namespace hz {

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;  // width * height * 4 bytes

  bool empty() const { return width <= 0 || height <= 0; }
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
