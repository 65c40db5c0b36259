#include "engine/json.h"

#include <charconv>
#include <cmath>

#include "engine/utf8.h"

namespace hz {

void appendJsonString(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      // Whole UTF-8 sequences pass through; every byte that starts none becomes U+FFFD.
      const std::size_t n = utf8Length(s.substr(i));
      if (n == 0) {
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out.append(s.substr(i, n));
        i += n;
      }
      continue;
    }
    ++i;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

void JsonWriter::separate() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) {
      out_ += ',';
    }
    first_.back() = false;
  }
}

void JsonWriter::open(char bracket) {
  separate();
  out_ += bracket;
  first_.push_back(true);
}

void JsonWriter::close(char bracket) {
  out_ += bracket;
  if (!first_.empty()) {
    first_.pop_back();
  }
  afterKey_ = false;
}

JsonWriter& JsonWriter::beginObject() {
  open('{');
  return *this;
}

JsonWriter& JsonWriter::endObject() {
  close('}');
  return *this;
}

JsonWriter& JsonWriter::beginArray() {
  open('[');
  return *this;
}

JsonWriter& JsonWriter::endArray() {
  close(']');
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  separate();
  appendJsonString(out_, name);
  out_ += ':';
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view s) {
  separate();
  appendJsonString(out_, s);
  return *this;
}

JsonWriter& JsonWriter::value(const char* s) {
  return s ? value(std::string_view(s)) : null();
}

JsonWriter& JsonWriter::value(bool b) { return raw(b ? "true" : "false"); }

JsonWriter& JsonWriter::value(std::int64_t n) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, n);
  return raw(std::string_view(buf, static_cast<size_t>(res.ptr - buf)));
}

JsonWriter& JsonWriter::value(std::uint64_t n) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, n);
  return raw(std::string_view(buf, static_cast<size_t>(res.ptr - buf)));
}

JsonWriter& JsonWriter::value(int n) { return value(static_cast<std::int64_t>(n)); }

JsonWriter& JsonWriter::value(unsigned n) { return value(static_cast<std::uint64_t>(n)); }

JsonWriter& JsonWriter::value(double d) {
  if (!std::isfinite(d)) {
    return null();
  }
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, d);
  return raw(std::string_view(buf, static_cast<size_t>(res.ptr - buf)));
}

JsonWriter& JsonWriter::value(float f) {
  if (!std::isfinite(f)) {
    return null();
  }
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, f);
  return raw(std::string_view(buf, static_cast<size_t>(res.ptr - buf)));
}

JsonWriter& JsonWriter::null() { return raw("null"); }

JsonWriter& JsonWriter::raw(std::string_view json) {
  separate();
  out_ += json;
  return *this;
}

void JsonWriter::clear() {
  out_.clear();
  first_.clear();
  afterKey_ = false;
}

std::vector<std::string> splitCommand(std::string_view line, std::size_t maxArgs, std::size_t* words) {
  std::vector<std::string> args;
  std::size_t count = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t i = 0;
  while (i < line.size()) {
    if (blank(line[i])) {
      ++i;
      continue;
    }
    // Past maxArgs the words are only counted.
    const bool keep = args.size() < maxArgs;
    std::string arg;
    if (line[i] == '"') {
      ++i;
      while (i < line.size() && line[i] != '"') {
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
          ++i;
        }
        if (keep) arg += line[i];
        ++i;
      }
      ++i;  // The closing quote
    } else {
      while (i < line.size() && !blank(line[i])) {
        if (keep) arg += line[i];
        ++i;
      }
    }
    ++count;
    if (keep) args.push_back(std::move(arg));
  }
  if (words) *words = count;
  return args;
}

}  // namespace hz
