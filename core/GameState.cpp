#include "core/GameState.h"

#include "bank/QuestionBank.h"

std::int32_t CurrentQuestion = 1;
std::vector<std::string> RupeesList;
double TotalRupees = 0.0;
bool IsGamePause = false;
bool isPlaySond = true;
std::int32_t CurrentLanguage = 11;
bool IsIphone5 = false;
float I5Width = 0.0f;

std::mt19937& fiftyFiftyGenerator() {
  static std::mt19937 generator(5489u);
  return generator;
}

void buildPrizeLadder() {
  static const char* const kLadder[15] = {"99",       "999",      "9,999",    "99,999",    "1,99,000",
                                          "2,99,999", "3,99,999", "4,99,999", "5,99,999",  "6,99,999",
                                          "7,99,999", "8,99,999", "9,99,999", "10,99,999", "99,99,999"};
  for (const char* rung : kLadder) RupeesList.emplace_back(rung);
}

void newGameReset() {
  CurrentQuestion = 1;
  TotalRupees = 0.0;
  PreGeneratedQuestion[0].clear();
}

void restoreInitialState() {
  CurrentQuestion = 1;
  RupeesList.clear();
  TotalRupees = 0.0;
  IsGamePause = false;
  isPlaySond = true;
  CurrentLanguage = 11;
  IsIphone5 = false;
  I5Width = 0.0f;
  for (auto* slots : {&Question, &QuestionAnswerA, &QuestionAnswerB, &QuestionAnswerC, &QuestionAnswerD}) {
    for (auto& level : *slots) level.clear();
  }
  for (auto& level : RightAnswerIndex) level.clear();
  for (auto& level : PreGeneratedQuestion) level.clear();
  fiftyFiftyGenerator().seed(5489u);
}

const std::string& rupeesFor(int question) {
  static const std::string empty;
  if (question < 1 || question > static_cast<int>(RupeesList.size())) return empty;
  return RupeesList[static_cast<std::size_t>(question - 1)];
}
