/*
 * Parses an XML property list into one flat dictionary and offers typed lookups on it.
 * parsePlist() runs a Reader, whose cursor p_ only moves forward: parse() handles the prologue and
 * the loop over keys, readValue() stores each entry, and the smaller helpers consume tags, text,
 * entities and comments. Each step reports trouble through fail() and returns false, which its
 * callers pass straight up. Tag names are views into the input, so the text must outlive the
 * Reader.
 */
#include "engine/plist.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace hz {

// Integers are widened to double, so magnitudes above 2^53 may be rounded. Text that looks like a
// number is not converted.
double PlistDict::number(std::string_view key, double fallback) const {
  auto it = values.find(key);
  if (it == values.end()) {
    return fallback;
  }
  if (const auto* i = std::get_if<std::int64_t>(&it->second)) {
    return static_cast<double>(*i);
  }
  if (const auto* d = std::get_if<double>(&it->second)) {
    return *d;
  }
  return fallback;
}

std::string PlistDict::string(std::string_view key, std::string fallback) const {
  auto it = values.find(key);
  if (it != values.end()) {
    if (const auto* s = std::get_if<std::string>(&it->second)) {
      return *s;
    }
  }
  return fallback;
}

// A real is not accepted as a truth value and gives the fallback, even when it is 0 or 1.
bool PlistDict::boolean(std::string_view key, bool fallback) const {
  auto it = values.find(key);
  if (it == values.end()) {
    return fallback;
  }
  if (const auto* b = std::get_if<bool>(&it->second)) {
    return *b;
  }
  if (const auto* i = std::get_if<std::int64_t>(&it->second)) {
    return *i != 0;
  }
  return fallback;
}

bool PlistDict::has(std::string_view key) const { return values.find(key) != values.end(); }

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == ':' || c == '.' || c == '-';
}

// Writes one to four bytes by the size of the code point: U+00E9 becomes C3 A9. It checks nothing
// itself; readEntity() has already refused surrogates and values above 0x10FFFF.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Empty is a self-closing tag, which has no closing tag to wait for. The name points into the
// Reader's input.
struct Tag {
  enum Kind { Open, Close, Empty } kind = Open;
  std::string_view name;
};

class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  std::optional<PlistDict> parse();
  const std::string& error() const { return error_; }

 private:
  bool fail(const std::string& message) {
    if (error_.empty()) {
      size_t line = 1;
      for (size_t i = 0; i < p_ && i < s_.size(); ++i) {
        line += s_[i] == '\n';
      }
      error_ = "line " + std::to_string(line) + ": " + message;
    }
    return false;
  }
  bool atEnd() const { return p_ >= s_.size(); }
  // The cursor may equal the input size, where substr() gives an empty view, but must never exceed
  // it, or substr() throws.
  bool startsWith(std::string_view t) const { return s_.substr(p_).starts_with(t); }
  bool skipPast(std::string_view terminator, const char* what);
  bool skipMisc();
  bool skipDoctype();
  bool readTag(Tag& tag);
  bool readText(std::string* out);
  bool readEntity(std::string* out);
  bool expectClose(std::string_view name);
  bool skipElement(std::string_view name);
  bool readValue(const std::string& key, PlistDict& dict);

  std::string_view s_;
  size_t p_ = 0;
  std::string error_;
};

// Moves the cursor just behind the terminator. If there is none, the cursor goes to the end, so
// the message names the last line and not where the construct began.
bool Reader::skipPast(std::string_view terminator, const char* what) {
  const size_t at = s_.find(terminator, p_);
  if (at == std::string_view::npos) {
    p_ = s_.size();
    return fail(std::string("unterminated ") + what);
  }
  p_ = at + terminator.size();
  return true;
}

// Whitespace, comments and processing instructions between tags.
bool Reader::skipMisc() {
  for (;;) {
    while (!atEnd() && isSpace(s_[p_])) {
      ++p_;
    }
    if (startsWith("<!--")) {
      // Steps over the opener first, so that its own dashes cannot be taken for part of the
      // terminator.
      p_ += 4;
      if (!skipPast("-->", "comment")) {
        return false;
      }
    } else if (startsWith("<?")) {
      if (!skipPast("?>", "processing instruction")) {
        return false;
      }
    } else {
      return true;
    }
  }
}

