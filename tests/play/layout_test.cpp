// The play screen as its creation builds it: every element's picture, parent, position, z-order and
// drawing order, the narrowed layer, the question box's entry and the entry music.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow_session.h"

namespace {

using flowtest::FlowGame;
using testgame::GameDriver;
using testjson::Json;

// Starts a fresh game per test and compares the scene it reports as JSON with fixed expected
// values. Most checks read positions, sizes, text and visibility, either from one snapshot of the
// whole tree or by asking for a node by name. Row holds one expected child of the play layer, and
// the order of a table of rows is itself checked as drawing order. Where movement matters, the
// test moves the game clock on first and then reads the nodes again.
struct Row {
  const char* name;
  const char* picture;
  float x, y;
  int z;
  bool visible;
};

// Checks the direct children against the table first, since the later fixed indexes (0, 4 and 12)
// rely on that order.
TEST(PlayLayout, ElementsStandWhereTheScreenPutsThemInTheirDrawingOrder) {
  FlowGame f;
  const Json t = f.g.tree();
  const Json& layer = t["scene"]["children"][0];
  EXPECT_EQ(layer["class"].str(), "Playarea");
  EXPECT_EQ(layer["scale"][0].num(), 0.8);
  EXPECT_EQ(layer["scale"][1].num(), 1);

  // Direct children of the layer, in drawing order (z 0 in order of addition, then z 2, then z 100).
  const std::vector<Row> rows = {
      {"background", "QZM_Bg.png", 512, 384, 0, true},      {"homeButton", "HomeButton.png", -64, 608, 0, true},
      {"pauseButton", "Pause.png", -64, 508, 0, true},      {"questionBox", "QuestionBox.png", 512, 1200, 0, true},
      {"bottomPanel", "", 0, -300, 0, true},                {"answerBoxes[0]", "Answer_1.png", 276, 380, 0, false},
      {"answerBoxes[1]", "Answer_2.png", 764, 380, 0, false}, {"answerBoxes[2]", "Answer_3.png", 277, 281, 0, false},
      {"answerBoxes[3]", "Answer_4.png", 764, 281, 0, false}, {"pollPanel", "", 0, -300, 0, true},
      {"phonePanel", "", 0, -1000, 0, true},                {"timerBack", "TimerBack.png", 1084, 608, 2, false},
      {"ladderPanel", "", 700, 0, 100, true}};
  const Json& kids = layer["children"];
  // Stops the test on a wrong count, so neither the loop nor the fixed indexes below read past the
  // end.
  ASSERT_EQ(kids.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Json& c = kids[i];
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(c["name"].str(), rows[i].name);
    // An empty picture in the table marks a bare panel, whose picture is not compared.
    if (rows[i].picture[0] != '\0') {
      EXPECT_EQ(c["picture"].str(), rows[i].picture);
    }
    EXPECT_EQ(c["pos"][0].num(), rows[i].x);
    EXPECT_EQ(c["pos"][1].num(), rows[i].y);
    EXPECT_EQ(c["z"].integer(), rows[i].z);
    EXPECT_EQ(c["visible"].boolean(), rows[i].visible);
    EXPECT_TRUE(c["tag"].isNull());
  }
  // 0.8 * 1.25 = 1, so the background still covers the full width, 0 to 1024, inside the narrowed
  // layer.
  EXPECT_EQ(kids[0]["scale"][0].num(), 1.25) << "the background undoes the layer's 0.8";
  const Json& bg = kids[0]["box"];
  EXPECT_NEAR(bg[0].num(), 0, 1e-3);
  EXPECT_NEAR(bg[2].num(), 1024, 1e-3);
  // The edge buttons' centres stand 51.2 units from the left edge on screen.
  for (const char* button : {"homeButton", "pauseButton"}) {
    // A box is x, y, width, height in screen units, after the layer's scaling about x 512: the
    // buttons' x of -64 becomes 512 + 0.8 * (-64 - 512) = 51.2.
    const Json b = f.g.node(button)["box"];
    EXPECT_NEAR(b[0].num() + b[2].num() / 2, 51.2, 1e-3) << button;
  }
  EXPECT_EQ(kids[12]["scale"][0].num(), 0.8);
  EXPECT_EQ(kids[12]["opacity"].integer(), 255);

  // The bottom panel: the prize box with its label, then the four icons at y 114.
  const Json& panel = kids[4]["children"];
  ASSERT_EQ(panel.size(), 5u);
  EXPECT_EQ(panel[0]["name"].str(), "prizeBox");
  EXPECT_EQ(panel[0]["picture"].str(), "RupeesBox.png");
  EXPECT_EQ(panel[0]["pos"][0].num(), 522);
  EXPECT_EQ(panel[0]["pos"][1].num(), 107);
  const Json& prize = panel[0]["children"][0];
  EXPECT_EQ(prize["name"].str(), "prizeLabel");
  EXPECT_EQ(prize["text"].str(), "0");
  EXPECT_EQ(prize["fontSize"].num(), 35);
  // Half the box's own size keeps the label centred whatever size the picture has.
  EXPECT_EQ(prize["pos"][0].num(), panel[0]["size"][0].num() / 2);
  EXPECT_EQ(prize["pos"][1].num(), panel[0]["size"][1].num() / 2);
  // Distances between neighbouring icons, left to right; the wide 490 lies between the second and
  // the third.
  const double gaps[3] = {149, 490, 147};
  for (int i = 0; i < 4; ++i) {
    const Json& icon = panel[i + 1];
    EXPECT_EQ(icon["name"].str(), "lifelineIcons[" + std::to_string(i) + "]");
    EXPECT_EQ(icon["picture"].str(), "LifeLine_" + std::to_string(i + 1) + ".png");
    EXPECT_EQ(icon["pos"][1].num(), 114);
    EXPECT_EQ(icon["opacity"].integer(), 255);
    if (i > 0) {
      // The prize box is child 0, so icon i is child i + 1 and panel[i] is the icon before it.
      EXPECT_EQ(icon["pos"][0].num() - panel[i]["pos"][0].num(), gaps[i - 1]);
    }
  }
  // Slid in, every icon is on screen and clear of the prize box.
  f.at(flowtest::kAnswerable);
  // Read again after the clock has moved, because the snapshot above still has the panel at y
  // -300.
  const Json prizeBox = f.g.node("prizeBox")["box"];
  for (int i = 0; i < 4; ++i) {
    const Json b = f.g.node("lifelineIcons[" + std::to_string(i) + "]")["box"];
    EXPECT_GE(b[0].num(), 0);
    EXPECT_LE(b[0].num() + b[2].num(), 1024);
    EXPECT_GE(b[1].num(), 0);
    // Compares horizontal extents only: the icon ends at or before the box's left edge, or starts
    // at or after its right edge. Touching counts as apart.
    const bool apart = b[0].num() + b[2].num() <= prizeBox[0].num() || b[0].num() >= prizeBox[0].num() + prizeBox[2].num();
    EXPECT_TRUE(apart) << "icon " << i;
  }
}

TEST(PlayLayout, LabelsSitInTheirBoxesAndTheLadderListsEveryRung) {
  FlowGame f;
  const Json q = f.g.node("questionLabel");
  // Anchor (0, 1) is the top left corner, so the position below places that corner and not the
  // label's centre.
  EXPECT_EQ(q["anchor"][0].num(), 0);
  EXPECT_EQ(q["anchor"][1].num(), 1);
  EXPECT_EQ(q["pos"][0].num(), 22);
  EXPECT_EQ(q["pos"][1].num(), 148);
  EXPECT_EQ(q["font"].str(), "Cricket.ttf");
  EXPECT_EQ(q["fontSize"].num(), 30);
  EXPECT_EQ(q["hAlign"].str(), "center");
  EXPECT_EQ(q["vAlign"].str(), "center");
  const Json box = f.g.node("questionBox");
  EXPECT_EQ(box["children"][0]["name"].str(), "questionLabel");
  for (int k = 0; k < 4; ++k) {
    const Json b = f.g.node("answerBoxes[" + std::to_string(k) + "]");
    ASSERT_EQ(b["children"].size(), 1u);
    const Json& l = b["children"][0];
    EXPECT_EQ(l["name"].str(), "answerLabels[" + std::to_string(k) + "]");
    EXPECT_EQ(l["pos"][0].num(), 224);
    EXPECT_EQ(l["pos"][1].num(), 15);
    EXPECT_EQ(l["hAlign"].str(), "center");
    EXPECT_EQ(l["vAlign"].str(), "top");
    EXPECT_EQ(l["fontSize"].num(), 30);
  }
  const Json ladder = f.g.node("ladderPanel");
  // The background picture plus 15 rungs, which is why rung i is child i + 1.
  ASSERT_EQ(ladder["children"].size(), 16u);
  EXPECT_EQ(ladder["children"][0]["name"].str(), "ladderBack");
  EXPECT_EQ(ladder["children"][0]["picture"].str(), "RupeesList.png");
  EXPECT_EQ(ladder["children"][0]["pos"][0].num(), 916);
  EXPECT_EQ(ladder["children"][0]["pos"][1].num(), 384);
  for (int i = 0; i < 15; ++i) {
    const Json& rung = ladder["children"][static_cast<std::size_t>(i + 1)];
    EXPECT_EQ(rung["name"].str(), "ladderLabels[" + std::to_string(i) + "]");
    EXPECT_EQ(rung["text"].str(), RupeesList[static_cast<std::size_t>(i)]);
    EXPECT_EQ(rung["pos"][0].num(), 900);
    // Rungs climb from the bottom: rung 0 stands at y 41 and rung 14 at 41 + 50 * 14 = 741.
    EXPECT_EQ(rung["pos"][1].num(), 41 + 50 * i);
    EXPECT_EQ(rung["fontSize"].num(), 30);
  }
}

// Samples the drop at its start, midway and end. The strict bounds at 1.5 s show that the box is
// really travelling, and zero actions at 2.0 s that nothing moves it further.
TEST(PlayLayout, QuestionBoxDropsInAfterASecondWithinTheNext) {
  FlowGame f;
  f.at(1.0);
  EXPECT_EQ(f.g.node("questionBox")["pos"][1].num(), 1200);
  f.at(1.5);
  const double y = f.g.node("questionBox")["pos"][1].num();
  EXPECT_LT(y, 1200);
  EXPECT_GT(y, 561);
  f.at(2.0);
  EXPECT_EQ(f.g.node("questionBox")["pos"][0].num(), 512);
  EXPECT_EQ(f.g.node("questionBox")["pos"][1].num(), 561);
  EXPECT_EQ(f.g.node("questionBox")["actions"].integer(), 0);
}

// Drives the game by hand from the menu, because the pause flag has to be set after the play
// button is tapped and before the play screen exists.
TEST(PlayLayout, CreationClearsThePauseFlagPlaysTheEntryMusicOnceAndDrawsAtOnce) {
  GameDriver g;
  g.frames(60);
  g.step(2.6);
  g.tapNode("playButton");
  // Set on purpose, so that finding it false later proves that creation cleared it.
  IsGamePause = true;
  // This read and the log's are thrown away, so that the later ones report only what happened from
  // here on.
  g.audio();
  g.log();
  // Goes one frame at a time and stops as soon as the play screen is up, so the checks see it just
  // created. The limit of 120 frames keeps a failed change of scene from looping for ever.
  for (int i = 0; i < 120 && g.scene() != "Playarea"; ++i) g.frames(1);
  ASSERT_EQ(g.scene(), "Playarea");
  EXPECT_FALSE(g.game()["IsGamePause"].boolean());
  const auto entry = GameDriver::events(g.audio(), "playEffect", "EntryMusic.mp3");
  ASSERT_EQ(entry.size(), 1u);
  EXPECT_FALSE(entry[0]["loop"].boolean());
  int draws = 0;
  const Json lines = g.log();
  // rfind from position 0 can match only at the start of the line, so this counts lines with that
  // prefix.
  for (const Json& l : lines.items()) draws += l["text"].str().rfind("Generate Right Answer::", 0) == 0 ? 1 : 0;
  EXPECT_EQ(draws, 1);
  // The logged draw must also have left exactly one entry in the first list.
  EXPECT_EQ(PreGeneratedQuestion[0].size(), 1u);
}

}  // namespace
