// The four lifelines and their confirmation popup, driven through the headless protocol.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "play_session.h"

namespace {

using playtest::linesStartingWith;
using playtest::PlaySession;
using testgame::GameDriver;
using testjson::Json;

constexpr double kShown = 8.0;
constexpr double kFrame = 1.0 / 60;

std::string icon(int i) { return "lifelineIcons[" + std::to_string(i) + "]"; }
std::string label(int k) { return "answerLabels[" + std::to_string(k) + "]"; }

// Visibility of the four option texts.
std::array<bool, 4> labelsShown(PlaySession& s) {
  std::array<bool, 4> out{};
  for (int k = 0; k < 4; ++k) out[static_cast<std::size_t>(k)] = s.g.node(label(k))["visible"].boolean();
  return out;
}

// The child of phonePanel that is the friend's flying letter (the panel's other texts have names).
Json friendLetter(PlaySession& s) {
  const Json panel = s.g.node("phonePanel");
  for (const Json& c : panel["children"].items()) {
    if (c["class"].str() == "Label" && c["name"].str().empty()) return c;
  }
  return Json();
}

// The colour an icon is drawn with, as "r,g,b".
std::string iconColour(PlaySession& s, int i) {
  const Json c = s.g.node(icon(i))["color"];
  return std::to_string(c[0].integer()) + "," + std::to_string(c[1].integer()) + "," + std::to_string(c[2].integer());
}

TEST(LifelinePlay, IconTapPausesAndAsksForConfirmationTheSameForEveryLifeline) {
  std::vector<std::string> looks;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    PlaySession s;
    s.at(kShown + 1);
    s.g.audio();
    s.tapIcon(i);
    EXPECT_TRUE(s.paused());
    EXPECT_TRUE(IsGamePause);
    EXPECT_EQ(s.game()["chosenLifeline"].integer(), i);
    const auto sounds = GameDriver::events(s.g.audio(), "playEffect");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]["file"].str(), "TapSound.mp3");
    EXPECT_EQ(s.g.node(icon(i))["actions"].integer(), 1) << "the press pulse, held by the pause";
    const auto popups = s.popups("LifeLineConfirmationPopup");
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0]["z"].integer(), 100);
    EXPECT_EQ(popups[0]["tag"].integer(), 333);
    std::string look;
    for (const Json& c : popups[0]["children"].items()) {
      look += c["name"].str() + ":" + c["picture"].str() + "@" + std::to_string(c["pos"][0].integer()) + "," +
              std::to_string(c["pos"][1].integer()) + " ";
    }
    looks.push_back(look);

    // Between the buttons and off the panel: nothing happens, nothing reaches the screen beneath.
    s.g.tap(512 + 0.8f * (525 - 512), 296);
    s.g.tapNode("pauseButton");
    s.run(1);
    EXPECT_TRUE(s.paused());
    EXPECT_EQ(s.popups("LifeLineConfirmationPopup").size(), 1u);
    EXPECT_TRUE(s.popups("PausePopup").empty());
    EXPECT_TRUE(GameDriver::events(s.g.audio(), "playEffect").empty());
  }
  EXPECT_EQ(looks[0],
            "bgDim:Shape_BG_Black.png@512,384 panel:CommonPopup.png@512,384 :LifeLineText.png@512,455 "
            "yesButton:PopupYes.png@395,296 noButton:Popup_No.png@655,296 ");
  for (const std::string& l : looks) EXPECT_EQ(l, looks[0]);
}

struct UseCase {
  int lifeline;
  const char* sound;
  bool loop;
  bool opensDisplay;
};

void PrintTo(const UseCase& c, std::ostream* os) { *os << "lifeline " << c.lifeline; }

class LifelineUse : public ::testing::TestWithParam<UseCase> {};

