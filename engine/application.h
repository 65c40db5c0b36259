// The application object: what the game is called and keeps, and the four calls a platform makes
// into it.
//
//   class Game : public hz::Application {
//     hz::AppDescription description() const override {
//       return {.title = "Game", .dataFolder = "Game", .settingsHeader = "game-settings 1",
//               .systemFonts = {{"Arial", "LiberationSans-Regular.ttf"}},
//               .minAspect = 1.6f, .maxAspect = 16.0f / 9, .backdrop = {18, 6, 31, 255}};
//     }
//     bool finishedLaunching() override { ...; engine.runWithScene(first); return true; }
//   };
//
// A platform reads description() first (for its window, its data folder and the engine's
// configuration) and pixelFormat() before it makes the drawing surface, calls finishedLaunching()
// once, then enteredBackground() and enteringForeground() in alternation.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets.h"
#include "engine/geometry.h"

namespace hz {

struct AppDescription {
  std::string title = "Game";      // the window's title, and the name the platform's messages give
  std::string dataFolder = "Game";  // the folder of the user's data in the platform's place for it
  std::string settingsHeader = "settings 1";  // the first line of the stored settings
  // System font names to font files of the asset folder. The first is the one a name that is not
  // here falls back to.
  std::vector<std::pair<std::string, std::string>> systemFonts;
  // The frame's shapes the layouts are made for, width over height: a window of any other shape shows
  // the largest frame between the two, centred, and bands of the backdrop colour beside or above it.
  float minAspect = 4.0f / 3;
  float maxAspect = 16.0f / 9;
  Color4 backdrop{0, 0, 0, 255};
  // Asset names the game asks for to the files of the asset folder that hold them, where the two
  // differ (a picture the game calls "Splash.png" kept as the JPEG it is, "Splash.jpg"). A table
  // that lives as long as the program (a constant array).
  std::span<const AssetFile> assetFiles;
};

struct PixelFormat {
  int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8, samples = 0;
};

class Application {
 public:
  virtual ~Application() = default;
  virtual AppDescription description() const { return {}; }
  virtual PixelFormat pixelFormat() { return {}; }
  virtual bool finishedLaunching() = 0;
  virtual void enteredBackground() {}
  virtual void enteringForeground() {}
};

}  // namespace hz
