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

// stb_image trusts two things of a JPEG's Huffman tables that a damaged file can break: it builds a
// table from its declared code counts without checking that they name at most 256 symbols (and
// writes past the table when they name more), and it decodes a scan with the tables the scan names
// whether or not the file ever defined them (and reads past an empty one). Every table and scan of
// the file (progressive files have tables between their scans) is checked first; an empty string when
// all are sound, else why not.
std::string jpegTablesProblem(std::span<const unsigned char> b) {
  const std::size_t n = b.size();
  bool defined[2][4] = {};  // [DC, AC][table id]
  bool progressive = false;
  std::size_t at = 0;
  while (at + 1 < n) {
    if (b[at] != 0xff) return "a marker is missing";
    const unsigned char marker = b[at + 1];
    if (marker == 0xff) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xd9) return {};  // end of image
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
      at += 2;
      continue;
    }
    if (at + 4 > n) return "a segment runs past the end of the file";
    const std::size_t length = std::size_t(b[at + 2]) << 8 | b[at + 3];
    if (length < 2 || at + 2 + length > n) return "a segment runs past the end of the file";
    const std::size_t end = at + 2 + length;
    if (marker == 0xc2) progressive = true;
    if (marker == 0xc4) {
      for (std::size_t t = at + 4; t < end;) {
        if (t + 17 > end) return "a Huffman table runs past its segment";
        std::size_t symbols = 0;
        for (int i = 1; i <= 16; ++i) symbols += b[t + i];
        if (symbols > 256) return "a Huffman table names more than 256 symbols";
        if ((b[t] >> 4) <= 1) defined[b[t] >> 4][b[t] & 3] = true;
        t += 17 + symbols;
        if (t > end) return "a Huffman table runs past its segment";
      }
    }
    if (marker == 0xda) {
      const std::size_t components = at + 4 < end ? b[at + 4] : 0;
      if (at + 5 + 2 * components + 3 > end) return "a scan header runs past its segment";
      const bool dcScan = b[at + 5 + 2 * components] == 0;  // spectral start 0
      for (std::size_t c = 0; c < components; ++c) {
        const unsigned char tables = b[at + 6 + 2 * c];
        const bool needsDc = !progressive || dcScan, needsAc = !progressive || !dcScan;
        if ((needsDc && !defined[0][(tables >> 4) & 3]) || (needsAc && !defined[1][tables & 3])) {
          return "a scan uses a Huffman table the file does not define";
        }
      }
    }
    at = end;
    if (marker == 0xda) {
      // The scan's entropy-coded bytes: up to the next marker that is not a stuffed 0 or a restart.
      while (at + 1 < n && !(b[at] == 0xff && b[at + 1] != 0x00 && !(b[at + 1] >= 0xd0 && b[at + 1] <= 0xd7))) ++at;
    }
  }
  return {};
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
  // A JPEG's tables are checked before stb_image reads any of them (it takes any file that starts with
  // a marker, fill bytes before its start-of-image included, for one).
  if (bytes[0] == 0xff) {
    if (const std::string problem = jpegTablesProblem(bytes); !problem.empty()) {
      return fail("corrupt JPEG (" + problem + ")");
    }
  }
  // Check the header first so a hostile size never reaches the allocation.
  if (!stbi_info_from_memory(data, length, &w, &h, &channels)) {
    return fail(std::string("not a PNG or JPEG picture (") + stbi_failure_reason() + ")");
  }
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) {
    return fail("picture size " + std::to_string(w) + "x" + std::to_string(h) + " out of range (at most " +
                std::to_string(kMaxImageSide) + " on a side)");
  }
  // stb_image allocates a JPEG's whole picture before it reads any of its data, so a few hundred
  // bytes could ask for gigabytes. Even a JPEG of one flat colour takes a byte per few hundred pixels.
  constexpr std::size_t kJpegPixelsPerByte = 1024;
  if (bytes[0] == 0xff && std::size_t(w) * std::size_t(h) > bytes.size() * kJpegPixelsPerByte) {
    return fail("corrupt JPEG (" + std::to_string(w) + "x" + std::to_string(h) + " pixels in " +
                std::to_string(bytes.size()) + " bytes)");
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
  // The decoded size is the size, whatever the header said.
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
  log("Could not load picture \"%s\": %s", AssetStore::printable(assets.fileOf(name)).c_str(), why.c_str());
  return {};
}

}  // namespace hz
