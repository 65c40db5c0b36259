// The desktop platform without a window: SDL events into touches, keys and lifecycle hooks, frame
// pacing, the host's launcher, options, and sound on SDL2_mixer's dummy device.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/fixtures/log_capture.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/desktop_host.h"
#include "platform/desktop/mixer_audio.h"

namespace hz::test {
namespace {

// Checks by comparing text: hand-made SDL events go straight into DesktopEvents::handle, and
// listeners on an Engine turn what comes out into a trace string that a test compares whole, so
// order, ids and coordinates are all checked at once. HookApp does the same for the lifecycle with
// one letter a hook. The DesktopHost tests run a small shell script as the launcher, or name one
// that does not exist, and read the captured log lines. The mixer tests choose SDL's audio driver
// through the environment, which has to be set before the audio is opened, and then ask the
// backend for its channels and volumes.
class HookApp final : public Application {
 public:
  bool finishedLaunching() override { return true; }
  void enteredBackground() override { hooks += "B"; }
  void enteringForeground() override { hooks += "F"; }
  std::string hooks;
};

// A fresh engine with one layer for each test. The touch and key listeners append to the same
// string, so an event that should be ignored shows up as extra text.
class DesktopEventsTest : public ::testing::Test {
 protected:
  DesktopEventsTest() {
    EngineConfig config;
    config.assetRoot = HOWZAT_TEST_ASSET_DIR;
    config.frameSize = {1136, 640};
    engine_ = std::make_unique<Engine>(std::move(config));
    // ExactFit stretches each axis on its own: x by 1024/1136 and y by 768/640 = 1.2, which is
    // where the expected coordinates below come from.
    engine_->createView("test").setDesignSize({1024, 768}, ResolutionPolicy::ExactFit);
    Scene* scene = Scene::create();
    Layer* layer = Layer::create();
    scene->addChild(layer);
    engine_->runWithScene(scene);
    touch_ = engine_->events().addTouchListener(layer);
    touch_->onBegan = [this](Touch& t) { record("began", t); return true; };
    touch_->onMoved = [this](Touch& t) { record("moved", t); };
    touch_->onEnded = [this](Touch& t) { record("ended", t); };
    touch_->onCancelled = [this](Touch& t) { record("cancelled", t); };
    keys_ = engine_->events().addKeyListener(layer);
    keys_->onPressed = [this](int code) { seen += "pressed " + std::to_string(code) + ";"; };
    keys_->onReleased = [this](int code) { seen += "released " + std::to_string(code) + ";"; };
    events_ = std::make_unique<DesktopEvents>(*engine_, app_);
    // The window has the frame's own size here, so window points and pixels are the same until a
    // test sets another map.
    events_->setWindow(WindowMap({1136, 640}));
  }

  // One decimal is enough to tell positions apart and hides float rounding; the closing semicolon
  // keeps entries separate in the joined string.
  void record(const char* what, const Touch& t) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s %d %.1f %.1f;", what, t.id, static_cast<double>(t.location.x),
                  static_cast<double>(t.location.y));
    seen += buf;
  }
  // SDL_Event is a union, so the type decides whether the motion or the button member is filled. A
  // button event is a left click unless the test changes it afterwards.
  static SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
      e.motion.which = which;
    } else {
      e.button.x = x;
      e.button.y = y;
      e.button.which = which;
      e.button.button = SDL_BUTTON_LEFT;
    }
    return e;
  }
  // SDL gives finger positions as fractions of the window from 0 to 1, with y downwards, so y =
  // 1.0 comes out as design y 0.
  static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  }
  static SDL_Event key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    return e;
  }
  static SDL_Event window(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(id);
    return e;
  }

  // Members are destroyed in reverse order, so events_ goes before the engine and the application
  // it was built on.
  HookApp app_;
  std::unique_ptr<Engine> engine_;
  std::shared_ptr<TouchListener> touch_;
  std::shared_ptr<KeyListener> keys_;
  std::unique_ptr<DesktopEvents> events_;
  std::string seen;
};

