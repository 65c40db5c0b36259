// XML property lists of one flat dictionary, as particle description files are written.
//
//   std::string why;
//   if (auto dict = hz::parsePlist(text, &why)) {
//     double life = dict->number("particleLifespan", 1.0);
//     std::string texture = dict->string("textureFileName");
//   } else {
//     hz::log("Could not load particles \"%s\": %s", name, why.c_str());
//   }
//
// Reads an optional <?xml ...?> and <!DOCTYPE ...>, comments anywhere, then <plist><dict> holding
// <key> entries each followed by <real>, <integer>, <string>, <true/> or <false/>. Values of any other
// kind (<array>, <data>, <date>, a nested <dict>) are skipped whole and their keys left out. A repeated
// key keeps its last value. Anything malformed (unclosed or mismatched tags, a key without a value, a bad
// number, a truncated file, no <plist> or <dict>) gives nullopt and a message with the line number.
// The reader is iterative and linear in the input, whatever its nesting.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace hz {

using PlistValue = std::variant<bool, std::int64_t, double, std::string>;

class PlistDict {
 public:
  std::map<std::string, PlistValue, std::less<>> values;

  // An <integer> or <real>; the fallback for a missing key or another type.
  double number(std::string_view key, double fallback) const;
  // A <string>; the fallback otherwise.
  std::string string(std::string_view key, std::string fallback = {}) const;
  // <true/>/<false/>, or an <integer> (0 is false, anything else true); the fallback otherwise.
  bool boolean(std::string_view key, bool fallback) const;
  bool has(std::string_view key) const;
};

std::optional<PlistDict> parsePlist(std::string_view xml, std::string* error);

}  // namespace hz
