// The keys above the game: each key in each place of a game either acts as a tap on the control it
// names (and the game goes where that tap takes it) or does nothing at all; Tab moves a focus among the
// controls that take a tap, a popup takes it as it opens, Enter and Space tap it, and a ring is drawn
// around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/drawlist.h"
#include "engine/engine.h"
#include "engine/keys.h"
#include "play/flow_session.h"

namespace {

using flowtest::FlowGame;
using testjson::Json;

const std::vector<std::string> kAllKeys = {"1", "2", "3", "4", "A", "B", "C", "D", "Y", "N", "P",
                                           "Escape", "Backspace", "Tab", "Shift+Tab", "Enter", "Space"};

// A key that acts: what it taps ("" for none: a focus move, the back key), and where the game is
// `run` seconds later: a phase of the play screen, or the class of the scene.
struct Act {
  std::string key;
  std::string tapped;
  double run;
  std::string after;
};

struct Situation {
  std::string name;
  int question = 1;
  std::function<void(FlowGame&)> setup;
  std::vector<Act> acts;  // every other key of the table does nothing here
};

// Where the game stands: the scene, and on the play screen its phase.
std::string where(FlowGame& f) {
  const Json s = f.g.state();
  if (s["scene"].str() != "Playarea") return s["scene"].str();
  return s["game"]["phase"].str();
}

// The controls of state.game.controls and whether each takes a tap.
std::map<std::string, bool> takes(const Json& controls) {
  std::map<std::string, bool> out;
  for (const auto& [id, v] : controls.members()) out[id] = v.boolean();
  return out;
}

bool touched(const Json& lines) {
  for (const Json& l : lines.items()) {
    if (l["text"].str().rfind("Vec2(", 0) == 0) return true;
  }
  return false;
}

void answering(FlowGame& f) { f.at(flowtest::kAnswerable); }

const Act kBack{"Escape", "", 1.1, "MainScreen"};
const Act kBackspace{"Backspace", "", 1.1, "MainScreen"};
// Back with a confirmation or the pause popup open closes it, and the question goes on.
const Act kBackCloses{"Escape", "", 0, "answering"};
const Act kBackspaceCloses{"Backspace", "", 0, "answering"};
const Act kTab{"Tab", "", 0, ""};
const Act kShiftTab{"Shift+Tab", "", 0, ""};

std::vector<Situation> situations() {
  std::vector<Situation> out;
  out.push_back({"revealing", 1, [](FlowGame& f) { f.at(1.0); },
                 {{"P", "pauseButton", 0, "paused"}, kBack, kBackspace, kTab, kShiftTab}});
  out.push_back({"answering", 1, answering,
                 {{"1", "answerBoxes[0]", 0, "locking"},
                  {"A", "answerBoxes[0]", 0, "locking"},
                  {"2", "answerBoxes[1]", 0, "locking"},
                  {"B", "answerBoxes[1]", 0, "locking"},
                  {"3", "answerBoxes[2]", 0, "locking"},
                  {"C", "answerBoxes[2]", 0, "locking"},
                  {"4", "answerBoxes[3]", 0, "locking"},
                  {"D", "answerBoxes[3]", 0, "locking"},
                  {"P", "pauseButton", 0, "paused"},
                  kBack, kBackspace, kTab, kShiftTab}});
  out.push_back({"lock asked", 1,
                 [](FlowGame& f) {
                   answering(f);
                   f.tapBox(f.right());
                 },
                 {{"Y", "ConfirmationPopup/yesButton", 0.2, "verdict"},
                  {"Enter", "ConfirmationPopup/yesButton", 0.2, "verdict"},
                  {"Space", "ConfirmationPopup/yesButton", 0.2, "verdict"},
                  {"N", "ConfirmationPopup/noButton", 0.3, "answering"},
                  kBackCloses, kBackspaceCloses, kTab, kShiftTab}});
  out.push_back({"lifeline asked", 1,
                 [](FlowGame& f) {
                   answering(f);
                   f.g.tapNode("lifelineIcons[1]");
                 },
                 {{"Y", "LifeLineConfirmationPopup/yesButton", 0.2, "answering"},
                  {"Enter", "LifeLineConfirmationPopup/yesButton", 0.2, "answering"},
                  {"Space", "LifeLineConfirmationPopup/yesButton", 0.2, "answering"},
                  {"N", "LifeLineConfirmationPopup/noButton", 0.3, "answering"},
                  kBackCloses, kBackspaceCloses, kTab, kShiftTab}});
  out.push_back({"paused", 1,
                 [](FlowGame& f) {
                   answering(f);
                   f.g.tapNode("pauseButton");
                 },
                 {{"Enter", "PausePopup/continueButton", 0.3, "answering"},
                  {"Space", "PausePopup/continueButton", 0.3, "answering"},
                  kBackCloses, kBackspaceCloses, kTab, kShiftTab}});
  // Judged right: nothing takes a tap until the right-answer popup; only the back key acts.
  out.push_back({"verdict", 1,
                 [](FlowGame& f) {
                   answering(f);
                   f.lock(f.right());
                 },
                 {kBack, kBackspace}});
  out.push_back({"right answer", 1,
                 [](FlowGame& f) {
                   answering(f);
                   f.lock(f.right());
                   f.run(4.0);
                 },
                 {{"Enter", "RightAnswerPopup/nextButton", 0.3, "revealing"},
                  {"Space", "RightAnswerPopup/nextButton", 0.3, "revealing"}, kBack, kBackspace, kTab, kShiftTab}});
  out.push_back({"wrong answer", 1,
                 [](FlowGame& f) {
                   answering(f);
                   f.lock(f.wrong());
                 },
                 {{"Enter", "WrongAnswerPopup/quitButton", 1.2, "MainScreen"},
                  {"Space", "WrongAnswerPopup/quitButton", 1.2, "MainScreen"}, kBack, kBackspace, kTab, kShiftTab}});
  out.push_back({"time over", 1,
                 [](FlowGame& f) {
                   answering(f);
                   f.run(45 * 2.0 + 0.1);
                 },
                 {{"Enter", "TimeOver/homeButton", 1.6, "MainScreen"},
                  {"Space", "TimeOver/homeButton", 1.6, "MainScreen"}, kBack, kBackspace, kTab, kShiftTab}});
  out.push_back({"grand prize", 15,
                 [](FlowGame& f) {
                   answering(f);
                   f.lock(f.right());
                   f.run(4.0);
                 },
                 {{"Enter", "VantoraPopup/retryButton", 1.6, "revealing"},
                  {"Space", "VantoraPopup/retryButton", 1.6, "revealing"}, kBack, kBackspace, kTab, kShiftTab}});
  return out;
}

void PrintTo(const Situation& s, std::ostream* os) { *os << s.name; }

class KeyTable : public ::testing::TestWithParam<Situation> {};

TEST_P(KeyTable, EachKeyActsAsItsTapOrDoesNothing) {
  const Situation& s = GetParam();
  // The keys that do nothing here, all in one game: no touch, no focus, no change of place.
  {
    FlowGame f(1, s.question);
    s.setup(f);
    const std::string before = where(f);
    const std::map<std::string, bool> controls = takes(f.g.game()["controls"]);
    f.g.log();
    for (const std::string& key : kAllKeys) {
      bool acts = false;
      for (const Act& a : s.acts) acts = acts || a.key == key;
      if (acts) continue;
      const Json r = f.g.cmd("press " + key);
      EXPECT_FALSE(r["acted"].boolean()) << s.name << ": " << key;
      EXPECT_TRUE(r["tapped"].isNull()) << s.name << ": " << key;
      EXPECT_FALSE(touched(f.g.log())) << s.name << ": " << key << " touched the screen";
      EXPECT_EQ(where(f), before) << s.name << ": " << key;
    }
    EXPECT_EQ(takes(f.g.game()["controls"]), controls) << s.name;
  }
  // Each key that acts, in a game of its own.
  for (const Act& a : s.acts) {
    FlowGame f(1, s.question);
    s.setup(f);
    const std::string before = where(f);
    const Json r = f.g.cmd("press " + a.key);
    EXPECT_TRUE(r["acted"].boolean()) << s.name << ": " << a.key;
    if (a.tapped.empty()) {
      EXPECT_TRUE(r["tapped"].isNull()) << s.name << ": " << a.key;
    } else {
      EXPECT_EQ(r["tapped"].str(), a.tapped) << s.name << ": " << a.key;
    }
    f.run(a.run);
    EXPECT_EQ(where(f), a.after.empty() ? before : a.after) << s.name << ": " << a.key;
  }
}

INSTANTIATE_TEST_SUITE_P(Game, KeyTable, ::testing::ValuesIn(situations()), [](const auto& info) {
  std::string n = info.param.name;
  for (char& c : n) {
    if (c == ' ') c = '_';
  }
  return n;
});

TEST(Keys, OnTheMenuTabFindsPlayAndEnterStartsTheGame) {
  testgame::GameDriver g;
  g.frames(60);
  g.step(2.6);
  for (const std::string key : {"A", "1", "Y", "N", "P", "Enter", "Space"}) {
    EXPECT_FALSE(g.cmd("press " + key)["acted"].boolean()) << key;
  }
  const Json r = g.cmd("press Tab");
  EXPECT_TRUE(r["acted"].boolean());
  EXPECT_EQ(r["focus"].str(), "playButton");
  EXPECT_EQ(g.cmd("press Enter")["tapped"].str(), "playButton");
  g.step(2.5);
  EXPECT_EQ(g.scene(), "Playarea");
}

TEST(Keys, TabGoesThroughTheControlsThatTakeATapInOrderAndRound) {
  FlowGame f;
  answering(f);
  // The question swap is used: its icon stays on screen but takes no tap, so the focus skips it.
  f.g.tapNode("lifelineIcons[0]");
  f.g.tapNode("LifeLineConfirmationPopup/yesButton");
  f.run(0.2);
  ASSERT_TRUE(f.takeDraw());
  f.at(flowtest::kAnswerable);  // the swapped question's reveal
  const std::vector<std::string> order = {"answerBoxes[0]",   "answerBoxes[1]",   "answerBoxes[2]",
                                          "answerBoxes[3]",   "lifelineIcons[1]", "lifelineIcons[2]",
                                          "lifelineIcons[3]", "prizeBox",         "pauseButton",
                                          "homeButton"};
  for (std::size_t i = 0; i < order.size() + 2; ++i) {
    EXPECT_EQ(f.g.cmd("press Tab")["focus"].str(), order[i % order.size()]) << i;
  }
  // Now on answerBoxes[1]: back round to the last.
  EXPECT_EQ(f.g.cmd("press Shift+Tab")["focus"].str(), "answerBoxes[0]");
  EXPECT_EQ(f.g.cmd("press Shift+Tab")["focus"].str(), "homeButton");
  EXPECT_EQ(f.g.state()["focus"].str(), "homeButton");
}

TEST(Keys, APopupTakesTheFocusAsItOpensAndTabStaysInIt) {
  FlowGame f;
  answering(f);
  f.g.cmd("press Tab");
  const Json r = f.g.cmd("press C");
  EXPECT_EQ(r["tapped"].str(), "answerBoxes[2]");
  EXPECT_EQ(r["focus"].str(), "ConfirmationPopup/yesButton");
  EXPECT_EQ(f.g.cmd("press Tab")["focus"].str(), "ConfirmationPopup/noButton");
  EXPECT_EQ(f.g.cmd("press Tab")["focus"].str(), "ConfirmationPopup/yesButton");
  EXPECT_EQ(f.g.cmd("press Shift+Tab")["focus"].str(), "ConfirmationPopup/noButton");
  // No: the question goes on, and the focus is where the popup left it; Tab goes on from the answers.
  EXPECT_EQ(f.g.cmd("press Enter")["tapped"].str(), "ConfirmationPopup/noButton");
  f.run(0.3);
  EXPECT_EQ(where(f), "answering");
  EXPECT_EQ(f.game()["chosenOption"].integer(), 2);
  EXPECT_FALSE(f.g.cmd("press Enter")["acted"].boolean()) << "the focus is on a button that is gone";
  EXPECT_EQ(f.g.cmd("press Tab")["focus"].str(), "answerBoxes[0]");
}

TEST(Keys, ThePrizeLadderOpensAndClosesByKeys) {
  FlowGame f;
  answering(f);
  for (int i = 0; i < 9; ++i) f.g.cmd("press Tab");
  ASSERT_EQ(f.g.state()["focus"].str(), "prizeBox");
  EXPECT_EQ(f.g.cmd("press Enter")["tapped"].str(), "prizeBox");
  f.run(1.1);
  EXPECT_EQ(f.g.node("ladderPanel")["opacity"].integer(), 254) << "open";
  // Open, the ladder takes the next tap anywhere to close; the keys reach it on the prize box.
  EXPECT_FALSE(f.g.cmd("press A")["acted"].boolean());
  EXPECT_EQ(f.g.cmd("press Space")["tapped"].str(), "prizeBox");
  EXPECT_EQ(f.g.node("ladderPanel")["opacity"].integer(), 255) << "closed";
}

TEST(Keys, AnOptionThe5050TookHasNoKeyAndNoFocus) {
  FlowGame f;
  answering(f);
  f.g.tapNode("lifelineIcons[3]");
  f.g.cmd("press Y");
  f.run(0.3);
  ASSERT_EQ(where(f), "answering");
  const Json controls = f.game()["controls"];
  std::vector<std::string> kept;
  for (int k = 0; k < 4; ++k) {
    const std::string id = "answerBoxes[" + std::to_string(k) + "]";
    const std::string letter(1, static_cast<char>('A' + k));
    if (controls[id].boolean()) {
      kept.push_back(id);
      continue;
    }
    EXPECT_FALSE(f.g.cmd("press " + letter)["acted"].boolean()) << letter;
    EXPECT_FALSE(f.g.cmd("press " + std::to_string(k + 1))["acted"].boolean()) << k + 1;
  }
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(f.g.cmd("press Tab")["focus"].str(), kept[0]);
  EXPECT_EQ(f.g.cmd("press Tab")["focus"].str(), kept[1]);
  EXPECT_EQ(f.g.cmd("press Tab")["focus"].str(), "lifelineIcons[0]");
}

// The ring's quads: solid, in the ring's colour.
std::vector<hz::DrawQuad> ringQuads(hz::Engine& e) {
  hz::DrawList list;
  e.buildDrawList(list);
  std::vector<hz::DrawQuad> out;
  for (const hz::DrawQuad& q : list.quads) {
    if (q.kind == hz::DrawQuad::Kind::Solid && q.color.r == hz::Keys::kRingColour.r &&
        q.color.g == hz::Keys::kRingColour.g && q.color.b == hz::Keys::kRingColour.b) {
      out.push_back(q);
    }
  }
  return out;
}

TEST(Keys, TheRingIsDrawnAroundTheFocusedControlOnlyOnceAKeyIsUsed) {
  FlowGame f;
  answering(f);
  EXPECT_TRUE(ringQuads(f.g.engine()).empty()) << "no ring for a player who has not touched a key";
  f.g.cmd("press Tab");
  f.g.cmd("press Tab");
  const std::vector<hz::DrawQuad> ring = ringQuads(f.g.engine());
  ASSERT_EQ(ring.size(), 4u);
  const Json box = f.g.node("answerBoxes[1]")["box"];
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const hz::DrawQuad& q : ring) {
    for (const hz::Vec2& c : q.corners) {
      x0 = std::min(x0, c.x);
      y0 = std::min(y0, c.y);
      x1 = std::max(x1, c.x);
      y1 = std::max(y1, c.y);
    }
  }
  const float w = hz::Keys::kRingWidth;
  EXPECT_NEAR(x0, box[0].num() - w, 0.01);
  EXPECT_NEAR(y0, box[1].num() - w, 0.01);
  EXPECT_NEAR(x1, box[0].num() + box[2].num() + w, 0.01);
  EXPECT_NEAR(y1, box[1].num() + box[3].num() + w, 0.01);
  // Under the lock popup the focus is its Yes, and the answer box has no ring.
  f.g.cmd("press B");
  const std::vector<hz::DrawQuad> onYes = ringQuads(f.g.engine());
  ASSERT_EQ(onYes.size(), 4u);
  const Json yes = f.g.node("ConfirmationPopup/yesButton")["box"];
  EXPECT_NEAR(onYes[0].corners[0].x, yes[0].num() - w, 0.01);
}

