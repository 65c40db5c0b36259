// Ends a game whose countdown ran out: "Time Over" on the panel and a Home button, which asks the host
// for a full-screen ad and half a second later fades to a new main menu. There is no way back.
//
//   playarea->OpenPopup<TimeOver>(1000);         // no tag; home leads to the seat's menu scene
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
