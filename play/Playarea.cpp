// The play screen's own parts: the layout built by the creation hook, the sliding prize ladder, the
// touch dispatch, the home button and the back key.
#include "play/Playarea.h"

#include <algorithm>
#include <string>

#include "bank/QuestionBank.h"
#include "core/GameState.h"
#include "engine/action.h"
#include "engine/automation.h"
#include "engine/engine.h"
#include "engine/json.h"
#include "engine/log.h"
#include "menus/MainScreen.h"
#include "popups/ConfirmationPopup.h"
#include "popups/PausePopup.h"

using namespace hz::act;

namespace {

constexpr std::uint8_t kLadderOpen = 254;
constexpr std::uint8_t kLadderClosed = 255;
// A lifeline icon's opacity while the lifeline is still to be used.
constexpr std::uint8_t kIconAvailable = 255;

// Lifeline icons in the bottom panel: left to right, 149, 490 and 147 units apart, the wide gap
// centred on the prize box.
constexpr float kIconY = 114;
constexpr float kIconX[4] = {128, 277, 767, 914};

constexpr const char* kStateFields[] = {"questionIndex", "chosenOption", "chosenLifeline",  "lifelineOpen",
                                        "countdown",     "musicSoundId", "ringToneSoundId", "phase",
                                        "controls"};

// The play screen whose members the protocol's state fields show. A new play screen is made before
// the one it replaces is released, so only the screen that registered the fields removes them.
const Playarea* g_stateOwner = nullptr;

// Row (0, 0) of the bank for the labels made before the first draw; "" when the bank is empty.
const std::string& firstRow(const std::array<std::vector<std::string>, 20>& texts) {
  static const std::string empty;
  return texts[0].empty() ? empty : texts[0][0];
}

}  // namespace

Playarea::Playarea() : GameLayer(kScreenStyle) {}

Playarea::~Playarea() {
  if (g_stateOwner != this) return;
  g_stateOwner = nullptr;
  hz::Automation& a = engine().automation();
  for (const char* field : kStateFields) a.removeStateField(field);
}

