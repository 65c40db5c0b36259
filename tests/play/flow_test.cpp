// The question flow through the headless protocol: whole games to each of their ends, the reveal
// clock, the answer lock, the verdict and the popups that follow it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow_session.h"

namespace {

using flowtest::countLines;
using flowtest::FlowGame;
using flowtest::kAnswerable;
using flowtest::kFrame;
using testgame::GameDriver;
using testjson::Json;

// Counts the times one sound file was started in a reading already taken. The reading is passed in
// because g.audio() hands over what was recorded since the last read, so several counts over one
// span have to share it.
int countEffects(const Json& audio, const std::string& file) {
  return static_cast<int>(GameDriver::events(audio, "playEffect", file).size());
}

// Counts the entries of one host reading that name this call. Like the audio, a host reading
// starts where the last one stopped, which is why the tests make a bare g.host() before the tap
// they want to count.
int countCalls(const Json& host, const std::string& call) {
  int n = 0;
  for (const Json& c : host.items()) n += c["call"].str() == call ? 1 : 0;
  return n;
}

// A whole won game, from the menu to the grand-prize popup, answering every question right.
enum class Ending { Retry, Home };

// The two cases play the same fifteen questions and part only at the popup's button, where Retry
// leads to a new play screen and Home to the menu.
class WonGame : public ::testing::TestWithParam<Ending> {};

TEST_P(WonGame, FifteenRightAnswersReachTheGrandPrizeWhoseButtonsEndTheGame) {
  FlowGame f;
  for (int q = 1; q <= 15; ++q) {
    ASSERT_EQ(f.question(), q);
    EXPECT_EQ(f.lastRightLogged, f.right()) << "the draw logs the right option of the row shown";
    f.answerRight();

    // Log and audio are read once per question and kept. The read empties them, so a count of 1
    // means one verdict for this question, not one since the game began.
    const Json lines = f.g.log();
    const Json audio = f.g.audio();
    ASSERT_EQ(countLines(lines, "Right Answer"), 1) << "question " << q;
    // LockMusic.mp3 belongs to a right verdict and WrongAnswerMusic.mp3 to a wrong one. The tap
    // that asks for the lock plays AnswerClickSound.mp3 instead.
    EXPECT_EQ(countEffects(audio, "LockMusic.mp3"), 1);
    EXPECT_EQ(countEffects(audio, "WrongAnswerMusic.mp3"), 0);
    // RupeesList counts from 0 and questions from 1, so question 1 reads entry 0 and question 15
    // entry 14. The label on the screen changes with the verdict, 4 s before the popup opens.
    EXPECT_EQ(f.g.node("prizeLabel")["text"].str(), RupeesList[static_cast<std::size_t>(q - 1)]);
    const Json ladder = f.g.node("ladderPanel");
    // The opacity doubles as the ladder's state: 254 from the moment it starts to open, 255 from
    // the moment it starts to close. The one-step difference is what the tests read to tell open
    // from closed.
    EXPECT_EQ(ladder["opacity"].integer(), 254) << "the ladder slides in";
    EXPECT_EQ(ladder["actions"].integer(), 1);

    // Stopping one frame short and then running that frame pins the delay from both sides: the
    // popup must be absent at 4 s less a frame and present at 4 s. The same pair of runs is used
    // for the other delays.
    f.run(4.0 - kFrame);
    EXPECT_TRUE(f.popups("RightAnswerPopup").empty() && f.popups("VantoraPopup").empty()) << "4 s after";
    f.run(kFrame);
    EXPECT_EQ(f.g.node("ladderPanel")["opacity"].integer(), 255) << "the ladder slides out";
    EXPECT_EQ(countEffects(f.g.audio(), "ClappingSound.mp3"), 1);
    // The last question opens the grand-prize popup in place of the right-answer one, so there is
    // no next button to tap and no new draw to take. The loop has to leave before those steps.
    if (q == 15) break;

    const auto popup = f.popups("RightAnswerPopup");
    ASSERT_EQ(popup.size(), 1u) << "question " << q;
    EXPECT_EQ(popup[0]["z"].integer(), 100);
    EXPECT_EQ(popup[0]["tag"].integer(), 2373);
    // The popup shows the prize of the question just answered, though the question number has
    // moved on: after question 4 it shows entry 3 while question() already gives 5.
    EXPECT_EQ(f.popupNode("RightAnswerPopup", "prizeLabel")["text"].str(),
              RupeesList[static_cast<std::size_t>(q - 1)]);
    EXPECT_EQ(f.question(), q + 1) << "advanced as the popup opens";
    EXPECT_FALSE(f.g.node("timerBack")["visible"].boolean());

    f.tapPopupButton("RightAnswerPopup", "nextButton");
    f.run(0.3);
    // takeDraw() has to follow the new draw before the next answer, since at() measures its times
    // from the draw last taken.
    ASSERT_TRUE(f.takeDraw());
    EXPECT_TRUE(f.popups("RightAnswerPopup").empty());
  }

  const auto grand = f.popups("VantoraPopup");
  ASSERT_EQ(grand.size(), 1u);
  EXPECT_EQ(grand[0]["z"].integer(), 100);
  EXPECT_EQ(grand[0]["tag"].integer(), 2373);
  EXPECT_EQ(f.popupNode("VantoraPopup", "messageLabel")["text"].str(), "Congratulation!\n You won 7 crore Rupees!");
  EXPECT_TRUE(f.popups("RightAnswerPopup").empty());
  EXPECT_EQ(f.question(), 15) << "stays at 15";
  // Both readings are thrown away here, so that the counts below start at the button tap and leave
  // out the sounds that came with the prize.
  f.g.host();
  f.g.audio();

  if (GetParam() == Ending::Retry) {
    f.tapPopupButton("VantoraPopup", "retryButton");
    EXPECT_EQ(f.question(), 1) << "reset before the new play screen";
    EXPECT_EQ(f.game()["TotalRupees"].num(), 0);
    EXPECT_EQ(countCalls(f.g.host(), "showInterstitialAd"), 1);
    // Retry is expected to sound the button twice, where Home below sounds it once.
    EXPECT_EQ(countEffects(f.g.audio(), "ButtonSound.mp3"), 2);
    f.run(0.5 - kFrame);
    EXPECT_TRUE(f.g.tree()["transition"].isNull());
    f.run(kFrame);
    // The button waits 0.5 s before the fade starts, and the fade itself lasts 1 s, so the new
    // screen stands alone 1.5 s after the tap.
    const Json tr = f.g.tree()["transition"];
    EXPECT_EQ(tr["to"].str(), "Playarea");
    EXPECT_EQ(tr["duration"].num(), 1);
    // The draw belongs to the new screen's creation, at the start of the fade. It is taken before
    // the run of 1 s, so the new question's clock is already going while the old screen fades out.
    ASSERT_TRUE(f.takeDraw()) << "the new play screen draws its first question";
    f.run(1.0);
    EXPECT_EQ(f.g.scene(), "Playarea");
    EXPECT_EQ(f.question(), 1);
    // Old and new play screens exist together during the fade and use the same field names. The
    // old one leaves last, and its leaving must not take away the fields the new one put there.
    EXPECT_TRUE(f.game().has("questionIndex")) << "the new screen's state fields outlive the old screen";
    EXPECT_EQ(f.g.node("ladderLabels[0]")["color"][1].integer(), 255);
    EXPECT_EQ(f.g.node("ladderLabels[0]")["color"][0].integer(), 0) << "question 1 is the green rung";
    EXPECT_EQ(f.g.node("prizeLabel")["text"].str(), "0");
    // The fresh game is played like the first.
    f.answerRight();
    EXPECT_EQ(countLines(f.g.log(), "Right Answer"), 1);
  } else {
    f.tapPopupButton("VantoraPopup", "homeButton");
    // Unlike Retry, Home leaves the question number alone at the tap. It goes back to 1 half a
    // second later, when the menu is created for the fade.
    EXPECT_EQ(f.question(), 15) << "the menu resets the game when it is made";
    EXPECT_EQ(countCalls(f.g.host(), "showInterstitialAd"), 1);
    EXPECT_EQ(countEffects(f.g.audio(), "ButtonSound.mp3"), 1);
    f.run(0.5);
    EXPECT_EQ(f.g.tree()["transition"]["to"].str(), "MainScreen");
    EXPECT_EQ(f.question(), 1);
    f.run(1.0);
    EXPECT_EQ(f.g.scene(), "MainScreen");
    EXPECT_FALSE(f.game().has("questionIndex")) << "the play screen's state fields leave with it";
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, WonGame, ::testing::Values(Ending::Retry, Ending::Home),
                         [](const auto& i) { return i.param == Ending::Retry ? "Retry" : "Home"; });

// A wrong answer at a question, reached by playing from question 1 or by starting there.
struct LostCase {
  // The question that is answered wrongly.
  int question;
  // True plays up to the question by right answers, so earlier verdicts and draws are part of the
  // case. False starts the game at the question itself.
  bool playedFromOne;
  // The prize text the popup must show, written out here instead of being looked up in RupeesList.
  // The kept prize holds from the safe question on: losing at 4 gives 10,000, and losing at 15
  // gives the same 3,20,000 as losing at 9.
  const char* kept;
};

class LostGame : public ::testing::TestWithParam<LostCase> {};

TEST_P(LostGame, WrongAnswerShowsTheTrueAnswerAndTheKeptPrizeAndQuitResetsToTheMenu) {
  const LostCase c = GetParam();
  // The first argument differs per case, 8 for question 1 and 22 for question 15, so the cases do
  // not share one setting. The second is the question the game starts at.
  FlowGame f(static_cast<std::uint32_t>(7 + c.question), c.playedFromOne ? 1 : c.question);
  // Runs three times for the case at question 4, and not at all for a game started at its
  // question.
  while (f.question() < c.question) {
    f.answerRight();
    f.next();
  }
  ASSERT_EQ(f.question(), c.question);
  // Put together before the lock, from the bank row on the screen, so the popup is compared with
  // the question that was asked and not with something read after the verdict.
  const std::string expected = "True answer is :" + f.bankOption(f.right());
  f.at(kAnswerable);
  f.lock(f.wrong());

  const Json audio = f.g.audio();
  EXPECT_EQ(countEffects(audio, "WrongAnswerMusic.mp3"), 1);
  EXPECT_EQ(countEffects(audio, "LockMusic.mp3"), 0);
  EXPECT_EQ(countLines(f.g.log(), "Right Answer"), 0);
  // The wrong verdict opens its popup at once, without the 4 s that a right one takes, so nothing
  // is run between the lock and this check.
  const auto popup = f.popups("WrongAnswerPopup");
  ASSERT_EQ(popup.size(), 1u);
  EXPECT_EQ(popup[0]["z"].integer(), 1000);
  EXPECT_EQ(popup[0]["tag"].integer(), 2374);
  EXPECT_EQ(f.popupNode("WrongAnswerPopup", "prizeLabel")["text"].str(), c.kept);
  const Json answer = f.popupNode("WrongAnswerPopup", "answerLabel");
  EXPECT_EQ(answer["text"].str(), expected);
  // The answer is scaled to a width of 450 whatever its length: a text 900 wide must have scale
  // 0.5. The next check wants the same factor for the height, so the letters keep their shape.
  EXPECT_FLOAT_EQ(static_cast<float>(answer["scale"][0].num()), 450.0f / static_cast<float>(answer["size"][0].num()));
  EXPECT_EQ(answer["scale"][0].num(), answer["scale"][1].num());
  EXPECT_EQ(f.question(), c.question) << "a wrong answer does not advance";
  EXPECT_EQ(f.g.node("ladderPanel")["opacity"].integer(), 255) << "no ladder on a wrong answer";

  // The game ends there: nothing follows on its own.
  f.run(10);
  // The two sizes are added, so a sum of 0 shows that neither popup is there.
  EXPECT_EQ(f.popups("RightAnswerPopup").size() + f.popups("TimeOver").size(), 0u);
  EXPECT_EQ(f.g.scene(), "Playarea");

  f.g.host();
  f.tapPopupButton("WrongAnswerPopup", "quitButton");
  EXPECT_EQ(countCalls(f.g.host(), "showInterstitialAd"), 1);
  EXPECT_EQ(countEffects(f.g.audio(), "ButtonSound.mp3"), 1);
  EXPECT_EQ(f.question(), 1);
  EXPECT_EQ(f.game()["TotalRupees"].num(), 0);
  // The popup is still on the screen, so the button can be hit again. The host reading above took
  // the first ad call, so a count of 0 here means the second tap asked for none.
  f.tapPopupButton("WrongAnswerPopup", "quitButton");
  EXPECT_EQ(countCalls(f.g.host(), "showInterstitialAd"), 0) << "a second tap is not taken";
  f.run(0.1 - kFrame);
  EXPECT_TRUE(f.g.tree()["transition"].isNull());
  // Quit waits 0.1 s before the fade, where the grand prize's buttons wait 0.5 s.
  f.run(kFrame);
  EXPECT_EQ(f.g.tree()["transition"]["to"].str(), "MainScreen");
  EXPECT_EQ(f.g.tree()["transition"]["duration"].num(), 1);
  f.run(1.0);
  EXPECT_EQ(f.g.scene(), "MainScreen");
}

INSTANTIATE_TEST_SUITE_P(Questions, LostGame,
                         ::testing::Values(LostCase{1, true, "0"}, LostCase{4, true, "10,000"},
                                           LostCase{9, false, "3,20,000"}, LostCase{15, false, "3,20,000"}),
                         [](const auto& i) { return "Question" + std::to_string(i.param.question); });

// The reveal of the first question (on the screen's creation) and of the second (after the next
// button) run on the same clock from the draw.
TEST(RevealClock, BoxesAtThreeToSixMusicAtSevenPanelInAndAnswerableAtEight) {
  FlowGame f(3);
  // The second round starts from the draw that next() ends on. It repeats the same checks at the
  // same offsets, and adds the taps that differ once a verdict has been given.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "question 1" : "question 2");
    EXPECT_EQ(f.g.node("questionLabel")["text"].str(), f.bankQuestion());
    EXPECT_EQ(f.g.node("questionLabel")["dims"][0].num(), 800);
    EXPECT_EQ(f.g.node("questionLabel")["dims"][1].num(), 200);
    for (int k = 0; k < 4; ++k) {
      const Json label = f.g.node("answerLabels[" + std::to_string(k) + "]");
      EXPECT_EQ(label["text"].str(), f.bankOption(k));
      EXPECT_EQ(label["dims"][0].num(), 355);
      EXPECT_EQ(label["dims"][1].num(), 76);
      EXPECT_TRUE(label["visible"].boolean());
      // The label's own flag is already true while its box is hidden, so it is the box's flag that
      // the reveal turns on.
      EXPECT_FALSE(f.g.node("answerBoxes[" + std::to_string(k) + "]")["visible"].boolean());
    }
    EXPECT_EQ(f.lastRightLogged, f.right());
    // The panel waits at -300, below its place, and slides up to 0 between 7 s and 8 s.
    EXPECT_EQ(f.g.node("bottomPanel")["pos"][1].num(), -300);

    for (int k = 0; k < 4; ++k) {
      const std::string box = "answerBoxes[" + std::to_string(k) + "]";
      // Times given to at() count from the draw. For k = 2 the box must be hidden one frame before
      // 5 s and shown at 5 s.
      f.at(3.0 + k - kFrame);
      EXPECT_FALSE(f.g.node(box)["visible"].boolean()) << box;
      f.at(3.0 + k);
      EXPECT_TRUE(f.g.node(box)["visible"].boolean()) << box;
    }
    f.at(7.0 - kFrame);
    // One reading serves both checks: the four ReadyGo sounds must be in it and the music must
    // not. A second read would come back without the four sounds.
    Json audio = f.g.audio();
    const auto ready = GameDriver::events(audio, "playEffect", "ReadyGo.mp3");
    ASSERT_EQ(ready.size(), 4u);
    // The event time is on the game's clock, so the draw time is taken off before comparing: the
    // sounds belong at 3, 4, 5 and 6 s after the draw.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(ready[static_cast<std::size_t>(k)]["t"].num() - f.drawAt, 3.0 + k, 1e-6);
    EXPECT_TRUE(GameDriver::events(audio, "playEffect", "AfterQuestionMusic.mp3").empty());
    EXPECT_EQ(f.g.node("bottomPanel")["pos"][1].num(), -300);

    f.at(7.0);
    audio = f.g.audio();
    const auto music = GameDriver::events(audio, "playEffect", "AfterQuestionMusic.mp3");
    ASSERT_EQ(music.size(), 1u);
    EXPECT_TRUE(music[0]["loop"].boolean());
    // The stored id must be that of the looping music, because the verdict stops the music by this
    // id. With another id the loop would play on after the answer.
    EXPECT_EQ(music[0]["id"].integer(), f.game()["musicSoundId"].integer());

    f.at(7.5);
    const double y = f.g.node("bottomPanel")["pos"][1].num();
    // Half way through the slide the panel must be strictly between its two ends, which shows that
    // it moves and does not jump.
    EXPECT_GT(y, -300);
    EXPECT_LT(y, 0);
    f.at(8.0 - kFrame);
    EXPECT_FALSE(f.g.node("timerBack")["visible"].boolean());
    if (round == 1) {
      // From question 2 on, the verdict of the question before switched the touches off until now.
      f.tapBox(0);
      // Box A has been visible since 3 s, so a missing popup here can only come from the touches
      // being off, not from a hidden box.
      EXPECT_TRUE(f.popups("ConfirmationPopup").empty()) << "taps wait for the bottom panel";
    }
    f.at(8.0);
    EXPECT_EQ(f.g.node("bottomPanel")["pos"][1].num(), 0);
    EXPECT_TRUE(f.g.node("timerBack")["visible"].boolean());
    EXPECT_EQ(f.game()["countdown"].integer(), 45);
    if (round == 1) {
      f.tapBox(0);
      EXPECT_EQ(f.popups("ConfirmationPopup").size(), 1u) << "answerable from 8 s";
      // The second round ends with the lock popup open. Going on would need the popup answered
      // first, and there is no third round to prepare.
      break;
    }
    f.lock(f.right());
    f.next();
  }
}

// The lock popup for each option: its text, the pause, and No resuming the same question.
class LockPopup : public ::testing::TestWithParam<int> {};

TEST_P(LockPopup, TapAsksForTheLetterPausesTheGameAndNoGoesOnWithTheSameQuestion) {
  const int k = GetParam();
  static const char* const kText[4] = {"Do You want to lock Option A?", "Do You want to lock Option B?",
                                       "Do You want to lock Option C?", "Do You want to lock Option D?"};
  FlowGame f(11);
  // The countdown steps every 2 s, so about 3 s in it stands at 44 with the next step roughly 1 s
  // away. The count after the popup closes relies on this place within the step.
  f.at(kAnswerable + 3);  // one count already gone
  const int row = f.row();
  const int count = f.game()["countdown"].integer();
  f.g.audio();
  f.tapBox(k);

  const auto popup = f.popups("ConfirmationPopup");
  ASSERT_EQ(popup.size(), 1u);
  EXPECT_EQ(popup[0]["z"].integer(), 1000);
  EXPECT_EQ(popup[0]["tag"].integer(), 333);
  EXPECT_EQ(f.popupNode("ConfirmationPopup", "questionLabel")["text"].str(), kText[k]);
  Json s = f.g.state();
  // Two flags go up together, the paused state and the game's own IsGamePause, and both must come
  // down again on Yes, No or the back key.
  EXPECT_TRUE(s["paused"].boolean());
  EXPECT_TRUE(s["game"]["IsGamePause"].boolean());
  EXPECT_EQ(s["game"]["chosenOption"].integer(), k);
  EXPECT_EQ(countEffects(f.g.audio(), "AnswerClickSound.mp3"), 1);
  EXPECT_EQ(f.g.node("answerBoxes[" + std::to_string(k) + "]")["actions"].integer(), 1) << "press pulse";

  // Taps off the buttons, on the places of the screen's own controls beneath, are swallowed.
  f.tapCentre(f.g.node("answerBoxes[0]"));
  f.tapCentre(f.g.node("answerBoxes[1]"));
  f.tapCentre(f.g.node("prizeBox"));
  f.tapCentre(f.g.node("lifelineIcons[1]"));
  const Json yes = f.popupNode("ConfirmationPopup", "yesButton");
  const Json no = f.popupNode("ConfirmationPopup", "noButton");
  // A box is x, y, width, height, so this is the middle between Yes's right edge and No's left
  // edge. With Yes at 100, 80 wide, and No at 220, the tap lands at (100 + 80 + 220) / 2 = 200,
  // between 180 and 220.
  f.g.tap(static_cast<float>((yes["box"][0].num() + yes["box"][2].num() + no["box"][0].num()) / 2),
          static_cast<float>(yes["box"][1].num() + yes["box"][3].num() / 2));  // between Yes and No
  EXPECT_EQ(f.popups("ConfirmationPopup").size(), 1u);
  EXPECT_TRUE(f.popups("LifeLineConfirmationPopup").empty());
  // The text still names the first option, so the taps on boxes A and B did not swap the choice
  // under the open popup.
  EXPECT_EQ(f.popupNode("ConfirmationPopup", "questionLabel")["text"].str(), kText[k]);
  EXPECT_EQ(f.g.node("ladderPanel")["opacity"].integer(), 255);
  EXPECT_TRUE(f.g.state()["paused"].boolean());
  // Nothing was played since the reading that held the click sound, so no control beneath reacted
  // even with a sound.
  EXPECT_EQ(f.g.audio().size(), 0u);

  // The countdown stands while the popup asks.
  f.g.frames(300);
  EXPECT_EQ(f.game()["countdown"].integer(), count);

  f.tapPopupButton("ConfirmationPopup", "noButton");
  s = f.g.state();
  // The game resumes at the tap itself, while the popup stays for another 0.3 s.
  EXPECT_FALSE(s["paused"].boolean());
  EXPECT_FALSE(s["game"]["IsGamePause"].boolean());
  EXPECT_EQ(countEffects(f.g.audio(), "ButtonSound.mp3"), 1);
  f.run(0.3 - kFrame);
  EXPECT_EQ(f.popups("ConfirmationPopup").size(), 1u);
  f.run(kFrame);
  EXPECT_TRUE(f.popups("ConfirmationPopup").empty());

  f.run(2.0);
  const Json audio = f.g.audio();
  EXPECT_EQ(countEffects(audio, "LockMusic.mp3") + countEffects(audio, "WrongAnswerMusic.mp3"), 0);
  EXPECT_TRUE(f.popups("WrongAnswerPopup").empty());
  // The row is compared as well as the number, since a redraw could put another question on the
  // screen under the same number.
  EXPECT_EQ(f.row(), row);
  EXPECT_EQ(f.question(), 1);
  // The popup's 0.3 s and the 2 s run make 2.3 s of running game. The next step was about 1 s away
  // and the one after it about 3 s, so exactly one falls in between.
  EXPECT_EQ(f.game()["countdown"].integer(), count - 1) << "the countdown runs on";
  f.tapBox(k);
  EXPECT_EQ(f.popups("ConfirmationPopup").size(), 1u) << "the screen still takes answer taps";
}

// Names the cases by letter: 2 becomes C.
INSTANTIATE_TEST_SUITE_P(Options, LockPopup, ::testing::Values(0, 1, 2, 3),
                         [](const auto& i) { return std::string(1, static_cast<char>('A' + i.param)); });

// Yes judges 0.2 s after the tap, once, even when Yes is tapped twice.
class LockYes : public ::testing::TestWithParam<bool> {};

TEST_P(LockYes, VerdictComesOnceTwoTenthsAfterTheTapEvenOnADoubleTap) {
  const bool rightOption = GetParam();
  FlowGame f(5);
  f.at(kAnswerable);
  const int k = rightOption ? f.right() : f.wrong();
  f.tapBox(k);
  f.g.audio();
  // The node is a snapshot, so the same spot can be tapped again later whatever the button's state
  // is by then.
  const Json yes = f.popupNode("ConfirmationPopup", "yesButton");
  f.tapCentre(yes);
  Json s = f.g.state();
  EXPECT_FALSE(s["paused"].boolean());
  EXPECT_FALSE(s["game"]["IsGamePause"].boolean());
  f.tapCentre(yes);  // reaches the play screen beneath, whose lock popup is still there
  f.g.frames(3);
  f.tapCentre(yes);
  EXPECT_EQ(countEffects(f.g.audio(), "ButtonSound.mp3"), 1);
  EXPECT_EQ(f.popups("ConfirmationPopup").size(), 1u);

  // Three frames have already run since the tap, so this stops at 0.2 s less one frame. The single
  // frame after it reaches 0.2 s, where the verdict must fall.
  f.run(0.2 - 4 * kFrame);
  Json audio = f.g.audio();
  EXPECT_EQ(countEffects(audio, "LockMusic.mp3") + countEffects(audio, "WrongAnswerMusic.mp3"), 0);
  EXPECT_EQ(f.popups("ConfirmationPopup").size(), 1u);
  f.run(kFrame);
  audio = f.g.audio();
  EXPECT_EQ(countLines(f.g.log(), "Right Answer"), rightOption ? 1 : 0);
  EXPECT_EQ(countEffects(audio, rightOption ? "LockMusic.mp3" : "WrongAnswerMusic.mp3"), 1);
  EXPECT_EQ(countEffects(audio, rightOption ? "WrongAnswerMusic.mp3" : "LockMusic.mp3"), 0);
  EXPECT_TRUE(f.popups("ConfirmationPopup").empty()) << "the popup leaves after the verdict";
  EXPECT_FALSE(f.g.node("timerBack")["visible"].boolean()) << "the countdown is hidden";
  bool musicStopped = false;
  // Other sounds may be stopped in the same span, so it is enough that one of the stops carries
  // the music's id.
  for (const Json& e : GameDriver::events(audio, "stopEffect")) {
    musicStopped |= e["id"].integer() == f.game()["musicSoundId"].integer();
  }
  EXPECT_TRUE(musicStopped);

  // Taps on the play screen are off after the verdict: no new lock.
  f.tapBox((k + 2) % 4);
  EXPECT_TRUE(f.popups("ConfirmationPopup").empty());
  // Long enough to pass the 4 s after which a right verdict opens its popup and advances the
  // question, and to show a second verdict if one were pending.
  f.run(5);
  audio = f.g.audio();
  EXPECT_EQ(countEffects(audio, "LockMusic.mp3") + countEffects(audio, "WrongAnswerMusic.mp3"), 0);
  EXPECT_EQ(countLines(f.g.log(), "Right Answer"), 0) << "one verdict only";
  EXPECT_EQ(f.popups("RightAnswerPopup").size(), rightOption ? 1u : 0u);
  EXPECT_EQ(f.popups("WrongAnswerPopup").size(), rightOption ? 0u : 1u);
  EXPECT_EQ(f.question(), rightOption ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Verdicts, LockYes, ::testing::Bool(),
                         [](const auto& i) { return i.param ? "Right" : "Wrong"; });

// The back key with the lock popup open closes it and goes on with the same question.
TEST(BackKey, WithTheLockPopupClosesItResumesAndJudgesNothing) {
  FlowGame f(21);
  f.at(kAnswerable + 1);
  const int row = f.row();
  f.tapBox(2);
  f.g.audio();
  f.g.back();
  // The back key removes the popup in the same step, where No leaves it up for 0.3 s.
  EXPECT_TRUE(f.popups("ConfirmationPopup").empty()) << "removed at once";
  const Json s = f.g.state();
  EXPECT_FALSE(s["paused"].boolean());
  EXPECT_FALSE(s["game"]["IsGamePause"].boolean());
  EXPECT_EQ(GameDriver::events(f.g.audio(), "resumeAllEffects").size(), 1u);
  f.run(3);
  const Json audio = f.g.audio();
  EXPECT_EQ(countEffects(audio, "LockMusic.mp3") + countEffects(audio, "WrongAnswerMusic.mp3"), 0);
  EXPECT_EQ(f.g.scene(), "Playarea");
  EXPECT_TRUE(f.g.tree()["transition"].isNull());
  EXPECT_EQ(f.row(), row);
  // The game has run 4 s since it became answerable, well past the first 2 s step, so the count
  // must have dropped below 45.
  EXPECT_LT(f.game()["countdown"].integer(), 45) << "the countdown goes on";
  f.tapBox(1);
  EXPECT_EQ(f.popups("ConfirmationPopup").size(), 1u);
}

// The back key means leave only when no question is waiting in a popup. With the pause popup open
// it acts as Continue, and the scene stays.
TEST(BackKey, WithThePausePopupClosesItAndResumes) {
  FlowGame f(22);
  f.at(kAnswerable);
  f.g.tapNode("pauseButton");
  ASSERT_EQ(f.popups("PausePopup").size(), 1u);
  f.g.back();
  EXPECT_TRUE(f.popups("PausePopup").empty());
  EXPECT_FALSE(f.g.state()["paused"].boolean());
  EXPECT_FALSE(f.game()["IsGamePause"].boolean());
  EXPECT_EQ(f.g.scene(), "Playarea");
}

// The back key with a result popup open, or with none, leaves for the menu through the fade.
enum class Open { None, RightPopup, WrongPopup, GrandPrize };

class BackToMenu : public ::testing::TestWithParam<Open> {};

TEST_P(BackToMenu, LeavesThroughAOneSecondFadeWithoutAnAd) {
  const Open open = GetParam();
  // The grand prize needs one right answer at question 15, so the game starts there instead of
  // playing fourteen questions first.
  FlowGame f(31, open == Open::GrandPrize ? 15 : 1);
  f.at(kAnswerable);
  if (open == Open::RightPopup || open == Open::GrandPrize) {
    f.lock(f.right());
    // A right verdict needs these 4 s before its popup is there to be left open. The wrong one
    // below needs no wait.
    f.run(4);
    ASSERT_EQ(f.popups(open == Open::GrandPrize ? "VantoraPopup" : "RightAnswerPopup").size(), 1u);
  } else if (open == Open::WrongPopup) {
    f.lock(f.wrong());
    ASSERT_EQ(f.popups("WrongAnswerPopup").size(), 1u);
  }
  f.g.host();
  f.g.audio();
  f.g.back();
  // The fade is there as soon as the key is handled, without the wait that the buttons have before
  // theirs.
  const Json tr = f.g.tree()["transition"];
  EXPECT_EQ(tr["to"].str(), "MainScreen");
  EXPECT_EQ(tr["duration"].num(), 1);
  EXPECT_EQ(countCalls(f.g.host(), "showInterstitialAd"), 0) << "no ad on the back key";
  if (open == Open::None) {
    // The play screen stops no sound itself; the new menu does when it is made.
    const auto stops = GameDriver::events(f.g.audio(), "stopAllEffects");
    EXPECT_EQ(stops.size(), 1u);
  }
  f.run(1.0);
  EXPECT_EQ(f.g.scene(), "MainScreen");
  EXPECT_EQ(f.question(), 1);
}

INSTANTIATE_TEST_SUITE_P(Popups, BackToMenu,
                         ::testing::Values(Open::None, Open::RightPopup, Open::WrongPopup, Open::GrandPrize),
                         [](const auto& i) {
                           // The default branch stands for GrandPrize and gives the function a
                           // return on every path.
                           switch (i.param) {
                             case Open::None: return "NoPopup";
                             case Open::RightPopup: return "RightAnswer";
                             case Open::WrongPopup: return "WrongAnswer";
                             default: return "GrandPrize";
                           }
                         });

// The home button, here during the reveal of the first question.
TEST(HomeButton, DuringTheRevealAsksForAnAdStopsTheSoundsAndLeavesHalfASecondLater) {
  FlowGame f(41);
  f.at(2.0);
  f.g.tapNode("homeButton");
  Json audio = f.g.audio();
  EXPECT_EQ(countEffects(audio, "TapSound.mp3"), 1);
  EXPECT_EQ(countCalls(f.g.host(), "showInterstitialAd"), 1);
  EXPECT_EQ(f.g.node("homeButton")["actions"].integer(), 1) << "press pulse";
  // The scene is still the play screen for half a second, so the button can be hit again. The tap
  // must not ask for a second ad.
  f.g.tapNode("homeButton");
  EXPECT_EQ(countCalls(f.g.host(), "showInterstitialAd"), 0) << "the listeners are off";
  f.g.back();
  f.run(0.5 - kFrame);
  EXPECT_TRUE(f.g.tree()["transition"].isNull()) << "neither the second tap nor the back key leaves";
  EXPECT_TRUE(GameDriver::events(f.g.audio(), "stopAllEffects").empty());
  f.run(kFrame);
  const Json tr = f.g.tree()["transition"];
  EXPECT_EQ(tr["to"].str(), "MainScreen");
  EXPECT_EQ(tr["duration"].num(), 1);
  audio = f.g.audio();
  // At least one and not exactly one: the button stops the sounds, and the menu created for the
  // fade stops them too.
  EXPECT_GE(GameDriver::events(audio, "stopAllEffects").size(), 1u);
  f.run(1.0);
  EXPECT_EQ(f.g.scene(), "MainScreen");
  audio = f.g.audio();
  // The clock is now 2.0 + 0.5 + 1.0 = 3.5 s after the draw, past the 3 s at which the first box
  // would sound. Had the reveal outlived the screen, ReadyGo.mp3 would be in this reading.
  EXPECT_TRUE(GameDriver::events(audio, "playEffect", "ReadyGo.mp3").empty()) << "the reveal went with the screen";
}

// Answer boxes take no tap while they are hidden, though the first question's touches are on.
TEST(AnswerTap, HiddenBoxesTakeNoTapDuringTheFirstRevealNorAfterARedraw) {
  FlowGame f(51);
  f.at(2.0);
  for (int k = 0; k < 4; ++k) f.tapBox(k);
  EXPECT_TRUE(f.popups("ConfirmationPopup").empty());
  EXPECT_FALSE(f.g.state()["paused"].boolean());
  EXPECT_TRUE(GameDriver::events(f.g.audio(), "playEffect", "AnswerClickSound.mp3").empty());

  f.at(3.0);  // box A is shown, B to D are not
  for (int k = 1; k < 4; ++k) f.tapBox(k);
  EXPECT_TRUE(f.popups("ConfirmationPopup").empty());
  f.tapBox(0);
  ASSERT_EQ(f.popups("ConfirmationPopup").size(), 1u) << "the shown box takes the tap";
  EXPECT_EQ(f.game()["chosenOption"].integer(), 0);
  f.tapPopupButton("ConfirmationPopup", "noButton");
  f.run(0.3);

  // A redraw hides the boxes again while the touches stay on.
  f.at(kAnswerable);
  // Drawing directly, without a verdict first, is what keeps the touches on. After a normal answer
  // they would be off, and the taps below would fail for another reason than the hidden boxes.
  f.screen()->GenerateNewQuestion();
  ASSERT_TRUE(f.takeDraw());
  for (int k = 0; k < 4; ++k) f.tapBox(k);
  EXPECT_TRUE(f.popups("ConfirmationPopup").empty());
  // Box D is shown at 3 + 3 = 6 s. Its tap is taken there, 2 s before the panel is in, because no
  // verdict has switched the touches off.
  f.at(6.0);
  f.tapBox(3);
  EXPECT_EQ(f.popups("ConfirmationPopup").size(), 1u);
}

// Ladder colours: every rung white but the safe rungs 4 and 9 (yellow) and the current one (green,
// pulsing), which wins over yellow.
class LadderColours : public ::testing::TestWithParam<int> {};

TEST_P(LadderColours, SafeRungsYellowCurrentRungGreenAndPulsing) {
  const int q = GetParam();
  FlowGame f(61, q);
  f.run(0.5);
  for (int i = 0; i < 15; ++i) {
    const Json rung = f.g.node("ladderLabels[" + std::to_string(i) + "]");
    const int question = i + 1;
    std::vector<int> want{255, 255, 255};
    // The current question is tested first, so at question 4 or 9 the rung is expected green and
    // not yellow.
    if (question == q) {
      want = {0, 255, 0};
    } else if (question == 4 || question == 9) {
      want = {255, 255, 0};
    }
    EXPECT_EQ(rung["color"][0].integer(), want[0]) << "rung " << question;
    EXPECT_EQ(rung["color"][1].integer(), want[1]) << "rung " << question;
    EXPECT_EQ(rung["color"][2].integer(), want[2]) << "rung " << question;
    // The one running action is the pulse, so a rung that kept pulsing after its question would
    // show up here.
    EXPECT_EQ(rung["actions"].integer(), question == q ? 1 : 0) << "rung " << question;
    EXPECT_EQ(rung["text"].str(), RupeesList[static_cast<std::size_t>(i)]);
    // The current rung is left out because its scale is moving at this moment; the pulse is
    // measured on its own below.
    if (question != q) {
      EXPECT_EQ(rung["scale"][0].num(), 1);
    }
  }
  // The pulse: up to 1.1 in 0.3 s and back to 1.0 in 0.2 s, over and over.
  const std::string current = "ladderLabels[" + std::to_string(q - 1) + "]";
  f.screen()->GenerateNewQuestion();  // restarts the pulse from scale 1
  f.run(0.3);
  EXPECT_NEAR(f.g.node(current)["scale"][0].num(), 1.1, 1e-5);
  f.run(0.2);
  EXPECT_NEAR(f.g.node(current)["scale"][0].num(), 1.0, 1e-5);
  // This is 0.8 s in all, 0.3 s into the second round of 0.5 s, so reaching 1.1 again shows that
  // the pulse repeats.
  f.run(0.3);
  EXPECT_NEAR(f.g.node(current)["scale"][0].num(), 1.1, 1e-5);
}

// 1 and 12 are plain rungs, before and after the safe ones; 4 and 9 are where green has to win
// over yellow.
INSTANTIATE_TEST_SUITE_P(Questions, LadderColours, ::testing::Values(1, 4, 9, 12));

// The ladder panel: opened by the prize box, closed by the next tap, deaf while it slides.
TEST(LadderPanel, OpensFromThePrizeBoxClosesOnTheNextTapAndIgnoresTapsWhileSliding) {
  FlowGame f(71);
  f.at(kAnswerable);
  Json ladder = f.g.node("ladderPanel");
  EXPECT_EQ(ladder["pos"][0].num(), 700);
  EXPECT_EQ(ladder["pos"][1].num(), 0);
  EXPECT_EQ(ladder["scale"][0].num(), 0.8);
  EXPECT_EQ(ladder["z"].integer(), 100);
  EXPECT_EQ(ladder["opacity"].integer(), 255);

  f.tapCentre(f.g.node("prizeBox"));
  ladder = f.g.node("ladderPanel");
  EXPECT_EQ(ladder["opacity"].integer(), 254);
  EXPECT_EQ(ladder["actions"].integer(), 1);
  // Half of the 1 s slide, so the taps that follow arrive while the panel is moving.
  f.run(0.5);
  f.tapCentre(f.g.node("prizeBox"));  // while sliding: nothing
  f.tapBox(0);
  EXPECT_TRUE(f.popups("ConfirmationPopup").empty());
  // Still 254: the tap on the prize box did not turn the opening into a closing.
  EXPECT_EQ(f.g.node("ladderPanel")["opacity"].integer(), 254);
  f.run(0.5);
  ladder = f.g.node("ladderPanel");
  EXPECT_EQ(ladder["actions"].integer(), 0);
  EXPECT_EQ(ladder["pos"][0].num(), 272);
  EXPECT_EQ(ladder["pos"][1].num(), -50);

  // Open: a tap on an answer box only closes the ladder.
  f.tapBox(1);
  // The tap is used up by the ladder. Were it passed on to the box beneath, the lock popup would
  // open and pause the game.
  EXPECT_TRUE(f.popups("ConfirmationPopup").empty());
  EXPECT_FALSE(f.g.state()["paused"].boolean());
  ladder = f.g.node("ladderPanel");
  EXPECT_EQ(ladder["opacity"].integer(), 255);
  EXPECT_EQ(ladder["actions"].integer(), 1);
  f.run(0.5);
  f.tapCentre(f.g.node("prizeBox"));  // closing: nothing
  EXPECT_EQ(f.g.node("ladderPanel")["opacity"].integer(), 255);
  f.run(0.5);
  ladder = f.g.node("ladderPanel");
  // The closed ladder rests at 770, -50, not at the 700, 0 it was created at, so its position
  // alone does not tell a fresh ladder from an open one; the opacity does.
  EXPECT_EQ(ladder["pos"][0].num(), 770);
  EXPECT_EQ(ladder["pos"][1].num(), -50);
  EXPECT_EQ(ladder["actions"].integer(), 0);

  // Closed again: the prize box opens it, and the pause button still works while it is open.
  f.tapCentre(f.g.node("prizeBox"));
  f.run(1.0);
  EXPECT_EQ(f.g.node("ladderPanel")["opacity"].integer(), 254);
  f.g.tapNode("pauseButton");
  EXPECT_EQ(f.popups("PausePopup").size(), 1u);
}

// The play screen's state fields, there from its creation.
TEST(PlayState, ScreenFieldsAreInTheStateWhileThePlayScreenRuns) {
  FlowGame f(81);
  const Json game = f.game();
  for (const char* field : {"questionIndex", "chosenOption", "chosenLifeline", "lifelineOpen", "countdown",
                            "musicSoundId", "ringToneSoundId"}) {
    // Only presence is checked, since the sound ids must be listed before any sound with them has
    // been played.
    EXPECT_TRUE(game.has(field)) << field;
  }
  // The state must give the screen's own member, not a separate count that could drift from it.
  EXPECT_EQ(game["questionIndex"].integer(), f.screen()->questionIndex);
  f.at(1.5);  // the fade into the play screen is over
  f.g.back();
  // The fade takes 1 s; the extra 0.1 s makes sure the play screen has left before its fields are
  // looked for.
  f.run(1.1);
  EXPECT_FALSE(f.game().has("questionIndex"));
}

}  // namespace
