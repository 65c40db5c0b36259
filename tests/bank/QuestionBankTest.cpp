// The loaded bank: shape, fill order, the fixed rows, and the content rules a program can check.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bank/QuestionBank.h"
#include "tests/bank/BankTestSupport.h"
#include "tests/support/utf8.h"

namespace {

using banktest::kRowsPerLevel;
using banktest::kTotalRows;
using banktest::option;

// Checks the bank as setQuestionAnswer leaves it in the globals, with the fixture reloading it for
// each test. Some tests pin the shape, the fixed rows and the effect of a second load; others walk
// the rows and apply content rules. Those rules rest on helpers in this file: textProblem for
// length, encoding and blanks, and words, pointsAt and giveaway for questions that reveal their
// answer. The decoder and the giveaway search have tests of their own on hand-made cases, which
// don't need the loaded bank.
class QuestionBank : public banktest::LoadedBank {};

// The sequences are parallel, so one missing entry would shift the options or answers of the rows
// after it. Adding or removing a row means changing both kRowsPerLevel and kTotalRows, whose
// agreement is checked at the end.
TEST_F(QuestionBank, LevelsHoldTheirRowCountsInAllSixSequences) {
  std::size_t total = 0;
  for (std::size_t level = 0; level < kRowsPerLevel.size(); ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    EXPECT_EQ(Question[level].size(), kRowsPerLevel[level]);
    EXPECT_EQ(QuestionAnswerA[level].size(), kRowsPerLevel[level]);
    EXPECT_EQ(QuestionAnswerB[level].size(), kRowsPerLevel[level]);
    EXPECT_EQ(QuestionAnswerC[level].size(), kRowsPerLevel[level]);
    EXPECT_EQ(QuestionAnswerD[level].size(), kRowsPerLevel[level]);
    EXPECT_EQ(RightAnswerIndex[level].size(), kRowsPerLevel[level]);
    total += Question[level].size();
  }
  EXPECT_EQ(total, kTotalRows);
}

// There are 20 slots but only levels 0 to 14 have content. PreGeneratedQuestion must be empty in
// all 20, since loading the bank is not meant to select questions.
TEST_F(QuestionBank, UnusedSlotsAndSelectionListsStayEmpty) {
  for (std::size_t level = 15; level < 20; ++level) {
    SCOPED_TRACE("slot " + std::to_string(level));
    EXPECT_TRUE(Question[level].empty());
    EXPECT_TRUE(QuestionAnswerA[level].empty());
    EXPECT_TRUE(QuestionAnswerB[level].empty());
    EXPECT_TRUE(QuestionAnswerC[level].empty());
    EXPECT_TRUE(QuestionAnswerD[level].empty());
    EXPECT_TRUE(RightAnswerIndex[level].empty());
  }
  for (std::size_t level = 0; level < 20; ++level) {
    EXPECT_TRUE(PreGeneratedQuestion[level].empty()) << "slot " << level;
  }
}

TEST_F(QuestionBank, EveryRightIndexNamesAnOption) {
  for (std::size_t level = 0; level < 20; ++level) {
    for (std::size_t i = 0; i < RightAnswerIndex[level].size(); ++i) {
      EXPECT_GE(RightAnswerIndex[level][i], 0) << level << "," << i;
      EXPECT_LE(RightAnswerIndex[level][i], 3) << level << "," << i;
    }
  }
}

struct SampleRow {
  std::size_t level;
  std::size_t index;
  const char* question;
  const char* options[4];
  int32_t right;
};

// The fixed rows, with the multi-byte characters spelt out as bytes: ’ is E2 80 99, — is E2 80 94.
const SampleRow kSamples[] = {
    {0, 0, "When were the first widely accepted laws of cricket brought out?", {"1777", "1745", "1744", "1765"}, 2},
    {0, 1, "Which measurement in cricket has remained unchanged since 1744?",
     {"Length of the pitch, 22 yards.", "Length of the pitch, 21 yards.", "Length of the pitch, 20 yards.",
      "Length of the pitch, 23 yards."},
     0},
    {0, 10, "Standard cricket bats are made of\xE2\x80\x94", {"Pine wood", "Rose wood", "Teak wood", "Willow wood"}, 3},
    {0, 23, "Who hit the winning runs in India\xE2\x80\x99s famous NatWest final victory against England in 2002?",
     {"Zidare Vida", "Vevazavuz Ivoze", "Rorizava Dezo", "Daravoz Odada"}, 0},
    {9, 1, "Who hit the winning runs in India\xE2\x80\x99s famous NatWest final victory against England in 2002?",
     {"Zidare Vida", "Vevazavuz Ivoze", "Rorizava Dezo", "Daravoz Odada"}, 0},
    {9, 4, "Whom did Vozi Zevuruv hit for six sixes in an over?",
     {"Virez Eru", "Rozozi Vezuza", "Rorezud Idavozav", "Dido Davedive"}, 0},
    {14, 14, "How many runs did M.Dezo score in his ODI debut?", {"DNB ", "15", "0", "99"}, 0},
    {14, 15, "How many runs did VOD Izezid score in his ODI debut?", {"100", "1", "99", "0"}, 3},
};

// Fixed rows must keep their exact bytes, so the blank rule is relaxed for them: option A of row
// 14,14 is "DNB " with its trailing blank.
bool isSample(std::size_t level, std::size_t index) {
  for (const SampleRow& s : kSamples) {
    if (s.level == level && s.index == index) return true;
  }
  return false;
}

TEST_F(QuestionBank, FixedRowsReadBackByteForByte) {
  for (const SampleRow& s : kSamples) {
    SCOPED_TRACE("row " + std::to_string(s.level) + "," + std::to_string(s.index));
    // Stops the test before a missing row would be indexed out of range below.
    ASSERT_LT(s.index, Question[s.level].size());
    EXPECT_EQ(Question[s.level][s.index], s.question);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(option(s.level, s.index, p), s.options[p]) << "option " << p;
    EXPECT_EQ(RightAnswerIndex[s.level][s.index], s.right);
  }
  EXPECT_EQ(QuestionAnswerA[14][14].size(), 4u);  // the blank after "DNB" survives
  EXPECT_EQ(Question[14].size(), 16u) << "the VOD Izezid row must be the very last row";
}

// The fixture has already loaded the bank once, so this call is the second. Row i of a level with
// n rows reappears at n + i: level 9 has 7 rows, so its row 1 is also found at index 8. A clean
// reload therefore has to empty the sequences first.
TEST_F(QuestionBank, SecondLoadAppendsACopyOfEveryRow) {
  setQuestionAnswer();
  for (std::size_t level = 0; level < kRowsPerLevel.size(); ++level) {
    const std::size_t n = kRowsPerLevel[level];
    ASSERT_EQ(Question[level].size(), 2 * n);
    ASSERT_EQ(RightAnswerIndex[level].size(), 2 * n);
    ASSERT_EQ(QuestionAnswerD[level].size(), 2 * n);
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_EQ(Question[level][n + i], Question[level][i]);
      EXPECT_EQ(QuestionAnswerA[level][n + i], QuestionAnswerA[level][i]);
      EXPECT_EQ(QuestionAnswerD[level][n + i], QuestionAnswerD[level][i]);
      EXPECT_EQ(RightAnswerIndex[level][n + i], RightAnswerIndex[level][i]);
    }
  }
  for (std::size_t level = 15; level < 20; ++level) EXPECT_TRUE(Question[level].empty());
}

