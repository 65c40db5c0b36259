// bankJson: exact layout and escaping on small hand-made banks, and a full read-back of the shipped bank.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bank/BankJson.h"
#include "bank/QuestionBank.h"
#include "tests/bank/BankTestSupport.h"

namespace {

// Builds small banks by hand in the global sequences, compares the text of bankJson() with exact
// expected strings, then reads the JSON of the loaded bank back and compares it with the same
// globals. The fixture empties the globals before and after each test, so rows added by one test
// do not reach the next. The read-back runs through JsonReader, which turns the text into a tree
// of Json values that the last test walks slot by slot and row by row.
class BankJson : public banktest::EmptyBank {
 protected:
  // Pushes to all six sequences together, because a row is complete only when each of them has an
  // entry at its index. The level is used as an index without a check, so callers must stay within
  // 0..19.
  static void addRow(std::size_t level, const std::string& q, const std::string& a, const std::string& b,
                     const std::string& c, const std::string& d, int32_t right) {
    Question[level].push_back(q);
    QuestionAnswerA[level].push_back(a);
    QuestionAnswerB[level].push_back(b);
    QuestionAnswerC[level].push_back(c);
    QuestionAnswerD[level].push_back(d);
    RightAnswerIndex[level].push_back(right);
  }
};

// Each slot carries its own leading comma, so the result must follow a slot that is already
// written: "[]" plus emptySlots(19) makes 20 slots.
std::string emptySlots(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += ",[]";
  return out;
}

TEST_F(BankJson, EmptyBankListsTwentyEmptySlots) {
  EXPECT_EQ(bankJson(), "{\"levels\":[[]" + emptySlots(19) + "]}");
}

TEST_F(BankJson, RowsAreListedPerSlotInOrder) {
  addRow(0, "First?", "a", "b", "c", "d", 1);
  addRow(0, "Second?", "e", "f", "g", "h", 3);
  addRow(19, "Last slot?", "1", "2", "3", "4", 0);
  // Slot 0 holds two rows, 18 empty slots follow, and slot 19 holds the last row: 1 + 18 + 1 = 20.
  EXPECT_EQ(bankJson(),
            "{\"levels\":[[{\"q\":\"First?\",\"a\":[\"a\",\"b\",\"c\",\"d\"],\"right\":1},"
            "{\"q\":\"Second?\",\"a\":[\"e\",\"f\",\"g\",\"h\"],\"right\":3}]" +
                emptySlots(18) + ",[{\"q\":\"Last slot?\",\"a\":[\"1\",\"2\",\"3\",\"4\"],\"right\":0}]]}");
}

TEST_F(BankJson, EscapesQuotesBackslashesAndControlCharactersAndPassesUtf8Through) {
  struct Case {
    std::string text;
    std::string json;
  };
  // The NUL case passes its length of 5 because construction from a plain literal would stop at
  // the zero byte. The byte 0x7F is expected unescaped, as are the UTF-8 bytes and the slash.
  const Case cases[] = {
      {"Say \"hi\"", "\"Say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"tab\there", "\"tab\\there\""},
      {"new\nline\r", "\"new\\nline\\r\""},
      {"\b\f", "\"\\b\\f\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
      {"\x01\x1f\x7f", "\"\\u0001\\u001f\x7f\""},
      {"India\xE2\x80\x99s \xE2\x80\x94 / DNB ", "\"India\xE2\x80\x99s \xE2\x80\x94 / DNB \""},
      {"", "\"\""},
  };
  for (const Case& c : cases) {
    // SetUp runs once per test, not once per case, so without this the rows of earlier cases would
    // pile up in slot 2.
    banktest::clearBank();
    addRow(2, c.text, c.text, "b", "c", c.text, 2);
    // The text stands as question, option A and option D, so the escaping is checked in both
    // places. Two empty slots before slot 2 and 17 after it make 20.
    EXPECT_EQ(bankJson(), "{\"levels\":[[],[],[{\"q\":" + c.json + ",\"a\":[" + c.json + ",\"b\",\"c\"," + c.json +
                              "],\"right\":2}]" + emptySlots(17) + "]}")
        << "text: " << c.text;
  }
}

// After the extra pushes the question and A sequences hold two entries and the other four hold
// one, so only row 0 is complete.
TEST_F(BankJson, LevelWithUnequalSequencesListsOnlyCompleteRows) {
  addRow(4, "Complete?", "a", "b", "c", "d", 0);
  Question[4].push_back("Dangling question without options?");
  QuestionAnswerA[4].push_back("only A");
  const std::string json = bankJson();
  EXPECT_NE(json.find("Complete?"), std::string::npos);
  EXPECT_EQ(json.find("Dangling"), std::string::npos);
}

// A small JSON reader, enough to read the bank back.
struct Json {
  // Tells which of the members below is filled; the others keep their defaults.
  enum Kind { Null, Number, String, Array, Object } kind = Null;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> fields;
};

// Recursive descent over the bytes, with value() calling itself for nested arrays and objects. It
// accepts no whitespace between tokens and no true, false or null, and it reports bad input by
// throwing.
class JsonReader {
 public:
  explicit JsonReader(const std::string& s) : s_(s) {}
  Json document() {
    Json v = value();
    if (pos_ != s_.size()) throw std::runtime_error("trailing bytes at " + std::to_string(pos_));
    return v;
  }

 private:
  // The end of the text reads as '\0', which matches no token, so truncated input ends in one of
  // the throwing branches instead of a read past the end.
  char peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
  void expect(char c) {
    if (peek() != c) throw std::runtime_error(std::string("expected ") + c + " at " + std::to_string(pos_));
    ++pos_;
  }
  Json value() {
    Json v;
    char c = peek();
    if (c == '"') {
      v.kind = Json::String;
      v.text = string();
    } else if (c == '[') {
      v.kind = Json::Array;
      ++pos_;
      // An empty array must be caught here, since value() would throw on ']'. For the same reason
      // a trailing comma is rejected.
      if (peek() != ']') {
        while (true) {
          v.items.push_back(value());
          if (peek() != ',') break;
          ++pos_;
        }
      }
      expect(']');
    } else if (c == '{') {
      v.kind = Json::Object;
      ++pos_;
      if (peek() != '}') {
        while (true) {
          std::string key = string();
          expect(':');
          v.fields[key] = value();
          if (peek() != ',') break;
          ++pos_;
        }
      }
      expect('}');
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      v.kind = Json::Number;
      std::size_t start = pos_;
      // Steps over the first character unconditionally because it may be the minus sign. Only
      // integers are read: in "1.5" the number ends at 1 and the dot fails the next check.
      ++pos_;
      while (peek() >= '0' && peek() <= '9') ++pos_;
      v.number = std::stod(s_.substr(start, pos_ - start));
    } else {
      throw std::runtime_error("unexpected byte at " + std::to_string(pos_));
    }
    return v;
  }
  std::string string() {
    expect('"');
    std::string out;
    while (true) {
      if (pos_ >= s_.size()) throw std::runtime_error("unterminated string");
      char c = s_[pos_++];
      if (c == '"') return out;
      // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and
      // count as control characters.
      if (static_cast<unsigned char>(c) < 0x20) throw std::runtime_error("raw control character in string");
      if (c != '\\') {
        out += c;
        continue;
      }
      char e = s_.at(pos_++);
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp = std::stoul(s_.substr(pos_, 4), nullptr, 16);
          pos_ += 4;
          // One char is appended per escape, which is correct UTF-8 only below 0x80.
          if (cp >= 0x80) throw std::runtime_error("bank escapes only control characters");
          out += static_cast<char>(cp);
          break;
        }
        default: throw std::runtime_error("bad escape");
      }
    }
  }

