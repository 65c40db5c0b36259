// The play screen: question box, four answer boxes, bottom panel with the prize box and the lifeline
// icons, home and pause buttons, the sliding prize ladder, the countdown and the two lifeline
// displays. Its member functions are spread over a few files by concern:
//   Playarea.cpp      layout, ladder panel, touch dispatch, home and back key
//   QuestionFlow.cpp  GenerateNewQuestion, the answer tap, VerifyAnswer and the right-answer call-back
//   Countdown.cpp     createTimer, ResetTimer, ShowTimer, Tick, HideTimer, PauseTimer
//   Lifelines.cpp     the icon tap, LifeLineCallBack, the audience poll, phone a friend, 50:50
//
//   engine.replaceScene(Playarea::createScene(), 1.0);
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/label.h"
#include "engine/particles.h"
#include "engine/sprite.h"
#include "play/QuestionTimeline.h"
#include "popups/Popup.h"
#include "ui/GameLayer.h"

class Playarea : public GameLayer<Playarea> {
 public:
  static constexpr std::string_view kClassName = "Playarea";

  // The tags of the popups on the play screen, by which it finds one that is open.
  static constexpr int kConfirmationTag = 333;  // the answer lock and the lifeline confirmation
  static constexpr int kPauseTag = 7897;
  static constexpr int kResultTag = 2373;  // the right answer and the grand prize
  static constexpr int kWrongAnswerTag = 2374;

  Playarea();
  ~Playarea() override;

  // The creation hook.
  bool init();

  // Ladder panel.
  void createRupeesPanel();
  void ShowRupeesList();
  void HideRupeesList();

  // Question flow.
  void GenerateNewQuestion();
  void VerifyAnswer();

  // Countdown.
  void createTimer();
  void ResetTimer();
  void ShowTimer();
  void Tick();
  void HideTimer();
  void PauseTimer();

  // Lifelines.
  void createAudianceMeter();
  void createPhoneAFriend();
  void LifeLineCallBack();
  void UsedAudiancePoll();
  void CloseLifeline();
  void ShowPhoneAFriendLifeLine();
  void HidePhoneAFriendLifeLine();

  // The one way a popup comes onto the play screen: makes a popup of class P, holds the game as
  // P::kPause says (IsGamePause and the whole-game pause; for the pause popup the sound effects too),
  // adds it at z-order z with the tag and seats it. The popup hands the game back through its seat's
  // leave (ReleaseGame) when it answers a button; one that goes while it still holds the game (the
  // back key) releases it as it goes, effects included. nullptr when the popup cannot be made; the
  // game is then not held.
  template <class P>
  P* OpenPopup(int z, std::optional<int> tag = std::nullopt) {
    P* popup = P::create();
    if (!popup) return nullptr;
    HoldGame(*popup, P::kPause);
    addChild(popup, z, tag);
    popup->seat(SeatFor(*popup, P::kPause));
    return popup;
  }

  // The one rule for the touch-began: a tap may open something (a lock, a lifeline confirmation, the
  // pause popup, the way home, the prize ladder) only while the play screen listens and no popup is on
  // it, one that is still leaving included.
  bool TakesTaps() const;
  // Whether any popup is a child of the play screen, one that is leaving included.
  bool PopupOnScreen() const;

  // What a touch beginning at a point of the layer's space does now, by the rule of the touch-began:
  // Ignored (the screen takes no taps), None (a tap on nothing), or the control it acts on (the answer
  // box or lifeline icon by index). The touch-began acts on it; tools read it to tell which controls
  // take taps.
  enum class Target { Ignored, None, Home, Pause, LadderSliding, CloseLadder, Answer, Lifeline, Prize };
  struct TouchTarget {
    Target what = Target::Ignored;
    int index = -1;
  };
  TouchTarget TargetAt(hz::Vec2 point) const;
  // Where the question stands, for tools: "revealing", "answering", "locking" (the lock confirmation
  // is open), "verdict" (judged, before the popup that follows), "popup", "paused" (the pause popup, or
  // the game in the background) or "leaving" (on the way to the main menu): one of kPlayPhases.
  const char* Phase() const;
  // The screen's controls in the order the keys' focus takes them (the answers, the lifelines, the
  // prize ladder, pause, home), with the question as its text, then each open popup's group.
  void describeControls(std::vector<hz::ControlGroup>& out) const override;

  // Members, in the order the screen declares them. Every node member carries its member's name as its
  // node name ("answerBoxes[2]", …), so tools can find it.
  hz::Layer* bottomPanel = nullptr;
  bool lifelineOpen = false;
  hz::Layer* ladderPanel = nullptr;
  hz::Sprite* ladderBack = nullptr;
  std::array<hz::Label*, 15> ladderLabels{};
  std::uint32_t musicSoundId = 0;
  std::uint32_t ringToneSoundId = 0;
  hz::Sprite* background = nullptr;
  hz::Sprite* questionBox = nullptr;
  hz::Sprite* prizeBox = nullptr;
  std::array<hz::Sprite*, 4> answerBoxes{};
  std::array<hz::Sprite*, 4> lifelineIcons{};
  hz::Label* questionLabel = nullptr;
  std::array<hz::Label*, 4> answerLabels{};
  hz::Label* prizeLabel = nullptr;
  std::int32_t chosenOption = 0;
  std::int32_t questionIndex = 0;
  std::int32_t chosenLifeline = 0;
  hz::Layer* pollPanel = nullptr;
  hz::Sprite* pollBack = nullptr;
  std::array<hz::Sprite*, 4> pollBars{};
  hz::Sprite* phonePopup = nullptr;
  hz::Sprite* friendSprite = nullptr;
  hz::Sprite* receiverSprite = nullptr;
  hz::Layer* phonePanel = nullptr;
  hz::Sprite* homeButton = nullptr;
  hz::Sprite* pauseButton = nullptr;
  hz::Sprite* timerBack = nullptr;
  hz::Sprite* timerFrame = nullptr;
  hz::Label* timerLabel = nullptr;
  std::int32_t countdown = 0;

 protected:
  bool onTouchBegan(hz::Touch& touch) override;
  void onBackKey() override;
  void onExit() override;

 private:
  // Steps of the touch dispatch that live with their concern: the tap on answer box k and on lifeline
  // icon i, once TargetAt has chosen them.
  void AnswerTap(int k);
  void LifelineTap(int i);

  // Question flow helpers (QuestionFlow.cpp).
  int DrawQuestionRow(int level);
  void RightAnswerCallBack();
  void AnnounceQuestion();

  // What the draw remembers of this game: the question texts asked so far (blanks trimmed), and the
  // level of the row on screen (-1 before the first draw).
  std::vector<std::string> askedTexts;
  int shownLevel = -1;
  // The question on screen: its timed steps, which whatever ends it drops, and where it stands apart
  // from the popups over it (Phase).
  QuestionTimeline question{*this};
  enum class QuestionStage { Revealing, Answering, Judged, Leaving };
  QuestionStage stage = QuestionStage::Revealing;
  // Ends the question for good on the way to the main menu: nothing of it runs any more, the countdown
  // included.
  void LeaveQuestion();

  // The popup seam (OpenPopup): the popup that holds the game now, and how.
  void HoldGame(GameLayerBase& popup, PopupPause pause);
  PopupSeat SeatFor(GameLayerBase& popup, PopupPause pause);
  void ReleaseGame(const GameLayerBase& popup, bool effectsToo);
  const GameLayerBase* holder = nullptr;
  PopupPause holderPause = PopupPause::None;
  // A count waits for a leaving popup (Tick); the countdown then ticks every frame until it falls.
  bool tickHeld = false;
};