bool Reader::skipDoctype() {
  // Internal subsets nest in brackets and may quote '>'.
  int depth = 0;
  char quote = 0;
  for (; !atEnd(); ++p_) {
    const char c = s_[p_];
    if (quote) {
      // Only the same kind of quote closes a quoted part; the other kind, brackets and '>' inside
      // it are plain text.
      quote = c == quote ? 0 : quote;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']') {
      --depth;
    } else if (c == '>' && depth <= 0) {
      ++p_;
      return true;
    }
  }
  return fail("unterminated <!DOCTYPE>");
}

// Expects the cursor on '<' and leaves it just behind '>'. Comments and declarations have no name
// here and fail as a bad tag, so callers skip them beforehand.
bool Reader::readTag(Tag& tag) {
  if (atEnd()) {
    return fail("unexpected end of file");
  }
  if (s_[p_] != '<') {
    return fail("expected a tag");
  }
  ++p_;
  tag.kind = Tag::Open;
  if (!atEnd() && s_[p_] == '/') {
    tag.kind = Tag::Close;
    ++p_;
  }
  const size_t nameStart = p_;
  while (!atEnd() && isNameChar(s_[p_])) {
    ++p_;
  }
  tag.name = s_.substr(nameStart, p_ - nameStart);
  if (tag.name.empty()) {
    return fail("bad tag");
  }
  // Attributes are skipped; a quoted value may hold '>' or '/'.
  char quote = 0;
  bool slash = false;
  for (; !atEnd(); ++p_) {
    const char c = s_[p_];
    if (quote) {
      quote = c == quote ? 0 : quote;
      continue;
    }
    if (c == '>') {
      ++p_;
      if (slash) {
        if (tag.kind == Tag::Close) {
          return fail("bad closing tag </" + std::string(tag.name) + "/>");
        }
        tag.kind = Tag::Empty;
      }
      return true;
    }
    // A new tag starting inside this one means its '>' is absent; stopping here keeps the error
    // near the place.
    if (c == '<') {
      break;
    }
    // After the name, a closing tag may hold nothing but whitespace.
    if (tag.kind == Tag::Close && !isSpace(c)) {
      return fail("bad closing tag </" + std::string(tag.name) + ">");
    }
    // Set anew for each character outside quotes, so only a slash directly before '>' makes the
    // tag empty.
    slash = c == '/';
    if (c == '"' || c == '\'') {
      quote = c;
    }
  }
  return fail("unterminated tag <" + std::string(tag.name) + ">");
}

bool Reader::readEntity(std::string* out) {
  // Entities are short; looking further would make a run of bad ones quadratic.
  const size_t found = s_.substr(p_, 14).find(';');
  if (found == std::string_view::npos) {
    return fail("bad '&' in text");
  }
  // found counts from the cursor, which stands on '&'; the name lies between that and the
  // semicolon. The window of 14 leaves room for at most 12 characters of name.
  const size_t semi = p_ + found;
  const std::string_view name = s_.substr(p_ + 1, semi - p_ - 1);
  p_ = semi + 1;
  char single = 0;
  if (name == "amp") {
    single = '&';
  } else if (name == "lt") {
    single = '<';
  } else if (name == "gt") {
    single = '>';
  } else if (name == "quot") {
    single = '"';
  } else if (name == "apos") {
    single = '\'';
  }
  if (single) {
    // With no output the entity is still checked, so a bad one inside a skipped element fails the
    // whole parse.
    if (out) {
      *out += single;
    }
    return true;
  }
  if (name.size() < 2 || name[0] != '#') {
    return fail("unknown entity &" + std::string(name) + ";");
  }
  // "#x41" is read as hexadecimal 41 and "#65" as decimal 65; both give 'A'.
  const bool hex = name[1] == 'x' || name[1] == 'X';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  std::uint32_t cp = 0;
  const auto [end, ec] =
      std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
  // The digits must be used up entirely, so "#12z" is refused. Zero, surrogates and values beyond
  // the Unicode range are refused too.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || cp == 0 ||
      cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return fail("bad character reference &" + std::string(name) + ";");
  }
  if (out) {
    appendUtf8(*out, cp);
  }
  return true;
}

