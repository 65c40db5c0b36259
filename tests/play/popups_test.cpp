// The lock, right-answer, wrong-answer and grand-prize popups on their own: layout, texts by option
// and by question, frame animations, particles, and their buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "flow_session.h"
#include "menus/MainScreen.h"
#include "play/Playarea.h"
#include "popups/ConfirmationPopup.h"
#include "popups/RightAnswerPopup.h"
#include "popups/VantoraPopup.h"
#include "popups/WrongAnswerPopup.h"

namespace {

using flowtest::FlowGame;
using flowtest::kFrame;
using testgame::GameDriver;
using testjson::Json;

// Counts the log lines that begin with the prefix. The second argument 0 lets rfind match at
// position 0 alone, so a line that has the text further in counts as 0.
int draws(const Json& lines) {
  int n = 0;
  for (const Json& l : lines.items()) n += l["text"].str().rfind("Generate Right Answer::", 0) == 0 ? 1 : 0;
  return n;
}

// One row of the table given to expectChildren. An empty picture, as the label rows have, skips
// the picture check, while name, position, z and tag are still compared.
struct Child {
  const char* name;  // "" for a picture held in no member
  const char* picture;
  float x, y;
};

// The direct children of a popup, in drawing order, against a table of sprites and labels.
void expectChildren(const Json& popup, const std::vector<Child>& want) {
  const Json& kids = popup["children"];
  // The table may be shorter than the child list: it pins the first children in order, and later
  // ones, such as the prize box, are looked up by name in the tests. A failure here returns from
  // this helper but does not stop the calling test.
  ASSERT_GE(kids.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    const Json& c = kids[i];
    EXPECT_EQ(c["name"].str(), want[i].name) << i;
    if (want[i].picture[0] != '\0') {
      EXPECT_EQ(c["picture"].str(), want[i].picture) << i;
    }
    // Exact comparison works because the positions in the tables are whole numbers, which float
    // and double both hold without rounding.
    EXPECT_EQ(c["pos"][0].num(), want[i].x) << i;
    EXPECT_EQ(c["pos"][1].num(), want[i].y) << i;
    EXPECT_EQ(c["z"].integer(), 0) << i;
    EXPECT_TRUE(c["tag"].isNull()) << i;
  }
}

// A play screen past its entry fade, whose reveal has run, for popups added by hand.
class PopupOnScreen : public ::testing::Test {
 protected:
  PopupOnScreen() : f(3) { f.at(flowtest::kAnswerable); }
  FlowGame f;
};

// Adds the popup straight to the play screen, with no answer tapped, so the text checked first is
// the one it has before setOption is called.
TEST_F(PopupOnScreen, LockPopupLayoutAndOptionTexts) {
  ConfirmationPopup* p = ConfirmationPopup::create();
  ASSERT_NE(p, nullptr);
  f.screen()->addChild(p, 1000, 333);
  const auto list = f.popups("ConfirmationPopup");
  ASSERT_EQ(list.size(), 1u);
  expectChildren(list[0], {{"bgDim", "Shape_BG_Black.png", 512, 384},
                           {"panel", "CommonPopup.png", 512, 384},
                           {"", "AreUASureText.png", 530, 498},
                           {"questionLabel", "", 516, 415},
                           {"yesButton", "PopupYes.png", 395, 296},
                           {"noButton", "Popup_No.png", 655, 296}});
  EXPECT_EQ(list[0]["children"][0]["opacity"].integer(), 255);
  const Json label = f.popupNode("ConfirmationPopup", "questionLabel");
  EXPECT_EQ(label["text"].str(), "Do You want to lock Option A?");
  EXPECT_EQ(label["font"].str(), "Cricket.ttf");
  EXPECT_EQ(label["fontSize"].num(), 30);
  EXPECT_EQ(label["dims"][0].num(), 0);

  struct Step {
    int option;
    const char* text;
  };
  // The steps share one popup, so their order matters: an option outside 0 to 3 leaves the text as
  // it was. 4 and -1 keep the initial A and 100 keeps the A set by 0. The last step tells keeping
  // from falling back to A: -7 follows 3, and the text stays at D.
  const Step steps[] = {{4, "Do You want to lock Option A?"},  {-1, "Do You want to lock Option A?"},
                        {3, "Do You want to lock Option D?"},  {1, "Do You want to lock Option B?"},
                        {2, "Do You want to lock Option C?"},  {0, "Do You want to lock Option A?"},
                        {100, "Do You want to lock Option A?"}, {3, "Do You want to lock Option D?"},
                        {-7, "Do You want to lock Option D?"}};
  for (const Step& s : steps) {
    p->setOption(s.option);
    EXPECT_EQ(p->questionLabel->string(), s.text) << "after setOption(" << s.option << ")";
  }
}

// The prize text and particle file expected for a question. The score is not part of the case,
// because the text must not depend on it.
struct RightCase {
  int question;
  const char* prize;
  const char* particles;
};

class RightPopupScore : public ::testing::TestWithParam<RightCase> {};

// CurrentQuestion is set before the popup is created, and the prize must follow from it. Running
// with the scores 0 and 123456 shows that the argument of setScore does not reach the text:
// question 9 gives "5,99,999" both times.
TEST_P(RightPopupScore, ShowsTheRungOfTheQuestionAnsweredWithNotesByQuestion) {
  const RightCase c = GetParam();
  FlowGame f(4);
  CurrentQuestion = c.question;
  for (std::int32_t score : {0, 123456}) {
    RightAnswerPopup* p = RightAnswerPopup::create();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->prizeLabel->string(), "0") << "before setScore";
    f.screen()->addChild(p, 100, 2373);
    p->setScore(score);
    EXPECT_EQ(p->prizeLabel->string(), c.prize) << "score " << score;
    const Json particles = f.popupNode("RightAnswerPopup", "prizeParticles");
    ASSERT_FALSE(particles.isNull());
    EXPECT_EQ(particles["particles"]["file"].str(), c.particles);
    EXPECT_TRUE(particles["particles"]["loaded"].boolean());
    EXPECT_EQ(particles["z"].integer(), 10);
    EXPECT_EQ(particles["pos"][0].num(), 512);
    EXPECT_EQ(particles["pos"][1].num(), 768);
    // Takes the popup off the screen before the next score, so that the lookup by class name in
    // the second pass cannot meet the first pass's popup.
    p->removeFromParent(true);
  }
}