TEST_F(DesktopEventsTest, MouseIsTouchZeroInDesignCoordinates) {
  // 1136 x 640 pixels onto 1024 x 768 design units, y flipped.
  events_->handle(mouse(SDL_MOUSEBUTTONDOWN, 0, 0));
  // The window's centre: 568 * 1024 / 1136 = 512, and 768 - 320 * 1.2 = 384.
  events_->handle(mouse(SDL_MOUSEMOTION, 568, 320));
  events_->handle(mouse(SDL_MOUSEBUTTONUP, 1136, 640));
  EXPECT_EQ(seen, "began 0 0.0 768.0;moved 0 512.0 384.0;ended 0 1024.0 0.0;");
}

// A 2:1 window has bands at its sides: a touch or click starting there reaches nothing, one in the
// frame maps onto the frame, and a drag that started in the frame is followed into a band.
TEST_F(DesktopEventsTest, TheBandsOfAWideWindowTakeNoTouch) {
  const Size window{1280, 640};
  // At 2:1 the window is wider than 16:9, so the height sets the frame: 640 * 16 / 9 is 1137 whole
  // pixels, and half of the 143 left over puts its left edge at 71.
  events_->setWindow(WindowMap(window, fitFrame(window, 1.6f, 16.0f / 9)));  // frame (71, 0) 1137 x 640
  events_->handle(mouse(SDL_MOUSEBUTTONDOWN, 30, 320));
  // The release matters as much as the press: a touch that never began must not be reported as
  // ended.
  events_->handle(mouse(SDL_MOUSEBUTTONUP, 30, 320));
  // 0.99 * 1280 is about 1267, past the frame's right edge at 71 + 1137 = 1208.
  events_->handle(finger(SDL_FINGERDOWN, 5, 0.99f, 0.5f));
  events_->handle(finger(SDL_FINGERUP, 5, 0.99f, 0.5f));
  EXPECT_EQ(seen, "");
  events_->handle(mouse(SDL_MOUSEBUTTONDOWN, 71, 640));
  // Positions are not clamped to the frame: (10 - 71) * 1024 / 1137 is -54.9.
  events_->handle(mouse(SDL_MOUSEMOTION, 10, 320));
  events_->handle(mouse(SDL_MOUSEBUTTONUP, 10, 320));
  EXPECT_EQ(seen, "began 0 0.0 0.0;moved 0 -54.9 384.0;ended 0 -54.9 384.0;");
}

TEST_F(DesktopEventsTest, MotionWithoutAButtonAndSdlsMouseCopiesOfTouchesAreIgnored) {
  events_->handle(mouse(SDL_MOUSEMOTION, 10, 10));
  // SDL_TOUCH_MOUSEID marks mouse events SDL makes up from a finger; taking them too would report
  // one finger twice, as its own touch and as touch 0.
  events_->handle(mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID));
  events_->handle(mouse(SDL_MOUSEBUTTONUP, 10, 10, SDL_TOUCH_MOUSEID));
  SDL_Event right = mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
  right.button.button = SDL_BUTTON_RIGHT;
  events_->handle(right);
  EXPECT_EQ(seen, "");
}

// SDL's finger ids are replaced by small numbers in the order the fingers go down, from 1 because
// 0 is the mouse: 77 becomes 1 and 78 becomes 2. Each keeps its number until its own release,
// whichever finger lifts first.
TEST_F(DesktopEventsTest, FingersAreTouchesOfTheirOwn) {
  events_->handle(finger(SDL_FINGERDOWN, 77, 0.5f, 0.5f));
  events_->handle(finger(SDL_FINGERDOWN, 78, 0.25f, 1.0f));
  events_->handle(finger(SDL_FINGERMOTION, 77, 0.75f, 0.5f));
  events_->handle(finger(SDL_FINGERUP, 78, 0.25f, 1.0f));
  events_->handle(finger(SDL_FINGERUP, 77, 1.0f, 0.0f));
  events_->handle(finger(SDL_FINGERUP, 99, 1.0f, 0.0f));  // never went down
  EXPECT_EQ(seen,
            "began 1 512.0 384.0;began 2 256.0 0.0;moved 1 768.0 384.0;ended 2 256.0 0.0;ended 1 1024.0 768.0;");
}