TEST_P(LifelineUse, YesAppliesItOnceAfterAFifthOfASecondAndUsesItUpForTheGame) {
  const UseCase c = GetParam();
  PlaySession s;
  s.at(kShown + 1);
  s.tapIcon(c.lifeline);
  s.g.audio();
  s.g.tapNode("yesButton");
  EXPECT_FALSE(s.paused()) << "Yes resumes at once";
  EXPECT_FALSE(IsGamePause);
  s.g.tapNode("yesButton");  // listeners off: this tap does not reach the popup
  auto sounds = GameDriver::events(s.g.audio(), "playEffect");
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0]["file"].str(), "ButtonSound.mp3");

  s.run(0.2 - kFrame);
  EXPECT_EQ(s.popups("LifeLineConfirmationPopup").size(), 1u);
  EXPECT_EQ(s.g.node(icon(c.lifeline))["opacity"].integer(), 255);
  s.run(kFrame);
  EXPECT_TRUE(s.popups("LifeLineConfirmationPopup").empty());
  EXPECT_EQ(s.g.node(icon(c.lifeline))["opacity"].integer(), 150);
  EXPECT_EQ(s.game()["lifelineOpen"].boolean(), c.opensDisplay);
  sounds = GameDriver::events(s.g.audio(), "playEffect", c.sound);
  ASSERT_EQ(sounds.size(), 1u) << c.sound;
  EXPECT_EQ(sounds[0]["loop"].boolean(), c.loop);
  EXPECT_EQ(sounds[0]["pitch"].num(), 1);
  EXPECT_EQ(sounds[0]["pan"].num(), 0);
  EXPECT_EQ(sounds[0]["gain"].num(), 1);
  for (int i = 0; i < 4; ++i) {
    if (i != c.lifeline) {
      EXPECT_EQ(s.g.node(icon(i))["opacity"].integer(), 255) << i;
    }
  }

  // Once every display has closed and a question is up again, the used icon takes no tap.
  s.run(16);
  EXPECT_FALSE(s.game()["lifelineOpen"].boolean());
  s.g.audio();
  s.tapIcon(c.lifeline);
  EXPECT_FALSE(s.paused());
  EXPECT_TRUE(s.popups("LifeLineConfirmationPopup").empty());
  EXPECT_TRUE(GameDriver::events(s.g.audio(), "playEffect").empty());
  // Another icon still works.
  s.tapIcon((c.lifeline + 1) % 4);
  EXPECT_EQ(s.popups("LifeLineConfirmationPopup").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Lifelines, LifelineUse,
                         ::testing::Values(UseCase{0, "AnswerClickSound.mp3", false, false},
                                           UseCase{1, "AudiancePollSound.mp3", false, true},
                                           UseCase{2, "PhoneAFriendRingTone.mp3", true, true},
                                           UseCase{3, "TapSound.mp3", false, false}),
                         [](const auto& info) { return "Lifeline" + std::to_string(info.param.lifeline); });

TEST(LifelinePlay, NoLeavesTheLifelineAvailableAndRemovesThePopupLater) {
  PlaySession s;
  s.at(kShown + 1.5);
  s.tapIcon(1);
  s.g.tapNode("noButton");
  EXPECT_FALSE(s.paused());
  EXPECT_FALSE(IsGamePause);
  EXPECT_EQ(s.g.node("timerBack")["actions"].integer(), 1) << "the countdown is shown again in the same tap";
  s.run(0.3 - kFrame);
  EXPECT_EQ(s.popups("LifeLineConfirmationPopup").size(), 1u);
  s.run(kFrame);
  EXPECT_TRUE(s.popups("LifeLineConfirmationPopup").empty());
  EXPECT_EQ(s.g.node(icon(1))["opacity"].integer(), 255);
  EXPECT_FALSE(s.game()["lifelineOpen"].boolean());
  EXPECT_TRUE(GameDriver::events(s.g.audio(), "playEffect", "AudiancePollSound.mp3").empty());
  s.tapIcon(1);
  EXPECT_EQ(s.popups("LifeLineConfirmationPopup").size(), 1u) << "still available";
}

// A confirmation that is leaving (0.3 s after its No) still holds tag 333; no icon opens a second one.
struct LeavingCase {
  const char* name;
  void (*open)(PlaySession&);
};

void PrintTo(const LeavingCase& c, std::ostream* os) { *os << c.name; }

class LifelineLeavingConfirmation : public ::testing::TestWithParam<LeavingCase> {};

TEST_P(LifelineLeavingConfirmation, IconWaitsUntilThePopupHasGone) {
  PlaySession s;
  s.at(kShown + 1.5);
  GetParam().open(s);
  s.g.tapNode("noButton");
  s.run(0.1);
  s.tapIcon(1);
  EXPECT_FALSE(s.paused());
  EXPECT_FALSE(IsGamePause);
  EXPECT_TRUE(s.popups("LifeLineConfirmationPopup").size() + s.popups("ConfirmationPopup").size() == 1u);
  EXPECT_NE(s.game()["chosenLifeline"].integer(), 1) << "the refused icon is not remembered";
  s.run(0.2);
  EXPECT_TRUE(s.popups("LifeLineConfirmationPopup").empty());
  EXPECT_TRUE(s.popups("ConfirmationPopup").empty());
  s.tapIcon(1);
  EXPECT_EQ(s.popups("LifeLineConfirmationPopup").size(), 1u);
  EXPECT_TRUE(s.paused());
}

