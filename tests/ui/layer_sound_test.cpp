// The layer skeleton's button sound, by class: what TapSound plays, and nothing for the splash screen,
// which has no button sound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "menus/SplashScreen.h"
#include "popups/PausePopup.h"

namespace {

class LayerSound : public hz::test::EngineTest {
 protected:
  LayerSound() {
    eng().audio().setRecording(true);
    eng().audio().takeEvents();
  }
  // The files of the effects played since the last call.
  std::vector<std::string> played() {
    std::vector<std::string> out;
    for (const hz::AudioEvent& e : eng().audio().takeEvents()) {
      if (e.op == "playEffect") out.push_back(e.file);
    }
    return out;
  }
};

TEST_F(LayerSound, TapSoundPlaysTheClassesButtonSoundAndNothingWithoutOne) {
  runLayer();
  SplashScreen* splash = SplashScreen::create();
  ASSERT_NE(splash, nullptr);
  played();
  splash->TapSound();
  EXPECT_TRUE(played().empty());

  PausePopup* popup = PausePopup::create();
  ASSERT_NE(popup, nullptr);
  played();
  popup->TapSound();
  EXPECT_EQ(played(), std::vector<std::string>{"ButtonSound.mp3"});
}

}  // namespace
