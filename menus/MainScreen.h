// The main menu: resets the game, flies its buttons in, and offers play, share, sound on/off, more
// apps, the privacy policy, and the host's exit dialog on the back key. Where the play screen's files
// are still arriving when Play's fade would start (the browser's background download), the menu
// shows how far they are and the fade starts the frame they are complete.
#pragma once

#include <string_view>
#include <vector>

#include "engine/label.h"
#include "ui/GameLayer.h"

class MainScreen : public GameLayer<MainScreen> {
 public:
  static constexpr std::string_view kClassName = "MainScreen";

  MainScreen() : GameLayer(kScreenStyle) {}
  bool init();
  // The title and the five buttons, which take taps while the menu listens.
  void describeControls(std::vector<hz::ControlGroup>& out) const override;

  hz::Sprite* bgMain = nullptr;
  hz::Sprite* playButton = nullptr;
  hz::Sprite* soundButton = nullptr;
  hz::Sprite* shareButton = nullptr;
  hz::Sprite* privacyButton = nullptr;
  hz::Sprite* titleSprite = nullptr;
  hz::Sprite* moreAppsButton = nullptr;
  hz::Label* loadingLabel = nullptr;  // made only while Play waits for the files

 protected:
  bool onTouchBegan(hz::Touch& touch) override;
  void onBackKey() override;

 private:
  void flyIn(hz::Node* button, double delay, hz::Vec2 to);
  void openPlayScreenWhenLoaded();
};

// The two web addresses the menu opens (build settings).
const char* storePageAddress();
const char* privacyPageAddress();
