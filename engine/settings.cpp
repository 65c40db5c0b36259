/*
 * Keeps typed values in a sorted map and moves them to and from storage as one text. load() reads
 * that text and hands it to parse(), which either returns a complete new map or refuses it;
 * flush() serializes the whole map again and writes it. The setters change memory only, so nothing
 * reaches storage until flush(). Both directions use the same header_, so a store reads back what
 * it wrote.
 */
#include "engine/settings.h"

#include <charconv>

#include "engine/log.h"

namespace hz {

// ---- Storage -------------------------------------------------------------------------------------

bool MemorySettingsStorage::write(std::string_view content) {
  // A refused write leaves the old content and the write count as they were.
  if (failWrites_) {
    return false;
  }
  content_ = std::string(content);
  ++writes_;
  return true;
}

// ---- Text form -----------------------------------------------------------------------------------

std::string Settings::serialize(const std::map<std::string, Value, std::less<>>& values, std::string_view header) {
  std::string out(header);
  out += '\n';
  for (const auto& [key, value] : values) {
    out += std::holds_alternative<float>(value) ? "f " : "b ";
    // The length counts bytes and lets parse() step over the key without scanning it, so a key may
    // hold spaces, colons or newlines.
    out += std::to_string(key.size());
    out += ':';
    out += key;
    out += ' ';
    if (const auto* f = std::get_if<float>(&value)) {
      char buf[64];
      const auto res = std::to_chars(buf, buf + sizeof buf, *f);
      // to_chars writes no terminating zero, so the text ends at res.ptr.
      out.append(buf, res.ptr);
    } else {
      out += std::get<bool>(value) ? "true" : "false";
    }
    out += '\n';
  }
  out += "end " + std::to_string(values.size()) + "\n";
  return out;
}

std::optional<std::map<std::string, Settings::Value, std::less<>>> Settings::parse(
    std::string_view text, std::string* error, std::string_view header) {
  auto fail = [&](std::string why) -> std::optional<std::map<std::string, Value, std::less<>>> {
    if (error) {
      *error = std::move(why);
    }
    return std::nullopt;
  };
  // Checking for the newline straight after the header refuses a longer one: "settings 10" does
  // not pass for "settings 1".
  if (!text.starts_with(header) || text.substr(header.size(), 1) != "\n") {
    return fail("no \"" + std::string(header) + "\" header");
  }
  size_t p = header.size() + 1;
  std::map<std::string, Value, std::less<>> values;
  // Reads a decimal count and leaves `at` just past its terminator. Signs, blanks, overflow and a
  // missing terminator all fail, with `at` unmoved.
  auto readCount = [&](size_t& at, char terminator, size_t& n) {
    const char* first = text.data() + at;
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, n);
    if (ec != std::errc() || end == first || end == last || *end != terminator) {
      return false;
    }
    at = static_cast<size_t>(end - text.data()) + 1;
    return true;
  };
  for (;;) {
    if (p >= text.size()) {
      return fail("cut short: no \"end\" line");
    }
    if (text.substr(p).starts_with("end ")) {
      size_t at = p + 4, count = 0;
      if (!readCount(at, '\n', count)) {
        return fail("bad \"end\" line");
      }
      if (count != values.size()) {
        return fail("entry count does not match the \"end\" line");
      }
      if (at != text.size()) {
        return fail("content after the \"end\" line");
      }
      return values;
    }
    const char type = text[p];
    if ((type != 'f' && type != 'b') || p + 1 >= text.size() || text[p + 1] != ' ') {
      return fail("bad entry line");
    }
    // In "f 11:MusicVolume 0.5", counting from the start of the line, the length is at 2, the key
    // at 5, the space after it at 16 and the value at 17.
    size_t at = p + 2, keyLength = 0;
    // Comparing with the bytes left, rather than adding to `at`, keeps a huge length from wrapping
    // around.
    if (!readCount(at, ':', keyLength) || keyLength > text.size() - at) {
      return fail("bad key length");
    }
    std::string key(text.substr(at, keyLength));
    at += keyLength;
    if (at >= text.size() || text[at] != ' ') {
      return fail("bad entry line");
    }
    ++at;
    // Searched from after the key, so a newline inside the key does not end the entry.
    const size_t eol = text.find('\n', at);
    if (eol == std::string_view::npos) {
      return fail("cut short in an entry");
    }
    const std::string_view valueText = text.substr(at, eol - at);
    Value value;
    if (type == 'f') {
      float f = 0;
      const auto [end, ec] = std::from_chars(valueText.data(), valueText.data() + valueText.size(), f);
      // The number must fill the whole value: "0.5x" stops early and is refused.
      if (valueText.empty() || ec != std::errc() || end != valueText.data() + valueText.size()) {
        return fail("bad number for \"" + key + "\"");
      }
      value = f;
    } else if (valueText == "true" || valueText == "false") {
      value = valueText == "true";
    } else {
      return fail("bad bool for \"" + key + "\"");
    }
    if (!values.emplace(std::move(key), value).second) {
      return fail("a key appears twice");
    }
    p = eol + 1;
  }
}

// ---- Store ---------------------------------------------------------------------------------------

Settings::Settings(std::unique_ptr<SettingsStorage> storage, std::string header)
    : storage_(std::move(storage)), header_(std::move(header)) {}

void Settings::load() {
  // Cleared first, so missing or refused text leaves an empty store, not the earlier values.
  values_.clear();
  const std::optional<std::string> text = storage_->read();
  if (!text) {
    return;
  }
  std::string why;
  if (auto parsed = parse(*text, &why, header_)) {
    values_ = std::move(*parsed);
  } else {
    log("Settings are unreadable (%s); starting with empty settings", why.c_str());
  }
}

void Settings::setFloat(std::string_view key, float value) {
  values_.insert_or_assign(std::string(key), Value(value));
}

float Settings::getFloat(std::string_view key, float fallback) const {
  auto it = values_.find(key);
  if (it != values_.end()) {
    if (const auto* f = std::get_if<float>(&it->second)) {
      return *f;
    }
  }
  return fallback;
}

void Settings::setBool(std::string_view key, bool value) {
  values_.insert_or_assign(std::string(key), Value(value));
}

bool Settings::getBool(std::string_view key, bool fallback) const {
  auto it = values_.find(key);
  if (it != values_.end()) {
    if (const auto* b = std::get_if<bool>(&it->second)) {
      return *b;
    }
  }
  return fallback;
}

bool Settings::flush() {
  ++flushes_;
  // A failed write leaves values_ intact, so a later flush() can try again.
  if (storage_->write(serialize(values_, header_))) {
    return true;
  }
  const std::string why = storage_->lastError();
  log("Could not save settings: %s", why.empty() ? "write failed" : why.c_str());
  return false;
}

}  // namespace hz
