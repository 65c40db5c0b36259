// Strict UTF-8 for tests (RFC 3629): no stray or missing continuation bytes, no overlong forms, no
// surrogates, nothing past U+10FFFF.
//
//   testutf8::decode("India\xE2\x80\x99s")   // the code points, or nothing if the bytes are not UTF-8
//   testutf8::valid(reply)                     // whether a protocol reply is well-formed UTF-8
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace testutf8 {

inline std::optional<std::u32string> decode(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = lead < 0x80 ? 0 : lead >> 5 == 0x6 ? 1 : lead >> 4 == 0xE ? 2 : lead >> 3 == 0x1E ? 3 : -1;
    if (extra < 0 || text.size() - i <= static_cast<std::size_t>(extra)) return std::nullopt;
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if (c >> 6 != 0x2) return std::nullopt;
      cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return std::nullopt;
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

inline bool valid(std::string_view text) { return decode(text).has_value(); }

}  // namespace testutf8
