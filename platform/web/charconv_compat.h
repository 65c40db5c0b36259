// std::to_chars and std::from_chars for float and double, which the libc++ of Debian's emscripten
// (3.1.6) lacks (its <charconv> has the integer forms only). The web build includes this header in
// every file (-include); it is never used by the native builds, whose libstdc++ has them.
//
// to_chars writes the shortest digits that read back to the same value, in fixed or scientific form
// whichever is shorter (fixed on a tie), as the standard's plain to_chars(first, last, value) does.
// from_chars reads what strtod reads, minus what the standard's from_chars refuses (leading blanks,
// a leading '+') or reads otherwise (hexadecimal digits: "0x10" is a 0 and then other text). A whole number of up to four digits (a setting's 1, a
// position's 512) is written without the search for the shortest digits: printf's and strtod's
// floating point, in software in WebAssembly, cost a slow phone milliseconds a number.
// The tests build the hz::charconv_compat forms natively (HOWZAT_CHARCONV_COMPAT_TEST) and compare
// them with the standard library's.
#pragma once

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#if (defined(__EMSCRIPTEN__) && defined(_LIBCPP_VERSION)) || defined(HOWZAT_CHARCONV_COMPAT_TEST)

namespace hz::charconv_compat {

template <class T>
T parse(const char* text, char** end) {
  if constexpr (sizeof(T) == sizeof(float)) {
    return std::strtof(text, end);
  } else {
    return std::strtod(text, end);
  }
}

template <class T>
std::to_chars_result toChars(char* first, char* last, T value) {
  char out[64];
  int n = 0;
  if (std::isnan(value)) {
    n = std::snprintf(out, sizeof out, "%s", std::signbit(value) ? "-nan" : "nan");
  } else if (std::isinf(value)) {
    n = std::snprintf(out, sizeof out, "%s", value < 0 ? "-inf" : "inf");
  } else if (value == 0) {
    n = std::snprintf(out, sizeof out, "%s", std::signbit(value) ? "-0" : "0");
  } else if (std::fabs(value) < 10000 && value == std::trunc(value)) {
    // Its own digits are the shortest (every whole number this small is exact), and the fixed form
    // is shorter than the scientific one.
    const std::to_chars_result r = std::to_chars(out, out + sizeof out, static_cast<int>(value));
    n = static_cast<int>(r.ptr - out);
  } else {
    // The fewest significant digits that read back exactly.
    const int most = sizeof(T) == sizeof(float) ? 9 : 17;
    char sci[64];
    for (int digits = 1; digits <= most; ++digits) {
      std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(value));
      if (parse<T>(sci, nullptr) == value) break;
    }
    // sci is [-]d[.ddd]e±XX: take the digits and the exponent apart.
    const char* p = sci;
    std::string sign = *p == '-' ? (++p, "-") : "";
    std::string digits;
    for (; *p && *p != 'e'; ++p) {
      if (*p != '.') digits += *p;
    }
    const int exponent = std::atoi(p + 1);
    std::string fixed = sign;
    const int count = static_cast<int>(digits.size());
    if (exponent < 0) {
      fixed += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else if (exponent + 1 >= count) {
      // A whole number: its exact digits, as the standard writes it (a float of 2^33 is 8589934592, not
      // the 8589935000 its shortest digits padded with zeros would give); as long as those.
      char whole[512];
      std::snprintf(whole, sizeof whole, "%.0f", std::fabs(static_cast<double>(value)));
      fixed += whole;
    } else {
      fixed += digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
               digits.substr(static_cast<std::size_t>(exponent + 1));
    }
    const std::size_t sciLength = std::strlen(sci);
    const std::string& best = fixed.size() <= sciLength ? fixed : std::string(sci);
    n = std::snprintf(out, sizeof out, "%s", best.c_str());
  }
  if (n < 0 || last - first < n) return {last, std::errc::value_too_large};
  std::memcpy(first, out, static_cast<std::size_t>(n));
  return {first + n, std::errc()};
}

template <class T>
std::from_chars_result fromChars(const char* first, const char* last, T& value) {
  const char* p = first;
  if (p != last && *p == '-') ++p;
  if (p == last || *p == '+' || *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' ||
      *p == '\v') {
    return {first, std::errc::invalid_argument};
  }
  // "0x10" is a 0 followed by other text to the standard's from_chars (strtod would read it as 16).
  if (p + 1 < last && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    value = p == first ? T(0) : -T(0);
    return {p + 1, std::errc()};
  }
  const std::string text(first, last);
  char* end = nullptr;
  errno = 0;
  const T v = parse<T>(text.c_str(), &end);
  if (end == text.c_str()) return {first, std::errc::invalid_argument};
  const char* stop = first + (end - text.c_str());
  // strtod says ERANGE for a value below the smallest normal one too; only one that overflows or
  // rounds to zero is out of range.
  if (errno == ERANGE && (std::isinf(v) || v == 0)) return {stop, std::errc::result_out_of_range};
  value = v;
  return {stop, std::errc()};
}

}  // namespace hz::charconv_compat

#endif

#if defined(__EMSCRIPTEN__) && defined(_LIBCPP_VERSION)

namespace std {

inline to_chars_result to_chars(char* first, char* last, float value) {
  return hz::charconv_compat::toChars(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
  return hz::charconv_compat::toChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
  return hz::charconv_compat::fromChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
  return hz::charconv_compat::fromChars(first, last, value);
}

}  // namespace std

#endif
