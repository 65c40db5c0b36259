#include "menus/SplashScreen.h"

#include "core/GameState.h"
#include "engine/assets.h"
#include "engine/log.h"
#include "menus/MainScreen.h"

bool SplashScreen::init() {
  hz::Engine& e = hz::engine();
  const hz::Size window = e.designSize();
  splashSprite = hz::Sprite::create("Splash.png");
  splashSprite->setName("splashSprite");
  splashSprite->setScale(window.width / 1024.0f, window.height / 768.0f);
  splashSprite->setPosition(512, 384);
  addChild(splashSprite);
  setScaleX(IsIphone5 ? 0.8f : 1.0f);
  runAction(hz::act::sequence(hz::act::delay(1.0), hz::act::call([this] { NavigationWhenLoaded(); })));
  // Touches are tracked and change nothing; no key listener, and the dispatch is left as it is.
  return attachListeners();
}

void SplashScreen::NavigationWhenLoaded() {
  if (!hz::engine().assets().arrived("menu")) {
    if (!waitLogged_) hz::debugLog("Loading: the menu waits for its files");
    waitLogged_ = true;
    runAction(hz::act::sequence(hz::act::delay(0), hz::act::call([this] { NavigationWhenLoaded(); })));
    return;
  }
  Navigation();
}

void SplashScreen::Navigation() {
  hz::Engine& e = hz::engine();
  e.audio().playMusic("CricketMusic.mp3", true);
  e.replaceScene(MainScreen::createScene());
}
