// The application object: the four calls a platform makes into the game.
//
//   class Game : public hz::Application {
//     bool finishedLaunching() override { ...; engine.runWithScene(first); return true; }
//   };
//
// A platform asks pixelFormat() before it makes the drawing surface, calls finishedLaunching() once,
// then enteredBackground() and enteringForeground() in alternation.
#pragma once

namespace hz {

struct PixelFormat {
  int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8, samples = 0;
};

class Application {
 public:
  virtual ~Application() = default;
  virtual PixelFormat pixelFormat() { return {}; }
  virtual bool finishedLaunching() = 0;
  virtual void enteredBackground() {}
  virtual void enteringForeground() {}
};

}  // namespace hz
