#include "engine/image.h"

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "engine/log.h"

namespace hz {

namespace {
bool isPng(std::span<const unsigned char> bytes) {
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

// A canonical Huffman table as a JPEG defines it: how many codes of each length, and their symbols.
struct JpegTable {
  bool defined = false;
  unsigned char counts[17] = {};  // [length 1..16]
  unsigned char symbols[256] = {};
};

// The entropy-coded bytes of a scan as a decoder reads them: stuffed 0xff 0x00 is the byte 0xff, and
// the first other marker ends them.
class JpegBits {
 public:
  JpegBits(std::span<const unsigned char> b, std::size_t at) : b_(b), at_(at) {}

  // The next bit; false once the bytes before the marker are used up.
  bool bit(unsigned* out) {
    if (left_ == 0) {
      if (!nextByte()) return false;
    }
    --left_;
    *out = (byte_ >> left_) & 1u;
    return true;
  }
  bool bits(int n, unsigned* out) {
    *out = 0;
    for (int i = 0; i < n; ++i) {
      unsigned one = 0;
      if (!bit(&one)) return false;
      *out = *out << 1 | one;
    }
    return true;
  }
  // After an interval: whether a restart marker ends its bytes; if so, reading goes on after it.
  bool restart() {
    while (nextByte()) {}
    const std::size_t marker = markerAt();
    if (marker >= b_.size() || b_[marker] < 0xd0 || b_[marker] > 0xd7) return false;
    at_ = marker + 1;
    left_ = 0;
    return true;
  }

 private:
  // Where the marker's code is when at_ stands on 0xff (fill bytes skipped), else past the end.
  std::size_t markerAt() const {
    std::size_t m = at_ + 1;
    while (m < b_.size() && b_[m] == 0xff) ++m;
    return at_ < b_.size() && b_[at_] == 0xff ? m : b_.size();
  }
  bool nextByte() {
    if (at_ >= b_.size()) return false;
    if (b_[at_] == 0xff) {
      if (at_ + 1 >= b_.size() || b_[at_ + 1] != 0x00) return false;  // a marker (or the end)
      byte_ = 0xff;
      at_ += 2;
    } else {
      byte_ = b_[at_++];
    }
    left_ = 8;
    return true;
  }

  std::span<const unsigned char> b_;
  std::size_t at_;
  unsigned byte_ = 0;
  int left_ = 0;
};

enum class Walk { Whole, RanOut, DcOutOfRange, DecoderRefuses };

// One symbol of the table; DecoderRefuses for a code the table does not have (stb_image stops there
// with an error of its own).
Walk jpegSymbol(JpegBits& in, const JpegTable& t, unsigned* symbol) {
  unsigned code = 0, first = 0;
  std::size_t index = 0;
  for (int length = 1; length <= 16; ++length) {
    unsigned one = 0;
    if (!in.bit(&one)) return Walk::RanOut;
    code = code << 1 | one;
    if (code - first < t.counts[length]) {
      *symbol = t.symbols[index + (code - first)];
      return Walk::Whole;
    }
    index += t.counts[length];
    first = (first + t.counts[length]) << 1;
  }
  return Walk::DecoderRefuses;
}

// The largest DC value, as the decoder keeps it and times its quantizer, of a block of 8-bit samples
// (a sound file's stay within a few thousand).
constexpr long long kMaxJpegDc = 32767;

// A value of `size` bits as JPEG codes it: the lower half of their range stands for negative values.
long long jpegValue(unsigned size, unsigned bits) {
  return size > 0 && bits < (1u << (size - 1)) ? static_cast<long long>(bits) - ((1LL << size) - 1) : bits;
}

// A block's DC difference, added to its component's DC value `dcValue`, which the decoder then
// multiplies by `scale` (the quantizer, or the point transform of a progressive scan) in an int: a
// damaged file whose differences pile up overflows it.
Walk jpegDc(JpegBits& in, const JpegTable& dc, long long* dcValue, long long scale) {
  unsigned t = 0, extra = 0;
  if (const Walk w = jpegSymbol(in, dc, &t); w != Walk::Whole) return w;
  if (t > 15) return Walk::DecoderRefuses;
  if (!in.bits(static_cast<int>(t), &extra)) return Walk::RanOut;
  *dcValue += jpegValue(t, extra);
  const long long size = *dcValue < 0 ? -*dcValue : *dcValue;
  return size > kMaxJpegDc || size * scale > kMaxJpegDc ? Walk::DcOutOfRange : Walk::Whole;
}

// One 8x8 block of a sequential scan: its DC difference (with the DC quantizer `dcQuant`), then AC
// runs up to the end of the block.
Walk jpegBlock(JpegBits& in, const JpegTable& dc, const JpegTable& ac, long long* dcValue, unsigned dcQuant) {
  unsigned extra = 0;
  if (const Walk w = jpegDc(in, dc, dcValue, dcQuant); w != Walk::Whole) return w;
  for (unsigned k = 1; k < 64;) {
    unsigned rs = 0;
    if (const Walk w = jpegSymbol(in, ac, &rs); w != Walk::Whole) return w;
    const unsigned size = rs & 15, run = rs >> 4;
    if (size == 0) {
      if (rs != 0xf0) break;  // the end of the block
      k += 16;
      continue;
    }
    k += run + 1;
    if (!in.bits(static_cast<int>(size), &extra)) return Walk::RanOut;
  }
  return Walk::Whole;
}

// A progressive scan: its band of coefficients (zigzag order) and its successive approximation, and
// what it carries from block to block (the run of blocks that end at once).
struct JpegPass {
  unsigned start = 0, end = 63, high = 0, low = 0;
  unsigned endOfBands = 0;
};

// One block of a progressive scan, read as stb_image reads it. `nonzero` marks the block's
// coefficients that are not 0 (bit k for zigzag position k): a refinement reads a bit for each of
// them, so what earlier scans left decides how many bits the block takes.
Walk jpegProgressiveBlock(JpegBits& in, const JpegTable& dc, const JpegTable& ac, JpegPass& pass, long long* dcValue,
                          std::uint64_t* nonzero) {
  unsigned one = 0, extra = 0;
  if (pass.start == 0) {
    if (pass.end != 0) return Walk::DecoderRefuses;
    if (pass.high != 0) return in.bit(&one) ? Walk::Whole : Walk::RanOut;
    *nonzero = 0;  // the first DC scan clears the block
    return jpegDc(in, dc, dcValue, 1LL << pass.low);
  }
  const auto mark = [&](unsigned k) { return std::uint64_t{1} << std::min(k, 63u); };
  if (pass.high == 0) {
    if (pass.endOfBands > 0) {
      --pass.endOfBands;
      return Walk::Whole;
    }
    for (unsigned k = pass.start; k <= pass.end;) {
      unsigned rs = 0;
      if (const Walk w = jpegSymbol(in, ac, &rs); w != Walk::Whole) return w;
      const unsigned size = rs & 15, run = rs >> 4;
      if (size == 0) {
        if (run < 15) {
          if (!in.bits(static_cast<int>(run), &extra)) return Walk::RanOut;
          pass.endOfBands = (1u << run) + extra - 1;
          break;
        }
        k += 16;
        continue;
      }
      k += run;
      if (!in.bits(static_cast<int>(size), &extra)) return Walk::RanOut;
      // Kept as a 16-bit value after the point transform: some values shift to 0.
      const auto kept = static_cast<std::uint16_t>(static_cast<unsigned long long>(jpegValue(size, extra)) << pass.low);
      *nonzero = kept ? *nonzero | mark(k) : *nonzero & ~mark(k);
      ++k;
    }
    return Walk::Whole;
  }
  // A refinement: a correction bit for each coefficient already not 0, and new ones of size 1.
  const auto corrections = [&](unsigned& k, unsigned zeros, bool place) {
    while (k <= pass.end) {
      const unsigned at = k++;
      if (*nonzero & mark(at)) {
        if (!in.bit(&one)) return false;
      } else {
        if (zeros == 0) {
          if (place) *nonzero |= mark(at);
          break;
        }
        --zeros;
      }
    }
    return true;
  };
  unsigned k = pass.start;
  if (pass.endOfBands > 0) {
    --pass.endOfBands;
    return corrections(k, 64, false) ? Walk::Whole : Walk::RanOut;
  }
  do {
    unsigned rs = 0;
    if (const Walk w = jpegSymbol(in, ac, &rs); w != Walk::Whole) return w;
    const unsigned size = rs & 15;
    unsigned run = rs >> 4;
    if (size == 0) {
      if (run < 15) {
        if (!in.bits(static_cast<int>(run), &extra)) return Walk::RanOut;
        pass.endOfBands = (1u << run) - 1 + extra;
        run = 64;
      }
    } else {
      if (size != 1) return Walk::DecoderRefuses;
      if (!in.bit(&one)) return Walk::RanOut;  // the new coefficient's sign
    }
    if (!corrections(k, run, size != 0)) return Walk::RanOut;
  } while (k <= pass.end);
  return Walk::Whole;
}

struct JpegComponent {
  unsigned id = 0, h = 1, v = 1, quant = 0;  // quant: its quantization table
};
struct JpegQuant {
  bool defined = false;
  unsigned dc = 0;  // the table's first (DC) value
};
struct JpegFrame {
  bool seen = false;
  unsigned width = 0, height = 0;
  std::vector<JpegComponent> components;
  // Progressive: each component's blocks (as stb_image lays them out, whole MCUs), their coefficients
  // that are not 0.
  std::vector<std::vector<std::uint64_t>> nonzero;
};

// Every block of a sequential scan whose header ends at `at`, read as stb_image reads them. A damaged
// file whose scan data ends before its blocks do leaves stb_image decoding the zero bits it pads with,
// and shifting its bit buffer by more than its width there: such a scan is refused. Restart intervals
// end at their markers (each starting the DC values afresh); one that does not end at a restart marker
// ends the scan, as it does for stb.
Walk jpegScanBlocks(std::span<const unsigned char> b, std::size_t header, std::size_t at, JpegFrame& frame,
                    const JpegTable (&tables)[2][4], const JpegQuant (&quant)[4], unsigned restartInterval,
                    bool progressive) {
  // The scan's components in order, as indices into the frame's. Tables and DC values belong to the
  // frame's component, as stb_image keeps them: a component the scan names twice takes the tables
  // named last, for both.
  const std::size_t count = b[header + 4];
  std::vector<std::size_t> order;
  std::vector<unsigned> dc(frame.components.size()), ac(frame.components.size());
  for (std::size_t c = 0; c < count; ++c) {
    const unsigned id = b[header + 5 + 2 * c], use = b[header + 6 + 2 * c];
    std::size_t which = 0;
    while (which < frame.components.size() && frame.components[which].id != id) ++which;
    if (which == frame.components.size() || (use >> 4) > 3 || (use & 15) > 3) return Walk::DecoderRefuses;
    order.push_back(which);
    dc[which] = use >> 4;
    ac[which] = use & 15;
  }
  unsigned hMax = 1, vMax = 1;
  for (const JpegComponent& c : frame.components) {
    if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4) return Walk::DecoderRefuses;
    hMax = std::max(hMax, c.h);
    vMax = std::max(vMax, c.v);
  }
  // A progressive scan's band and approximation, as stb_image takes them.
  JpegPass pass;
  const std::size_t band = header + 5 + 2 * count;
  pass.start = b[band];
  pass.end = b[band + 1];
  pass.high = b[band + 2] >> 4;
  pass.low = b[band + 2] & 15u;
  if (progressive && (pass.start > 63 || pass.end > 63 || pass.start > pass.end || pass.high > 13 || pass.low > 13 ||
                      (count > 1 && pass.start != 0))) {
    return Walk::DecoderRefuses;  // (stb_image decodes only DC scans interleaved)
  }
  const std::size_t mcusX = (frame.width + 8 * hMax - 1) / (8 * hMax), mcusY = (frame.height + 8 * vMax - 1) / (8 * vMax);
  if (progressive && frame.nonzero.empty()) {
    for (const JpegComponent& c : frame.components) frame.nonzero.emplace_back(mcusX * c.h * mcusY * c.v, 0);
  }
  JpegBits in(b, at);
  std::vector<long long> dcValues(frame.components.size(), 0);
  unsigned todo = restartInterval ? restartInterval : UINT_MAX;
  // After each unit between restarts: false when the scan ends there.
  auto unitDone = [&] {
    if (--todo > 0) return true;
    todo = restartInterval ? restartInterval : UINT_MAX;
    std::fill(dcValues.begin(), dcValues.end(), 0);
    pass.endOfBands = 0;
    return in.restart();
  };
  // The block at (x, y) of the scan's k-th component, in its grid of whole MCUs.
  const auto block = [&](std::size_t k, std::size_t x, std::size_t y) {
    const std::size_t c = order[k];
    if (!progressive) {
      return jpegBlock(in, tables[0][dc[c]], tables[1][ac[c]], &dcValues[c], quant[frame.components[c].quant & 3].dc);
    }
    std::uint64_t& nonzero = frame.nonzero[c][x + y * mcusX * frame.components[c].h];
    return jpegProgressiveBlock(in, tables[0][dc[c]], tables[1][ac[c]], pass, &dcValues[c], &nonzero);
  };
  if (count == 1) {
    const JpegComponent& c = frame.components[order[0]];
    const std::size_t w = ((frame.width * c.h + hMax - 1) / hMax + 7) / 8;
    const std::size_t h = ((frame.height * c.v + vMax - 1) / vMax + 7) / 8;
    for (std::size_t y = 0; y < h; ++y) {
      for (std::size_t x = 0; x < w; ++x) {
        if (const Walk walk = block(0, x, y); walk != Walk::Whole) return walk;
        if (!unitDone()) return Walk::Whole;
      }
    }
    return Walk::Whole;
  }
  for (std::size_t my = 0; my < mcusY; ++my) {
    for (std::size_t mx = 0; mx < mcusX; ++mx) {
      for (std::size_t k = 0; k < count; ++k) {
        const JpegComponent& c = frame.components[order[k]];
        for (unsigned y = 0; y < c.v; ++y) {
          for (unsigned x = 0; x < c.h; ++x) {
            if (const Walk walk = block(k, mx * c.h + x, my * c.v + y); walk != Walk::Whole) return walk;
          }
        }
      }
      if (!unitDone()) return Walk::Whole;
    }
  }
  return Walk::Whole;
}

// stb_image trusts four things of a JPEG that a damaged file can break: it builds a Huffman table
// from its declared code counts without checking that they name at most 256 symbols (and writes past
// the table when they name more), it decodes a scan with the Huffman and quantization tables the scan
// names whether or not the file ever defined them (and reads past an empty one, or memory it never
// set), it decodes a sequential scan's blocks past the end of their data, and it lets their DC values
// grow past an int (see jpegScanBlocks and jpegBlock). Every table and scan of the file (progressive
// files have tables between their scans) is checked first, the scans' blocks too when `blocks` is set
// (once the picture's size is known to be sane); an empty string when all are sound, else why not.
std::string jpegProblem(std::span<const unsigned char> b, bool blocks) {
  const std::size_t n = b.size();
  JpegTable tables[2][4];  // [DC, AC][table id]
  JpegQuant quant[4];
  JpegFrame frame;
  unsigned restartInterval = 0;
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
    if ((marker == 0xc0 || marker == 0xc1 || marker == 0xc2) && length >= 8) {
      frame = {};
      frame.seen = true;
      frame.height = unsigned(b[at + 5]) << 8 | b[at + 6];
      frame.width = unsigned(b[at + 7]) << 8 | b[at + 8];
      for (std::size_t c = 0; c < b[at + 9] && at + 12 + 3 * c < end; ++c) {
        frame.components.push_back(
            {b[at + 10 + 3 * c], unsigned(b[at + 11 + 3 * c]) >> 4, b[at + 11 + 3 * c] & 15u, b[at + 12 + 3 * c]});
      }
    }
    if (marker == 0xdd && length == 4) restartInterval = unsigned(b[at + 4]) << 8 | b[at + 5];
    if (marker == 0xdb) {
      // Each table: precision and id, then 64 values of one byte (precision 0) or two. A damaged one
      // stb_image refuses itself.
      for (std::size_t t = at + 4; t < end;) {
        const unsigned precision = b[t] >> 4, id = b[t] & 15u;
        const std::size_t size = 1 + 64 * (precision ? 2 : 1);
        if (precision > 1 || id > 3 || t + size > end) break;
        quant[id] = {true, precision ? unsigned(b[t + 1]) << 8 | b[t + 2] : b[t + 1]};
        t += size;
      }
    }
    if (marker == 0xc4) {
      for (std::size_t t = at + 4; t < end;) {
        if (t + 17 > end) return "a Huffman table runs past its segment";
        std::size_t symbols = 0;
        for (int i = 1; i <= 16; ++i) symbols += b[t + i];
        if (symbols > 256) return "a Huffman table names more than 256 symbols";
        if (t + 17 + symbols > end) return "a Huffman table runs past its segment";
        if ((b[t] >> 4) <= 1) {
          JpegTable& table = tables[b[t] >> 4][b[t] & 3];
          table.defined = true;
          std::memcpy(table.counts + 1, &b[t + 1], 16);
          std::memcpy(table.symbols, &b[t + 17], symbols);
        }
        t += 17 + symbols;
      }
    }
    if (marker == 0xda) {
      const std::size_t components = at + 4 < end ? b[at + 4] : 0;
      if (at + 5 + 2 * components + 3 > end) return "a scan header runs past its segment";
      const bool dcScan = b[at + 5 + 2 * components] == 0;  // spectral start 0
      for (std::size_t c = 0; c < components; ++c) {
        const unsigned char use = b[at + 6 + 2 * c];
        const bool needsDc = !progressive || dcScan, needsAc = !progressive || !dcScan;
        if ((needsDc && !tables[0][(use >> 4) & 3].defined) || (needsAc && !tables[1][use & 3].defined)) {
          return "a scan uses a Huffman table the file does not define";
        }
        for (const JpegComponent& f : frame.components) {
          if (f.id == b[at + 5 + 2 * c] && f.quant <= 3 && !quant[f.quant].defined) {
            return "a scan uses a quantization table the file does not define";
          }
        }
      }
      if (blocks && frame.seen && components >= 1 && components <= 4) {
        const Walk walk = jpegScanBlocks(b, at, end, frame, tables, quant, restartInterval, progressive);
        if (walk == Walk::RanOut) return "a scan's data ends before its blocks do";
        if (walk == Walk::DcOutOfRange) return "a block's DC value is out of range";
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
    if (const std::string problem = jpegProblem(bytes, false); !problem.empty()) {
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
  // Decoding a JPEG, stb_image reads past a scan's data that ends before its blocks do: every block
  // is walked first (the size alone needs none of this).
  if (bytes[0] == 0xff) {
    if (const std::string problem = jpegProblem(bytes, true); !problem.empty()) {
      return fail("corrupt JPEG (" + problem + ")");
    }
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
