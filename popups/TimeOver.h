// Ends a game whose countdown ran out: "Time Over" on the panel and a Home button, which asks the host
// for a full-screen ad and half a second later fades to a new main menu. There is no way back.
//
//   if (auto* popup = TimeOver::create()) playarea->addChild(popup, 1000);
#pragma once

#include <string_view>

#include "engine/label.h"
#include "popups/Popup.h"

class TimeOver : public Popup<TimeOver> {
 public:
  static constexpr std::string_view kClassName = "TimeOver";

  ~TimeOver() override = default;

  // The creation hook.
  bool init();

  hz::Sprite* homeButton = nullptr;
  hz::Label* titleLabel = nullptr;

 protected:
  bool onTouchBegan(hz::Touch& touch) override;
};
