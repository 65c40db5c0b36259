// The question bank: per level (slot 0..19), the question texts, the four option texts and the position of
// the right option (0 = A .. 3 = D). Level L serves CurrentQuestion == L + 1; the shipped content fills
// levels 0..14, slots 15..19 stay empty. PreGeneratedQuestion belongs to question selection and is left
// empty by the bank.
//
// A row (L, i) is the element i of the six sequences Question[L], QuestionAnswerA[L] .. QuestionAnswerD[L]
// and RightAnswerIndex[L]. Texts are UTF-8 byte strings kept exactly as written (blanks included).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

extern std::array<std::vector<std::string>, 20> Question;
extern std::array<std::vector<std::string>, 20> QuestionAnswerA;
extern std::array<std::vector<std::string>, 20> QuestionAnswerB;
extern std::array<std::vector<std::string>, 20> QuestionAnswerC;
extern std::array<std::vector<std::string>, 20> QuestionAnswerD;
extern std::array<std::vector<int32_t>, 20> RightAnswerIndex;
extern std::array<std::vector<int32_t>, 20> PreGeneratedQuestion;

// Appends the whole compiled-in content: levels 0..14 in ascending order, rows in content order, and for
// each row the question, options A to D and the right position, in that order. Nothing is cleared or
// checked, so calling it twice appends a second copy of every row. Called once at start-up.
void setQuestionAnswer();
