// The application object: the game's name, data folder, settings header and system fonts, the pixel
// format, the start-up sequence, and the background and foreground handlers. A platform makes one
// with createApplication() and calls its four hooks.
#pragma once

#include <memory>

#include "engine/application.h"

class AppDelegate : public hz::Application {
 public:
  hz::AppDescription description() const override;
  hz::PixelFormat pixelFormat() override;
  bool finishedLaunching() override;
  void enteredBackground() override;
  void enteringForeground() override;
};

std::unique_ptr<hz::Application> createApplication();
