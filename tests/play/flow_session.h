// A game on the play screen for the question-flow tests, driven through the headless protocol. Times
// are counted from the latest draw (the frame that wrote "Generate Right Answer::%d").
//
//   FlowGame f;                     // seed 1, menu → play screen, question 1 drawn
//   f.at(8);                        // 8 s after the draw: the player can answer
//   f.lock(f.right());              // tap the right box, Yes, 0.2 s: the verdict
//   f.next();                       // 4 s on, the next button, 0.3 s: the next question is drawn
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "bank/QuestionBank.h"
#include "core/GameState.h"
#include "engine/engine.h"
#include "play/Playarea.h"
#include "support/game_driver.h"

namespace flowtest {

using testgame::GameDriver;
using testjson::Json;

inline constexpr double kFrame = 1.0 / 60;
inline constexpr double kAnswerable = 8.0;  // the bottom panel is in and the listeners are on

inline testgame::GameOptions seeded(std::uint32_t seed) {
  testgame::GameOptions o;
  o.seed = seed;
  return o;
}

// Depth-first search of a node tree in protocol form.
inline const Json* findIn(const Json& node, const std::string& name) {
  if (node["name"].str() == name) return &node;
  for (const Json& c : node["children"].items()) {
    if (const Json* hit = findIn(c, name)) return hit;
  }
  return nullptr;
}

class FlowGame {
 public:
  // Launches, waits for the menu's play button, sets the question the game starts at, taps play, and
  // returns in the frame in which the play screen drew its first question.
  explicit FlowGame(std::uint32_t seed = 1, int question = 1) : g(seeded(seed)) {
    g.frames(60);
    g.step(2.6);  // the play button has flown in
    CurrentQuestion = question;
    enterPlay();
  }

  // From the menu: tap play and wait for the play screen.
  void enterPlay() {
    EXPECT_EQ(g.scene(), "MainScreen");
    g.tapNode("playButton");
    for (int i = 0; i < 120 && g.scene() != "Playarea"; ++i) g.frames(1);
    ASSERT_EQ(g.scene(), "Playarea");
    takeDraw();
  }

  double now() { return g.state()["t"].num(); }
  double since() { return now() - drawAt; }
  // Runs frames until `seconds` after the latest draw (never backwards).
  void at(double seconds) {
    const long n = std::lround((drawAt + seconds - now()) * 60.0);
    if (n > 0) g.frames(static_cast<int>(n));
  }
  void run(double seconds) {
    const long n = std::lround(seconds * 60.0);
    if (n > 0) g.frames(static_cast<int>(n));
  }

  // Reads the log for the latest "Generate Right Answer::" line and takes its time as the draw time;
  // false when there is none. The log and audio read so far are dropped.
  bool takeDraw() {
    const Json lines = g.log();
    bool found = false;
    for (const Json& l : lines.items()) {
      if (l["text"].str().rfind("Generate Right Answer::", 0) == 0) {
        drawAt = l["t"].num();
        lastRightLogged = std::stoi(l["text"].str().substr(23));
        found = true;
      }
    }
    g.audio();
    g.host();
    return found;
  }

  Playarea* screen() {
    hz::Scene* scene = g.engine().runningScene();
    if (!scene || scene->childCount() == 0) return nullptr;
    return dynamic_cast<Playarea*>(scene->children()[0]);
  }
  Json game() { return g.game(); }
  int question() { return game()["CurrentQuestion"].integer(); }
  int row() { return game()["questionIndex"].integer(); }
  // The right option of the question on screen, from the bank.
  int right() {
    return RightAnswerIndex[static_cast<std::size_t>(CurrentQuestion - 1)][static_cast<std::size_t>(row())];
  }
  // A wrong option of the question on screen.
  int wrong() { return (right() + 1) % 4; }
  const std::string& bankOption(int k) {
    const auto l = static_cast<std::size_t>(CurrentQuestion - 1);
    const auto i = static_cast<std::size_t>(row());
    const std::array<std::vector<std::string>, 20>* options[4] = {&QuestionAnswerA, &QuestionAnswerB,
                                                                  &QuestionAnswerC, &QuestionAnswerD};
    return (*options[k])[l][i];
  }
  const std::string& bankQuestion() {
    return Question[static_cast<std::size_t>(CurrentQuestion - 1)][static_cast<std::size_t>(row())];
  }

  // Taps the centre of a node's world box, shown or not.
  void tapCentre(const Json& node) {
    const Json& b = node["box"];
    g.tap(static_cast<float>(b[0].num() + b[2].num() / 2), static_cast<float>(b[1].num() + b[3].num() / 2));
  }
  void tapBox(int k) { tapCentre(g.node("answerBoxes[" + std::to_string(k) + "]")); }
  // Taps box k and Yes, then runs the 0.2 s to the verdict.
  void lock(int k) {
    tapBox(k);
    tapPopupButton("ConfirmationPopup", "yesButton");
    run(0.2);
  }
  // After a right verdict on questions 1 to 14: the right-answer popup 4 s later, its next button,
  // and the draw of the next question 0.3 s after the tap.
  void next() {
    run(4.0);
    tapPopupButton("RightAnswerPopup", "nextButton");
    run(0.3);
    EXPECT_TRUE(takeDraw()) << "no draw after the next button";
  }
  // Answers the question on screen right once it can be answered.
  void answerRight() {
    at(kAnswerable);
    lock(right());
  }

  // The direct children of the play-screen layer with this class, from a fresh tree.
  std::vector<Json> popups(const std::string& cls) {
    const Json t = g.tree();
    std::vector<Json> out;
    for (const Json& c : t["scene"]["children"][0]["children"].items()) {
      if (c["class"].str() == cls) out.push_back(c);
    }
    return out;
  }
  // A node of the first popup of the class; null when there is none.
  Json popupNode(const std::string& cls, const std::string& name) {
    const auto list = popups(cls);
    if (list.empty()) return Json();
    const Json* n = findIn(list[0], name);
    return n ? *n : Json();
  }
  void tapPopupButton(const std::string& cls, const std::string& name) {
    const Json n = popupNode(cls, name);
    ASSERT_FALSE(n.isNull()) << "no " << name << " in " << cls;
    tapCentre(n);
  }

  GameDriver g;
  double drawAt = 0;
  int lastRightLogged = -1;
};

inline int countLines(const Json& lines, const std::string& text) {
  int n = 0;
  for (const Json& l : lines.items()) n += l["text"].str() == text ? 1 : 0;
  return n;
}

}  // namespace flowtest