TEST(Utf8Check, AcceptsValidAndRejectsBrokenSequences) {
  struct Case {
    const char* bytes;
    bool valid;
  };
  const Case cases[] = {
      {"plain ASCII", true},
      {"India\xE2\x80\x99s", true},       // ’
      {"\xF0\x9F\x8F\x8F", true},         // a four-byte character
      {"cut \xE2\x80", false},            // truncated at the end
      {"\xE2\x28\xA1", false},            // bad continuation byte
      {"\xC0\xAF", false},                // overlong '/'
      {"\xE0\x80\xAF", false},            // overlong, three bytes
      {"\xED\xA0\x80", false},            // surrogate
      {"\xF4\x90\x80\x80", false},        // above U+10FFFF
      {"\x80", false},                    // lone continuation byte
  };
  // Only acceptance is compared here, not the decoded code points.
  for (const Case& c : cases) EXPECT_EQ(testutf8::decode(c.bytes).has_value(), c.valid) << c.bytes;
}

// Non-ASCII characters the texts may use: ’ ‘ “ – —
const std::set<char32_t> kAllowedPunctuation = {0x2019, 0x2018, 0x201C, 0x2013, 0x2014};

// Problems with one text, or an empty string.
std::string textProblem(const std::string& text, std::size_t minBytes, std::size_t maxBytes, bool blanksAllowed) {
  // Lengths are in bytes, not characters: a ’ counts as three.
  if (text.size() < minBytes || text.size() > maxBytes) {
    return "length " + std::to_string(text.size()) + " outside " + std::to_string(minBytes) + ".." +
           std::to_string(maxBytes) + " bytes";
  }
  auto codePoints = testutf8::decode(text);
  if (!codePoints) return "not valid UTF-8";
  for (char32_t cp : *codePoints) {
    if (cp < 0x20 || cp == 0x7F) return "control character";
    if (cp >= 0x80 && !kAllowedPunctuation.count(cp)) return "character outside ASCII and ’ ‘ “ – —";
  }
  // front() and back() need a non-empty string. The length check above ensures that as long as
  // minBytes is at least 1, as it is in both calls below.
  if (!blanksAllowed && (text.front() == ' ' || text.back() == ' ')) return "leading or trailing blank";
  // Applies to the fixed rows too, because blanksAllowed relaxes only the rule for the two ends.
  if (text.find("  ") != std::string::npos) return "double blank";
  return "";
}

