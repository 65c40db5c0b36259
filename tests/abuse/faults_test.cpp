// Damaged installs: each asset in turn missing, then corrupt. The game must start, log one line naming
// the file, and a scripted game must still play to its end. Also settings files cut short or garbage.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>

#include "bank/QuestionBank.h"
#include "core/GameState.h"
#include "play/Playarea.h"
#include "support/game_driver.h"

namespace {

namespace fs = std::filesystem;
using testgame::GameDriver;
using testgame::GameOptions;
using testjson::Json;

std::vector<std::string> assetNames() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(HOWZAT_TEST_ASSET_DIR)) {
    if (e.is_regular_file() && e.path().filename() != "manifest.txt") names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A copy of the built asset folder with one file removed or overwritten.
std::string damagedCopy(const std::string& name, bool corrupt, const std::string& folder = "") {
  // One folder per kind of damage, and one per test that damages files its own way: ctest runs the
  // tests of this file at once, and each empties its folder before copying.
  const fs::path dir = fs::path(HOWZAT_BINARY_DIR) /
                       (!folder.empty() ? folder : corrupt ? "corrupt-assets" : "missing-assets");
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& e : fs::directory_iterator(HOWZAT_TEST_ASSET_DIR)) {
    if (e.path().filename() == name) continue;
    fs::copy_file(e.path(), dir / e.path().filename());
  }
  if (corrupt) {
    std::ofstream out(dir / name, std::ios::binary);
    out << "\x89PNG this file was damaged in transit \xff\xfb\x00" << std::string(300, '\x07');
  }
  return dir.string();
}

