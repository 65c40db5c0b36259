// PNG decoding: any bytes either decode to a picture of the size it says, within the side limit, or
// are refused with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "engine/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string why;
  const auto image = hz::decodePng(std::span<const unsigned char>(data, size), &why);
  if (!image) {
    if (why.empty()) std::abort();
    return 0;
  }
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