TEST_F(QuestionBank, TextsHaveValidLengthsEncodingAndBlanks) {
  for (std::size_t level = 0; level < 20; ++level) {
    for (std::size_t i = 0; i < Question[level].size(); ++i) {
      const bool sample = isSample(level, i);
      // An empty result means no problem, so a failure prints the reason itself. Questions may
      // take 12 to 225 bytes, options 1 to 49.
      EXPECT_EQ(textProblem(Question[level][i], 12, 225, sample), "") << "question " << level << "," << i;
      for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(textProblem(option(level, i, p), 1, 49, sample), "")
            << "option " << "ABCD"[p] << " of " << level << "," << i << ": " << option(level, i, p);
      }
    }
  }
}

TEST_F(QuestionBank, OptionsWithinARowAreDistinct) {
  for (std::size_t level = 0; level < 20; ++level) {
    for (std::size_t i = 0; i < Question[level].size(); ++i) {
      // Duplicates collapse in the set, so fewer than four entries means a repeated option. The
      // comparison is by exact bytes: options that differ only in case or in a blank count as
      // distinct.
      std::set<std::string> options;
      for (int p = 0; p < 4; ++p) options.insert(option(level, i, p));
      EXPECT_EQ(options.size(), 4u) << "row " << level << "," << i << ": " << Question[level][i];
    }
  }
}

TEST_F(QuestionBank, QuestionTextsAreDistinctExceptTheRowPlacedAtTwoLevels) {
  // Maps each text to the positions where it occurs. The loops run upwards, so the positions are
  // in ascending order and can be compared directly with the expected pair.
  std::map<std::string, std::vector<std::pair<std::size_t, std::size_t>>> where;
  for (std::size_t level = 0; level < 20; ++level) {
    for (std::size_t i = 0; i < Question[level].size(); ++i) where[Question[level][i]].emplace_back(level, i);
  }
  const std::vector<std::pair<std::size_t, std::size_t>> twice = {{0, 23}, {9, 1}};
  for (const auto& [text, rows] : where) {
    if (rows.size() == 1) continue;
    EXPECT_EQ(rows, twice) << "repeated question: " << text;
  }
  // One text stands at two positions, so 235 rows give 234 distinct texts. This also fails if the
  // expected repeat disappears, which the loop above would not notice.
  EXPECT_EQ(where.size(), kTotalRows - 1);
}

TEST_F(QuestionBank, RightPositionsAreSpreadOverAllFourOptions) {
  std::array<int, 4> overall{};
  for (std::size_t level = 0; level < kRowsPerLevel.size(); ++level) {
    std::set<int32_t> used;
    for (int32_t right : RightAnswerIndex[level]) {
      used.insert(right);
      // The guard keeps a bad index from writing outside the array of four; the range itself is
      // checked in EveryRightIndexNamesAnOption.
      if (right >= 0 && right <= 3) ++overall[right];
    }
    EXPECT_GE(used.size(), 2u) << "every answer of level " << level << " is at one position";
  }
  // Each position carries between 15% and 35% of the rows, so no letter is a safe guess.
  for (int p = 0; p < 4; ++p) {
    // Both sides are multiplied out to avoid integer division. With 235 rows the lower bound is
    // 3525, so a position needs at least 36 rows, and the upper bound is 8225, so it may have at
    // most 82.
    EXPECT_GE(overall[p] * 100, 15 * static_cast<int>(kTotalRows)) << "position " << "ABCD"[p];
    EXPECT_LE(overall[p] * 100, 35 * static_cast<int>(kTotalRows)) << "position " << "ABCD"[p];
  }
}

// Words of a text, lower-cased: runs of ASCII letters and digits (so "India’s" gives "india" and "s").
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::string word;
  // The added blank closes a word that runs to the end of the text; without it that last word
  // would be lost.
  for (char c : text + " ") {
    const auto u = static_cast<unsigned char>(c);
    // isalnum must not be given a negative value, hence the unsigned char. The test for u < 0x80
    // makes the bytes of a multi-byte character separators whatever the locale. Commas separate as
    // well, so "10,000" gives "10" and "000".
    if (u < 0x80 && std::isalnum(u)) {
      word += static_cast<char>(std::tolower(u));
    } else if (!word.empty()) {
      out.push_back(word);
      word.clear();
    }
  }
  return out;
}