// A change the game makes on a frame where nothing else moves (as a timer's step would) shows at once in
// the ring and in the controls the keys and the browser's mirror read, though they are kept between
// changes.
TEST(Keys, TheRingAndTheControlsFollowAChangeOnAFrameWhereNothingElseMoves) {
  FlowGame f;
  answering(f);
  f.g.cmd("press Tab");
  f.g.cmd("press Tab");
  hz::Engine& e = f.g.engine();
  ASSERT_EQ(ringQuads(e).size(), 4u);
  Playarea* screen = f.screen();
  ASSERT_NE(screen, nullptr);
  auto control = [&e](const std::string& id) { return e.controls().find(e.controls().groups(), id); };
  ASSERT_NE(control("answerBoxes[1]"), nullptr);

  screen->answerLabels[1]->setString("Changed");
  f.g.platform().frame();
  EXPECT_EQ(control("answerBoxes[1]")->name, "B: Changed");
  EXPECT_EQ(ringQuads(e).size(), 4u);

  screen->answerBoxes[1]->setVisible(false);
  f.g.platform().frame();
  EXPECT_FALSE(control("answerBoxes[1]")->shown);
  EXPECT_FALSE(control("answerBoxes[1]")->takesTap);
  EXPECT_TRUE(ringQuads(e).empty()) << "a ring around a hidden control";

  screen->answerBoxes[1]->setVisible(true);
  f.g.platform().frame();
  EXPECT_EQ(ringQuads(e).size(), 4u);
  screen->answerBoxes[1]->setOpacity(0);
  f.g.platform().frame();
  EXPECT_FALSE(control("answerBoxes[1]")->shown);
  EXPECT_TRUE(ringQuads(e).empty()) << "a ring around a control with nothing drawn";

  screen->answerBoxes[1]->setOpacity(255);
  f.g.platform().frame();
  EXPECT_EQ(ringQuads(e).size(), 4u);
  screen->answerBoxes[1]->setPosition(5000, 100);
  f.g.platform().frame();
  EXPECT_FALSE(control("answerBoxes[1]")->shown) << "a control off the screen";
}

TEST(Keys, ThePressCommandNamesItsKeysAndKeyStillTakesCodes) {
  testgame::GameDriver g;
  const std::string bad = g.raw("press F5");
  EXPECT_NE(bad.find("\"ok\":false"), std::string::npos) << bad;
  EXPECT_NE(bad.find("press needs a key"), std::string::npos) << bad;
  EXPECT_NE(g.raw("press").find("usage: press KEY"), std::string::npos);
  EXPECT_TRUE(g.cmd("press a")["ok"].boolean()) << "letters in either case";
  EXPECT_TRUE(g.cmd("key 6")["ok"].boolean());
  EXPECT_TRUE(g.cmd("key back")["ok"].boolean());
  for (const std::string& name : kAllKeys) {
    const auto key = hz::keyNamed(name);
    ASSERT_TRUE(key.has_value()) << name;
    EXPECT_EQ(hz::keyName(*key), name);
  }
}

}  // namespace