// Questions 9 and 10 stand on either side of the change of particle file. The question number
// makes the test name, so a question may appear once in this list.
INSTANTIATE_TEST_SUITE_P(Questions, RightPopupScore,
                         ::testing::Values(RightCase{1, "99", "20Rsparticle.plist"},
                                           RightCase{9, "5,99,999", "20Rsparticle.plist"},
                                           RightCase{10, "6,99,999", "500Rsparticle.plist"},
                                           RightCase{14, "10,99,999", "500Rsparticle.plist"}),
                         [](const auto& i) { return "Question" + std::to_string(i.param.question); });

// Follows the next button from its layout to the draw of a new question. The draw is observed
// through the log line that draws() counts, so a change to that line's wording breaks the timing
// checks below.
TEST_F(PopupOnScreen, RightPopupLayoutNextButtonAnimationAndOneDrawForTwoTaps) {
  Playarea* screen = f.screen();
  RightAnswerPopup* p = screen->OpenPopup<RightAnswerPopup>(100, 2373);
  ASSERT_NE(p, nullptr);
  p->setScore(0);
  // The popup is opened by hand here, so the test has to supply the callback; without it the
  // button would have no draw to trigger.
  p->onNext = [screen] { screen->GenerateNewQuestion(); };  // as the verdict hands it
  const auto list = f.popups("RightAnswerPopup");
  ASSERT_EQ(list.size(), 1u);
  expectChildren(list[0], {{"bgDim", "Shape_BG_Black.png", 512, 384},
                           {"panel", "CommonPopup.png", 512, 384},
                           {"", "CorrectAnswerText.png", 512, 388},
                           {"nextButton", "NextQuestion.png", 527, 209}});
  EXPECT_EQ(list[0]["children"][0]["opacity"].integer(), 150);
  const Json box = f.popupNode("RightAnswerPopup", "prizeBox");
  EXPECT_EQ(box["picture"].str(), "RupeesBox.png");
  EXPECT_EQ(box["pos"][0].num(), 290);
  EXPECT_EQ(box["pos"][1].num(), 320);
  EXPECT_EQ(box["children"][0]["name"].str(), "prizeLabel");
  EXPECT_EQ(box["children"][0]["pos"][0].num(), 155);
  EXPECT_EQ(box["children"][0]["pos"][1].num(), 39);
  EXPECT_EQ(box["children"][0]["fontSize"].num(), 40);

  // Two pictures, 0.3 s each, forever.
  const std::string pictures[] = {"NextQuestion.png", "NextQuestion2.png"};
  // Samples at 0, 0.3, 0.6, 0.9 and 1.2 s, expecting pictures 1, 2, 1, 2, 1. Going past two full
  // rounds shows that the animation repeats and does not stop after one.
  for (int n = 0; n < 5; ++n) {
    EXPECT_EQ(f.popupNode("RightAnswerPopup", "nextButton")["picture"].str(), pictures[n % 2]) << n;
    f.run(0.3);
  }

  // Off the button: consumed, the pause button beneath does not open its popup.
  f.g.tapNode("pauseButton");
  EXPECT_TRUE(f.popups("PausePopup").empty());

  // Reading the log and the audio here discards what came before, so that the checks below see
  // what the two taps cause and audio[0] is their first event.
  f.g.log();
  f.g.audio();
  // Both taps use this one snapshot of the button, so the second lands on the same spot as the
  // first.
  const Json next = f.popupNode("RightAnswerPopup", "nextButton");
  f.tapCentre(next);
  f.tapCentre(next);
  const Json audio = f.g.audio();
  ASSERT_GE(audio.size(), 2u);
  EXPECT_EQ(audio[0]["op"].str(), "stopAllEffects") << "the clapping is cut first";
  // One click sound for two taps: the second tap is ignored, not queued.
  EXPECT_EQ(GameDriver::events(audio, "playEffect", "ButtonSound.mp3").size(), 1u);
  // Stops a frame short of 0.3 s, where the popup must still be there and nothing drawn; the next
  // single frame must bring both the draw and the popup's removal.
  f.run(0.3 - kFrame);
  EXPECT_EQ(draws(f.g.log()), 0);
  EXPECT_EQ(f.popups("RightAnswerPopup").size(), 1u);
  f.run(kFrame);
  EXPECT_EQ(draws(f.g.log()), 1) << "one draw, 0.3 s after the first tap";
  EXPECT_TRUE(f.popups("RightAnswerPopup").empty());
  // A further second would bring out a late draw caused by the second tap.
  f.run(1);
  EXPECT_EQ(draws(f.g.log()), 0);
}

