// The game's shared state: plain globals that every screen reads and writes, the prize ladder, and the
// new-game reset. They hold their initial values at load; start-up fills the ladder (and the bank,
// bank/QuestionBank.h); they live until the process ends. Main thread only.
//
//   if (CurrentQuestion == 15) ...
//   buildPrizeLadder();     // start-up, once
//   newGameReset();         // the menu, quit and retry
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

extern std::int32_t CurrentQuestion;
extern std::vector<std::string> RupeesList;
extern double TotalRupees;
extern bool IsGamePause;
extern bool isPlaySond;
extern std::int32_t CurrentLanguage;
extern bool IsIphone5;
extern float I5Width;

// Every phase the play screen's question goes through, as the protocol's `phase` state field names it.
inline constexpr const char* kPlayPhases[] = {"revealing", "answering", "locking", "verdict",
                                              "popup",     "paused",    "leaving"};

// The 50:50 shuffle's generator: seeded 5489 once per run and shared by every use in that run.
std::mt19937& fiftyFiftyGenerator();

// Appends the 15 rungs of the prize ladder to RupeesList.
void buildPrizeLadder();

// CurrentQuestion = 1, TotalRupees = 0, slot 0 of PreGeneratedQuestion emptied; nothing else.
void newGameReset();

// Puts every global of the game, the bank included, back to its value at load. For programs that
// launch the game more than once in one process (tests, the monkey); the game never calls it.
void restoreInitialState();

// The ladder text of a question (1 to 15), bounds-checked: "" outside the ladder.
const std::string& rupeesFor(int question);
