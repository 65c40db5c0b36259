// A game driven onto the play screen, with the time of the screen's creation as the zero of the
// question's timeline, for the countdown, lifeline and pause tests.
//
//   PlaySession s;                 // seed 1, question 1
//   s.at(8.0);                     // 8 s after the play screen was made: countdown shown
//   s.tapIcon(1);                  // audience poll icon
//   s.g.tapNode("yesButton");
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

namespace playtest {

using testgame::GameDriver;
using testjson::Json;

inline testgame::GameOptions seeded(std::uint32_t seed) {
  testgame::GameOptions o;
  o.seed = seed;
  return o;
}

class PlaySession {
 public:
  // Launches, lets the menu appear, sets the question the game starts at, and taps play. Stops in the
  // frame in which the play screen is made.
  explicit PlaySession(std::uint32_t seed = 1, int question = 1) : g(seeded(seed)) {
    g.frames(60);
    EXPECT_EQ(g.scene(), "MainScreen");
    g.step(2.6);  // the play button has flown in
    CurrentQuestion = question;
    g.tapNode("playButton");
    for (int i = 0; i < 120 && g.scene() != "Playarea"; ++i) g.frames(1);
    EXPECT_EQ(g.scene(), "Playarea");
    t0 = now();
    g.audio();
    g.log();
    g.host();
  }

  double now() { return g.state()["t"].num(); }
  // Seconds since the play screen was made.
  double since() { return now() - t0; }
  // Runs frames until `seconds` after the play screen was made (never backwards).
  void at(double seconds) {
    const long n = std::lround((t0 + seconds - now()) * 60.0);
    if (n > 0) g.frames(static_cast<int>(n));
  }
  // Runs frames for `seconds`.
  void run(double seconds) {
    const long n = std::lround(seconds * 60.0);
    if (n > 0) g.frames(static_cast<int>(n));
  }

  Playarea* screen() {
    hz::Scene* scene = g.engine().runningScene();
    if (!scene || scene->childCount() == 0) return nullptr;
    return dynamic_cast<Playarea*>(scene->children()[0]);
  }

  Json game() { return g.game(); }
  int countdown() { return game()["countdown"].integer(); }
  std::string timerText() { return g.node("timerLabel")["text"].str(); }
  bool paused() { return g.state()["paused"].boolean(); }

  // The right option of the question on screen, from the bank.
  int right() {
    const int qi = game()["questionIndex"].integer();
    return RightAnswerIndex[static_cast<std::size_t>(CurrentQuestion - 1)][static_cast<std::size_t>(qi)];
  }

  // Taps the centre of a node's world box.
  void tapBox(const Json& node) {
    const Json& b = node["box"];
    g.tap(static_cast<float>(b[0].num() + b[2].num() / 2), static_cast<float>(b[1].num() + b[3].num() / 2));
  }
  void tapIcon(int i) { g.tapNode("lifelineIcons[" + std::to_string(i) + "]"); }
  // Taps the answer box of option i (0 to 3).
  void tapAnswer(int i) { g.tapNode("answerBoxes[" + std::to_string(i) + "]"); }
  // Taps an icon and confirms it with Yes; returns with the lifeline applied (0.2 s later).
  void useLifeline(int i) {
    tapIcon(i);
    g.tapNode("yesButton");
    run(0.2);
  }

  // The direct children of the play-screen layer with this class.
  std::vector<Json> popups(const std::string& cls) {
    std::vector<Json> out;
    const Json t = g.tree();
    for (const Json& c : t["scene"]["children"][0]["children"].items()) {
      if (c["class"].str() == cls) out.push_back(c);
    }
    return out;
  }

  GameDriver g;
  double t0 = 0;
};

// Log lines written with a format, by text prefix.
inline std::vector<Json> linesStartingWith(const Json& lines, const std::string& prefix) {
  std::vector<Json> out;
  for (const Json& l : lines.items()) {
    if (l["text"].str().rfind(prefix, 0) == 0) out.push_back(l);
  }
  return out;
}

}  // namespace playtest
