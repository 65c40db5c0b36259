// The automation protocol through the headless platform, with a small application of its own.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/action.h"
#include "engine/application.h"
#include "engine/automation.h"
#include "engine/json.h"
#include "engine/label.h"
#include "engine/log.h"
#include "platform/headless/headless.h"
#include "support/json.h"
#include "support/utf8.h"

namespace hz {
namespace {

// The view in the design size and a new scene holding one layer of this name.
Layer* testScreen(const char* name, Scene** scene) {
  Engine& e = engine();
  if (!e.view()) e.createView("Test");
  e.view()->setDesignSize({1024, 768}, ResolutionPolicy::ExactFit);
  *scene = Scene::create();
  Layer* layer = Layer::create();
  layer->setName(name);
  (*scene)->addChild(layer);
  return layer;
}

// A screen with one button: a tap on it logs, plays a sound, asks the host and moves the button.
class ButtonApp : public Application {
 public:
  bool finishedLaunching() override {
    Engine& e = engine();
    Scene* scene = nullptr;
    Layer* layer = testScreen("layer", &scene);
    Node* button = layer->addChild(Node::create(), 3, 77);
    button->setName("button");
    button->setContentSize({100, 50});
    button->setAnchor({0.5f, 0.5f});
    button->setPosition(300, 200);
    Label* title = Label::createWithTTF("Howzat – “quiz”", "Cricket.ttf", 40);
    title->setName("title");
    layer->addChild(title);
    auto touch = e.events().addTouchListener(layer);
    touch->onBegan = [button](Touch& t) {
      if (!button->boundingBox().contains(t.location)) return false;
      log("Vec2(%.0f,%.0f)", t.location.x, t.location.y);
      engine().audio().playEffect("TapSound.mp3");
      engine().host().call("showInterstitialAd");
      button->runAction(act::moveTo(1, {400, 200}));
      return true;
    };
    e.automation().addStateField("taps", [this](JsonWriter& j) { j.value(taps); });
    e.automation().addCommand("count", Automation::Changes,
                              [this](const std::vector<std::string>& args, JsonWriter& j) {
                                taps += static_cast<int>(args.size()) - 1;
                                j.key("taps").value(taps);
                              });
    e.settings().setFloat("adScaleRation", 1.0f);
    e.settings().flush();
    e.runWithScene(scene);
    return true;
  }
  void enteredBackground() override {
    engine().pause();
    engine().audio().setMusicVolume(0);
  }
  void enteringForeground() override { engine().resume(); }
  int taps = 0;
};

template <class App = ButtonApp>
std::string run(const std::string& script, std::uint32_t seed = 1) {
  HeadlessOptions opt;
  opt.seed = seed;
  opt.assets = HOWZAT_TEST_ASSET_DIR;
  Headless h(opt, std::make_unique<App>());
  EXPECT_TRUE(h.launch());
  std::istringstream in(script);
  std::ostringstream out;
  h.run(in, out);
  return out.str();
}

std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

TEST(Protocol, EveryCommandAnswersOneJsonLine) {
  const auto out = lines(run(R"(# comment

step 0.5
frames 3
tap 300 200
down 1 1
move 2 2
up 3 3
tapnode button
key back
key 12
background
foreground
tree
find button
state
audio
host
log
settings
count a b
quit
step 1
)"));
  ASSERT_EQ(out.size(), 20u) << "one line per command, nothing for comments, nothing after quit";
  EXPECT_EQ(out[0], R"({"ok":true,"t":0.5,"frames":30})");
  EXPECT_EQ(out[1], R"({"ok":true,"t":0.55,"frames":3})");
  EXPECT_EQ(out[2], R"({"ok":true})");
  EXPECT_TRUE(has(out[6], R"("ok":true,"x":300,"y":200)")) << out[6];
  EXPECT_TRUE(has(out[11], R"("transition":null)"));
  EXPECT_TRUE(has(out[11], R"("class":"Label","name":"title")"));
  EXPECT_TRUE(has(out[11], R"("text":"Howzat – “quiz”","font":"Cricket.ttf","fontSize":40)"));
  EXPECT_TRUE(has(out[12], R"({"ok":true,"nodes":[{"class":"Node","name":"button","tag":77,"z":3,)")) << out[12];
  EXPECT_TRUE(has(out[13], R"("scene":"Layer","paused":false,"dispatch":true)")) << out[13];
  EXPECT_TRUE(has(out[13], R"("game":{"taps":0})"));
  EXPECT_TRUE(has(out[13], R"("audio":{"musicVolume":0,"effectsVolume":1,"musicPlaying":false})")) << out[13];
  EXPECT_TRUE(has(out[14], R"({"t":0.55,"op":"playEffect","file":"TapSound.mp3","loop":false,"pitch":1,"pan":0,"gain":1,"id":1})"))
      << out[14];
  EXPECT_TRUE(has(out[15], R"({"t":0.55,"call":"showInterstitialAd","arg":null})")) << out[15];
  EXPECT_TRUE(has(out[16], R"x({"t":0.55,"text":"Vec2(300,200)"})x")) << out[16];
  EXPECT_EQ(out[17], R"({"ok":true,"values":{"adScaleRation":1},"flushes":1})");
  EXPECT_EQ(out[18], R"({"ok":true,"taps":2})");
  EXPECT_EQ(out[19], R"({"ok":true})");
}

TEST(Protocol, TapMovesTheButtonAndTreeShowsItsWorldBox) {
  const auto out = lines(run("tapnode button\nstep 1\nfind button\n"));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_TRUE(has(out[2], R"("pos":[400,200])")) << out[2];
  EXPECT_TRUE(has(out[2], R"("box":[350,175,100,50])")) << out[2];
  EXPECT_TRUE(has(out[2], R"("actions":0)"));
}

TEST(Protocol, BadCommandsAnswerAnErrorAndTheDriverGoesOn) {
  const auto out = lines(run("jump\nstep\nstep x\ntap 1\ntapnode nobody\nframes 1.5\nkey left\nstep 0.1\n"));
  ASSERT_EQ(out.size(), 8u);
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(has(out[i], R"({"ok":false,"error":")")) << out[i];
  EXPECT_TRUE(has(out[0], "unknown command: jump"));
  EXPECT_EQ(out[7], R"({"ok":true,"t":0.1,"frames":6})");
}

TEST(Protocol, StepRoundsToWholeFramesAndRunsAtLeastOne) {
  const auto out = lines(run("step 0\nstep 0.02\nstep 0.025\n"));
  EXPECT_EQ(out[0], R"({"ok":true,"t":0.016667,"frames":1})");
  EXPECT_EQ(out[1], R"({"ok":true,"t":0.033333,"frames":1})");
  EXPECT_EQ(out[2], R"({"ok":true,"t":0.066667,"frames":2})");
}

// A platform delivers no touches to a game in the background: the protocol refuses them and says why,
// and the game sees none (the button's action does not start).
TEST(Protocol, BackgroundPausesTheGameAndRefusesTouches) {
  const auto out = lines(run("background\ntapnode button\ntap 300 200\ndown 1 1\nstep 2\nfind button\nstate\n"
                             "foreground\nstep 1\nfind button\ntapnode button\nstep 1\nfind button\n"));
  ASSERT_EQ(out.size(), 13u);
  for (int i : {1, 2, 3}) {
    EXPECT_TRUE(has(out[i], R"("ok":false)")) << out[i];
    EXPECT_TRUE(has(out[i], "the game is in the background (send foreground first)")) << out[i];
  }
  EXPECT_TRUE(has(out[5], R"("pos":[300,200])")) << "no action advances while paused";
  EXPECT_TRUE(has(out[6], R"("paused":true)"));
  EXPECT_TRUE(has(out[9], R"("pos":[300,200])")) << "the taps in the background never reached the button";
  EXPECT_TRUE(has(out[10], R"("ok":true)")) << out[10];
  EXPECT_FALSE(has(out[12], R"("pos":[300,200])")) << "a tap in the foreground moves it";
}

TEST(Protocol, SameSeedAndCommandsGiveByteIdenticalOutput) {
  const std::string script = "step 0.3\ntapnode button\nstep 0.7\ntree\nstate\naudio\nhost\nlog\n";
  const std::string a = run(script, 42);
  const std::string b = run(script, 42);
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a.empty());
}

TEST(Protocol, RepliesAreValidUtf8JsonWhateverBytesCameIn) {
  struct Case {
    std::string line;
    std::string inReply;  // the bad bytes as U+FFFD, what was good as it was
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const std::vector<Case> cases = {
      {"tapnode \xc3\x28", "no node at " + fffd + "("},
      {"\xff\xfe", "unknown command: " + fffd + fffd},
      {"tapnode \xed\xa0\x80", fffd + fffd + fffd},          // a surrogate
      {"tapnode \xf4\x90\x80\x80", fffd + fffd + fffd + fffd},  // past U+10FFFF
      {"tapnode \xc0\xaf", fffd + fffd},                      // overlong "/"
      {"tapnode a\xe2\x82", "at a" + fffd + fffd},          // cut short at the end
      {"tapnode \xe2\x82\xac\xf0\x9f\x8f\x8f", "at €🏏\""},   // well-formed: kept
      {"step \x80", "(got " + fffd + ")"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(testutf8::valid(c.line) && c.line.find("\xe2\x82\xac") == std::string::npos)
        << "the checker itself refuses the bad input";
    const auto out = lines(run(c.line + "\n"));
    ASSERT_EQ(out.size(), 1u) << c.line;
    EXPECT_TRUE(testutf8::valid(out[0])) << out[0];
    EXPECT_NO_THROW(testjson::Json::parse(out[0])) << out[0];
    EXPECT_TRUE(has(out[0], c.inReply)) << out[0];
  }
}

TEST(Protocol, EchoedTextIsCutToAShortPrefix) {
  std::string huge(1 << 20, 'x');
  huge.replace(62, 3, "€");  // the cut falls inside this character, so it goes whole
  const auto out = lines(run(huge + "\ntapnode " + huge + "\n"));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], R"({"ok":false,"error":"unknown command: )" + huge.substr(0, 62) + R"x(… (1048576 bytes)"})x");
  EXPECT_LT(out[1].size(), 200u);
  EXPECT_TRUE(testutf8::valid(out[0]) && testutf8::valid(out[1]));
}

TEST(Protocol, EveryLimitIsInItsMessage) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"frames 99999999999", "frames needs a whole number from 0 to 100000000 (got 99999999999)"},
      {"frames -5", "frames needs a whole number from 0 to 100000000 (got -5)"},
      {"frames 1.5", "frames needs a whole number from 0 to 100000000 (got 1.5)"},
      {"frames 100000001", "frames needs a whole number from 0 to 100000000 (got 100000001)"},
      {"step 1e12", "step needs seconds from 0 to 1000000 (got 1e12)"},
      {"step -0.5", "step needs seconds from 0 to 1000000 (got -0.5)"},
      {"step nan", "step needs seconds from 0 to 1000000 (got nan)"},
      {"tap 1e300 0", "tap needs X and Y from -100000 to 100000 (got 1e300)"},
      {"down 0 -100001", "down needs X and Y from -100000 to 100000 (got -100001)"},
      {"key 100001", "key needs back or a key code from 0 to 100000 (got 100001)"},
      {"key left", "key needs back or a key code from 0 to 100000 (got left)"},
  };
  for (const auto& [line, message] : cases) {
    const auto out = lines(run(line + "\n"));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], R"({"ok":false,"error":")" + message + R"("})") << line;
  }
  // The limits themselves are allowed.
  const auto ok = lines(run("tap -100000 100000\nkey 100000\nframes 0\n"));
  for (const std::string& l : ok) EXPECT_TRUE(has(l, R"("ok":true)")) << l;
}

