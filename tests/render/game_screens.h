// Every screen and popup of the game, each reached by a script of protocol commands on a freshly
// launched game (1136 x 640, seed 1, as `howzat-headless --render` runs it) and taken at a moment when
// its animations have come to rest. The screenshot test compares each with its reference picture; the
// layout test checks what stands where.
//
// Two forms in a script are not protocol commands:
//   - `{right}` and `{wrong}` in a line stand for the answer box of the right option of the question
//     on screen and of the next option after it (from the `state` and `bank` replies);
//   - `question N` sets the question the game is at, in-process, as a player who had reached it would
//     have; the menu resets it, so it goes after the menu is made and before the play button;
//   - `loading P` makes the play screen's files arrived up to the share P (0 to 1), as a browser still
//     downloading them would report.
// Before anything is checked the screen's scene and the popup it expects must be on screen, so a script
// that drifts onto another screen fails with a clear message.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/AppDelegate.h"
#include "core/GameState.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "platform/headless/headless.h"
#include "platform/offscreen/offscreen.h"
#include "render/screenshot_compare.h"
#include "support/json.h"

namespace hz::test {

using testjson::Json;

struct GameScreen {
  const char* name;   // the reference picture, tests/render/reference/<name>.png
  const char* scene;  // class of the running scene's layer when the picture is taken
  const char* popup;  // class of the popup that must be open then, or "" for none
  std::vector<std::string> script;
  ImageTolerance tolerance;
};

// Failures name the screen rather than dumping its bytes.
inline void PrintTo(const GameScreen& screen, std::ostream* os) { *os << screen.name; }

// Pixels are exact from run to run (fixed frames, seeded random numbers, the same software
// rasteriser), so the tolerance only leaves room for a few dozen edge pixels of another build of that
// rasteriser. It is tight on purpose: one changed digit of an answer ("35" for "25") changes only about
// 60 pixels, a missing button thousands.
constexpr ImageTolerance kSettled{.threshold = 24, .maxShare = 0.00005};
// The phone call, whose waves never stop: many small soft sprites, each frame about 650 pixels
// apart from the one before.
constexpr ImageTolerance kWithParticles{.threshold = 32, .maxShare = 0.0002};

inline std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The splash leaves at 1 s; the menu's buttons have flown in 3 s after it is made. The play button
// replaces the menu 1 s after its tap, so the play screen is made at 5 s and its fade ends at 6 s.
inline std::vector<std::string> toPlayScreen(int question = 1) {
  std::vector<std::string> s{"step 4"};
  if (question != 1) s.push_back("question " + std::to_string(question));
  s.insert(s.end(), {"tapnode playButton", "step 1"});
  return s;
}
// The question and its answers are revealed over 8 s; the countdown then fades in over 1 s and counts
// down every 2 s. 9.5 s after the play screen was made the reveal is over and the count still 45.
inline const std::vector<std::string> kAnswering = toPlayScreen() + std::vector<std::string>{"step 9.5"};
// A tap on an answer box and Yes: the verdict comes 0.2 s after the Yes.
inline std::vector<std::string> lock(const std::string& box) { return {"tapnode " + box, "tapnode yesButton"}; }
// A lifeline icon and Yes: the lifeline starts 0.2 s after the Yes.
inline std::vector<std::string> useLifeline(int icon) {
  return {"tapnode lifelineIcons[" + std::to_string(icon) + "]", "tapnode yesButton"};
}

inline const GameScreen kScreens[] = {
    {"game_splash", "SplashScreen", "", {"step 0.5"}, kSettled},
    {"game_menu", "MainScreen", "", {"step 4"}, kSettled},
    {"game_play", "Playarea", "", kAnswering, kSettled},
    // The ladder slides in over 1 s; the current rung pulses, every 0.5 s back at its own size.
    {"game_ladder", "Playarea", "", kAnswering + std::vector<std::string>{"tapnode prizeBox", "step 1"}, kSettled},
    // The poll's bars pump three times (about 7 to 8 s), settle in 0.3 s and stay 5 s.
    {"game_audience_poll", "Playarea", "", kAnswering + useLifeline(1) + std::vector<std::string>{"step 10"},
     kSettled},
    // The call as it opens: slid in 0.5 s after it began, the friend's letter just at his bubble.
    {"game_phone_call_opening", "Playarea", "", kAnswering + useLifeline(2) + std::vector<std::string>{"step 0.75"},
     kWithParticles},
    // The call slides in over 0.5 s; the friend's letter flies and swells once a second, and is at its
    // largest just before it starts again.
    {"game_phone_call", "Playarea", "", kAnswering + useLifeline(2) + std::vector<std::string>{"step 3.15"},
     kWithParticles},
    {"popup_confirmation", "Playarea", "ConfirmationPopup",
     kAnswering + std::vector<std::string>{"tapnode answerBoxes[1]", "step 1"}, kSettled},
    {"popup_lifeline_confirmation", "Playarea", "LifeLineConfirmationPopup",
     kAnswering + std::vector<std::string>{"tapnode lifelineIcons[3]", "step 1"}, kSettled},
    {"popup_pause", "Playarea", "PausePopup", kAnswering + std::vector<std::string>{"tapnode pauseButton", "step 1"},
     kSettled},
    // Question 1 counts 45 times, every 2 s, from 8 s after the play screen was made.
    {"popup_time_over", "Playarea", "TimeOver", kAnswering + std::vector<std::string>{"step 90", "step 1"},
     kSettled},
    // The verdict opens the ladder; the popup comes 4 s later, and its prize notes have all fallen
    // 7.5 s after that.
    {"popup_right_answer", "Playarea", "RightAnswerPopup",
     kAnswering + lock("answerBoxes[{right}]") + std::vector<std::string>{"step 4", "step 8"}, kSettled},
    {"popup_wrong_answer", "Playarea", "WrongAnswerPopup",
     kAnswering + lock("answerBoxes[{wrong}]") + std::vector<std::string>{"step 1"}, kSettled},
    // Question 15 has no countdown; a right answer there wins the game.
    {"popup_grand_prize", "Playarea", "VantoraPopup",
     toPlayScreen(15) + std::vector<std::string>{"step 9.5"} + lock("answerBoxes[{right}]") +
         std::vector<std::string>{"step 5"},
     kSettled},
    // Play tapped while the play screen's files are still coming: 1 s later the menu says how far they
    // are; the play button's sparks have gone 3 s after the tap.
    {"game_menu_loading", "MainScreen", "", {"step 4", "loading 0.4", "tapnode playButton", "step 3"}, kSettled},
};

// The game as the rendering driver runs it: the platform, then the renderer, then the launch.
class GameScreenRun : public ::testing::TestWithParam<GameScreen> {
 protected:
  void SetUp() override {
    restoreInitialState();
    HeadlessOptions options;
    options.seed = 1;
    options.frame = {1136, 640};
    options.assets = HOWZAT_TEST_ASSET_DIR;
    platform_ = std::make_unique<Headless>(options, createApplication());
    std::string error;
    renderer_ = std::make_unique<OffscreenRenderer>(*platform_, &error);
    ASSERT_TRUE(renderer_->ok()) << error;
    ASSERT_TRUE(platform_->launch());
  }
  void TearDown() override {
    renderer_.reset();
    platform_.reset();
  }