// A finger id SDL hands out again without its up (lost when the window lost focus) ends the touch it
// was before that touch's successor begins, so no listener is left holding a touch that never ends.
TEST_F(DesktopEventsTest, AFingerIdReusedWithoutItsUpCancelsTheOldTouchFirst) {
  events_->handle(finger(SDL_FINGERDOWN, 77, 0.5f, 0.5f));
  // The old touch is cancelled at the new position, (256, 0), and the new one gets number 2, so
  // the two cannot be confused.
  events_->handle(finger(SDL_FINGERDOWN, 77, 0.25f, 1.0f));
  events_->handle(finger(SDL_FINGERUP, 77, 0.25f, 1.0f));
  events_->handle(mouse(SDL_MOUSEBUTTONDOWN, 0, 0));
  // The mouse has just the one number, so a second press without a release cancels touch 0 and
  // begins touch 0 again.
  events_->handle(mouse(SDL_MOUSEBUTTONDOWN, 568, 320));
  EXPECT_EQ(seen,
            "began 1 512.0 384.0;cancelled 1 256.0 0.0;began 2 256.0 0.0;ended 2 256.0 0.0;"
            "began 0 0.0 768.0;cancelled 0 512.0 384.0;began 0 512.0 384.0;");
}

TEST_F(DesktopEventsTest, HighDensityWindowPointsScaleToDrawablePixels) {
  events_->setWindow(WindowMap({568, 320}));  // a drawable of 1136 x 640 pixels
  // Each point is two pixels, so (284, 80) is pixel (568, 160): x is 512 and y is 768 - 160 * 1.2
  // = 576.
  events_->handle(mouse(SDL_MOUSEBUTTONDOWN, 284, 80));
  EXPECT_EQ(seen, "began 0 512.0 576.0;");
}

TEST_F(DesktopEventsTest, EscapeAndAndroidBackAreKeySix) {
  events_->handle(key(SDL_KEYDOWN, SDLK_ESCAPE));
  events_->handle(key(SDL_KEYDOWN, SDLK_ESCAPE, true));  // auto-repeat
  events_->handle(key(SDL_KEYUP, SDLK_ESCAPE));
  events_->handle(key(SDL_KEYDOWN, SDLK_AC_BACK));
  events_->handle(key(SDL_KEYUP, SDLK_AC_BACK));
  // Keys other than these two reach the key listener neither on press nor on release.
  events_->handle(key(SDL_KEYDOWN, SDLK_SPACE));
  events_->handle(key(SDL_KEYUP, SDLK_a));
  EXPECT_EQ(seen, "pressed 6;released 6;pressed 6;released 6;");
}

TEST_F(DesktopEventsTest, HidingTheWindowIsBackgroundAndRestoringIsForegroundOnce) {
  // The hooks string is the whole history after the event, not just what that event added.
  struct Step {
    SDL_WindowEventID event;
    const char* hooks;
  };
  // Minimizing and then hiding is a single move to the background, and the first SHOWN calls
  // nothing because the application was not in the background. Losing the focus alone leaves it in
  // the foreground.
  const Step steps[] = {
      {SDL_WINDOWEVENT_SHOWN, ""},       {SDL_WINDOWEVENT_MINIMIZED, "B"},  {SDL_WINDOWEVENT_HIDDEN, "B"},
      {SDL_WINDOWEVENT_RESTORED, "BF"},  {SDL_WINDOWEVENT_SHOWN, "BF"},     {SDL_WINDOWEVENT_HIDDEN, "BFB"},
      {SDL_WINDOWEVENT_SHOWN, "BFBF"},   {SDL_WINDOWEVENT_FOCUS_LOST, "BFBF"},
  };
  for (const Step& s : steps) {
    events_->handle(window(s.event));
    EXPECT_EQ(app_.hooks, s.hooks) << "after window event " << static_cast<int>(s.event);
  }
  EXPECT_FALSE(events_->inBackground());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_FALSE(events_->handle(quit));
}

