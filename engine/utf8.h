// UTF-8 sequences: where a well-formed one ends, and where text may be cut without splitting one.
//
//   hz::utf8Length("\xC3\xA9t\xC3\xA9")   // 2: "é"
//   hz::utf8Length("\xC0\xAF")            // 0: an overlong form
//   hz::utf8Prefix("na\xC3\xAFve", 3)     // "na": the cut backs off to the start of "ï"
#pragma once

#include <cstddef>
#include <string_view>

namespace hz {

// The length of the well-formed UTF-8 sequence at the start of s (1 to 4), or 0 when it is not one:
// a stray continuation byte, a sequence cut short, an overlong form, a surrogate or a code point past
// U+10FFFF. s must not be empty.
std::size_t utf8Length(std::string_view s);

// The first maxBytes bytes of s or fewer, cut before a UTF-8 continuation byte; s itself when it is short.
std::string_view utf8Prefix(std::string_view s, std::size_t maxBytes);

}  // namespace hz
