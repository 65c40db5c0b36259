// The web platform: the game in a browser page, drawn by the GLES2 renderer on a WebGL 1 context of
// the page's canvas (#canvas), with sound on WebAudio, settings in localStorage and the automation
// protocol offered to the page as window.howzatCommand(line).
//
//   int main() { return hz::runWeb(createApplication()); }   // returns at once; frames follow
//
// The page (web/index.html) sizes the canvas: in landscape the largest box of the viewport between
// 1.6:1 and 16:9, centred between bands that take no touches (they are not the canvas). Each frame
// the drawable follows the canvas's CSS size times the device pixel ratio, and the design space is
// stretched onto it (exact fit). The page loads the asset files in groups (web/packages.txt); the
// game asks it how far a group is (AssetStore::progress()). Touches and the mouse are touches, Escape and the browser's back are key 6, a hidden page or a
// phone held in portrait sends the game to the background. Frames follow requestAnimationFrame and
// advance the game by the time between them (a stall by 0.1 s at most, engine/frame.h), but only
// while the game changes: between changes no animation frame is asked for until the game's next
// scheduled change (a timeout) or a touch, a key, a resize, a visibility change, a restored context,
// a package's progress (the page calls howzat_wake) or a protocol command, and the frame that wakes
// plays the whole time slept. The protocol's extra command
// `timescale N` (1 to 16, default 1) runs N engine frames per animation frame, so browser tests can
// play a whole game in less real time.
#pragma once

#include <memory>

#include "engine/application.h"

namespace hz {

// Whether the game runs in the foreground: the page shown and the screen held in landscape.
class WebLifecycle {
 public:
  explicit WebLifecycle(Application& app) : app_(app) {}
  void setHidden(bool hidden) { hidden_ = hidden; update(); }
  void setPortrait(bool portrait) { portrait_ = portrait; update(); }
  bool inBackground() const { return background_; }

 private:
  void update();

  Application& app_;
  bool hidden_ = false, portrait_ = false, background_ = false;
};

int runWeb(std::unique_ptr<Application> app);

}  // namespace hz