bool Playarea::init() {
  IsGamePause = false;
  createRupeesPanel();
  createTimer();

  background = addSprite(this, "QZM_Bg.png", "background", {512, 384});
  homeButton = addSprite(this, "HomeButton.png", "homeButton", {56 - I5Width, 608});
  pauseButton = addSprite(this, "Pause.png", "pauseButton", {56 - I5Width, 508});

  // The question box drops in from above the screen.
  questionBox = addSprite(this, "QuestionBox.png", "questionBox", {512, 1200});
  questionBox->runAction(sequence(delay(1.0), easeBackInOut(moveTo(1.0, {512, 561}))));

  bottomPanel = hz::Layer::create();
  bottomPanel->setName("bottomPanel");
  addChild(bottomPanel);
  bottomPanel->setPosition(0, -300);

  prizeBox = addSprite(bottomPanel, "RupeesBox.png", "prizeBox", {522, 107});
  prizeLabel = hz::Label::createWithTTF("0", "Cricket.ttf", 35);
  prizeLabel->setName("prizeLabel");
  prizeLabel->setColor({255, 255, 255});
  prizeLabel->setPosition(prizeBox->contentSize().width / 2, prizeBox->contentSize().height / 2);
  prizeBox->addChild(prizeLabel);

  constexpr hz::Vec2 kBoxAt[4] = {{276, 380}, {764, 380}, {277, 281}, {764, 281}};
  for (std::size_t k = 0; k < answerBoxes.size(); ++k) {
    const std::string picture = "Answer_" + std::to_string(k + 1) + ".png";
    answerBoxes[k] = addSprite(this, picture.c_str(), "answerBoxes[" + std::to_string(k) + "]", kBoxAt[k]);
  }
  for (std::size_t i = 0; i < lifelineIcons.size(); ++i) {
    const std::string picture = "LifeLine_" + std::to_string(i + 1) + ".png";
    lifelineIcons[i] =
        addSprite(bottomPanel, picture.c_str(), "lifelineIcons[" + std::to_string(i) + "]", {kIconX[i], kIconY});
    lifelineIcons[i]->setOpacity(kIconAvailable);
  }

  // Centred both ways in its box: with the box hanging from (22, 148) the text's centre is at
  // (422, 48) in the question box, the middle of its picture.
  questionLabel = hz::Label::createWithTTF(firstRow(Question), "Cricket.ttf", 30, {750, 300}, hz::HAlign::Center,
                                           hz::VAlign::Center);
  questionLabel->setName("questionLabel");
  questionLabel->setOverflowShrink(true);
  questionLabel->setColor({255, 255, 255});
  questionLabel->setAnchor({0, 1});
  questionLabel->setPosition(22, 148);
  questionBox->addChild(questionLabel);

  const std::array<const std::array<std::vector<std::string>, 20>*, 4> options{
      &QuestionAnswerA, &QuestionAnswerB, &QuestionAnswerC, &QuestionAnswerD};
  for (std::size_t k = 0; k < answerLabels.size(); ++k) {
    const hz::Size box = answerBoxes[k]->contentSize();
    hz::Label* l = hz::Label::createWithTTF(firstRow(*options[k]), "Cricket.ttf", 30, {box.width - 30, box.height},
                                            hz::HAlign::Center, hz::VAlign::Top);
    l->setName("answerLabels[" + std::to_string(k) + "]");
    l->setOverflowShrink(true);
    l->setColor({255, 255, 255});
    l->setPosition(224, 15);
    answerBoxes[k]->addChild(l);
    answerLabels[k] = l;
  }
  for (hz::Sprite* box : answerBoxes) box->setVisible(false);

  attachListeners();
  playEffect("EntryMusic.mp3");
  GenerateNewQuestion();
  createAudianceMeter();
  createPhoneAFriend();
  if (IsIphone5) {
    setScaleX(0.8f);
    background->setScaleX(1.25f);
  }

  hz::Automation& a = hz::engine().automation();
  a.addStateField("questionIndex", [this](hz::JsonWriter& j) { j.value(questionIndex); });
  a.addStateField("chosenOption", [this](hz::JsonWriter& j) { j.value(chosenOption); });
  a.addStateField("chosenLifeline", [this](hz::JsonWriter& j) { j.value(chosenLifeline); });
  a.addStateField("lifelineOpen", [this](hz::JsonWriter& j) { j.value(lifelineOpen); });
  a.addStateField("countdown", [this](hz::JsonWriter& j) { j.value(countdown); });
  a.addStateField("musicSoundId", [this](hz::JsonWriter& j) { j.value(musicSoundId); });
  a.addStateField("ringToneSoundId", [this](hz::JsonWriter& j) { j.value(ringToneSoundId); });
  a.addStateField("phase", [this](hz::JsonWriter& j) { j.value(Phase()); });
  // Each control of the screen and of an open popup, and whether a tap on its centre acts on it now:
  // the engine's kept groups while this is the running screen (its own and its popups', looked at
  // again only after a change), a look of its own while it is not (fading away).
  a.addStateField("controls", [this](hz::JsonWriter& j) {
    hz::Controls& controls = hz::engine().controls();
    const auto ours = [this](const hz::ControlGroup& g) {
      return g.layer == this || (g.layer && g.layer->parent() == this);
    };
    const std::vector<hz::ControlGroup>* groups = &controls.groups();
    std::vector<hz::ControlGroup> own;
    if (std::none_of(groups->begin(), groups->end(), ours)) {
      describeControls(own);
      controls.fill(own);
      groups = &own;
    }
    j.beginObject();
    for (const hz::ControlGroup& g : *groups) {
      if (!ours(g)) continue;
      for (const hz::Control& c : g.controls) j.key(c.id).value(c.takesTap);
    }
    j.endObject();
  });
  g_stateOwner = this;
  return true;
}

void Playarea::createRupeesPanel() {
  ladderPanel = hz::Layer::create();
  ladderPanel->setName("ladderPanel");
  addChild(ladderPanel, 100);
  ladderPanel->setPosition(700, ladderPanel->position().y);
  ladderPanel->setScale(0.8f);

  ladderBack = addSprite(ladderPanel, "RupeesList.png", "ladderBack", {916, 384});

  for (std::size_t i = 0; i < RupeesList.size() && i < ladderLabels.size(); ++i) {
    hz::Label* l = hz::Label::createWithTTF(RupeesList[i], "Cricket.ttf", 30);
    l->setName("ladderLabels[" + std::to_string(i) + "]");
    ladderPanel->addChild(l);
    l->setColor({255, 255, 255});
    l->setPosition(900, 41 + 50 * static_cast<float>(i));
    ladderLabels[i] = l;
  }
}

