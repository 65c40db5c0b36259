/*
 * Owns the bank's global sequences and fills them from a table compiled into the program. One pass
 * over the table spreads each row over six sequences, which stay aligned because every row appends
 * once to each.
 */
#include "bank/QuestionBank.h"

std::array<std::vector<std::string>, 20> Question;
std::array<std::vector<std::string>, 20> QuestionAnswerA;
std::array<std::vector<std::string>, 20> QuestionAnswerB;
std::array<std::vector<std::string>, 20> QuestionAnswerC;
std::array<std::vector<std::string>, 20> QuestionAnswerD;
std::array<std::vector<int32_t>, 20> RightAnswerIndex;
std::array<std::vector<int32_t>, 20> PreGeneratedQuestion;

namespace {

struct BankRow {
  int32_t level;
  const char* question;
  const char* a;
  const char* b;
  const char* c;
  const char* d;
  int32_t right;
};

// Built from bank/questions.tsv by bankgen; rows are grouped by ascending level, in content order.
constexpr BankRow kRows[] = {
#include "bank/questions.inc"
};

}  // namespace

void setQuestionAnswer() {
  for (const BankRow& row : kRows) {
    // The level is an unchecked index and must lie in 0..19. A fourth row for level 2 gets index 3
    // in all six.
    Question[row.level].push_back(row.question);
    QuestionAnswerA[row.level].push_back(row.a);
    QuestionAnswerB[row.level].push_back(row.b);
    QuestionAnswerC[row.level].push_back(row.c);
    QuestionAnswerD[row.level].push_back(row.d);
    RightAnswerIndex[row.level].push_back(row.right);
  }
}
