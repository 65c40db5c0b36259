// The content file and the build step that compiles it: the reader's rules, the literal writer, and the
// check that the table in the program is exactly the shipped file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bank/QuestionBank.h"
#include "tests/bank/BankTestSupport.h"
#include "tools/bankgen/BankTsv.h"

namespace {

using bankgen::Row;

// Checks the path from the content file to the compiled table: parseBank turns TAB-separated text
// into Row values or an error, while cppLiteral and tableEntry turn text and rows into C++ source.
// The last test ties both ends together by parsing the shipped file and comparing it, row by row,
// with the globals that setQuestionAnswer filled.
TEST(BankTsv, ReadsRowsSkippingCommentsAndEmptyLinesAndKeepsBlanks) {
  const std::string text =
      "# level\tquestion\t...\n"
      "\n"
      "0\tFirst question?\tA1\t B1\tC1 \tD1\tB\tnote one\n"
      "0\tSecond question?\ta\tb\tc\td\tD\t\n"
      "# level 3\n"
      "3\tThird question?\t1\t2\t3\t4\tA\tLaw 1";
  std::vector<Row> rows;
  std::string error;
  ASSERT_TRUE(bankgen::parseBank(text, rows, error)) << error;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].level, 0);
  EXPECT_EQ(rows[0].question, "First question?");
  EXPECT_EQ(rows[0].options[1], " B1");
  EXPECT_EQ(rows[0].options[2], "C1 ");
  EXPECT_EQ(rows[0].right, 1);
  EXPECT_EQ(rows[0].note, "note one");
  EXPECT_EQ(rows[0].line, 3);
  EXPECT_EQ(rows[1].right, 3);
  // The trailing TAB still delimits an eighth, empty field, so the parser accepts the row. The
  // shipped file is held to more: its notes must not be empty.
  EXPECT_EQ(rows[1].note, "");
  EXPECT_EQ(rows[2].level, 3);
  EXPECT_EQ(rows[2].right, 0);
  EXPECT_EQ(rows[2].note, "Law 1");
  EXPECT_EQ(rows[2].line, 6);
}

TEST(BankTsv, RejectsMalformedRowsNamingTheLine) {
  struct Case {
    std::string line;
    std::string errorStart;
  };
  // Each line is parsed after a valid level 1 row, hence the "2:" in the messages. That first row
  // also makes level 0 a step backwards, while the cases about the answer letter use level 1 to
  // get past the order rule.
  const Case cases[] = {
      {"0\tq\ta\tb\tc\td\tA", "2: expected 8 TAB-separated fields, found 7"},
      {"0\tq\ta\tb\tc\td\tA\tnote\textra", "2: expected 8 TAB-separated fields, found 9"},
      {"x\tq\ta\tb\tc\td\tA\tnote", "2: level is not a number"},
      {"\tq\ta\tb\tc\td\tA\tnote", "2: level is not a number"},
      {"15\tq\ta\tb\tc\td\tA\tnote", "2: level 15 is not in 0..14"},
      {"0\tq\ta\tb\tc\td\tA\tnote", "2: level 0 after level 1"},
      {"1\tq\ta\tb\tc\td\tE\tnote", "2: right answer must be one of A, B, C, D"},
      {"1\tq\ta\tb\tc\td\ta\tnote", "2: right answer must be one of A, B, C, D"},
      {"1\tq\ta\tb\tc\td\t2\tnote", "2: right answer must be one of A, B, C, D"},
      {"1\tq\ta\tb\tc\td\tA\tnote\r", "2: carriage return"},
  };
  for (const Case& c : cases) {
    std::vector<Row> rows;
    std::string error;
    EXPECT_FALSE(bankgen::parseBank("1\tq0\ta\tb\tc\td\tA\tnote\n" + c.line + "\n", rows, error)) << c.line;
    // rfind with position 0 matches only at the start, so this is a prefix test and the message
    // may go on after the expected part.
    EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << "got: " << error;
  }
}

TEST(BankTsv, LiteralsHoldExactlyTheBytes) {
  struct Case {
    std::string text;
    std::string literal;
  };
  // Octal escapes end after three digits, so "\0017" is byte 1 followed by the digit 7; a hex
  // escape would take in the digit too. The bytes E2 80 99 become 342 200 231 in octal.
  const Case cases[] = {
      {"plain text?", "\"plain text?\""},
      {"say \"x\" \\ y", "\"say \\\"x\\\" \\\\ y\""},
      {"India\xE2\x80\x99s", "\"India\\342\\200\\231s\""},
      {"\x01" "7", "\"\\0017\""},  // the digit after an escape stays a digit
      {"DNB ", "\"DNB \""},
      {"a\tb", "\"a\\011b\""},
      {"", "\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(bankgen::cppLiteral(c.text), c.literal);

  Row row;
  row.level = 7;
  row.question = "Q?";
  row.options[0] = "a";
  row.options[1] = "b";
  row.options[2] = "c";
  row.options[3] = "d";
  row.right = 2;
  row.note = "not in the table";
  // The entry keeps the answer as index 2, not as a letter, and leaves out the note.
  EXPECT_EQ(bankgen::tableEntry(row), "{7, \"Q?\", \"a\", \"b\", \"c\", \"d\", 2},");
}

std::string readShippedFile() {
  // Binary mode keeps the bytes as they are on disk, so a carriage return reaches the parser,
  // which rejects it. If the file can't be opened the result is empty, which the caller asserts
  // against.
  std::ifstream in(std::string(HOWZAT_SOURCE_DIR) + "/bank/questions.tsv", std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

class ShippedFile : public banktest::LoadedBank {};

TEST_F(ShippedFile, EveryRowHasASourceNoteAndTheProgramHoldsExactlyTheFile) {
  const std::string text = readShippedFile();
  ASSERT_FALSE(text.empty()) << "bank/questions.tsv not found";
  std::vector<Row> rows;
  std::string error;
  ASSERT_TRUE(bankgen::parseBank(text, rows, error)) << error;
  ASSERT_EQ(rows.size(), banktest::kTotalRows);

  // Counts the rows seen so far per level, which gives the index a file row must have in the
  // globals: the third row of level 4 belongs at Question[4][2].
  std::vector<std::size_t> next(20, 0);
  for (const Row& row : rows) {
    SCOPED_TRACE("questions.tsv line " + std::to_string(row.line));
    EXPECT_FALSE(row.note.empty()) << "row without a source note";
    const std::size_t level = static_cast<std::size_t>(row.level);
    const std::size_t i = next[level]++;
    ASSERT_LT(i, Question[level].size());
    EXPECT_EQ(Question[level][i], row.question);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(banktest::option(level, i, p), row.options[p]);
    EXPECT_EQ(RightAnswerIndex[level][i], row.right);
  }
  // The loop above shows that each file row is in the program; equal counts show that the program
  // has no rows beyond the file. Slots 15 to 19 must stay at 0.
  for (std::size_t level = 0; level < 20; ++level) EXPECT_EQ(next[level], Question[level].size());
}

}  // namespace