TEST(Protocol, LinesPastTheLengthOrWordLimitAreRefusedWithTheLimit) {
  // A 100 MB line of one-character words once took 2.2 GB; the reader now keeps at most the limit of a
  // line and the parser at most the limit of words, and the driver goes on after either.
  std::string words64 = "tap";
  for (int i = 1; i < 64; ++i) words64 += " 1";
  struct Case {
    std::string line, error;
  };
  const Case cases[] = {
      {std::string(Automation::kMaxLineBytes + 1, 'x'), "a command line is at most 1048576 bytes (got 1048577 bytes)"},
      {[] {
         std::string l;
         for (int i = 0; i < 5000000; ++i) l += "x ";
         return l;
       }(),
       "a command line is at most 1048576 bytes (got 10000000 bytes)"},
      {words64 + " 1", "a command has at most 64 words (got 65)"},
      {[] {
         std::string l = "find";
         for (int i = 0; i < 300000; ++i) l += " a";
         return l;
       }(),
       "a command has at most 64 words (got 300001)"},
      {words64, "usage: tap X Y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 40));
    const auto out = lines(run(c.line + "\nstep 0.1\n"));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], R"({"ok":false,"error":")" + c.error + R"("})");
    EXPECT_TRUE(has(out[1], R"("ok":true)")) << out[1];
  }
  // The same limits hold for a host that hands lines over whole (the page).
  HeadlessOptions opt;
  opt.assets = HOWZAT_TEST_ASSET_DIR;
  Headless h(opt, std::make_unique<ButtonApp>());
  ASSERT_TRUE(h.launch());
  EXPECT_EQ(h.command(std::string(Automation::kMaxLineBytes + 5, ' ')),
            R"x({"ok":false,"error":"a command line is at most 1048576 bytes (got 1048581 bytes)"})x");
  // A comment may be as wordy as it likes.
  EXPECT_EQ(h.command("# " + words64 + " " + words64), "");
  // A last line without its newline is still a command.
  EXPECT_EQ(lines(run("step 0.1\nstep 0.1")).size(), 2u);
}