// The address reaches the launcher as one argument, exactly as given: characters a shell would act
// on stay inert.
TEST(DesktopHost, OpensAddressesAsOneArgumentWithoutAShell) {
  LogCapture log;
  const std::string out = (std::filesystem::temp_directory_path() / ("howzat-host-" + std::to_string(getpid()))).string();
  // With sh -c, the word after the script is $0, here the output file, and the address added
  // behind it is $1. The script writes the argument count and $1, so an address that was split or
  // expanded would change one of them. Wait::Yes lets the file be read as soon as openUrl returns.
  DesktopHost host({"/bin/sh", "-c", "printf '%s|%s' \"$#\" \"$1\" > \"$0\"", out}, DesktopHost::Wait::Yes);
  const std::string url = "https://example.org/a?q=$(touch${IFS}/tmp/pwned)&x=`id`;echo'\"";
  host.openUrl(url);
  std::ifstream in(out);
  const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, "1|" + url);
  std::filesystem::remove(out);
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines[0], "Host: openUrl " + url);
}

TEST(DesktopHost, TheExitDialogQuitsAndNoOtherCallDoes) {
  LogCapture log;
  int quits = 0;
  // The third argument is what the exit dialog runs; here it only counts.
  DesktopHost host({"/no/such/launcher"}, DesktopHost::Wait::Yes, [&quits] { ++quits; });
  host.call("showInterstitialAd", std::nullopt);
  host.call("showMoreAppBtn", std::nullopt);
  EXPECT_EQ(quits, 0);
  host.call("showExitDialog", std::nullopt);
  EXPECT_EQ(quits, 1);
}

TEST(DesktopHost, AMissingLauncherAndHostCallsAreLogged) {
  LogCapture log;
  DesktopHost host({"/no/such/launcher"}, DesktopHost::Wait::Yes);
  host.openUrl("https://example.org/");
  host.call("showInterstitialAd", std::nullopt);
  host.call("shareText", std::string("Howzat!"));
  // The address is logged before the launcher is tried, so the failure follows it. A call without
  // an argument is logged with empty parentheses.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Host: openUrl https://example.org/",
                                                 "Host: cannot start /no/such/launcher", "Host: showInterstitialAd()",
                                                 "Host: shareText(Howzat!)"}));
}

// Real mixing on SDL's dummy audio device (it consumes sound at the device rate, so only looping
// effects are relied on to still be playing).
class MixerAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    backend_ = openMixerAudio(HOWZAT_TEST_ASSET_DIR);
    // Without a device openMixerAudio hands back a NullAudio, and the cast then gives null; the
    // assertion keeps the test body from running on it.
    audio_ = dynamic_cast<MixerAudio*>(backend_.get());
    ASSERT_NE(audio_, nullptr) << "the dummy device did not open";
  }
  void TearDown() override {
    // The backend goes first, while the mixer it plays through is still open.
    backend_.reset();
    closeMixerAudio();
    unsetenv("SDL_AUDIODRIVER");
  }
  std::unique_ptr<AudioBackend> backend_;
  // Points into the object backend_ owns, so it is not to be used after the reset in TearDown.
  MixerAudio* audio_ = nullptr;
};

TEST_F(MixerAudioTest, EffectsAreKeyedByTheirIdsThroughPauseResumeAndStop) {
  audio_->playEffect(7, "PhoneAFriendRingTone.mp3", true, 1.0f, 0.0f, 1.0f);
  audio_->playEffect(8, "ClappingSound.mp3", true, 1.0f, -1.0f, 0.5f);
  const int c7 = audio_->channelOf(7), c8 = audio_->channelOf(8);
  ASSERT_GE(c7, 0);
  ASSERT_GE(c8, 0);
  EXPECT_NE(c7, c8);
  audio_->pauseEffect(7);
  EXPECT_TRUE(audio_->isPaused(7));
  EXPECT_FALSE(audio_->isPaused(8));
  audio_->resumeEffect(7);
  EXPECT_FALSE(audio_->isPaused(7));
  audio_->stopEffect(7);
  EXPECT_EQ(audio_->channelOf(7), -1);
  // A channel number of -1 means the id has no channel; stopping one effect must not move another
  // to a different channel.
  EXPECT_EQ(audio_->channelOf(8), c8);
  // Unknown and stopped ids are harmless.
  audio_->pauseEffect(7);
  audio_->stopEffect(12345);
  audio_->resumeEffect(0);
  audio_->pauseAllEffects();
  EXPECT_TRUE(audio_->isPaused(8));
  audio_->resumeAllEffects();
  EXPECT_FALSE(audio_->isPaused(8));
  audio_->stopAllEffects();
  EXPECT_EQ(audio_->channelOf(8), -1);
}