// The on-screen centre of the node called `name` inside the first layer of class `cls` (or anywhere
// when cls is empty), if it can be hit: a missing picture leaves a 0 x 0 button.
std::optional<hz::Vec2> control(GameDriver& g, const std::string& cls, const std::string& name) {
  std::function<const hz::Node*(const hz::Node&, bool)> walk = [&](const hz::Node& n, bool inside) -> const hz::Node* {
    if (!n.visible()) return nullptr;
    inside = inside || cls.empty() || n.className() == cls;
    if (inside && n.name() == name) return &n;
    for (const hz::Node* c : n.children()) {
      if (const hz::Node* hit = walk(*c, inside)) return hit;
    }
    return nullptr;
  };
  const hz::Node* n = g.engine().runningScene() ? walk(*g.engine().runningScene(), false) : nullptr;
  if (!n) return std::nullopt;
  const hz::Rect b = n->worldBox();
  if (b.size.width <= 0 || b.size.height <= 0) return std::nullopt;
  return hz::Vec2{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
}

bool press(GameDriver& g, const std::string& cls, const std::string& name) {
  const auto at = control(g, cls, name);
  if (at) g.tap(at->x, at->y);
  return at.has_value();
}

// Back key and time until the menu shows.
void backToMenu(GameDriver& g) {
  for (int i = 0; i < 6 && g.scene() != "MainScreen"; ++i) {
    g.back();
    g.step(2.2);
  }
}

bool startGame(GameDriver& g) {
  g.step(3.5);
  if (!press(g, "MainScreen", "playButton")) g.engine().replaceScene(Playarea::createScene(), 1.0);
  g.step(2.2);
  g.step(8.5);
  return g.scene() == "Playarea";
}

bool confirm(GameDriver& g, const char* popup) {
  const bool ok = press(g, popup, "yesButton");
  g.step(0.3);
  return ok;
}

int rightOption() {
  const auto& rights = RightAnswerIndex[static_cast<std::size_t>(CurrentQuestion - 1)];
  const int q = static_cast<Playarea*>(hz::engine().runningScene()->children()[0])->questionIndex;
  return rights[static_cast<std::size_t>(q)];
}

// Plays the game so that every picture, sound and particle file it uses is asked for: a won game with
// the pause popup and all four lifelines, retry, a lost game, and a game whose countdown runs out.
// Where a control cannot be hit because its picture is gone, the back key ends that game instead.
struct Reached {
  bool pause = false, lifelines = false, grandPrize = false, wrongAnswer = false, timeOver = false;
};

std::string playEverything(GameDriver& g, Reached* reached = nullptr) {
  Reached dummy;
  Reached& r = reached ? *reached : dummy;
  if (startGame(g)) {
    if (press(g, "Playarea", "pauseButton")) {
      g.step(0.2);
      r.pause = control(g, "PausePopup", "continueButton").has_value();
      press(g, "PausePopup", "continueButton");
      g.step(0.5);
    }
    const int order[4] = {1, 2, 3, 0};  // poll, phone, 50:50, then the swap (which redraws)
    for (int icon : order) {
      if (press(g, "Playarea", "lifelineIcons[" + std::to_string(icon) + "]")) {
        g.step(0.1);
        confirm(g, "LifeLineConfirmationPopup");
        g.step(icon == 0 ? 8.5 : 0.5);
        for (int i = 0; i < 30 && g.game()["lifelineOpen"].boolean(); ++i) g.step(1);
      }
    }
    r.lifelines = std::string(g.raw("find lifelineIcons[2]")).find("\"opacity\":150") != std::string::npos;
    bool won = false;
    for (int q = 0; q < 15; ++q) {
      if (!press(g, "Playarea", "answerBoxes[" + std::to_string(rightOption()) + "]")) break;
      g.step(0.1);
      if (!confirm(g, "ConfirmationPopup")) break;
      g.step(4.5);
      if (CurrentQuestion == 15 && control(g, "VantoraPopup", "retryButton")) {
        won = true;
        break;
      }
      if (!press(g, "RightAnswerPopup", "nextButton")) break;
      g.step(0.5);
      g.step(8.5);
    }
    r.grandPrize = won;
    if (won) {
      press(g, "VantoraPopup", "retryButton");
      g.step(1.2);
      g.step(8.5);
      const int wrong = (rightOption() + 1) % 4;
      if (press(g, "Playarea", "answerBoxes[" + std::to_string(wrong) + "]")) {
        g.step(0.1);
        confirm(g, "ConfirmationPopup");
        g.step(1);
        r.wrongAnswer = control(g, "WrongAnswerPopup", "quitButton").has_value();
        press(g, "WrongAnswerPopup", "quitButton");
        g.step(2.2);
      }
    }
  }
  backToMenu(g);
  if (startGame(g)) {
    g.step(92);
    r.timeOver = control(g, "TimeOver", "homeButton").has_value();
    press(g, "TimeOver", "homeButton");
    g.step(2.2);
  }
  backToMenu(g);
  return g.scene();
}

// Files that only the unused helpers of the widget set would load; no screen asks for them.
bool usedByNoScreen(const std::string& name) {
  static const std::set<std::string> unused = {"Comfortaa-Bold.ttf", "A1_More_1.png",  "A1_More_2.png",     "A1_More_3.png",
                                               "ParticleSound.mp3", "MainPanel.mp3", "Delete.mp3",
                                               "FillSound.mp3",  "PlaySound.mp3",     "Tool_Completion_Particle.plist"};
  return unused.count(name) > 0;
}

int linesNaming(const Json& lines, const std::string& name) {
  int n = 0;
  for (const Json& l : lines.items()) n += l["text"].str().find(name) != std::string::npos;
  return n;
}

TEST(IntactInstall, TheScriptedGameReachesEveryScreenWithoutAFileError) {
  GameDriver g;
  Reached r;
  EXPECT_EQ(playEverything(g, &r), "MainScreen");
  EXPECT_TRUE(r.pause);
  EXPECT_TRUE(r.lifelines);
  EXPECT_TRUE(r.grandPrize);
  EXPECT_TRUE(r.wrongAnswer);
  EXPECT_TRUE(r.timeOver);
  const Json lines = g.log();
  for (const Json& l : lines.items()) {
    EXPECT_EQ(l["text"].str().find("Could not"), std::string::npos) << l["text"].str();
  }
}

class DamagedAsset : public ::testing::TestWithParam<bool> {};

TEST_P(DamagedAsset, EachFileInTurnIsOneLogLineAndTheGameStillPlays) {
  const bool corrupt = GetParam();
  const auto names = assetNames();
  ASSERT_GT(names.size(), 60u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name + (corrupt ? " corrupt" : " missing"));
    GameOptions o;
    o.assets = damagedCopy(name, corrupt);
    GameDriver g(o);
    ASSERT_TRUE(g.launched());
    EXPECT_EQ(playEverything(g), "MainScreen");
    EXPECT_EQ(linesNaming(g.log(), name), usedByNoScreen(name) ? 0 : 1);
  }
}

