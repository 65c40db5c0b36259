// Every popup that holds the game, by every way out of it: the popup goes, the game runs again, and the
// countdown stands where it should — stopped by the verdict, running on from where it was held, or
// restarted on a full interval by the popups whose way out shows the countdown again. (A trip to the
// background while one shows: pause_test.cpp.)
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "play_session.h"

namespace {

using playtest::PlaySession;

constexpr double kShown = 8.0;  // the countdown starts; its counts fall at 10, 12, … s
constexpr double kOpenAt = 9.5;  // half a second before a count is due
constexpr double kFrame = 1.0 / 60;

// What the countdown does once the popup has let the game go.
enum class Count {
  Stopped,   // the verdict hides it: no count falls
  RunsOn,    // the interval held by the pause goes on: the due count falls 0.5 s after the way out
  Restarts,  // the countdown is shown again: the next count falls a full 2 s after the way out
};

struct ExitCase {
  const char* name;
  const char* popup;
  void (*open)(PlaySession&);
  void (*out)(PlaySession&);  // the way out
  double gone;                // seconds after the way out until the popup has left the screen
  Count count;
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

// An option that is not right: the lock's verdict is then the wrong-answer popup, which holds nothing.
void openLock(PlaySession& s) { s.tapAnswer((s.right() + 1) % 4); }
void openLifeline(PlaySession& s) { s.tapIcon(3); }  // 50:50 opens no display of its own
void openPause(PlaySession& s) { s.g.tapNode("pauseButton"); }

const ExitCase kExits[] = {
    {"LockYes", "ConfirmationPopup", openLock, [](PlaySession& s) { s.g.tapNode("ConfirmationPopup/yesButton"); },
     0.2, Count::Stopped},
    {"LockNo", "ConfirmationPopup", openLock, [](PlaySession& s) { s.g.tapNode("ConfirmationPopup/noButton"); }, 0.3,
     Count::RunsOn},
    {"LockBack", "ConfirmationPopup", openLock, [](PlaySession& s) { s.g.back(); }, 0, Count::RunsOn},
    {"LifelineYes", "LifeLineConfirmationPopup", openLifeline,
     [](PlaySession& s) { s.g.tapNode("LifeLineConfirmationPopup/yesButton"); }, 0.2, Count::RunsOn},
    {"LifelineNo", "LifeLineConfirmationPopup", openLifeline,
     [](PlaySession& s) { s.g.tapNode("LifeLineConfirmationPopup/noButton"); }, 0.3, Count::Restarts},
    {"LifelineBack", "LifeLineConfirmationPopup", openLifeline, [](PlaySession& s) { s.g.back(); }, 0,
     Count::RunsOn},
    {"PauseContinue", "PausePopup", openPause, [](PlaySession& s) { s.g.tapNode("PausePopup/continueButton"); }, 0.3,
     Count::Restarts},
    {"PauseBack", "PausePopup", openPause, [](PlaySession& s) { s.g.back(); }, 0, Count::RunsOn},
};

class PopupExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(PopupExit, ThePopupGoesTheGameRunsAndTheCountdownStandsWhereItShould) {
  const ExitCase& c = GetParam();
  PlaySession s;
  s.at(kOpenAt);
  const int held = s.countdown();
  c.open(s);
  ASSERT_EQ(s.popups(c.popup).size(), 1u);
  EXPECT_TRUE(s.paused());
  EXPECT_TRUE(s.game()["IsGamePause"].boolean());
  s.run(3.0);
  EXPECT_EQ(s.countdown(), held) << "held while the popup shows";

  c.out(s);
  EXPECT_FALSE(s.paused()) << "the way out lets the game go at once";
  EXPECT_FALSE(s.game()["IsGamePause"].boolean());
  if (c.gone > 0) {
    s.run(c.gone - kFrame);
    EXPECT_EQ(s.popups(c.popup).size(), 1u) << "still leaving";
  }
  s.run(kFrame);
  EXPECT_TRUE(s.popups(c.popup).empty()) << "gone " << c.gone << " s after the way out";
  EXPECT_FALSE(s.paused());
  EXPECT_FALSE(s.game()["IsGamePause"].boolean());

  // Counted from the way out.
  const double out = c.gone > 0 ? c.gone : kFrame;  // run since the way out
  switch (c.count) {
    case Count::Stopped:
      s.run(5.0);
      EXPECT_EQ(s.countdown(), held);
      EXPECT_FALSE(s.g.node("timerBack")["visible"].boolean());
      break;
    case Count::RunsOn:
      s.run(0.5 - out - kFrame);
      EXPECT_EQ(s.countdown(), held);
      s.run(2 * kFrame);
      EXPECT_EQ(s.countdown(), held - 1) << "the held count falls half a second after the way out";
      break;
    case Count::Restarts:
      s.run(2.0 - out - kFrame);
      EXPECT_EQ(s.countdown(), held) << "a full interval from the way out";
      s.run(2 * kFrame);
      EXPECT_EQ(s.countdown(), held - 1);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Popups, PopupExit, ::testing::ValuesIn(kExits),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
