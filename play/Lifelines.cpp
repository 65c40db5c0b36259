// The four lifelines: the icon tap that asks for confirmation, and what each one does once
// confirmed — question swap, audience poll, phone a friend, 50:50 — with the two displays the poll
// and the call slide onto the screen.
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "bank/QuestionBank.h"
#include "core/GameState.h"
#include "engine/action.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "play/Playarea.h"
#include "popups/LifeLineConfirmationPopup.h"
#include "ui/Words.h"

using namespace hz::act;

namespace {

constexpr std::uint8_t kIconUsed = 150;
constexpr float kPollBarX = 406;
constexpr std::array<float, 4> kPollBarY{247, 220, 193, 166};
constexpr hz::Vec2 kCallStart{142, 488};
constexpr hz::Vec2 kCallEnd{842, 422};
// The call's own texts, laid on its picture: its heading and, under the line of the call, what the
// friend says.
constexpr hz::Vec2 kCallHeading{513, 510};
constexpr hz::Vec2 kCallSays{513, 385};
constexpr hz::Color4 kCallHeadingGold{255, 214, 90, 255};
// While the poll or the call is on screen no icon takes a tap, and the icons not yet used say so with
// a darker look of their own. Their opacity stays as it is: 150 marks a used icon, and the tap reads it.
constexpr hz::Color3 kIconRefused{92, 92, 118};

// The position of the right option of the question on screen; -1 if the row is not in the bank.
int rightPosition(const Playarea& screen) {
  const int level = CurrentQuestion - 1;
  if (level < 0 || level >= static_cast<int>(RightAnswerIndex.size())) return -1;
  const auto& rights = RightAnswerIndex[static_cast<std::size_t>(level)];
  if (screen.questionIndex < 0 || screen.questionIndex >= static_cast<int>(rights.size())) return -1;
  return rights[static_cast<std::size_t>(screen.questionIndex)];
}

// The letter the friend names: the right option's ("A" for a row that is not in the bank).
std::string friendsLetter(const Playarea& screen) {
  const int right = rightPosition(screen);
  return std::string(1, static_cast<char>('A' + (right >= 1 && right <= 3 ? right : 0)));
}

void showIconsRefused(Playarea& screen, bool refused) {
  for (hz::Sprite* icon : screen.lifelineIcons) {
    if (icon) icon->setColor(refused && icon->opacity() != kIconUsed ? kIconRefused : hz::Color3{});
  }
}

// A share between low and low + span from one arc4random draw: computed in double, kept as a float.
float drawShare(double low, double span) {
  const float r = static_cast<float>(hz::arc4random());
  return static_cast<float>(low + span * static_cast<double>(r) / 4294967295.0);
}

// Bar 0's pumps are over: the bars settle on the audience's shares (the poll closes 5 s later, see
// UsedAudiancePoll). Only bar 0's call-back acts.
void audiancePollCallBack(Playarea& screen, int bar) {
  if (bar != 0) return;
  hz::engine().audio().resumeEffect(screen.musicSoundId);
  const int right = rightPosition(screen);

  // The right option gets 0.55 to 0.65. With all four options on screen one wrong option gets 0.2 to
  // 0.3 and the rest is split between the other two; after 50:50 the wrong option left gets the
  // rest and the two removed get nothing. The shares add up to 1 and the right bar is the longest.
  std::array<bool, 4> removed{};
  int left = 0;
  for (std::size_t j = 0; j < removed.size(); ++j) {
    removed[j] = !screen.answerLabels[j]->visible();
    if (!removed[j] && static_cast<int>(j) != right) ++left;
  }
  const float rightShare = drawShare(0.55, 0.65 - 0.55);
  std::array<float, 3> wrongShares{};
  if (left >= 3) {
    const float w1 = drawShare(0.2, 0.3 - 0.2);
    const float rest = 1.0f - rightShare - w1;
    const float w2 = rest * static_cast<float>(hz::arc4random()) * 0x1p-32f;
    wrongShares = {w1, w2, rest - w2};
  } else {
    std::size_t next = 0;
    for (int j = 0; j < 4; ++j) {
      if (j == right) continue;
      if (next < wrongShares.size()) wrongShares[next++] = removed[static_cast<std::size_t>(j)] ? 0.0f : (1.0f - rightShare) / static_cast<float>(left);
    }
  }
  hz::debugLog("%d %f", right, static_cast<double>(rightShare));

  // Every bar, the right one included, stops pumping before it is set, so it ends on its share.
  std::size_t next = 0;
  std::string said(pictureWords("LifeLine_2.png"));
  said += ":";
  for (int j = 0; j < 4; ++j) {
    hz::Sprite* b = screen.pollBars[static_cast<std::size_t>(j)];
    float share = rightShare;
    if (j != right) {
      if (next >= wrongShares.size()) continue;
      share = wrongShares[next++];
      hz::debugLog("%d= %f", j, static_cast<double>(share));
    }
    b->stopAllActions();
    b->runAction(scaleTo(0.3, share, 1.0f));
    said += " " + optionWords(j, std::to_string(static_cast<int>(std::lround(share * 100))) + "%") + ",";
  }
  said.back() = '.';
  announce(std::move(said));
}

}  // namespace

