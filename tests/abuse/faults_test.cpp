// Damaged installs: each asset in turn missing, then corrupt. The game must start, log one line naming
// the file, and a scripted game must still play to its end. Also settings files cut short or garbage.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
std::string damagedCopy(const std::string& name, bool corrupt) {
  const fs::path dir = fs::path(HOWZAT_BINARY_DIR) / "damaged-assets";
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

// Whether the node exists, is visible and can be hit (a missing picture leaves a 0 x 0 button).
bool tappable(const Json& n) {
  return !n.isNull() && n["visible"].boolean() && n["box"][2].num() > 0 && n["box"][3].num() > 0;
}

// Menu → play → lock an answer → verdict → leave. Where a control cannot be hit (its picture is
// gone), the back key ends the game instead. Returns the scene it ends on.
std::string playOneGame(GameDriver& g) {
  g.step(3.5);
  if (tappable(g.node("playButton"))) {
    g.tapNode("playButton");
  } else {
    g.engine().replaceScene(Playarea::createScene(), 1.0);
  }
  g.step(2.2);
  if (g.scene() != "Playarea") return g.scene();
  g.step(8.5);
  for (int k = 0; k < 4; ++k) {
    const Json box = g.node("answerBoxes[" + std::to_string(k) + "]");
    if (tappable(box)) {
      g.tapNode("answerBoxes[" + std::to_string(k) + "]");
      break;
    }
  }
  g.step(0.1);
  if (tappable(g.node("yesButton"))) g.tapNode("yesButton");
  g.step(5);
  for (const char* button : {"quitButton", "nextButton"}) {
    if (tappable(g.node(button))) g.tapNode(button);
  }
  g.step(0.5);
  for (int i = 0; i < 4 && g.scene() != "MainScreen"; ++i) {
    g.back();
    g.step(2);
  }
  return g.scene();
}

int linesNaming(const Json& lines, const std::string& name) {
  int n = 0;
  for (const Json& l : lines.items()) n += l["text"].str().find(name) != std::string::npos;
  return n;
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
    EXPECT_EQ(playOneGame(g), "MainScreen");
    EXPECT_EQ(linesNaming(g.log(), name), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(MissingThenCorrupt, DamagedAsset, ::testing::Values(false, true));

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
    EXPECT_EQ(playOneGame(g), "MainScreen");
  }
  fs::remove(path);
}

}  // namespace
