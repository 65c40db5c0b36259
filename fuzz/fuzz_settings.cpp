// Settings reader: any bytes either parse or are refused with a reason; what parses writes back to a
// text that parses to the same values bit for bit, and Settings::load over the bytes agrees with parse.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/log.h"
#include "engine/settings.h"

namespace {

using Values = std::map<std::string, hz::Settings::Value, std::less<>>;

bool same(const hz::Settings::Value& a, const hz::Settings::Value& b) {
  if (a.index() != b.index()) return false;
  if (const auto* fa = std::get_if<float>(&a)) {
    const float fb = std::get<float>(b);
    // A NaN's payload need not survive the text form; its being NaN (and its sign) must.
    if (std::isnan(*fa) || std::isnan(fb)) return std::isnan(*fa) && std::isnan(fb) && std::signbit(*fa) == std::signbit(fb);
    return std::bit_cast<std::uint32_t>(*fa) == std::bit_cast<std::uint32_t>(fb);
  }
  return std::get<bool>(a) == std::get<bool>(b);
}

bool same(const Values& a, const Values& b) {
  if (a.size() != b.size()) return false;
  for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
    if (ia->first != ib->first || !same(ia->second, ib->second)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hz::setLogSink([](std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string why;
  const auto parsed = hz::Settings::parse(text, &why);

  hz::Settings store(std::make_unique<hz::MemorySettingsStorage>(text));
  store.load();

  if (!parsed) {
    if (why.empty() || !store.values().empty()) std::abort();
    return 0;
  }
  if (!same(*parsed, store.values())) std::abort();
  const std::string written = hz::Settings::serialize(*parsed);
  const auto again = hz::Settings::parse(written, &why);
  if (!again || !same(*parsed, *again)) std::abort();
  if (hz::Settings::serialize(*again) != written) std::abort();
  return 0;
}
