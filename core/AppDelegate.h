// The application object: pixel format, the start-up sequence, and the background and foreground
// handlers. A platform makes one with createApplication() and calls its four hooks.
#pragma once

#include <memory>

#include "engine/application.h"

class AppDelegate : public hz::Application {
 public:
  hz::PixelFormat pixelFormat() override;
  bool finishedLaunching() override;
  void enteredBackground() override;
  void enteringForeground() override;
};

std::unique_ptr<hz::Application> createApplication();
