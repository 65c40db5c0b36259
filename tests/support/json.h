// A small JSON reader for tests: parses a protocol reply into a tree that tests can walk.
//
//   Json j = Json::parse(R"({"ok":true,"nodes":[{"name":"a"}]})");
//   EXPECT_TRUE(j["ok"].boolean());
//   EXPECT_EQ(j["nodes"][0]["name"].str(), "a");
//
// Throws std::runtime_error on malformed text. Missing keys and indexes give a null value.
#pragma once

#include <charconv>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace testjson {

// Parses by recursive descent: parse() starts one cursor at zero and passes it by reference
// through parseValue, which picks the kind of value from its first character and calls itself for
// array elements and object members. On success each helper leaves the cursor just past what it
// consumed, so the next step starts there. The finished tree is read through const accessors that
// answer with an empty, zero or null value when the type does not match, so lookups can be chained
// without checks.
class Json {
 public:
  enum class Type { Null, Bool, Number, String, Array, Object };

  static Json parse(std::string_view text) {
    std::size_t i = 0;
    Json j = parseValue(text, i);
    skip(text, i);
    // parseValue stops after one complete value, so "1 2" yields 1, leaves the cursor on the 2 and
    // throws here.
    if (i != text.size()) throw std::runtime_error("trailing text in JSON");
    return j;
  }

  Type type() const { return type_; }
  bool isNull() const { return type_ == Type::Null; }
  // Also false for a value that is not a Bool; has() or type() tells a missing key from a false
  // one.
  bool boolean() const { return type_ == Type::Bool && b_; }
  double num() const { return type_ == Type::Number ? n_ : 0; }
  // The cast drops the fraction, so 2.9 gives 2.
  int integer() const { return static_cast<int>(num()); }
  const std::string& str() const { return s_; }
  // Outside arrays this counts object members; o_ stays empty for the other types, so a string or
  // a number gives 0.
  std::size_t size() const { return type_ == Type::Array ? a_.size() : o_.size(); }
  const std::vector<Json>& items() const { return a_; }
  const std::map<std::string, Json>& members() const { return o_; }
  bool has(const std::string& k) const { return o_.count(k) > 0; }

  const Json& operator[](const std::string& k) const {
    auto it = o_.find(k);
    return it == o_.end() ? null() : it->second;
  }
  const Json& operator[](const char* k) const { return (*this)[std::string(k)]; }
  const Json& operator[](std::size_t i) const { return i < a_.size() ? a_[i] : null(); }
  // Takes literal indexes: without an int overload j[0] would be ambiguous, as 0 converts both to
  // size_t and to a null pointer. A negative index wraps to a huge size_t and gives the null
  // value.
  const Json& operator[](int i) const { return (*this)[static_cast<std::size_t>(i)]; }

 private:
  static const Json& null() {
    // Static, so the reference handed out by a failed lookup stays valid and a further [] can be
    // applied to it.
    static const Json n;
    return n;
  }
  static void skip(std::string_view t, std::size_t& i) {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\n' || t[i] == '\r' || t[i] == '\t')) ++i;
  }
  static void expect(std::string_view t, std::size_t& i, std::string_view word) {
    // substr clamps at the end of the text, so a cut-off "tru" compares unequal and throws.
    if (t.substr(i, word.size()) != word) throw std::runtime_error("bad JSON literal");
    i += word.size();
  }
  static std::string parseString(std::string_view t, std::size_t& i) {
    if (t[i] != '"') throw std::runtime_error("expected a JSON string");
    ++i;
    std::string out;
    while (i < t.size() && t[i] != '"') {
      char c = t[i++];
      if (c != '\\') {
        out += c;
        continue;
      }
      // A backslash as the last character leaves the loop with i at the end, which the check below
      // reports as unterminated.
      if (i >= t.size()) break;
      char e = t[i++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          unsigned cp = 0;
          std::from_chars(t.data() + i, t.data() + i + 4, cp, 16);
          i += 4;
          if (cp < 0x80) {
            out += static_cast<char>(cp);
          } else if (cp < 0x800) {
            // Two bytes carry 5 + 6 bits: 00E9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
          } else {
            // Three bytes carry 4 + 6 + 6 bits: 2019 gives E2 80 99.
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
          }
          break;
        }
        // An escaped quote, backslash or slash stands for itself.
        default: out += e;
      }
    }
    if (i >= t.size()) throw std::runtime_error("unterminated JSON string");
    ++i;
    return out;
  }
  static Json parseValue(std::string_view t, std::size_t& i) {
    skip(t, i);
    if (i >= t.size()) throw std::runtime_error("unexpected end of JSON");
    Json j;
    const char c = t[i];
    if (c == '{') {
      j.type_ = Type::Object;
      ++i;
      skip(t, i);
      if (t[i] == '}') {
        ++i;
        return j;
      }
      for (;;) {
        skip(t, i);
        std::string k = parseString(t, i);
        skip(t, i);
        if (t[i] != ':') throw std::runtime_error("expected ':' in JSON");
        ++i;
        // A repeated key overwrites the earlier value, so the last one wins.
        j.o_[k] = parseValue(t, i);
        skip(t, i);
        if (t[i] == ',') {
          ++i;
          continue;
        }
        if (t[i] == '}') {
          ++i;
          return j;
        }
        throw std::runtime_error("expected ',' or '}' in JSON");
      }
    }
    if (c == '[') {
      j.type_ = Type::Array;
      ++i;
      skip(t, i);
      if (t[i] == ']') {
        ++i;
        return j;
      }
      for (;;) {
        j.a_.push_back(parseValue(t, i));
        skip(t, i);
        if (t[i] == ',') {
          ++i;
          continue;
        }
        if (t[i] == ']') {
          ++i;
          return j;
        }
        throw std::runtime_error("expected ',' or ']' in JSON");
      }
    }
    if (c == '"') {
      j.type_ = Type::String;
      j.s_ = parseString(t, i);
      return j;
    }
    if (c == 't') {
      expect(t, i, "true");
      j.type_ = Type::Bool;
      j.b_ = true;
      return j;
    }
    if (c == 'f') {
      expect(t, i, "false");
      j.type_ = Type::Bool;
      return j;
    }
    if (c == 'n') {
      expect(t, i, "null");
      return j;
    }
    // Any other first character is tried as a number, so the "]" in [1,] ends in the number error.
    j.type_ = Type::Number;
    // from_chars ignores the locale and returns where it stopped; a value out of range, such as
    // 1e999, sets ec too.
    auto [p, ec] = std::from_chars(t.data() + i, t.data() + t.size(), j.n_);
    if (ec != std::errc()) throw std::runtime_error("bad JSON number");
    i = static_cast<std::size_t>(p - t.data());
    return j;
  }

  Type type_ = Type::Null;
  bool b_ = false;
  double n_ = 0;
  std::string s_;
  std::vector<Json> a_;
  std::map<std::string, Json> o_;
};

}  // namespace testjson
