// The desktop platform: the game in an SDL2 window ("Howzat", 1136 x 640, resizable) drawn by the GLES2
// renderer, with sound on SDL2_mixer, settings in the user's data folder and the system's arc4random.
// Only SDL's video and audio subsystems are started; joystick and haptic start-up can stall for seconds.
//
//   int main(int argc, char** argv) {
//     return hz::runDesktop(argc, argv, createApplication(), HOWZAT_ASSET_DIR);
//   }
//
// The mouse and fingers are touches, Escape and the Android back key are key 6, a minimised or hidden
// window sends the game to the background and restoring it brings it back. Frames follow vsync; a frame
// after a stall advances the game by one frame interval at most.
#pragma once

#include <SDL.h>

#include <map>
#include <memory>
#include <string>

#include "engine/application.h"
#include "engine/geometry.h"

namespace hz {

class Engine;

// How far one frame advances the game, from the time measured since the one before.
inline double frameStep(double measured, double interval) {
  if (!(measured > 0)) return 0;
  return measured < interval ? measured : interval;
}

// Turns SDL events into the engine's touches, keys and application hooks.
class DesktopEvents {
 public:
  DesktopEvents(Engine& engine, Application& app) : engine_(engine), app_(app) {}

  // The window's size in screen points and its drawable's in pixels (they differ on HiDPI screens).
  void setSizes(Size window, Size drawable);
  // Returns false for a quit request.
  bool handle(const SDL_Event& e);
  bool inBackground() const { return background_; }

 private:
  Vec2 design(Vec2 windowPoint) const;
  void enterBackground();
  void enterForeground();

  Engine& engine_;
  Application& app_;
  Size window_{1, 1}, drawable_{1, 1};
  bool mouseDown_ = false;
  bool background_ = false;
  std::map<SDL_FingerID, int> fingers_;
  int nextFinger_ = 1;
};

struct DesktopOptions {
  std::string assets;
  Size window{1136, 640};
  std::string settingsFile;  // empty: "settings.txt" in the user's data folder for Howzat
  long long frames = 0;      // quit after this many frames (0: run until closed)
  bool stats = false;        // print timing and draw-call figures to stderr at the end
};

// Parses `[--assets DIR] [--window WxH] [--settings FILE] [--frames N] [--stats]`.
bool parseDesktopArgs(int argc, char** argv, DesktopOptions* out, std::string* error);

int runDesktop(int argc, char** argv, std::unique_ptr<Application> app, std::string defaultAssets);

}  // namespace hz