void Playarea::ShowRupeesList() {
  ladderPanel->setOpacity(kLadderOpen);
  ladderPanel->stopAllActions();
  const double x = 140 + 1.1 * static_cast<double>(I5Width);
  ladderPanel->runAction(moveTo(1.0, {static_cast<float>(x), -50}));
}

void Playarea::HideRupeesList() {
  ladderPanel->setOpacity(kLadderClosed);
  ladderPanel->stopAllActions();
  ladderPanel->runAction(moveTo(1.0, {650 + I5Width, -50}));
}

bool Playarea::PopupOnScreen() const {
  for (const hz::Node* child : children()) {
    if (const auto* layer = dynamic_cast<const GameLayerBase*>(child); layer && layer->isPopup()) return true;
  }
  return false;
}

bool Playarea::TakesTaps() const { return listening() && !PopupOnScreen(); }

Playarea::TouchTarget Playarea::TargetAt(hz::Vec2 point) const {
  // A popup that has switched its listeners off to leave lets taps through to here; they open nothing.
  if (!TakesTaps()) return {Target::Ignored};
  if (hitAt(homeButton, point)) return {Target::Home};
  if (hitAt(pauseButton, point)) return {Target::Pause};

  // While the ladder slides, taps are ignored; while it is open, a tap only closes it.
  if (ladderPanel->runningActions() > 0) return {Target::LadderSliding};
  if (ladderPanel->opacity() == kLadderOpen) return {Target::CloseLadder};

  // An answer box takes a tap when the touch lies in it and both the box and its option text are shown
  // (a box still hidden by the reveal takes none, nor one whose option the 50:50 removed).
  for (std::size_t k = 0; k < answerBoxes.size(); ++k) {
    const hz::Sprite* box = answerBoxes[k];
    if (hitAt(box, point) && box->visible() && answerLabels[k]->visible()) {
      return {Target::Answer, static_cast<int>(k)};
    }
  }
  for (std::size_t i = 0; i < lifelineIcons.size(); ++i) {
    const hz::Sprite* icon = lifelineIcons[i];
    if (icon && hitAt(icon, point) && icon->opacity() == kIconAvailable && !lifelineOpen) {
      return {Target::Lifeline, static_cast<int>(i)};
    }
  }
  if (hitAt(prizeBox, point)) return {Target::Prize};
  return {Target::None};
}

bool Playarea::onTouchBegan(hz::Touch&) {
  const TouchTarget target = TargetAt(touchPoint);
  switch (target.what) {
    case Target::Ignored:
    case Target::LadderSliding:
      return false;
    case Target::Home:
      // Leaving ends the question: the steps of its reveal still to come (boxes, music, countdown,
      // input back on) are dropped.
      LeaveQuestion();
      leaveWithAd(homeButton, 0.5, MainScreen::createScene, [] { hz::engine().audio().stopAllEffects(); });
      return false;
    case Target::Pause:
      TapEffect(pauseButton);
      if (PausePopup* popup = OpenPopup<PausePopup>(100, kPauseTag)) popup->onContinue = [this] { ShowTimer(); };
      TapSound();  // after the effects are paused, so that it is heard
      return false;
    case Target::CloseLadder:
      HideRupeesList();
      return false;
    case Target::Answer:
      AnswerTap(target.index);
      return false;
    case Target::Lifeline:
      LifelineTap(target.index);
      return false;
    case Target::Prize:
      ShowRupeesList();
      return true;
    case Target::None:
      return true;
  }
  return true;
}