TEST(Protocol, TheLogKeepsItsLastLinesOldestFirst) {
  HeadlessOptions opt;
  opt.assets = HOWZAT_TEST_ASSET_DIR;
  Headless h(opt, std::make_unique<ButtonApp>());
  ASSERT_TRUE(h.launch());
  h.command("log");
  for (int i = 0; i < 100000 + 7; ++i) log("line %d", i);
  const testjson::Json reply = testjson::Json::parse(h.command("log"));
  const auto& kept = reply["lines"].items();
  ASSERT_EQ(kept.size(), 100000u);
  EXPECT_EQ(kept.front()["text"].str(), "line 7");
  EXPECT_EQ(kept.back()["text"].str(), "line 100006");
  EXPECT_EQ(testjson::Json::parse(h.command("log"))["lines"].items().size(), 0u);
}

TEST(Protocol, GameTimeIsAFrameCountHoweverLongTheRun) {
  const auto out = lines(run("step 86400\nframes 1\nstep 0.5\n"));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], R"({"ok":true,"t":86400,"frames":5184000})");
  EXPECT_EQ(out[1], R"({"ok":true,"t":86400.016667,"frames":1})");
  EXPECT_EQ(out[2], R"({"ok":true,"t":86400.516667,"frames":30})");
}

// A screen with a button under a popup that swallows every touch and has a button of the same name,
// a label inside a hidden box, a node slid off screen that moves on, and a faded-out node.
class CoverApp : public Application {
 public:
  class Popup : public Layer {
   public:
    std::string_view className() const override { return "TestPopup"; }
  };

