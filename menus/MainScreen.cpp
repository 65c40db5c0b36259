#include "menus/MainScreen.h"

#include <string>

#include "bridge/JNIConnect.h"
#include "bridge/QVXHelper.h"
#include "core/GameState.h"
#include "engine/assets.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "play/Playarea.h"

#if !defined(HOWZAT_STORE_URL) || !defined(HOWZAT_PRIVACY_URL)
#error "HOWZAT_STORE_URL and HOWZAT_PRIVACY_URL are build settings (game.cmake)"
#endif

using namespace hz::act;

const char* storePageAddress() { return HOWZAT_STORE_URL; }
const char* privacyPageAddress() { return HOWZAT_PRIVACY_URL; }

void MainScreen::flyIn(hz::Node* button, double delayS, hz::Vec2 to) {
  button->runAction(sequence(delay(delayS), easeBackIn(moveTo(1.0, to))));
}

bool MainScreen::init() {
  hz::Engine& e = hz::engine();
  e.audio().stopAllEffects();
  IsGamePause = false;
  JNIConnect::showMoreAppBtn();
  JNIConnect::showPromotionDialog();
  newGameReset();
  runAction(sequence(delay(0.1), call([] {
                       hz::Engine& en = hz::engine();
                       if (!en.audio().isMusicPlaying()) en.audio().playMusic("CricketMusic.mp3", true);
                     })));

  bgMain = addSprite(this, "QZM_Bg_Main.png", "bgMain", {512, 384});
  titleSprite = addSprite(this, "Title.png", "titleSprite", {512, 556});
  titleSprite->setScale(0);
  moreAppsButton = addSprite(this, "MoreApps.png", "moreAppsButton", {I5Width + 30000968.0f, 54});
  playButton = addSprite(this, "Play.png", "playButton", {512, -300});
  shareButton = addSprite(this, "Share.png", "shareButton", {262, -300});
  soundButton = addSprite(this, "SoundOff.png", "soundButton", {762, -300});
  if (isPlaySond) soundButton->setPicture("SoundOn.png");
  privacyButton = addSprite(this, "PrivacyPolicy.png", "privacyButton", {111 - I5Width, -49});

  titleSprite->runAction(sequence(delay(0.5), easeBounceOut(scaleTo(0.4, 1.0f))));
  titleSprite->runAction(repeatForever(easeBounceOut(sequence(scaleTo(0.5, 1.1f), scaleTo(0.5, 1.0f), delay(3)))));
  flyIn(moreAppsButton, 1.0, {I5Width + 968, 54});
  flyIn(playButton, 1.5, {512, 200});
  flyIn(shareButton, 2.0, {262, 198});
  flyIn(soundButton, 2.0, {762, 197});
  flyIn(privacyButton, 2.0, {111 - I5Width, 49});

  attachListeners();
  if (IsIphone5) {
    setScaleX(0.8f);
    bgMain->setScaleX(1.25f);
  }
  return true;
}

void MainScreen::openPlayScreenWhenLoaded() {
  hz::Engine& e = hz::engine();
  if (!e.assets().arrived("game")) {
    const int percent = static_cast<int>(e.assets().progress("game") * 100);
    const std::string text = "Loading " + std::to_string(percent) + "%";
    if (!loadingLabel) {
      hz::debugLog("Loading: Play waits for the rest of the game (%d%% arrived)", percent);
      loadingLabel = hz::Label::createWithTTF(text, "LiberationSans-Regular.ttf", 26);
      loadingLabel->setName("loadingLabel");
      // On the pitch between its two creases, in the dark ink that reads on the pitch and on the grass.
      loadingLabel->setTextColor({20, 8, 46, 255});
      loadingLabel->setPosition(512, 84);
      addChild(loadingLabel);
    } else {
      loadingLabel->setString(text);
    }
    bgMain->runAction(sequence(delay(0), call([this] { openPlayScreenWhenLoaded(); })));
    return;
  }
  if (loadingLabel) {
    hz::debugLog("Loading: complete");
    loadingLabel->setString("Loading 100%");
  }
  JNIConnect::hideMoreAppBtn();
  JNIConnect::showCustomAds();
  e.replaceScene(Playarea::createScene(), 1.0);
}

bool MainScreen::onTouchBegan(hz::Touch&) {
  hz::Engine& e = hz::engine();
  if (hit(playButton)) {
    hz::ParticleSystem* sparkle = hz::ParticleSystem::create("ToolCompletionParticle.plist");
    sparkle->setName("playParticles");
    const hz::Size s = playButton->contentSize();
    sparkle->setPosition(s.width / 2, s.height / 2);
    playButton->addChild(sparkle);
    TapEffect(playButton);
    playEffect("A1ToolParticle.mp3");
    DisabledKeyBack();
    DisabledTouch();
    bgMain->runAction(sequence(delay(1.0), call([this] { openPlayScreenWhenLoaded(); })));
  } else if (hit(shareButton)) {
    TapEffect(shareButton);
    TapSound();
    e.events().setEnabled(false);
    runAction(sequence(delay(2.0), call([] { hz::engine().events().setEnabled(true); })));
    QVXHelper::Bridge::Share();
  } else if (hit(soundButton)) {
    TapSound();
    TapEffect(soundButton);
    if (isPlaySond) {
      isPlaySond = false;
      soundButton->setPicture("SoundOff.png");
      e.audio().setEffectsVolume(0.0f);
      e.audio().setMusicVolume(0.0f);
    } else {
      isPlaySond = true;
      soundButton->setPicture("SoundOn.png");
      e.audio().setEffectsVolume(1.0f);
      e.audio().setMusicVolume(0.5f);
    }
  } else if (hit(moreAppsButton)) {
    TapSound();
    e.host().openUrl(storePageAddress());
  } else if (hit(privacyButton)) {
    TapSound();
    e.host().openUrl(privacyPageAddress());
  }
  return true;
}

void MainScreen::onBackKey() { JNIConnect::showExitDialog(); }

void MainScreen::describeControls(std::vector<hz::ControlGroup>& out) const {
  hz::ControlGroup& g = out.emplace_back();
  g.layer = this;
  g.texts.emplace_back(pictureWords(titleSprite->picture()));
  if (loadingLabel) g.texts.push_back(loadingLabel->string());
  // In the order the touch-began tests them.
  for (const hz::Sprite* b : {playButton, shareButton, soundButton, moreAppsButton, privacyButton}) {
    g.controls.push_back(button(b, b->name(), listening()));
  }
}