// Character data up to the next tag (comments and CDATA sections included); out may be null to skip.
bool Reader::readText(std::string* out) {
  // Stops on the '<' of the next tag without consuming it, ready for readTag(). Text is read only
  // inside an open element, so running out of input is an error.
  while (!atEnd()) {
    const char c = s_[p_];
    if (c == '<') {
      if (startsWith("<!--")) {
        p_ += 4;
        if (!skipPast("-->", "comment")) {
          return false;
        }
        continue;
      }
      if (startsWith("<![CDATA[")) {
        // Nine is the length of the section's opener. skipPast() leaves the cursor behind the
        // three-character terminator, so the content ends at p_ - 3; '&' and '<' within it are
        // copied as they are.
        const size_t from = p_ + 9;
        if (!skipPast("]]>", "CDATA section")) {
          return false;
        }
        if (out) {
          out->append(s_.substr(from, p_ - 3 - from));
        }
        continue;
      }
      return true;
    }
    if (c == '&') {
      if (!readEntity(out)) {
        return false;
      }
      continue;
    }
    if (out) {
      *out += c;
    }
    ++p_;
  }
  return fail("unexpected end of file");
}

// Does not skip whitespace: the cursor must already be on '<', which readText() or skipMisc() sees
// to.
bool Reader::expectClose(std::string_view name) {
  Tag tag;
  if (!readTag(tag)) {
    return false;
  }
  if (tag.kind != Tag::Close || tag.name != name) {
    return fail("expected </" + std::string(name) + ">, found <" +
                (tag.kind == Tag::Close ? "/" : "") + std::string(tag.name) + ">");
  }
  return true;
}

// Skips the rest of an element whose opening tag has been read, however deeply it nests.
bool Reader::skipElement(std::string_view name) {
  // Open elements are kept on an explicit stack instead of by recursion, so deep nesting uses heap
  // memory and cannot exhaust the call stack. Empty tags are never pushed.
  std::vector<std::string_view> open{name};
  while (!open.empty()) {
    if (!readText(nullptr)) {
      return false;
    }
    Tag tag;
    if (!readTag(tag)) {
      return false;
    }
    if (tag.kind == Tag::Open) {
      open.push_back(tag.name);
    } else if (tag.kind == Tag::Close) {
      if (tag.name != open.back()) {
        return fail("expected </" + std::string(open.back()) + ">, found </" + std::string(tag.name) +
                    ">");
      }
      open.pop_back();
    }
  }
  return true;
}

std::string_view trimmed(std::string_view t) {
  while (!t.empty() && isSpace(t.front())) {
    t.remove_prefix(1);
  }
  while (!t.empty() && isSpace(t.back())) {
    t.remove_suffix(1);
  }
  return t;
}

// Starts right behind the key's closing tag and consumes one whole element. Element names it does
// not know are skipped and leave dict untouched, so an earlier value under the same key stays.
bool Reader::readValue(const std::string& key, PlistDict& dict) {
  if (!skipMisc()) {
    return false;
  }
  Tag tag;
  if (!readTag(tag)) {
    return false;
  }
  if (tag.kind == Tag::Close) {
    return fail("key \"" + key + "\" has no value");
  }
  const std::string_view name = tag.name;
  if (name == "true" || name == "false") {
    // Accepts the long form with separate opening and closing tags, with only whitespace, comments
    // or processing instructions between them.
    if (tag.kind == Tag::Open && !(skipMisc() && expectClose(name))) {
      return false;
    }
    // Assigning instead of inserting lets the last of several equal keys win, here and for the
    // other kinds.
    dict.values.insert_or_assign(key, PlistValue(name == "true"));
    return true;
  }
  if (name == "string") {
    std::string text;
    // A self-closing string skips the reading and is stored as an empty one. Whitespace in a
    // string is kept, unlike in numbers.
    if (tag.kind == Tag::Open && !(readText(&text) && expectClose(name))) {
      return false;
    }
    dict.values.insert_or_assign(key, PlistValue(std::move(text)));
    return true;
  }
  if (name == "real" || name == "integer") {
    std::string text;
    if (tag.kind == Tag::Open && !(readText(&text) && expectClose(name))) {
      return false;
    }
    std::string_view t = trimmed(text);
    // std::from_chars does not accept a leading plus, so "+5" is passed on as "5".
    if (!t.empty() && t.front() == '+') {
      t.remove_prefix(1);
    }
    const char* first = t.data();
    const char* last = t.data() + t.size();
    if (name == "integer") {
      std::int64_t v = 0;
      const auto [end, ec] = std::from_chars(first, last, v);
      // Conversion stops at the first character it cannot use: "12abc" parses as 12 but ends
      // before last, and so is refused. A value too large for 64 bits sets ec.
      if (t.empty() || ec != std::errc() || end != last) {
        return fail("bad integer \"" + text + "\" for key \"" + key + "\"");
      }
      dict.values.insert_or_assign(key, PlistValue(v));
    } else {
      double v = 0;
      const auto [end, ec] = std::from_chars(first, last, v);
      // std::from_chars reads "inf" and "nan" as valid doubles, so finiteness needs its own test.
      if (t.empty() || ec != std::errc() || end != last || !std::isfinite(v)) {
        return fail("bad real \"" + text + "\" for key \"" + key + "\"");
      }
      dict.values.insert_or_assign(key, PlistValue(v));
    }
    return true;
  }
  // The next key has arrived where a value was due; skipping it as an unknown kind would silently
  // lose both.
  if (name == "key") {
    return fail("key \"" + key + "\" has no value");
  }
  // A kind of value we do not use: skip it whole.
  return tag.kind == Tag::Empty || skipElement(name);
}

