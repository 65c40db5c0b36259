// The first screen: the splash picture for one second, then the menu music and the main menu. Where
// the menu's files are still arriving then (the browser's staged download), it stays up until they are.
#pragma once

#include <string_view>

#include "ui/GameLayer.h"

class SplashScreen : public GameLayer<SplashScreen> {
 public:
  static constexpr std::string_view kClassName = "SplashScreen";
  static constexpr LayerStyle kStyle{false, false, false, false, false, nullptr};

  SplashScreen() : GameLayer(kStyle) {}
  bool init();
  // Leaves the splash screen: music on, menu in without a transition.
  void Navigation();

  hz::Sprite* splashSprite = nullptr;

 private:
  // Navigation() once the menu's files are in, on the frame they are.
  void NavigationWhenLoaded();
  bool waitLogged_ = false;
};