struct KeptCase {
  int question;
  const char* kept;
};

class WrongPopupKept : public ::testing::TestWithParam<KeptCase> {};

// The popup is never added to a scene: its label is read from the object itself. The text must be
// there from creation, and setScore must leave it alone, both for 123456 and for 0.
TEST_P(WrongPopupKept, KeptPrizeIsAFixedTextByQuestion) {
  const KeptCase c = GetParam();
  FlowGame f(6);
  CurrentQuestion = c.question;
  WrongAnswerPopup* p = WrongAnswerPopup::create();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->prizeLabel->string(), c.kept) << "shown from the creation on";
  p->setScore(123456);
  EXPECT_EQ(p->prizeLabel->string(), c.kept);
  p->setScore(0);
  EXPECT_EQ(p->prizeLabel->string(), c.kept);
}

// The pairs 3 and 4, and 8 and 9, stand on either side of the two changes of the kept prize; 1 and
// 15 are the outer ends.
INSTANTIATE_TEST_SUITE_P(Questions, WrongPopupKept,
                         ::testing::Values(KeptCase{1, "0"}, KeptCase{3, "0"}, KeptCase{4, "10,000"},
                                           KeptCase{8, "10,000"}, KeptCase{9, "3,20,000"},
                                           KeptCase{15, "3,20,000"}),
                         [](const auto& i) { return "Question" + std::to_string(i.param.question); });

// Checks the label first as created, at scale 1, and then after SetRightAnswer, which replaces the
// text and rescales it.
TEST_F(PopupOnScreen, WrongPopupLayoutAndTheTrueAnswerLineFittedTo450) {
  WrongAnswerPopup* p = WrongAnswerPopup::create();
  ASSERT_NE(p, nullptr);
  f.screen()->addChild(p, 1000, 2374);
  const auto list = f.popups("WrongAnswerPopup");
  ASSERT_EQ(list.size(), 1u);
  expectChildren(list[0], {{"bgDim", "Shape_BG_Black.png", 512, 384},
                           {"panel", "CommonPopup.png", 512, 384},
                           {"", "WrongAnswer.png", 523, 420},
                           {"quitButton", "Quit.png", 533, 208}});
  EXPECT_EQ(list[0]["children"][0]["opacity"].integer(), 150);
  Json answer = f.popupNode("WrongAnswerPopup", "answerLabel");
  EXPECT_EQ(answer["text"].str(), "True answer is : ");
  EXPECT_EQ(answer["scale"][0].num(), 1);
  EXPECT_EQ(answer["pos"][0].num(), 290);
  EXPECT_EQ(answer["pos"][1].num(), 99);
  EXPECT_EQ(answer["dims"][0].num(), 480);
  EXPECT_EQ(answer["dims"][1].num(), 0);
  EXPECT_EQ(answer["fontSize"].num(), 30);
  const Json box = f.popupNode("WrongAnswerPopup", "prizeBox");
  EXPECT_EQ(box["pos"][0].num(), 290);
  EXPECT_EQ(box["pos"][1].num(), 320);
  EXPECT_EQ(box["children"][0]["fontSize"].num(), 50);
  EXPECT_EQ(box["children"][0]["pos"][0].num(), 155);

  struct Case {
    const char* answer;
    const char* text;
  };
  // The answer is joined directly after the colon and is not trimmed: " Derur " keeps both its
  // spaces, while "Rorizava Dezo" follows the colon with none.
  for (const Case& c : {Case{"Rorizava Dezo", "True answer is :Rorizava Dezo"}, Case{" Derur ", "True answer is : Derur "},
                        Case{"Length of the pitch, 22 yards.", "True answer is :Length of the pitch, 22 yards."}}) {
    p->SetRightAnswer(c.answer);
    answer = f.popupNode("WrongAnswerPopup", "answerLabel");
    EXPECT_EQ(answer["text"].str(), c.text);
    // The expected scale comes from the label's own content width and is the same on both axes, so
    // the letters keep their proportions. A content width of 480 would give 450 / 480 = 0.9375;
    // one below 450 would enlarge the text.
    const float want = 450.0f / p->answerLabel->contentSize().width;
    EXPECT_FLOAT_EQ(p->answerLabel->scaleX(), want) << c.answer;
    EXPECT_FLOAT_EQ(p->answerLabel->scaleY(), want) << c.answer;
  }

  const std::string pictures[] = {"Quit.png", "Quit2.png"};
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(f.popupNode("WrongAnswerPopup", "quitButton")["picture"].str(), pictures[n % 2]) << n;
    f.run(0.3);
  }
}

