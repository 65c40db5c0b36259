// The browser build's own float to_chars and from_chars (its libc++ has none), built here natively
// and held to the standard library's: the same text for every value, and the same reading of it.
#define HOWZAT_CHARCONV_COMPAT_TEST
#include "platform/web/charconv_compat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace hz {
namespace {

// The text a to_chars writes for the value.
template <class T, class ToChars>
std::string written(T value, ToChars toChars) {
  char buf[64];
  const std::to_chars_result r = toChars(buf, buf + sizeof buf, value);
  EXPECT_EQ(r.ec, std::errc());
  return std::string(buf, r.ptr);
}

template <class T>
std::string theirs(T value) {
  return written(value, [](char* first, char* last, T v) { return std::to_chars(first, last, v); });
}

template <class T>
std::string ours(T value) {
  return written(value, [](char* first, char* last, T v) { return charconv_compat::toChars(first, last, v); });
}

template <class T>
auto bitsOf(T value) {
  return std::bit_cast<std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>(value);
}

// The standard's text, and it reads back to the same bits.
template <class T>
void expectSame(T value) {
  const std::string text = ours(value);
  ASSERT_EQ(text, theirs(value)) << "bits " << bitsOf(value);
  if (value != value) return;
  T back{};
  const std::from_chars_result r = charconv_compat::fromChars(text.data(), text.data() + text.size(), back);
  ASSERT_EQ(r.ec, std::errc()) << text;
  EXPECT_EQ(r.ptr, text.data() + text.size()) << text;
  EXPECT_EQ(bitsOf(back), bitsOf(value)) << text;
}

TEST(CharconvCompat, FloatsAsTheStandardWritesThem) {
  const float table[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 0.1f, 1.5f, 512.0f, 9999.0f, -9999.0f, 10000.0f, 12345.0f,
                         100000.0f, 1e6f, 16777216.0f, 3e9f, 1e-7f, 0.001f, 123.456f, 1.0f / 3,
                         std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                         std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  for (float v : table) expectSame(v);
  // Whole numbers and halves about the short path's edge (four digits), then bit patterns of every
  // size and sign.
  for (int i = -12000; i <= 12000; ++i) {
    expectSame(static_cast<float>(i));
    expectSame(static_cast<float>(i) + 0.5f);
  }
  std::uint32_t bits = 12345;
  for (int i = 0; i < 100000; ++i) {
    bits = bits * 1664525u + 1013904223u;
    expectSame(std::bit_cast<float>(bits));
  }
}

TEST(CharconvCompat, DoublesAsTheStandardWritesThem) {
  const double table[] = {0.0, -0.0, 1.0, -2.0, 0.1, 1.0 / 3, 9999.0, 10000.0, 1e21, 1e-300, 4503599627370496.0,
                          std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min()};
  for (double v : table) expectSame(v);
  std::uint64_t bits = 12345;
  for (int i = 0; i < 20000; ++i) {
    bits = bits * 6364136223846793005ull + 1442695040888963407ull;
    expectSame(std::bit_cast<double>(bits));
  }
}

TEST(CharconvCompat, ReadsWhatTheStandardReadsAndRefusesTheRest) {
  struct Case {
    const char* text;
    bool read;
    float value;
    std::size_t used;
  };
  const Case cases[] = {
      {"1", true, 1.0f, 1},     {"-2.5x", true, -2.5f, 4}, {"1e3", true, 1000.0f, 3}, {"+1", false, 0, 0},
      {" 1", false, 0, 0},      {"0x10", true, 0.0f, 1},     {"", false, 0, 0},         {"-", false, 0, 0},
      {"abc", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = c.text;
    float value = 7;
    const std::from_chars_result r = charconv_compat::fromChars(text.data(), text.data() + text.size(), value);
    float standard = 7;
    const std::from_chars_result s = std::from_chars(text.data(), text.data() + text.size(), standard);
    EXPECT_EQ(r.ec == std::errc(), c.read);
    EXPECT_EQ(s.ec == std::errc(), c.read);
    if (c.read) {
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(standard, c.value);
      EXPECT_EQ(static_cast<std::size_t>(r.ptr - text.data()), c.used);
    } else {
      EXPECT_EQ(value, 7.0f);
    }
  }
}

}  // namespace
}  // namespace hz
