// PNG decoding: any bytes either decode to a picture of the size it says, within the side limit, or
// are refused with a reason. The size read from the header alone (what a build that never decodes,
// the headless one, takes) is the decoded size, and a header refused is a picture refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "engine/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string why, headerWhy;
  const std::span<const unsigned char> bytes(data, size);
  const auto header = hz::inspectPng(bytes, &headerWhy);
  const auto image = hz::decodePng(bytes, &why);
  if (!header && (image || headerWhy.empty())) std::abort();
  if (header && (header->width <= 0 || header->height <= 0 || header->width > hz::kMaxImageSide ||
                 header->height > hz::kMaxImageSide)) {
    std::abort();
  }
  if (!image) {
    if (why.empty()) std::abort();
    return 0;
  }
  if (image->width != header->width || image->height != header->height) std::abort();
  if (image->empty() || image->width > hz::kMaxImageSide || image->height > hz::kMaxImageSide) std::abort();
  if (image->rgba.size() != static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4) {
    std::abort();
  }
  // Touch the first and last pixel so a short buffer shows up under ASan.
  volatile unsigned char sink = image->rgba.front();
  sink = image->rgba.back();
  (void)sink;
  return 0;
}