  static Node* button(Node* parent, const char* name, Vec2 at) {
    Node* b = parent->addChild(Node::create());
    b->setName(name);
    b->setContentSize({100, 50});
    b->setAnchor({0.5f, 0.5f});
    b->setPosition(at.x, at.y);
    return b;
  }

  bool finishedLaunching() override {
    Engine& e = engine();
    Scene* scene = nullptr;
    Layer* screen = testScreen("screen", &scene);
    button(screen, "homeButton", {100, 700});
    Node* box = button(screen, "box", {500, 400});
    box->setVisible(false);
    button(box, "label", {50, 25});
    Node* faded = button(screen, "faded", {500, 200});
    faded->setOpacity(0);
    Node* mover = button(screen, "mover", {500, -200});
    mover->runAction(act::sequence(act::delay(2), act::moveTo(1, {500, 300})));
    auto screenTouch = e.events().addTouchListener(screen);
    screenTouch->onBegan = [this](Touch&) { screenTouches += 1; return true; };

    popup = make<Popup>();
    screen->addChild(popup, 100);
    button(popup, "homeButton", {600, 300});
    auto popupTouch = e.events().addTouchListener(popup);
    popupTouch->swallow = true;
    popupTouch->onBegan = [this](Touch&) { popupTouches += 1; return true; };
    e.automation().addStateField("touches", [this](JsonWriter& j) {
      j.value(std::to_string(screenTouches) + " " + std::to_string(popupTouches));
    });
    e.runWithScene(scene);
    return true;
  }
  Popup* popup = nullptr;
  int screenTouches = 0, popupTouches = 0;
};

