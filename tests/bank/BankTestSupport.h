// Shared helpers for the bank tests: a fixture that starts every test from a freshly loaded bank, and the
// expected shape of the shipped content.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>

#include "bank/QuestionBank.h"

namespace banktest {

inline constexpr std::array<std::size_t, 15> kRowsPerLevel = {27, 21, 18, 32, 17, 17, 15, 10,
                                                              9,  7,  8,  11, 12, 15, 16};
inline constexpr std::size_t kTotalRows = 235;

// setQuestionAnswer appends, so every test empties the globals first.
inline void clearBank() {
  for (auto* texts : {&Question, &QuestionAnswerA, &QuestionAnswerB, &QuestionAnswerC, &QuestionAnswerD}) {
    for (auto& slot : *texts) slot.clear();
  }
  for (auto& slot : RightAnswerIndex) slot.clear();
  for (auto& slot : PreGeneratedQuestion) slot.clear();
}

class EmptyBank : public ::testing::Test {
 protected:
  void SetUp() override { clearBank(); }
  void TearDown() override { clearBank(); }
};

class LoadedBank : public EmptyBank {
 protected:
  void SetUp() override {
    EmptyBank::SetUp();
    setQuestionAnswer();
  }
};

inline const std::string& option(std::size_t level, std::size_t row, int position) {
  switch (position) {
    case 0: return QuestionAnswerA[level][row];
    case 1: return QuestionAnswerB[level][row];
    case 2: return QuestionAnswerC[level][row];
    default: return QuestionAnswerD[level][row];
  }
}

}  // namespace banktest