INSTANTIATE_TEST_SUITE_P(MissingThenCorrupt, DamagedAsset, ::testing::Values(false, true));

TEST(LyingPicture, APauseButtonWhoseHeaderClaimsAHugeSizeIsMissingAndAnswerCTakesItsTap) {
  // A few hundred bytes whose header says 16384 x 16384: taken at its word, the pause button would
  // cover the screen and take every tap. It is refused with one line instead, and the game plays.
  const std::string dir = damagedCopy("Pause.png", false, "lying-assets");
  {
    std::ifstream in(fs::path(HOWZAT_TEST_ASSET_DIR) / "Pause.png", std::ios::binary);
    std::string png(std::istreambuf_iterator<char>(in), {});
    ASSERT_GT(png.size(), 24u);
    ASSERT_EQ(png.substr(1, 3), "PNG");
    for (size_t at : {16u, 20u}) png.replace(at, 4, std::string("\0\0\x40\0", 4));
    std::ofstream(fs::path(dir) / "Pause.png", std::ios::binary) << png;
  }
  GameOptions o;
  o.assets = dir;
  GameDriver g(o);
  ASSERT_TRUE(startGame(g));
  const Json lines = g.log();
  ASSERT_EQ(linesNaming(lines, "Pause.png"), 1);
  for (const Json& l : lines.items()) {
    if (l["text"].str().find("Pause.png") != std::string::npos) {
      EXPECT_NE(l["text"].str().find("16384x16384 out of range (at most 4096 on a side)"), std::string::npos)
          << l["text"].str();
    }
  }
  EXPECT_FALSE(control(g, "Playarea", "pauseButton").has_value());
  ASSERT_TRUE(press(g, "Playarea", "answerBoxes[2]"));
  g.step(0.1);
  EXPECT_TRUE(control(g, "ConfirmationPopup", "yesButton").has_value());
  EXPECT_FALSE(control(g, "PausePopup", "continueButton").has_value());
  GameDriver again(o);
  EXPECT_EQ(playEverything(again), "MainScreen");
}

TEST(DamagedSettings, CutShortOrGarbageIsOneLineAnEmptyStoreAndTheGamePlays) {
  const std::string path = std::string(HOWZAT_BINARY_DIR) + "/damaged-settings.txt";
  const std::string good = "howzat-settings 1\nf 13:adScaleRation 0.5\nb 15:Save_isAdLoaded true\nend 2\n";
  for (const std::string& content : {good.substr(0, good.size() / 2), std::string("\x01\x02garbage\xff"),
                                     good.substr(0, good.size() - 1)}) {
    {
      std::ofstream out(path, std::ios::binary);
      out << content;
    }
    GameOptions o;
    o.settingsFile = path;
    GameDriver g(o);
    const Json lines = g.log();
    EXPECT_EQ(linesNaming(lines, "settings"), 1) << content;
    const Json s = g.settings();
    EXPECT_FALSE(s["values"].has("Save_isAdLoaded")) << "nothing half-read survives";
    EXPECT_EQ(s["values"]["adScaleRation"].num(), 1.0);
    EXPECT_EQ(playEverything(g), "MainScreen");
  }
  fs::remove(path);
}

}  // namespace