// The taps below land on the pause button, an answer box and an empty spot well above the popup's
// two buttons. None may reach the screen beneath or cause a host call.
TEST_F(PopupOnScreen, GrandPrizeLayoutAndTapsOffItsButtonsConsumed) {
  VantoraPopup* p = VantoraPopup::create();
  ASSERT_NE(p, nullptr);
  f.screen()->addChild(p, 100, 2373);
  const auto list = f.popups("VantoraPopup");
  ASSERT_EQ(list.size(), 1u);
  expectChildren(list[0], {{"bgDim", "Shape_BG_Black.png", 512, 384},
                           {"panel", "CommonPopup.png", 512, 384},
                           {"retryButton", "Retry.png", 650, 300},
                           {"homeButton", "Home.png", 380, 300}});
  EXPECT_EQ(list[0]["children"][0]["opacity"].integer(), 255);
  const Json message = f.popupNode("VantoraPopup", "messageLabel");
  EXPECT_EQ(message["text"].str(), "Congratulation!\n You won 7 crore Rupees!");
  EXPECT_EQ(message["fontSize"].num(), 40);
  EXPECT_EQ(message["hAlign"].str(), "center");
  EXPECT_EQ(message["pos"][0].num(), 286);
  EXPECT_EQ(message["pos"][1].num(), 262);
  EXPECT_EQ(list[0]["actions"].integer(), 0);

  // Empties the host calls made so far, so that the count of 0 below covers these taps alone.
  f.g.host();
  f.g.tapNode("pauseButton");
  f.tapBox(0);
  f.g.tap(512, 700);
  EXPECT_TRUE(f.popups("PausePopup").empty());
  EXPECT_TRUE(f.popups("ConfirmationPopup").empty());
  EXPECT_EQ(f.g.host().size(), 0u);
  // Waits before looking at the scene, so that a change of scene started with a delay would show
  // as well.
  f.run(1);
  EXPECT_EQ(f.g.scene(), "Playarea");
}

// The grand-prize popup's back key, on a plain layer so that nothing else leaves the scene: its
// buttons take no tap afterwards.
TEST(GrandPrizeBackKey, SwitchesThePopupsInputOff) {
  // The pass without the back key is the control: it proves that the same tap on retry does work,
  // so that the absence of calls in the other pass means something.
  for (bool back : {false, true}) {
    GameDriver g;
    g.frames(60);
    // Set again in both passes, because retry in the first one puts the question back to 1.
    CurrentQuestion = 15;
    hz::Scene* scene = hz::Scene::create();
    hz::Layer* layer = hz::Layer::create();
    scene->addChild(layer);
    VantoraPopup* p = VantoraPopup::create();
    ASSERT_NE(p, nullptr);
    // The popup stands on a plain layer here, so the test itself hands it the functions that make
    // the menu and the new game.
    PopupSeat seat;
    seat.menuScene = MainScreen::createScene;
    seat.newGameScene = Playarea::createScene;
    p->seat(seat);
    layer->addChild(p, 100, 2373);
    g.engine().replaceScene(scene);
    g.frames(1);
    if (back) g.back();
    g.host();
    g.tapNode("retryButton");
    const Json calls = g.host();
    EXPECT_EQ(calls.size(), back ? 0u : 1u) << (back ? "after the back key" : "without it");
    g.step(0.6);
    // Retry resets the question to 1 and starts the transition to a new play screen; with the
    // input off, the question stays at 15.
    EXPECT_EQ(g.state()["game"]["CurrentQuestion"].integer(), back ? 15 : 1);
    if (!back) {
      EXPECT_EQ(g.tree()["transition"]["to"].str(), "Playarea");
    }
  }
}

}  // namespace