void Playarea::describeControls(std::vector<hz::ControlGroup>& out) const {
  // A control takes a tap when the touch rule would pick it at its centre.
  auto picks = [this](const hz::Node* n, Target what, int index = -1) {
    if (!n) return false;
    const TouchTarget t = TargetAt(convertToNodeSpace(hz::Controls::centre(*n)));
    return t.what == what && t.index == index;
  };
  hz::ControlGroup& g = out.emplace_back();
  g.layer = this;
  g.reads.push_back(ladderPanel);  // open, a tap anywhere closes it
  g.texts.push_back(questionLabel->string());
  for (std::size_t k = 0; k < answerBoxes.size(); ++k) {
    const int option = static_cast<int>(k);
    hz::Control c = button(answerBoxes[k], "answerBoxes[" + std::to_string(k) + "]",
                           picks(answerBoxes[k], Target::Answer, option), std::string(1, static_cast<char>('A' + k)));
    c.name = optionWords(option, answerLabels[k]->string());
    c.present = answerLabels[k]->visible();
    g.controls.push_back(std::move(c));
  }
  for (std::size_t i = 0; i < lifelineIcons.size(); ++i) {
    hz::Control c = button(lifelineIcons[i], "lifelineIcons[" + std::to_string(i) + "]",
                           picks(lifelineIcons[i], Target::Lifeline, static_cast<int>(i)));
    if (lifelineIcons[i]->opacity() != kIconAvailable) c.name += ", used";
    g.controls.push_back(std::move(c));
  }
  // The prize box opens the ladder, and while it is open a tap on it (as anywhere) closes it: the keys
  // close it there.
  hz::Control prize =
      button(prizeBox, "prizeBox", picks(prizeBox, Target::Prize) || picks(prizeBox, Target::CloseLadder));
  prize.name += ": " + prizeLabel->string();
  g.controls.push_back(std::move(prize));
  g.controls.push_back(button(pauseButton, "pauseButton", picks(pauseButton, Target::Pause), "P"));
  g.controls.push_back(button(homeButton, "homeButton", picks(homeButton, Target::Home)));
  for (const hz::Node* child : children()) {
    const auto* popup = dynamic_cast<const GameLayerBase*>(child);
    if (popup && popup->isPopup()) popup->describeControls(out);
  }
}

const char* Playarea::Phase() const {
  for (const hz::Node* child : children()) {
    if (child->className() == PausePopup::kClassName) return "paused";
    if (child->className() == ConfirmationPopup::kClassName) return "locking";
  }
  if (PopupOnScreen()) return "popup";
  if (hz::engine().paused()) return "paused";
  switch (stage) {
    case QuestionStage::Revealing: return "revealing";
    case QuestionStage::Answering: return "answering";
    case QuestionStage::Judged: return "verdict";
    case QuestionStage::Leaving: return "leaving";
  }
  return "answering";
}

void Playarea::LeaveQuestion() {
  question.end();
  // The count stands as it was on the way out: no count falls, and no time-over popup opens, in the
  // half second before the menu.
  PauseTimer();
  stage = QuestionStage::Leaving;
}

void Playarea::onExit() {
  // The scene is replaced: the question ends with it.
  question.end();
  GameLayer::onExit();
}

void Playarea::HoldGame(GameLayerBase& popup, PopupPause pause) {
  if (pause == PopupPause::None) return;
  hz::Engine& e = hz::engine();
  IsGamePause = true;
  e.pause();
  if (pause == PopupPause::GameAndEffects) e.audio().pauseAllEffects();
  holder = &popup;
  holderPause = pause;
}

PopupSeat Playarea::SeatFor(GameLayerBase& popup, PopupPause pause) {
  PopupSeat seat;
  seat.menuScene = MainScreen::createScene;
  seat.newGameScene = Playarea::createScene;
  if (pause == PopupPause::None) return seat;
  const GameLayerBase* p = &popup;
  seat.leave = [this, p] { ReleaseGame(*p, false); };
  seat.gone = [this, p, pause] {
    // Gone while still holding the game (the back key): released now, the effects with it. Gone after
    // handing it back: the effects it paused come back now.
    if (holder == p) {
      ReleaseGame(*p, true);
    } else if (pause == PopupPause::GameAndEffects) {
      hz::engine().audio().resumeAllEffects();
    }
  };
  return seat;
}

void Playarea::ReleaseGame(const GameLayerBase& popup, bool effectsToo) {
  if (holder != &popup) return;
  holder = nullptr;
  holderPause = PopupPause::None;
  hz::Engine& e = hz::engine();
  IsGamePause = false;
  if (effectsToo) e.audio().resumeAllEffects();
  e.resume();
}

void Playarea::onBackKey() {
  hz::Engine& e = hz::engine();
  hz::Node* popup = childByTag(kConfirmationTag);
  if (!popup) popup = childByTag(kPauseTag);
  if (popup) {
    // A popup that has answered a button is on its way out and finishes its own response: the lock is
    // judged, the lifeline used, the game already resumed. Only one still asking is closed here; as it
    // goes it hands the game back, the sound effects with it.
    if (const auto* layer = dynamic_cast<const GameLayerBase*>(popup); layer && !layer->listening()) return;
    removeChild(popup, true);
    return;
  }
  LeaveQuestion();
  DisabledTouch();
  DisabledKeyBack();
  e.replaceScene(MainScreen::createScene(), 1.0);
}
