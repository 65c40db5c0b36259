// The countdown of questions 1 to 9: the display at the top right, one count every 2 seconds, the
// blinking frame in the last nine counts and the time-over popup at 0.
#include <string>

#include "core/GameState.h"
#include "engine/action.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "play/Playarea.h"
#include "popups/TimeOver.h"
#include "ui/Words.h"

using namespace hz::act;

namespace {

constexpr const char* kTickKey = "Tick";
constexpr double kTickInterval = 2.0;
constexpr double kHeldTickRetry = 1.0 / 60;

// Counts a question starts with; 0 for the questions that have no countdown.
int countsFor(int question) {
  if (question < 5) return 45;
  if (question < 10) return 60;
  return 0;
}

}  // namespace

void Playarea::createTimer() {
  timerBack = hz::Sprite::create("TimerBack.png");
  timerBack->setName("timerBack");
  addChild(timerBack, 2);
  timerBack->setPosition(964 + I5Width, 608);
  timerBack->setVisible(false);
  const hz::Size back = timerBack->contentSize();

  timerFrame = hz::Sprite::create("TimerFrame_2.png");
  timerFrame->setName("timerFrame");
  timerBack->addChild(timerFrame, 2);
  timerFrame->setPosition(back.width / 2, back.height / 2);

  timerLabel = hz::Label::createWithTTF("45", "Cricket.ttf", 40);
  timerLabel->setName("timerLabel");
  timerBack->addChild(timerLabel);
  timerLabel->setPosition(back.width / 2, back.height / 2);
  timerLabel->setColor({255, 255, 255});

  countdown = 45;
}

void Playarea::ResetTimer() {
  if (const int counts = countsFor(CurrentQuestion); counts > 0) countdown = counts;
  unschedule(kTickKey);
  timerLabel->setString(std::to_string(countdown));
}

void Playarea::ShowTimer() {
  if (CurrentQuestion > 9) return;
  timerBack->setVisible(true);
  timerBack->runAction(fadeIn(1.0));
  // Scheduling the key again restarts its interval: the next count falls a full 2 s from now.
  tickHeld = false;
  schedule(kTickKey, [this] { Tick(); }, kTickInterval);
}

void Playarea::Tick() {
  // A popup still leaving after its button holds the count until it has gone, a frame at a time, so
  // the time-over popup never opens beside it, nor after a lock confirmed in time (its verdict stops
  // the countdown). The count then falls at most the popup's exit late, and the next one 2 s after it.
  if (PopupOnScreen()) {
    tickHeld = true;
    schedule(kTickKey, [this] { Tick(); }, kHeldTickRetry);
    return;
  }
  if (tickHeld) {
    tickHeld = false;
    schedule(kTickKey, [this] { Tick(); }, kTickInterval);
  }
  countdown -= 1;
  timerLabel->setString(std::to_string(countdown));
  // Told to a screen reader at 10 and 5, as the frame starts blinking and near the end.
  if (countdown == 10 || countdown == 5) announce("Countdown " + std::to_string(countdown));
  if (countdown <= 0) {
    // Time over ends the question as a verdict does: nothing still to come of its reveal or of an
    // open lifeline runs, and the lifeline closes now.
    question.end();
    CloseLifeline();
    HidePhoneAFriendLifeLine();
    lifelineOpen = false;
    hz::AudioFront& audio = hz::engine().audio();
    audio.stopEffect(ringToneSoundId);
    audio.stopEffect(musicSoundId);
    OpenPopup<TimeOver>(1000);
    unschedule(kTickKey);
    hz::debugLog("Time Over");
    announce("Time Over");
  }
  if (countdown <= 9 && timerFrame->runningActions() == 0) {
    timerFrame->runAction(repeatForever(animate({"TimerFrame_1.png", "TimerFrame_2.png"}, 0.3)));
  }
}

void Playarea::HideTimer() {
  timerFrame->stopAllActions();
  timerFrame->setPicture("TimerFrame_2.png");
  unschedule(kTickKey);
  timerBack->runAction(fadeOut(1.0));
  timerBack->setVisible(false);
}

void Playarea::PauseTimer() { unschedule(kTickKey); }
