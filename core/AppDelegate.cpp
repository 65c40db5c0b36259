#include "core/AppDelegate.h"

#include "bank/BankJson.h"
#include "bank/QuestionBank.h"
#include "core/GameState.h"
#include "engine/automation.h"
#include "engine/engine.h"
#include "engine/json.h"
#include "engine/log.h"
#include "menus/SplashScreen.h"
#include "ui/GameLayer.h"

namespace {

// The globals as the `game` fields of the protocol's `state`.
void registerStateFields(hz::Automation& a) {
  a.addStateField("CurrentQuestion", [](hz::JsonWriter& j) { j.value(CurrentQuestion); });
  a.addStateField("TotalRupees", [](hz::JsonWriter& j) { j.value(TotalRupees); });
  a.addStateField("IsGamePause", [](hz::JsonWriter& j) { j.value(IsGamePause); });
  a.addStateField("isPlaySond", [](hz::JsonWriter& j) { j.value(isPlaySond); });
  a.addStateField("CurrentLanguage", [](hz::JsonWriter& j) { j.value(CurrentLanguage); });
  a.addStateField("IsIphone5", [](hz::JsonWriter& j) { j.value(IsIphone5); });
  a.addStateField("I5Width", [](hz::JsonWriter& j) { j.value(I5Width); });
  a.addStateField("RupeesList", [](hz::JsonWriter& j) {
    j.beginArray();
    for (const auto& r : RupeesList) j.value(r);
    j.endArray();
  });
  a.addStateField("PreGeneratedQuestion", [](hz::JsonWriter& j) {
    j.beginArray();
    for (const auto& slot : PreGeneratedQuestion) {
      j.beginArray();
      for (int v : slot) j.value(v);
      j.endArray();
    }
    j.endArray();
  });
  // The names `wait phase` takes: the play screen's phases.
  a.setPhases({std::begin(kPlayPhases), std::end(kPlayPhases)});
  a.addCommand("bank", hz::Automation::ReadsOnly, [](const std::vector<std::string>&, hz::JsonWriter& j) {
    // bankJson() is a whole object; splice its members after "ok":true.
    const std::string body = bankJson();
    j.key("levels");
    const std::size_t colon = body.find(':');
    j.raw(std::string_view(body).substr(colon + 1, body.size() - colon - 2));
  });
}

void storeAdScale(hz::Engine& e) {
  e.settings().setFloat("adScaleRation", 1.0f);
  e.settings().flush();
}

}  // namespace

hz::AppDescription AppDelegate::description() const {
  hz::AppDescription d;
  // The constants the page shares are build settings (game.cmake).
  d.title = HOWZAT_APP_TITLE;
  d.dataFolder = "Howzat";
  d.settingsHeader = "howzat-settings 1";
  // The system fonts the screens name, drawn with the fonts the build takes from Debian's packages.
  d.systemFonts = {{"Arial", "LiberationSans-Regular.ttf"}, {"Arial Rounded MT Bold", "Comfortaa-Bold.ttf"}};
  // The layouts are made for about 5:3; the bands around the frame take the splash's darkest purple.
  d.minAspect = static_cast<float>(HOWZAT_APP_MIN_ASPECT);
  d.maxAspect = static_cast<float>(HOWZAT_APP_MAX_ASPECT);
  d.backdrop = {HOWZAT_APP_BACKDROP, 255};
  // The full-screen backdrops are photographs, kept as JPEG files; the screens call them by the
  // pictures' own names.
  static constexpr hz::AssetFile kAssetFiles[] = {
      {"QZM_Bg.png", "QZM_Bg.jpg"}, {"QZM_Bg_Main.png", "QZM_Bg_Main.jpg"}, {"Splash.png", "Splash.jpg"}};
  d.assetFiles = kAssetFiles;
  return d;
}

hz::PixelFormat AppDelegate::pixelFormat() {
  hz::PixelFormat f;
  f.red = f.green = f.blue = f.alpha = 8;
  f.depth = 24;
  f.stencil = 8;
  f.samples = 0;
  return f;
}

bool AppDelegate::finishedLaunching() {
  hz::Engine& e = hz::engine();
  if (!e.view()) e.createView("Quillam");
  e.setStatsOverlay(false);
  e.setFrameInterval(1.0 / 60);
  const hz::Size frame = e.frameSize();
  e.setContentScaleFactor(1.0f);
  CurrentLanguage = 4;
  if (frame.width > frame.height) {
    e.view()->setDesignSize({1024, 768}, hz::ResolutionPolicy::ExactFit);
    hz::debugLog("Landscape");
  } else {
    e.view()->setDesignSize({768, 1024}, hz::ResolutionPolicy::ExactFit);
    hz::debugLog("Portrait");
  }
  e.setDepthTest(false);
  e.setProjection(hz::Projection::TwoD);
  storeAdScale(e);
  buildPrizeLadder();
  setQuestionAnswer();
  storeAdScale(e);
  I5Width = 120.0f;
  IsIphone5 = true;
  registerStateFields(e.automation());
  // What the keys and assistive technology see: the controls of the screen's layer, its popups with it.
  e.controls().setSource([](std::vector<hz::ControlGroup>& out) {
    const hz::Scene* scene = hz::engine().runningScene();
    if (!scene) return;
    for (const hz::Node* child : scene->children()) {
      if (const auto* layer = dynamic_cast<const GameLayerBase*>(child)) layer->describeControls(out);
    }
  });
  e.runWithScene(SplashScreen::createScene());
  return true;
}

void AppDelegate::enteredBackground() {
  hz::Engine& e = hz::engine();
  e.pause();
  e.audio().setMusicVolume(0.0f);
  e.audio().setEffectsVolume(0.0f);
}

void AppDelegate::enteringForeground() {
  hz::Engine& e = hz::engine();
  if (!IsGamePause) e.resume();
  if (isPlaySond) {
    e.audio().setMusicVolume(0.5f);
    e.audio().setEffectsVolume(1.0f);
  }
}

std::unique_ptr<hz::Application> createApplication() { return std::make_unique<AppDelegate>(); }