TEST_F(MixerAudioTest, GainAndEffectsVolumeSetTheChannelVolume) {
  audio_->playEffect(1, "PhoneAFriendRingTone.mp3", true, 1.0f, 0.5f, 0.5f);
  audio_->playEffect(2, "ClappingSound.mp3", true, 1.0f, 0.0f, 1.0f);
  // The mixer's full volume is 128. The last argument of playEffect is the effect's gain, so 128 *
  // 0.5 = 64; halving the effects volume below gives 32, also on channels already playing.
  EXPECT_EQ(audio_->channelVolume(1), 64);
  EXPECT_EQ(audio_->channelVolume(2), 128);
  audio_->setEffectsVolume(0.5f);
  EXPECT_EQ(audio_->channelVolume(1), 32);
  EXPECT_EQ(audio_->channelVolume(2), 64);
  audio_->setEffectsVolume(0);
  EXPECT_EQ(audio_->channelVolume(2), 0);
  audio_->playEffect(3, "TapSound.mp3", true, 1.0f, 0.0f, 1.0f);
  EXPECT_EQ(audio_->channelVolume(3), 0);  // sound off holds for effects started later
}

TEST_F(MixerAudioTest, MusicLoopsStopsAndMissingFilesAreOneLogLine) {
  LogCapture log;
  audio_->setMusicVolume(0.25f);
  audio_->playMusic("CricketMusic.mp3", true);
  EXPECT_TRUE(audio_->isMusicPlaying());
  audio_->stopMusic();
  EXPECT_FALSE(audio_->isMusicPlaying());
  audio_->playMusic("NoSuchMusic.mp3", false);
  EXPECT_FALSE(audio_->isMusicPlaying());
  audio_->playEffect(4, "NoSuchEffect.mp3", false, 1.0f, 0.0f, 1.0f);
  // The same missing effect again adds no line: three failed plays leave two lines, one for the
  // music and one for the effect.
  audio_->playEffect(5, "NoSuchEffect.mp3", false, 1.0f, 0.0f, 1.0f);
  EXPECT_EQ(audio_->channelOf(4), -1);
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_NE(log.lines[0].find("cannot load music NoSuchMusic.mp3"), std::string::npos) << log.lines[0];
  EXPECT_NE(log.lines[1].find("cannot load sound effect NoSuchEffect.mp3"), std::string::npos) << log.lines[1];
}

TEST(MixerAudioFallback, NoDeviceIsNullAudioAndOneLogLine) {
  LogCapture log;
  // SDL knows no such driver, so opening fails on any machine. The variable is removed right
  // after, so that later tests in the process do not inherit it.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  auto audio = openMixerAudio(HOWZAT_TEST_ASSET_DIR);
  unsetenv("SDL_AUDIODRIVER");
  EXPECT_NE(dynamic_cast<NullAudio*>(audio.get()), nullptr);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("no audio device"), std::string::npos) << log.lines[0];
  audio->playEffect(1, "TapSound.mp3", false, 1, 0, 1);
  audio->playMusic("CricketMusic.mp3", true);
  // NullAudio makes no sound but still keeps the music's state, so code that asks whether music is
  // playing behaves as it would with a device.
  EXPECT_TRUE(audio->isMusicPlaying());
  closeMixerAudio();
}

}  // namespace
}  // namespace hz::test
