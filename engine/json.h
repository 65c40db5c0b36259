// A small JSON writer and the command-line splitter of the automation protocol.
//
//   hz::JsonWriter w;
//   w.beginObject().key("ok").value(true).key("pos").beginArray().value(1.5).value(2).endArray();
//   w.endObject();
//   puts(w.str().c_str());                    // {"ok":true,"pos":[1.5,2]}
//
//   hz::splitCommand("tapnode \"Play button\"")  // {"tapnode", "Play button"}
//
// Commas go in by themselves. Strings are escaped (quote, backslash, control characters as \u00XX, plus
// \n \r \t \b \f); well-formed UTF-8 passes through and every byte that is not part of a well-formed
// sequence becomes U+FFFD, so the output is always valid UTF-8 JSON whatever bytes came in. Numbers are written deterministically in
// their shortest form that reads back exactly (std::to_chars): a double 1.0 is "1", 0.1 is "0.1", 1e21
// is "1e+21"; a float is written in its own shortest form (0.1f is "0.1"). NaN and infinities are null.
// The writer trusts its caller to nest properly and to give every object value a key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hz {

class JsonWriter {
 public:
  JsonWriter& beginObject();
  JsonWriter& endObject();
  JsonWriter& beginArray();
  JsonWriter& endArray();
  JsonWriter& key(std::string_view name);
  JsonWriter& value(std::string_view s);
  JsonWriter& value(const char* s);
  JsonWriter& value(bool b);
  JsonWriter& value(std::int64_t n);
  JsonWriter& value(std::uint64_t n);
  JsonWriter& value(int n);
  JsonWriter& value(unsigned n);
  JsonWriter& value(double d);
  JsonWriter& value(float f);
  JsonWriter& null();
  // A value that is already JSON text, inserted as it stands.
  JsonWriter& raw(std::string_view json);

  const std::string& str() const { return out_; }
  void clear();

 private:
  void separate();
  void open(char bracket);
  void close(char bracket);

  std::string out_;
  std::vector<bool> first_;  // Per open container: nothing written in it yet
  bool afterKey_ = false;
};

// Appends s to out as a quoted JSON string.
void appendJsonString(std::string& out, std::string_view s);

// Splits a protocol line at spaces and tabs. An argument that starts with a double quote runs to the
// next unescaped double quote (\" and \\ are the escapes), so it may hold spaces; an unclosed quote
// runs to the end of the line. At most maxArgs arguments are kept; *words (if given) gets how many the
// line holds.
std::vector<std::string> splitCommand(std::string_view line, std::size_t maxArgs = std::size_t(-1),
                                      std::size_t* words = nullptr);

}  // namespace hz