// Does a question word point at this option? Either the two words open with the same four letters
// ("Ranji" and "Ranjitsinhji", "Dilscoop" and "Dilshan"), or the question spells out the option's number
// ("The Hundred" and "100").
bool pointsAt(const std::string& questionWord, const std::string& optionText) {
  // The keys are in lower case because words() lowers the question before it gets here. The lookup
  // goes one way only: "hundred" in the question matches "100" in an option, but "100" in the
  // question does not match "hundred".
  static const std::map<std::string, std::string> kNumberWords = {
      {"two", "2"},     {"three", "3"},    {"four", "4"},     {"five", "5"},    {"six", "6"},
      {"seven", "7"},   {"eight", "8"},    {"nine", "9"},     {"ten", "10"},    {"eleven", "11"},
      {"twelve", "12"}, {"twenty", "20"},  {"fifty", "50"},   {"hundred", "100"}, {"thousand", "1000"}};
  const auto number = kNumberWords.find(questionWord);
  for (const std::string& word : words(optionText)) {
    // The whole word must equal the number, so "two" points at "2" but not at "20".
    if (number != kNumberWords.end() && word == number->second) return true;
    // Both words need four characters, which keeps short words such as "the" from matching. Digits
    // count as well, so a year repeated in an option matches, while a two-digit number does not.
    if (questionWord.size() >= 4 && word.size() >= 4 && word.compare(0, 4, questionWord, 0, 4) == 0) return true;
  }
  return false;
}

// The question word that gives a row's answer away: it points at the right option while no word of the
// question points at a wrong one (a hint shared with a wrong option is no longer a giveaway). "" if none.
std::string giveaway(const std::string& question, const std::array<std::string, 4>& options, int right) {
  std::string pointer;
  for (const std::string& word : words(question)) {
    for (int p = 0; p < 4; ++p) {
      if (!pointsAt(word, options[static_cast<std::size_t>(p)])) continue;
      // A single hit on a wrong option settles the result, even if an earlier word already pointed
      // at the right one. That is why the search can't stop at the first hit and has to go through
      // the whole question.
      if (p != right) return "";
      if (pointer.empty()) pointer = word;
    }
  }
  return pointer;
}

TEST(Giveaway, FindsAQuestionWordThatPointsAtTheRightOptionAlone) {
  struct Case {
    const char* question;
    std::array<std::string, 4> options;
    int right;
    const char* word;
  };
  // In the stumps case "stumps" matches the wrong option "Stumps", so the result is empty. In the
  // Australian case "australian" hits a wrong option before "team" can point at the right one. The
  // literal before "Dilscoop" is split because D is a hex digit and would otherwise become part of
  // the \x98 escape.
  const Case cases[] = {
      {"The Ranji Trophy is named after which cricketer?",
       {"K.S. Duleepsinhji", "K.S. Ranjitsinhji", "C.K. Nayudu", "Vijay Hazare"}, 1, "ranji"},
      {"How many balls does each side receive in an innings of The Hundred?", {"100", "120", "90", "96"}, 0,
       "hundred"},
      {"The \xE2\x80\x98" "Dilscoop\xE2\x80\x99 shot is named after which batter?",
       {"Sanath Jayasuriya", "Tillakaratne Dilshan", "Mahela Jayawardene", "Kumar Sangakkara"}, 1, "dilscoop"},
      // The word points at a wrong option as well, or only at a wrong one: no giveaway.
      {"Which Test ground is in Kolkata?", {"Eden Gardens", "Kolkata Oval", "Kolkata Park", "Lord\xE2\x80\x99s"}, 0, ""},
      {"How many stumps make up one wicket, counting the middle stump?", {"2", "3", "4", "Stumps"}, 1, ""},
      {"Which side became the first Australian team to tour England?",
       {"A Victorian XI", "An Aboriginal team", "A New South Wales XI", "A combined Australian XI"}, 1, ""},
      {"Who was the first batter to reach 10,000 runs in Test cricket?",
       {"Sunil Gavaskar", "Allan Border", "Brian Lara", "Sachin Tendulkar"}, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(giveaway(c.question, c.options, c.right), c.word) << c.question;
}

TEST_F(QuestionBank, NoQuestionGivesItsAnswerAway) {
  for (std::size_t level = 0; level < 20; ++level) {
    for (std::size_t i = 0; i < Question[level].size(); ++i) {
      const std::array<std::string, 4> options = {option(level, i, 0), option(level, i, 1), option(level, i, 2),
                                                  option(level, i, 3)};
      // A failure prints the word that points at the answer. A new row can fail here through a
      // shared opening alone: "Indian" in the question and "India" in the right option have the
      // same first four letters.
      EXPECT_EQ(giveaway(Question[level][i], options, RightAnswerIndex[level][i]), "")
          << "row " << level << "," << i << ": " << Question[level][i];
    }
  }
}

}  // namespace