std::vector<std::string> runCover(const std::string& script) { return lines(run<CoverApp>(script)); }

TEST(ProtocolPaths, FindTakesAPathOfNamesAndClasses) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"homeButton", 2},             // every node so named
      {"TestPopup/homeButton", 1},   // by the class of a layer
      {"screen/homeButton", 2},      // any depth below: the popup is inside the screen
      {"screen/TestPopup/homeButton", 1},
      {"box/label", 1},
      {"TestPopup/label", 0},
      {"nobody", 0},
  };
  for (const auto& [path, count] : cases) {
    const auto out = runCover("find " + path + "\n");
    ASSERT_EQ(out.size(), 1u);
    const auto j = testjson::Json::parse(out[0]);
    EXPECT_EQ(j["nodes"].items().size(), static_cast<std::size_t>(count)) << path;
  }
  const auto popupButton = testjson::Json::parse(runCover("find TestPopup/homeButton\n")[0])["nodes"][0];
  EXPECT_EQ(popupButton["pos"][0].num(), 600);
  for (const char* bad : {"find a//b", "find /a", "tapnode a/"}) {
    EXPECT_TRUE(has(runCover(std::string(bad) + "\n")[0], "a path is names joined by /, none of them empty")) << bad;
  }
}

TEST(ProtocolPaths, ShownNeedsEveryAncestorVisibleSomeOpacityAndTheScreen) {
  struct Case {
    const char* path;
    bool visible, shown;
  };
  const std::vector<Case> cases = {
      {"TestPopup/homeButton", true, true},
      {"label", true, false},   // its parent is hidden
      {"box", false, false},
      {"faded", true, false},   // opacity 0
      {"mover", true, false},   // below the screen
  };
  for (const Case& c : cases) {
    const auto n = testjson::Json::parse(runCover(std::string("find ") + c.path + "\n")[0])["nodes"][0];
    EXPECT_EQ(n["visible"].boolean(), c.visible) << c.path;
    EXPECT_EQ(n["shown"].boolean(), c.shown) << c.path;
  }
  const auto out = runCover("tapnode label\ntapnode mover\ntapnode nobody\n");
  EXPECT_EQ(out[0], R"({"ok":false,"error":"label is not shown: it or an ancestor is hidden or fully transparent, or it is off screen"})");
  EXPECT_TRUE(has(out[1], "mover is not shown"));
  EXPECT_EQ(out[2], R"({"ok":false,"error":"no node at nobody"})");
}

TEST(ProtocolPaths, TapnodeSaysWhenAPopupTakesTheTouchFirst) {
  const auto out = runCover("tapnode homeButton\nstate\ntapnode TestPopup/homeButton\nstate\n");
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], R"({"ok":true,"x":100,"y":700,"coveredBy":"TestPopup","onTop":"TestPopup/homeButton"})");
  EXPECT_TRUE(has(out[1], R"("touches":"0 1")")) << "the popup took it and swallowed it: " << out[1];
  EXPECT_EQ(out[2], R"({"ok":true,"x":600,"y":300})");
  EXPECT_TRUE(has(out[3], R"("touches":"0 2")")) << out[3];
}