void Playarea::LifelineTap(int i) {
  hz::Sprite* icon = lifelineIcons[static_cast<std::size_t>(i)];
  HidePhoneAFriendLifeLine();
  CloseLifeline();
  playEffect("TapSound.mp3");
  TapEffect(icon);
  chosenLifeline = static_cast<std::int32_t>(i);
  if (auto* popup = OpenPopup<LifeLineConfirmationPopup>(100, kConfirmationTag)) {
    popup->onYes = [this] { LifeLineCallBack(); };
    popup->onNo = [this] { ShowTimer(); };
  }
}

void Playarea::LifeLineCallBack() {
  IsGamePause = false;
  if (chosenLifeline < 0 || chosenLifeline >= static_cast<int>(lifelineIcons.size())) return;
  lifelineIcons[static_cast<std::size_t>(chosenLifeline)]->setOpacity(kIconUsed);

  switch (chosenLifeline) {
    case 0:  // question swap: a new question at the same level, on the full reveal
      playEffect("AnswerClickSound.mp3");
      GenerateNewQuestion();
      break;
    case 1:  // audience poll
      playEffect("AudiancePollSound.mp3");
      UsedAudiancePoll();
      lifelineOpen = true;
      break;
    case 2:  // phone a friend
      ringToneSoundId = playEffect("PhoneAFriendRingTone.mp3", true);
      ShowPhoneAFriendLifeLine();
      lifelineOpen = true;
      break;
    case 3: {  // 50:50: two of the three wrong options lose their texts
      playEffect("TapSound.mp3");
      const int right = rightPosition(*this);
      std::array<int, 3> wrong{};
      std::size_t n = 0;
      for (int k = 0; k < 4 && n < wrong.size(); ++k) {
        if (k != right) wrong[n++] = k;
      }
      std::mt19937& gen = fiftyFiftyGenerator();
      std::swap(wrong[0], wrong[std::uniform_int_distribution<std::size_t>(0, 2)(gen)]);
      std::swap(wrong[1], wrong[1 + std::uniform_int_distribution<std::size_t>(0, 1)(gen)]);
      answerLabels[static_cast<std::size_t>(wrong[0])]->setVisible(false);
      answerLabels[static_cast<std::size_t>(wrong[1])]->setVisible(false);
      break;
    }
    default:
      break;
  }
}

void Playarea::UsedAudiancePoll() {
  hz::engine().audio().pauseEffect(musicSoundId);
  pollPanel->runAction(moveTo(0.5, {0, 0}));
  showIconsRefused(*this, true);
  for (std::size_t k = 0; k < pollBars.size(); ++k) {
    // Each bar pumps empty and full three times with a pause of its own, so they fall out of step.
    const float pause = drawShare(0.3, 0.4);
    const int bar = static_cast<int>(k);
    pollBars[k]->runAction(
        sequence(repeat(sequence(scaleTo(1.0, 0.0f, 1.0f), scaleTo(1.0, 1.0f, 1.0f), delay(pause)), 3),
                 call([this, bar] {
                   // The poll's close is a step of the question: whatever ends the question drops it.
                   // (Scheduled first: the call-back stops this bar's actions, this call among them.)
                   if (bar == 0) {
                     question.after(5.0, [this] {
                       lifelineOpen = false;
                       CloseLifeline();
                     });
                   }
                   audiancePollCallBack(*this, bar);
                 })));
  }
}

