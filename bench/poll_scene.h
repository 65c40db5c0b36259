// The benchmark scene: the play screen of question 1 during the audience poll, with the prize ladder
// open and banknotes falling, reached by playing the game through the automation protocol on a
// Headless platform. The pieces that would end on their own are kept going, so any number of frames
// show the same scene: the four poll bars pump for ever, a new banknote shower starts every 2.5 s (as
// each right-answer popup starts one), and the countdown is wound back before it runs out.
//
//   hz::Headless platform(options, createApplication());
//   platform.launch();
//   PollScene scene(platform);          // ~12 s of game frames to get there
//   for (;;) { scene.keepGoing(); engine.tick(1.0 / 60); engine.buildDrawList(list); }
#pragma once

#include <string>

#include "platform/headless/headless.h"

class Playarea;

namespace bench {

class PollScene {
 public:
  explicit PollScene(hz::Headless& platform);

  // Whether the game reached the poll (false: `error` says where it stopped).
  bool ok() const { return screen_ != nullptr; }
  const std::string& error() const { return error_; }
  Playarea* screen() const { return screen_; }

  // Call once before each frame.
  void keepGoing();
  // Banknotes alive in every shower on screen.
  int banknotes() const;

  // The scene's static layout as a Lua table for the LÖVE program: every visible sprite and label in
  // drawing order with its world box in design units, opacity and colour; the animated ones by name.
  std::string luaLayout() const;

 private:
  void startBanknotes();

  hz::Headless& platform_;
  Playarea* screen_ = nullptr;
  std::string error_;
  long long frame_ = 0;
};

// Frames between two banknote showers, and between two windings of the countdown.
inline constexpr int kShowerFrames = 150;
inline constexpr int kCountdownFrames = 1800;

// Each poll bar pumps empty and full in one second each way, then rests its own pause.
inline constexpr float kBarPause[4] = {0.3f, 0.43f, 0.57f, 0.7f};

}  // namespace bench