  // Held by reference, so the text must outlive the reader.
  const std::string& s_;
  std::size_t pos_ = 0;
};

class BankJsonOfShippedBank : public banktest::LoadedBank {};

TEST_F(BankJsonOfShippedBank, ReadsBackAsTheGameHoldsIt) {
  const std::string json = bankJson();
  Json doc;
  ASSERT_NO_THROW(doc = JsonReader(json).document());
  ASSERT_EQ(doc.kind, Json::Object);
  ASSERT_EQ(doc.fields.size(), 1u);
  // If the single field had another name, operator[] would insert a Null value here and the kind
  // check below would fail.
  const Json& levels = doc.fields["levels"];
  ASSERT_EQ(levels.kind, Json::Array);
  ASSERT_EQ(levels.items.size(), 20u);
  std::size_t rows = 0;
  for (std::size_t level = 0; level < 20; ++level) {
    const Json& slot = levels.items[level];
    ASSERT_EQ(slot.kind, Json::Array);
    ASSERT_EQ(slot.items.size(), Question[level].size()) << "slot " << level;
    for (std::size_t i = 0; i < slot.items.size(); ++i) {
      const Json& row = slot.items[i];
      ASSERT_EQ(row.kind, Json::Object);
      ASSERT_EQ(row.fields.size(), 3u);
      EXPECT_EQ(row.fields.at("q").text, Question[level][i]);
      const Json& a = row.fields.at("a");
      ASSERT_EQ(a.items.size(), 4u);
      for (int p = 0; p < 4; ++p) EXPECT_EQ(a.items[p].text, banktest::option(level, i, p));
      EXPECT_EQ(row.fields.at("right").number, RightAnswerIndex[level][i]);
      ++rows;
    }
  }
  // Comparing with the globals alone would also pass if both sides were empty, so the total is
  // pinned as well.
  EXPECT_EQ(rows, banktest::kTotalRows);
}

}  // namespace
