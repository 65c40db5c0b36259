#include "engine/image.h"

#include <stb_image.h>

#include <climits>
#include <cstring>

#include "engine/log.h"

namespace hz {

namespace {
bool isPng(std::span<const unsigned char> bytes) {
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}
}  // namespace

std::optional<ImageSize> inspectPng(std::span<const unsigned char> bytes, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<ImageSize> {
    if (error) {
      *error = std::move(why);
    }
    return std::nullopt;
  };
  if (bytes.empty()) {
    return fail("empty file");
  }
  if (bytes.size() > static_cast<size_t>(INT_MAX)) {
    return fail("file too large");
  }
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  // Check the header first so a hostile size never reaches the allocation.
  if (!stbi_info_from_memory(data, length, &w, &h, &channels)) {
    return fail(std::string("not a PNG or JPEG picture (") + stbi_failure_reason() + ")");
  }
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) {
    return fail("picture size " + std::to_string(w) + "x" + std::to_string(h) + " out of range");
  }
  // stb_image reserves room for a PNG data chunk by its declared length before it reads the chunk, so
  // a few hundred damaged bytes could ask for 2 GiB: refuse a chunk that runs past the end first.
  // (A JPEG's buffers follow its checked width and height.)
  const bool png = isPng(bytes);
  for (std::size_t at = 8; png && at + 8 <= bytes.size();) {
    const std::size_t chunkLength = std::size_t(bytes[at]) << 24 | std::size_t(bytes[at + 1]) << 16 |
                                    std::size_t(bytes[at + 2]) << 8 | bytes[at + 3];
    if (chunkLength > bytes.size() - at - 8) {
      return fail("corrupt PNG (a chunk runs past the end of the file)");
    }
    if (std::memcmp(&bytes[at + 4], "IEND", 4) == 0) {
      break;
    }
    at += 12 + chunkLength;
  }
  return ImageSize{w, h};
}

std::optional<Image> decodePng(std::span<const unsigned char> bytes, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<Image> {
    if (error) {
      *error = std::move(why);
    }
    return std::nullopt;
  };
  if (!inspectPng(bytes, error)) {
    return std::nullopt;
  }
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &channels, 4);
  if (!pixels) {
    return fail(std::string(isPng(bytes) ? "corrupt PNG (" : "corrupt JPEG (") + stbi_failure_reason() + ")");
  }
  Image image;
  image.width = w;
  image.height = h;
  image.rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(pixels);
  return image;
}

Image loadImage(const AssetStore& assets, std::string_view name) {
  std::string why;
  if (auto bytes = assets.tryRead(name, &why)) {
    if (auto image = decodePng(*bytes, &why)) {
      return std::move(*image);
    }
  }
  log("Could not load picture \"%s\": %s", AssetStore::printable(name).c_str(), why.c_str());
  return {};
}

}  // namespace hz