void Playarea::CloseLifeline() {
  hz::engine().audio().resumeEffect(musicSoundId);
  pollPanel->runAction(moveTo(0.5, {0, -500}));
  showIconsRefused(*this, false);
  for (hz::Sprite* b : pollBars) {
    b->stopAllActions();
    b->setScaleX(0);
  }
}

void Playarea::ShowPhoneAFriendLifeLine() {
  hz::engine().audio().pauseEffect(musicSoundId);
  phonePanel->stopAllActions();
  phonePanel->runAction(moveTo(0.5, {0, -300}));
  showIconsRefused(*this, true);

  // The friend's answer flies from the receiver to the friend, swells with a bounce, and again; the
  // panel says it in words from the first moment, naming the same letter.
  hz::Label* letter = hz::Label::createWithSystemFont("A", "Arial", 40);
  letter->setPosition(kCallStart);
  phonePanel->addChild(letter, 2);
  letter->runAction(repeatForever(sequence(place(kCallStart), show(), moveTo(0.5, kCallEnd),
                                           easeBounceOut(scaleTo(0.5, 2.0f)), hide(), scaleTo(0.0, 1.0f))));
  const std::string answer = friendsLetter(*this);
  letter->setString(answer);
  hz::Label* says = hz::Label::createWithTTF("Your friend says: “It’s " + answer + ".”", "Cricket.ttf", 24);
  says->setName("friendSays");
  says->setPosition(kCallSays);
  phonePanel->addChild(says, 1);
  announce(std::string(pictureWords("LifeLine_3.png")) + ": " + letter->string());

  // The call's end is a step of the question: whatever ends the question drops it.
  question.after(7.0, [this] {
    HidePhoneAFriendLifeLine();
    lifelineOpen = false;
  });
}

void Playarea::HidePhoneAFriendLifeLine() {
  hz::AudioFront& audio = hz::engine().audio();
  audio.resumeEffect(musicSoundId);
  audio.stopEffect(ringToneSoundId);
  phonePanel->stopAllActions();
  phonePanel->runAction(moveTo(0.5, {0, -1000}));
  showIconsRefused(*this, false);
}

void Playarea::createAudianceMeter() {
  pollPanel = hz::Layer::create();
  pollPanel->setName("pollPanel");
  addChild(pollPanel);
  pollPanel->setPosition(pollPanel->position().x, -300);

  pollBack = addSprite(pollPanel, "Audiance_Meter.png", "pollBack", {531, 207});

  for (std::size_t k = 0; k < pollBars.size(); ++k) {
    hz::Sprite* b = hz::Sprite::create("Audiance_MeterChannel.png");
    b->setName("pollBars[" + std::to_string(k) + "]");
    b->setPosition(kPollBarX, kPollBarY[k]);
    pollPanel->addChild(b);
    b->setAnchor({0, 0.5f});
    b->setScaleX(0);
    pollBars[k] = b;
  }
}

void Playarea::createPhoneAFriend() {
  phonePanel = hz::Layer::create();
  phonePanel->setName("phonePanel");
  addChild(phonePanel);
  phonePanel->setPosition(phonePanel->position().x, -1000);

  phonePopup = addSprite(phonePanel, "PhonePopup.png", "phonePopup", {513, 450});
  hz::Label* heading = hz::Label::createWithTTF("PHONE A FRIEND", "Cricket.ttf", 28);
  heading->setName("phoneHeading");
  heading->setTextColor(kCallHeadingGold);
  heading->setPosition(kCallHeading);
  phonePanel->addChild(heading);

  friendSprite = addSprite(phonePanel, "PhoneAFriendCharacter.png", "friendSprite", {862, 448}, 2);

  receiverSprite = addSprite(phonePanel, "PhoneReceiver.png", "receiverSprite", {179, 450});

  hz::ParticleSystem* waves = hz::ParticleSystem::create("PhoneWaveParticle.plist");
  waves->setPosition(kCallStart);
  phonePanel->addChild(waves);
  waves->setPositionType(hz::ParticleSystem::PositionType::Relative);

  HidePhoneAFriendLifeLine();
}
