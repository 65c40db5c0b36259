// The main menu: resets the game, flies its buttons in, and offers play, share, sound on/off, more
// apps, the privacy policy, and the host's exit dialog on the back key.
#pragma once

#include <string_view>

#include "ui/GameLayer.h"

class MainScreen : public GameLayer<MainScreen> {
 public:
  static constexpr std::string_view kClassName = "MainScreen";

  MainScreen() : GameLayer(kScreenStyle) {}
  bool init();

  hz::Sprite* bgMain = nullptr;
  hz::Sprite* playButton = nullptr;
  hz::Sprite* soundButton = nullptr;
  hz::Sprite* shareButton = nullptr;
  hz::Sprite* privacyButton = nullptr;
  hz::Sprite* titleSprite = nullptr;
  hz::Sprite* moreAppsButton = nullptr;

 protected:
  bool onTouchBegan(hz::Touch& touch) override;
  void onBackKey() override;

 private:
  void flyIn(hz::Node* button, double delay, hz::Vec2 to);
};

// The two web addresses the menu opens (build settings).
const char* storePageAddress();
const char* privacyPageAddress();