INSTANTIATE_TEST_SUITE_P(
    Popups, LifelineLeavingConfirmation,
    ::testing::Values(LeavingCase{"Lock", [](PlaySession& s) { s.g.tapNode("answerBoxes[3]"); }},
                      LeavingCase{"Lifeline", [](PlaySession& s) { s.tapIcon(2); }}),
    [](const auto& info) { return std::string(info.param.name); });

// While the poll or the call is open, no icon is taken.
class LifelineOpenDisplay : public ::testing::TestWithParam<int> {};

// While it refuses them the icons not yet used look not available: darker, with their opacity kept
// (150 is the look of a used icon and what the tap reads). Once the display closes they look as
// before.
TEST_P(LifelineOpenDisplay, RefusesEveryIconUntilItClosesAndTheIconsLookIt) {
  const int open = GetParam();
  const std::string white = "255,255,255";
  PlaySession s;
  s.at(kShown + 1);
  s.useLifeline(3);  // one icon used before: it keeps the used look throughout
  for (int i = 0; i < 4; ++i) EXPECT_EQ(iconColour(s, i), white) << i;
  s.useLifeline(open);
  ASSERT_TRUE(s.game()["lifelineOpen"].boolean());
  for (int i = 0; i < 4; ++i) {
    const bool used = i == open || i == 3;
    EXPECT_EQ(s.g.node(icon(i))["opacity"].integer(), used ? 150 : 255) << i;
    if (used) {
      EXPECT_EQ(iconColour(s, i), white) << i;
    } else {
      EXPECT_NE(iconColour(s, i), white) << "icon " << i << " looks available while it refuses taps";
    }
  }
  s.run(1);
  for (int i = 0; i < 4; ++i) {
    s.tapIcon(i);
    EXPECT_FALSE(s.paused()) << i;
    EXPECT_TRUE(s.popups("LifeLineConfirmationPopup").empty()) << i;
  }
  // The call closes 7 s after it began, the poll at most 13.1 s after.
  s.run(open == 2 ? 6.0 : 12.2);
  EXPECT_FALSE(s.game()["lifelineOpen"].boolean());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(iconColour(s, i), white) << i;
  EXPECT_EQ(s.g.node(icon(0))["opacity"].integer(), 255);
  s.tapIcon(0);
  EXPECT_EQ(s.popups("LifeLineConfirmationPopup").size(), 1u);
}