TEST(ProtocolWait, RunsFramesUntilTheConditionHoldsOrTheLimit) {
  const auto out = runCover(
      "wait shown mover 10\n"            // moves on screen from 2 s: its centre reaches y 0 at 2.4 s
      "wait shown mover\n"               // already so: no frame
      "wait scene Layer 1\n"
      "wait shown label 0.5\n"
      "wait scene MainScreen 0.25\n"
      "wait phase answering 0.1\n"       // this screen has no phase
      "wait shown\n"
      "wait colour red\n"
      "wait shown mover 2000000\n"
      "wait shown a//b 1\n"
      "state\n");
  ASSERT_EQ(out.size(), 11u);
  EXPECT_EQ(out[0], R"({"ok":true,"t":2.4,"frames":144})");
  EXPECT_EQ(out[1], R"({"ok":true,"t":2.4,"frames":0})");
  EXPECT_EQ(out[2], R"({"ok":true,"t":2.4,"frames":0})");
  EXPECT_EQ(out[3], R"x({"ok":false,"error":"wait shown label: not so after 0.5 s (30 frames)"})x");
  EXPECT_EQ(out[4], R"x({"ok":false,"error":"wait scene MainScreen: not so after 0.25 s (15 frames)"})x");
  EXPECT_EQ(out[5], R"x({"ok":false,"error":"wait phase answering: not so after 0.1 s (6 frames)"})x");
  EXPECT_EQ(out[6], R"({"ok":false,"error":"usage: wait shown PATH|scene CLASS|phase NAME [SECONDS]"})");
  EXPECT_EQ(out[7], out[6]);
  EXPECT_EQ(out[8], R"x({"ok":false,"error":"wait needs a limit from 0 to 1000000 seconds (got 2000000)"})x");
  EXPECT_TRUE(has(out[9], "a path is names joined by /"));
  EXPECT_TRUE(has(out[10], R"("t":3.25,")")) << "the failed waits ran their frames: " << out[10];
}

// A command that only reads leaves the engine's kept controls as they are (the tests poll `state`
// every few frames); every other command counts as a change of them, the backend's and the game's
// commands by what they were added as.
TEST(Protocol, CommandsThatOnlyReadKeepTheControlsAndEveryOtherCountsAsAChange) {
  HeadlessOptions opt;
  opt.assets = HOWZAT_TEST_ASSET_DIR;
  Headless h(opt, std::make_unique<ButtonApp>());
  ASSERT_TRUE(h.launch());
  struct Case {
    const char* line;
    bool changes;
  };
  const Case cases[] = {
      {"tree", false},          {"find button", false},
      {"state", false},         {"audio", false},
      {"host", false},          {"log", false},
      {"said", false},          {"settings", false},
      {"renderstats", false},   {"screenshot a.png", false},
      {"step 0", true},         {"frames 1", true},
      {"tap 1 1", true},        {"down 1 1", true},
      {"move 2 2", true},       {"up 2 2", true},
      {"tapnode button", true}, {"key 12", true},
      {"press Tab", true},      {"background", true},
      {"foreground", true},     {"wait shown button 0", true},
      {"count a", true},        {"quit", true},
  };
  for (const Case& c : cases) {
    h.engine().controls().groups();
    const std::uint64_t before = h.engine().controls().revision();
    h.command(c.line);
    EXPECT_EQ(h.engine().controls().revision() != before, c.changes) << c.line;
  }
}

TEST(Protocol, PictureCommandsWithoutTheRendererSayWhatTheyNeed) {
  const auto out = lines(run("screenshot a.png\nrenderstats\n"));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], R"({"ok":false,"error":"screenshot needs the picture: start howzat-headless with --render"})");
  EXPECT_EQ(out[1], R"({"ok":false,"error":"renderstats needs the picture: start howzat-headless with --render"})");
}

}  // namespace
}  // namespace hz
