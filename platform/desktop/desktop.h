// The desktop platform: the game in an SDL2 window (titled as the application says, 1136 x 640,
// resizable) drawn by the GLES2 renderer, with sound on SDL2_mixer, settings in the user's data folder
// for the application and the system's arc4random.
// Only SDL's video and audio subsystems are started; joystick and haptic start-up can stall for seconds.
//
//   int main(int argc, char** argv) {
//     return hz::runDesktop(argc, argv, createApplication(), HOWZAT_ASSET_DIR);
//   }
//
// The game's frame is the largest part of the window between the aspect ratios the application's
// description gives, centred, also after a resize, in a window of any shape; the bands beside, above
// or below it show the description's backdrop colour and take no touch. The mouse and
// fingers are touches, the keys of engine/keys.h act on the controls (Escape, Backspace and the
// Android back key are the back key, key 6), a minimised or hidden window sends
// the game to the background and restoring it brings it back. Frames follow vsync and advance
// the game by the time between them (a stall by 0.1 s at most, engine/frame.h). A frame whose picture is the same as
// the one on screen is ticked but neither drawn nor presented (engine/frame.h); an exposed or resized
// window, and a return from the background, draw the next frame whatever it shows.
//
// With --script FILE the window plays the automation protocol's commands from FILE instead of the
// mouse and keys (one JSON reply a line on stdout, as howzat-headless): `frames` and `step` run
// frames of exactly 1/60 s, drawn and presented as in play but not paced by the clock, and
// `renderstats` tells the figures of the drawing; `log`, `audio` and `host` tell what the game logged,
// played and asked of the host (the log then reaches stderr only with --echo-log). With --seed N the game's random numbers come from a
// generator seeded with N, so a script replays the same game as `howzat-headless --seed N`.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <string_view>

#include "engine/application.h"
#include "engine/geometry.h"
#include "engine/keys.h"
#include "engine/window.h"

namespace hz {

class Engine;

// Turns SDL events into the engine's touches, keys and application hooks.
class DesktopEvents {
 public:
  DesktopEvents(Engine& engine, Application& app);

  // The window in screen points (SDL's event units; on HiDPI screens fewer than the drawable's pixels).
  void setWindow(const WindowMap& map) { map_ = map; }
  // Returns false for a quit request.
  bool handle(const SDL_Event& e);
  bool inBackground() const { return background_; }

 private:
  Vec2 design(Vec2 windowPoint) const;
  static std::optional<Key> keyOf(const SDL_Keysym& key);
  void enterBackground();
  void enterForeground();

  Engine& engine_;
  Application& app_;
  WindowMap map_;
  TouchMap touches_;
  bool background_ = false;
};

// The video driver SDL chose does not show a window (its offscreen or dummy driver), so a player would
// see nothing: the game refuses to run then, unless offscreen drawing was asked for.
bool showsNoWindow(std::string_view videoDriver);

int runDesktop(int argc, char** argv, std::unique_ptr<Application> app, std::string defaultAssets);

}  // namespace hz