// A verdict while a display is open closes it, and the icons look as they did before it opened.
TEST_P(LifelineOpenDisplay, VerdictClosesTheDisplayAndTheIconsLookAsBefore) {
  const int open = GetParam();
  PlaySession s;
  s.at(kShown + 1);
  const int right = s.right();
  s.useLifeline(open);
  s.run(1);
  ASSERT_NE(iconColour(s, 0), "255,255,255");
  s.tapAnswer(right);
  s.g.tapNode("yesButton");
  s.run(0.2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(iconColour(s, i), "255,255,255") << i;
}

INSTANTIATE_TEST_SUITE_P(Displays, LifelineOpenDisplay, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Poll" : "Call"; });

TEST(LifelinePlay, SwapWithThreeCountsLeftRunsOutDuringTheNewReveal) {
  PlaySession s;
  s.at(kShown + 2 * 42 + 0.5);
  ASSERT_EQ(s.countdown(), 3);
  s.useLifeline(0);
  const double swapped = s.since();
  const auto sounds = GameDriver::events(s.g.audio(), "playEffect", "AnswerClickSound.mp3");
  EXPECT_EQ(sounds.size(), 1u);
  EXPECT_FALSE(s.g.node("answerBoxes[0]")["visible"].boolean()) << "the new question is revealed afresh";
  EXPECT_EQ(s.countdown(), 3) << "the count is not reset by the swap";
  EXPECT_TRUE(s.screen()->isScheduled("Tick"));

  s.at(kShown + 90);
  ASSERT_LT(s.since() - swapped, 8.0);
  EXPECT_EQ(s.countdown(), 0);
  EXPECT_EQ(s.popups("TimeOver").size(), 1u);
  EXPECT_LT(s.g.node("bottomPanel")["pos"][1].num(), 0) << "the new question could not be answered yet";
  EXPECT_FALSE(s.g.node("answerBoxes[3]")["visible"].boolean());

  // Time over ends the swap's reveal: its last box stays hidden, and the countdown stays as it ended:
  // no fresh count, no ticking, no second time over.
  s.run(10 + 100);
  EXPECT_FALSE(s.g.node("answerBoxes[3]")["visible"].boolean());
  EXPECT_EQ(s.countdown(), 0);
  EXPECT_FALSE(s.screen()->isScheduled("Tick"));
  EXPECT_EQ(s.g.node("timerLabel")["text"].str(), "0");
  EXPECT_EQ(s.popups("TimeOver").size(), 1u);
}

TEST(LifelinePlay, TimeOverDuringTheCallStopsTheRingTone) {
  PlaySession s;
  s.at(kShown + 2 * 43 + 0.5);  // 2 counts left
  s.useLifeline(2);
  const int ring = s.game()["ringToneSoundId"].integer();
  ASSERT_NE(ring, 0);
  s.at(kShown + 90);
  ASSERT_EQ(s.popups("TimeOver").size(), 1u);
  bool stopped = false;
  for (const Json& e : GameDriver::events(s.g.audio(), "stopEffect")) stopped |= e["id"].integer() == ring;
  EXPECT_TRUE(stopped);
}

// The audience poll, over seeds that put the right answer in different places.
class LifelinePoll : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(LifelinePoll, BarsPumpThenShowSharesThatAddUpToOneWithTheRightLongestAndClose) {
  PlaySession s(GetParam());
  s.at(kShown + 1);
  const int right = s.right();
  const int music = s.game()["musicSoundId"].integer();
  ASSERT_NE(music, 0);
  s.useLifeline(1);
  const double used = s.since();
  bool paused = false;
  for (const Json& e : GameDriver::events(s.g.audio(), "pauseEffect")) paused |= e["id"].integer() == music;
  EXPECT_TRUE(paused) << "the question music pauses while the poll is open";

  s.run(0.5);
  EXPECT_EQ(s.g.node("pollPanel")["pos"][1].num(), 0) << "slid in";
  s.run(1.0);
  for (int k = 0; k < 4; ++k) {
    const Json bar = s.g.node("pollBars[" + std::to_string(k) + "]");
    EXPECT_EQ(bar["anchor"][0].num(), 0);
    EXPECT_EQ(bar["anchor"][1].num(), 0.5);
    EXPECT_EQ(bar["pos"][0].num(), 406);
    EXPECT_NEAR(bar["scale"][0].num(), 0.5, 0.02) << "half way up the first refill";
  }

  // Bar 0 ends its three pumps between 6.9 and 8.1 s after the poll began: the music comes back and
  // every bar heads for its share, which it reaches 0.3 s later.
  bool resumed = false;
  Json result;
  while (!resumed && s.since() - used < 8.2) {
    s.run(kFrame);
    result = s.g.log();
    for (const Json& e : GameDriver::events(s.g.audio(), "resumeEffect")) resumed |= e["id"].integer() == music;
  }
  EXPECT_TRUE(resumed) << "the music comes back when the bars settle";
  const double settled = s.since() - used;
  ASSERT_GE(settled, 6.9 - 1e-6);
  ASSERT_LE(settled, 8.1 + kFrame);
  const double settledAt = s.since();
  s.run(0.3);
  std::array<double, 4> shares{};
  for (int k = 0; k < 4; ++k) {
    const Json bar = s.g.node("pollBars[" + std::to_string(k) + "]");
    EXPECT_EQ(bar["actions"].integer(), 0) << k;
    shares[static_cast<std::size_t>(k)] = bar["scale"][0].num();
  }
  const double share = shares[static_cast<std::size_t>(right)];
  EXPECT_GE(share, 0.55);
  EXPECT_LE(share, 0.65);
  std::vector<int> expected;
  for (int j = 0; j < 4; ++j) {
    if (j != right) expected.push_back(j);
  }
  const double w1 = shares[static_cast<std::size_t>(expected[0])];
  EXPECT_GE(w1, 0.2) << "the first wrong option in increasing position";
  EXPECT_LE(w1, 0.3);
  double sum = 0;
  for (int j = 0; j < 4; ++j) {
    sum += shares[static_cast<std::size_t>(j)];
    EXPECT_GE(shares[static_cast<std::size_t>(j)], 0) << j;
    if (j != right) {
      EXPECT_LT(shares[static_cast<std::size_t>(j)], share) << "the right bar is the longest";
    }
  }
  EXPECT_NEAR(sum, 1.0, 4e-6);
  // The settling frame's debug lines name the same shares: the right option, then the wrong ones in
  // increasing position.
  auto line = [&](int j, const char* format) {
    char text[64];
    std::snprintf(text, sizeof text, format, j, shares[static_cast<std::size_t>(j)]);
    return std::string(text);
  };
  std::vector<std::string> wanted{line(right, "%d %f")};
  for (int j : expected) wanted.push_back(line(j, "%d= %f"));
  std::vector<std::string> got;
  for (const Json& l : result.items()) {
    for (const std::string& w : wanted) {
      if (l["text"].str() == w) got.push_back(w);
    }
  }
  EXPECT_EQ(got, wanted);

  // Every bar, the right one too, ends on its share: no pump goes on.
  for (int k = 0; k < 4; ++k) {
    const Json bar = s.g.node("pollBars[" + std::to_string(k) + "]");
    EXPECT_EQ(bar["actions"].integer(), 0) << k;
    EXPECT_NEAR(bar["scale"][0].num(), shares[static_cast<std::size_t>(k)], 1e-6) << k;
  }
  s.run(3);
  EXPECT_NEAR(s.g.node("pollBars[" + std::to_string(right) + "]")["scale"][0].num(), share, 1e-6);

  // 5 s after the bars settle, the poll closes.
  s.at(settledAt + 5 - kFrame);
  EXPECT_TRUE(s.game()["lifelineOpen"].boolean());
  s.at(settledAt + 5);
  EXPECT_FALSE(s.game()["lifelineOpen"].boolean());
  s.run(0.5);
  EXPECT_EQ(s.g.node("pollPanel")["pos"][1].num(), -500);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(s.g.node("pollBars[" + std::to_string(k) + "]")["scale"][0].num(), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LifelinePoll, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

// The poll after 50:50: the two removed options get nothing, the two that remain share the whole, the
// right one leading with its usual 0.55 to 0.65.
class LifelinePollAfterFiftyFifty : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(LifelinePollAfterFiftyFifty, RemovedOptionsGetNoShare) {
  PlaySession s(GetParam());
  s.at(kShown + 1);
  const int right = s.right();
  s.useLifeline(3);
  const std::array<bool, 4> kept = labelsShown(s);
  s.useLifeline(1);
  s.run(8.1 + 0.3 + kFrame);  // bar 0 has settled, and every bar 0.3 s later
  std::array<double, 4> shares{};
  double sum = 0;
  for (int k = 0; k < 4; ++k) {
    const Json bar = s.g.node("pollBars[" + std::to_string(k) + "]");
    EXPECT_EQ(bar["actions"].integer(), 0) << k;
    shares[static_cast<std::size_t>(k)] = bar["scale"][0].num();
    sum += shares[static_cast<std::size_t>(k)];
  }
  for (int k = 0; k < 4; ++k) {
    const double share = shares[static_cast<std::size_t>(k)];
    if (!kept[static_cast<std::size_t>(k)]) {
      EXPECT_EQ(share, 0) << "option " << k << " was removed by 50:50";
    } else if (k == right) {
      EXPECT_GE(share, 0.55);
      EXPECT_LE(share, 0.65);
    } else {
      EXPECT_GT(share, 0.3) << "the one wrong option left takes the rest";
      EXPECT_LT(share, shares[static_cast<std::size_t>(right)]) << "the right one leads";
    }
  }
  EXPECT_NEAR(sum, 1.0, 4e-6);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LifelinePollAfterFiftyFifty, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

TEST(LifelinePlay, PollSharesCoverEveryRightPosition) {
  // The seeds of the poll test between them put the right answer in every position.
  std::array<bool, 4> seen{};
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    PlaySession s(seed);
    s.at(1);
    seen[static_cast<std::size_t>(s.right())] = true;
  }
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(seen[static_cast<std::size_t>(k)]) << k;
}

// The friend names the right option's letter, whichever it is.
class LifelineCall : public ::testing::TestWithParam<int> {};

TEST_P(LifelineCall, FriendNamesTheRightLetterAndTheCallEndsAfterSevenSeconds) {
  const int right = GetParam();
  PlaySession s;
  s.at(kShown + 1);
  const auto level = static_cast<std::size_t>(CurrentQuestion - 1);
  const auto row = static_cast<std::size_t>(s.game()["questionIndex"].integer());
  const int saved = RightAnswerIndex[level][row];
  RightAnswerIndex[level][row] = right;
  const int music = s.game()["musicSoundId"].integer();

  s.useLifeline(2);
  const Json audio = s.g.audio();
  const auto ring = GameDriver::events(audio, "playEffect", "PhoneAFriendRingTone.mp3");
  ASSERT_EQ(ring.size(), 1u);
  EXPECT_TRUE(ring[0]["loop"].boolean());
  EXPECT_EQ(s.game()["ringToneSoundId"].integer(), ring[0]["id"].integer());
  bool musicPaused = false;
  for (const Json& e : GameDriver::events(audio, "pauseEffect")) musicPaused |= e["id"].integer() == music;
  EXPECT_TRUE(musicPaused);

  const Json letter = friendLetter(s);
  ASSERT_FALSE(letter.isNull());
  EXPECT_EQ(letter["text"].str(), std::string(1, static_cast<char>('A' + right)));
  EXPECT_EQ(letter["font"].str(), "Arial");
  EXPECT_EQ(letter["fontSize"].num(), 40);
  EXPECT_EQ(letter["z"].integer(), 2);
  // The panel says in words what the letter says, from the call's first moment; its picture has no
  // words of its own to contradict it.
  const std::string says = "Your friend says: \xE2\x80\x9CIt\xE2\x80\x99s " + letter["text"].str() + ".\xE2\x80\x9D";
  EXPECT_EQ(s.g.node("phonePanel/friendSays")["text"].str(), says);
  EXPECT_EQ(s.g.node("phonePanel/phoneHeading")["text"].str(), "PHONE A FRIEND");
  const Json waves = s.g.node("phonePanel")["children"];
  bool hasWaves = false;
  for (const Json& c : waves.items()) hasWaves |= c["particles"]["file"].str() == "PhoneWaveParticle.plist";
  EXPECT_TRUE(hasWaves);

  // The letter flies to the friend, swells, vanishes and flies again.
  s.run(0.5);
  EXPECT_EQ(s.g.node("phonePanel")["pos"][1].num(), -300);
  EXPECT_NEAR(friendLetter(s)["pos"][0].num(), 842, 1e-3);
  EXPECT_NEAR(friendLetter(s)["pos"][1].num(), 422, 1e-3);
  s.run(0.5 - kFrame);
  EXPECT_NEAR(friendLetter(s)["scale"][0].num(), 2.0, 0.05);
  s.run(2 * kFrame);
  EXPECT_EQ(friendLetter(s)["scale"][0].num(), 1.0);
  EXPECT_LT(friendLetter(s)["pos"][0].num(), 142 + 700 * 2 * kFrame / 0.5) << "flying again from the receiver";
  EXPECT_TRUE(friendLetter(s)["visible"].boolean());

  EXPECT_TRUE(s.game()["lifelineOpen"].boolean());
  s.g.audio();
  s.run(6.0 - 2 * kFrame);
  EXPECT_TRUE(s.game()["lifelineOpen"].boolean());
  EXPECT_EQ(s.g.node("phonePanel/friendSays")["text"].str(), says) << "the same words to the end of the call";
  s.run(kFrame);
  EXPECT_FALSE(s.game()["lifelineOpen"].boolean()) << "7 s after the call began";
  const Json closing = s.g.audio();
  bool ringStopped = false, musicResumed = false;
  for (const Json& e : GameDriver::events(closing, "stopEffect")) ringStopped |= e["id"].integer() == ring[0]["id"].integer();
  for (const Json& e : GameDriver::events(closing, "resumeEffect")) musicResumed |= e["id"].integer() == music;
  EXPECT_TRUE(ringStopped);
  EXPECT_TRUE(musicResumed);
  s.run(0.5);
  EXPECT_EQ(s.g.node("phonePanel")["pos"][1].num(), -1000);
  RightAnswerIndex[level][row] = saved;
}

INSTANTIATE_TEST_SUITE_P(Rights, LifelineCall, ::testing::Values(0, 1, 2, 3),
                         [](const auto& info) { return std::string(1, static_cast<char>('A' + info.param)); });

TEST(LifelinePlay, VerdictDuringTheCallStopsTheRingAndClosesIt) {
  PlaySession s;
  s.at(kShown + 1);
  const int right = s.right();
  s.useLifeline(2);
  const int ring = s.game()["ringToneSoundId"].integer();
  s.run(1);
  s.g.audio();
  s.tapAnswer(right);
  s.g.tapNode("yesButton");
  s.run(0.2);
  bool stopped = false;
  for (const Json& e : GameDriver::events(s.g.audio(), "stopEffect")) stopped |= e["id"].integer() == ring;
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(s.game()["lifelineOpen"].boolean()) << "closed with the question";
  s.run(0.5);
  EXPECT_EQ(s.g.node("phonePanel")["pos"][1].num(), -1000);
}

// A verdict while the poll or the call is open ends it with the question: the display closes at the
// verdict, and nothing of it runs afterwards, in the next question neither (its close used to come up
// to 13.1 s after the poll was used and 7 s after the call began, while the next question can be on
// screen 4.3 s after a quick verdict: it resumed the sound id of the question music and slid the
// closed display away again).
struct OpenAtVerdict {
  const char* name;
  int lifeline;        // 1 the poll, 2 the call
  double verdictAfter;  // seconds after it was used
};

void PrintTo(const OpenAtVerdict& c, std::ostream* os) { *os << c.name; }

class LifelineEndsWithItsQuestion : public ::testing::TestWithParam<OpenAtVerdict> {};

TEST_P(LifelineEndsWithItsQuestion, NothingOfItRunsAfterTheVerdict) {
  const OpenAtVerdict& c = GetParam();
  PlaySession s;
  s.at(kShown + 1);
  const int right = s.right();
  s.useLifeline(c.lifeline);
  const int ring = s.game()["ringToneSoundId"].integer();
  s.run(c.verdictAfter);
  ASSERT_TRUE(s.game()["lifelineOpen"].boolean());
  s.tapAnswer(right);
  s.g.tapNode("yesButton");
  s.run(0.2);
  s.run(0.5);  // the displays' slides away are over
  s.g.audio();

  // Frame by frame for 14 s of game time from here, on to the next question once its popup offers it.
  bool next = false;
  std::string moved, open;  // the first frame at which a display moved, or was open
  for (int frame = 0; frame < 14 * 60; ++frame) {
    s.g.frames(1);
    if (!next && !s.popups("RightAnswerPopup").empty() && s.g.node("nextButton")["visible"].boolean()) {
      s.g.tapNode("nextButton");
      next = true;
    }
    for (const char* panel : {"pollPanel", "phonePanel"}) {
      if (moved.empty() && s.g.node(panel)["actions"].integer() != 0) {
        moved = std::string(panel) + " " + std::to_string(frame) + " frames on" + (next ? ", in the next question" : "");
      }
    }
    if (open.empty() && s.game()["lifelineOpen"].boolean()) open = std::to_string(frame) + " frames on";
  }
  EXPECT_EQ(moved, "") << "a closed display slides again";
  EXPECT_EQ(open, "") << "lifelineOpen";
  const Json later = s.g.audio();
  EXPECT_TRUE(GameDriver::events(later, "resumeEffect").empty()) << "no sound is resumed by the closed display";
  for (const Json& e : GameDriver::events(later, "stopEffect")) {
    EXPECT_NE(e["id"].integer(), ring) << "the ring tone was stopped at the verdict, once";
  }
  EXPECT_EQ(s.g.node("pollPanel")["pos"][1].num(), -500);
  EXPECT_EQ(s.g.node("phonePanel")["pos"][1].num(), -1000);
  ASSERT_TRUE(next);
  EXPECT_EQ(CurrentQuestion, 2);
  EXPECT_EQ(s.game()["phase"].str(), "answering") << "the next question plays as usual";
  EXPECT_EQ(GameDriver::events(later, "playEffect", "AfterQuestionMusic.mp3").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Displays, LifelineEndsWithItsQuestion,
                         ::testing::Values(OpenAtVerdict{"PollWhilePumping", 1, 1.0},
                                           OpenAtVerdict{"PollShowingShares", 1, 8.3},
                                           OpenAtVerdict{"CallJustBegun", 2, 1.0},
                                           OpenAtVerdict{"CallAboutToEnd", 2, 6.5}),
                         [](const auto& info) { return std::string(info.param.name); });

// 50:50, over seeds that put the right answer in different places.
class LifelineFiftyFifty : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(LifelineFiftyFifty, HidesExactlyTwoWrongTextsWhoseBoxesThenRefuseTaps) {
  PlaySession s(GetParam());
  s.at(kShown + 1);
  const int right = s.right();
  // The shuffle the game is about to make, from a copy of its generator.
  std::mt19937 copy = fiftyFiftyGenerator();
  std::array<int, 3> list{};
  for (int k = 0, n = 0; k < 4; ++k) {
    if (k != right) list[static_cast<std::size_t>(n++)] = k;
  }
  std::swap(list[0], list[std::uniform_int_distribution<std::size_t>(0, 2)(copy)]);
  std::swap(list[1], list[1 + std::uniform_int_distribution<std::size_t>(0, 1)(copy)]);

  s.useLifeline(3);
  EXPECT_TRUE(fiftyFiftyGenerator() == copy) << "two draws from the shared generator";
  const auto shown = labelsShown(s);
  EXPECT_TRUE(shown[static_cast<std::size_t>(right)]);
  EXPECT_FALSE(shown[static_cast<std::size_t>(list[0])]);
  EXPECT_FALSE(shown[static_cast<std::size_t>(list[1])]);
  EXPECT_TRUE(shown[static_cast<std::size_t>(list[2])]);
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(s.g.node("answerBoxes[" + std::to_string(k) + "]")["visible"].boolean());
  EXPECT_FALSE(s.game()["lifelineOpen"].boolean());

  // Hidden options take no tap; the kept wrong one still does.
  s.tapAnswer(list[0]);
  s.tapAnswer(list[1]);
  EXPECT_TRUE(s.popups("ConfirmationPopup").empty());
  EXPECT_FALSE(s.paused());
  s.tapAnswer(list[2]);
  EXPECT_EQ(s.popups("ConfirmationPopup").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LifelineFiftyFifty, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

TEST(LifelinePlay, FiftyFiftyTextsComeBackWithTheNextQuestion) {
  PlaySession s;
  s.at(kShown + 1);
  const int right = s.right();
  s.useLifeline(3);
  const auto before = labelsShown(s);
  ASSERT_EQ(std::count(before.begin(), before.end(), false), 2);
  s.tapAnswer(right);
  s.g.tapNode("yesButton");
  s.run(0.2 + 4.0);
  ASSERT_EQ(s.popups("RightAnswerPopup").size(), 1u);
  s.g.tapNode("nextButton");
  s.run(0.3);
  EXPECT_EQ(CurrentQuestion, 2);
  for (int k = 0; k < 4; ++k) {
    const Json l = s.g.node(label(k));
    EXPECT_TRUE(l["visible"].boolean()) << k;
    EXPECT_EQ(l["opacity"].integer(), 255) << k;
  }
  EXPECT_EQ(s.g.node(icon(3))["opacity"].integer(), 150) << "still used at the next question";
}

// Two games in one run, each using 50:50 at its first question: what each hides.
std::vector<std::array<bool, 4>> twoGamesOfFiftyFifty(std::mt19937* betweenGames) {
  std::vector<std::array<bool, 4>> out;
  PlaySession s(3);
  s.at(kShown + 1);
  s.useLifeline(3);
  out.push_back(labelsShown(s));
  if (betweenGames) *betweenGames = fiftyFiftyGenerator();
  s.g.back();  // to the menu
  s.run(1.1);
  EXPECT_EQ(s.g.scene(), "MainScreen");
  s.run(2.6);
  s.g.tapNode("playButton");
  s.run(2.1);
  EXPECT_EQ(s.g.scene(), "Playarea");
  EXPECT_EQ(s.g.node(icon(3))["opacity"].integer(), 255) << "a new game has all four lifelines";
  if (betweenGames) {
    EXPECT_TRUE(fiftyFiftyGenerator() == *betweenGames) << "a new play screen does not reseed";
  }
  s.run(kShown);
  s.useLifeline(3);
  out.push_back(labelsShown(s));
  return out;
}

TEST(LifelinePlay, FiftyFiftyRepeatsTheSameShufflesInEveryRunOfTheApp) {
  // Each run of the app starts the generator from its seed, as a new process does.
  fiftyFiftyGenerator().seed(5489u);
  EXPECT_TRUE(fiftyFiftyGenerator() == std::mt19937(5489u));
  std::mt19937 between;
  const auto first = twoGamesOfFiftyFifty(&between);
  EXPECT_FALSE(between == std::mt19937(5489u)) << "the shuffle draws from the shared generator";
  fiftyFiftyGenerator().seed(5489u);
  const auto second = twoGamesOfFiftyFifty(nullptr);
  EXPECT_EQ(first, second);
}

}  // namespace