std::optional<PlistDict> Reader::parse() {
  // A UTF-8 byte order mark is three bytes, and is allowed only at the very start.
  if (startsWith("\xEF\xBB\xBF")) {
    p_ += 3;
  }
  if (!skipMisc()) {
    return std::nullopt;
  }
  if (startsWith("<!DOCTYPE")) {
    if (!skipDoctype() || !skipMisc()) {
      return std::nullopt;
    }
  }
  Tag tag;
  // Tested ahead of readTag() to give a clearer message for an input of nothing but whitespace and
  // comments.
  if (atEnd()) {
    fail("empty file, no <plist>");
    return std::nullopt;
  }
  if (!readTag(tag)) {
    return std::nullopt;
  }
  if (tag.kind != Tag::Open || tag.name != "plist") {
    fail("no <plist>");
    return std::nullopt;
  }
  if (!skipMisc()) {
    return std::nullopt;
  }
  if (!readTag(tag)) {
    return std::nullopt;
  }
  // A self-closing dict is accepted and gives an empty dictionary; the loop below is then skipped,
  // as there is no closing tag to find.
  if (tag.name != "dict" || tag.kind == Tag::Close) {
    fail("no <dict> in <plist>");
    return std::nullopt;
  }
  PlistDict dict;
  if (tag.kind == Tag::Open) {
    for (;;) {
      // Each round reads either the closing dict tag, which ends the loop, or a key together with
      // its value. Reaching the end of the input makes readTag() fail, so the loop cannot run on.
      if (!skipMisc() || !readTag(tag)) {
        return std::nullopt;
      }
      if (tag.kind == Tag::Close && tag.name == "dict") {
        break;
      }
      if (tag.name != "key" || tag.kind == Tag::Close) {
        fail("expected <key>, found <" + std::string(tag.kind == Tag::Close ? "/" : "") +
             std::string(tag.name) + ">");
        return std::nullopt;
      }
      std::string key;
      if (tag.kind == Tag::Open && !(readText(&key) && expectClose("key"))) {
        return std::nullopt;
      }
      if (!readValue(key, dict)) {
        return std::nullopt;
      }
    }
  }
  // The dict must be the only element in the plist; another one here fails in expectClose().
  if (!skipMisc() || !expectClose("plist") || !skipMisc()) {
    return std::nullopt;
  }
  if (!atEnd()) {
    fail("content after </plist>");
    return std::nullopt;
  }
  return dict;
}

}  // namespace

// On failure no partial dictionary is returned. error may be null, and is left unchanged on
// success.
std::optional<PlistDict> parsePlist(std::string_view xml, std::string* error) {
  Reader reader(xml);
  auto dict = reader.parse();
  if (!dict && error) {
    *error = reader.error().empty() ? "malformed property list" : reader.error();
  }
  return dict;
}

}  // namespace hz