  Json command(const std::string& line) {
    const std::string reply = platform_->command(line);
    Json j = Json::parse(reply);
    EXPECT_TRUE(j["ok"].boolean()) << line << " -> " << reply;
    return j;
  }

  // The answer box of the right option of the question on screen.
  int rightBox() {
    const Json game = command("state")["game"];
    const Json bank = command("bank");
    return bank["levels"][static_cast<std::size_t>(game["CurrentQuestion"].integer() - 1)]
               [static_cast<std::size_t>(game["questionIndex"].integer())]["right"]
                   .integer();
  }

  void run(const std::string& line) {
    if (line.rfind("question ", 0) == 0) {
      CurrentQuestion = std::stoi(line.substr(9));
      return;
    }
    if (line.rfind("loading ", 0) == 0) {
      gameArrived_ = std::stod(line.substr(8));
      engine().assets().setProgressSource(
          [this](std::string_view group) { return group == "game" ? gameArrived_ : 1.0; });
      return;
    }
    std::string out = line;
    for (const auto& [mark, box] : {std::pair<std::string, int>{"{right}", -1}, {"{wrong}", 1}}) {
      if (const std::size_t at = out.find(mark); at != std::string::npos) {
        out.replace(at, mark.size(), std::to_string(box < 0 ? rightBox() : (rightBox() + box) % 4));
      }
    }
    command(out);
  }

  // Whether a direct child of the running scene's layer has this class.
  bool popupOpen(const std::string& cls) {
    const Json tree = command("tree");
    for (const Json& child : tree["scene"]["children"][0]["children"].items()) {
      if (child["class"].str() == cls) return true;
    }
    return false;
  }

  // Runs the screen's script and checks that its scene and popup are on screen.
  void reach(const GameScreen& screen) {
    for (const std::string& line : screen.script) {
      SCOPED_TRACE(line);
      run(line);
      ASSERT_FALSE(HasFailure());
    }
    ASSERT_EQ(command("state")["scene"].str(), screen.scene);
    if (*screen.popup) {
      ASSERT_TRUE(popupOpen(screen.popup)) << screen.popup << " is not open";
    }
  }

  std::unique_ptr<Headless> platform_;
  std::unique_ptr<OffscreenRenderer> renderer_;
  double gameArrived_ = 1.0;
};

}  // namespace hz::test
