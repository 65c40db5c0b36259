// A seeded random player for the headless game: taps (mostly on visible controls), drags, the back key,
// trips to the background, and random spans of time, with the game's rules checked after every event
// (outside scene transitions, in the foreground):
//   - at most one popup of the pausing kind (lock, lifeline confirmation, pause), at most one popup;
//   - IsGamePause exactly while a pausing popup is shown (not yet leaving); the whole-game pause
//     exactly while one is shown or the app is in the background;
//   - CurrentQuestion within 1 to 15; each confirmed lock gives exactly one verdict;
//   - at most one question-music loop and one ring-tone loop, the ring tone only while the phone
//     display is open; on the main menu no game sound loops;
//   - after a question's verdict, time over or the home button nothing of that question changes (its
//     texts, which answer boxes and option texts are shown, the countdown) and none of its sounds starts
//     until the next question is drawn; after time over no sound starts but the popup's own button;
//   - the phase is one of the documented ones, and after a question has ended it is only the verdict,
//     a popup or the way out (never the reveal, answering or a lock of the ended question);
//   - after 50:50 the poll's bars of the two removed options settle on 0;
//   - the back key and time lead back to the main menu (every 1,500 events).
// A failure names its seed and event number; the same seed replays it.
//
//   Monkey m(seed);
//   MonkeyResult r = m.run(50000);
//   if (!r.ok) puts(r.failure.c_str());
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/AppDelegate.h"
#include "core/GameState.h"
#include "engine/controls.h"
#include "engine/engine.h"
#include "engine/json.h"
#include "engine/log.h"
#include "platform/headless/headless.h"
#include "play/Playarea.h"
#include "ui/GameLayer.h"

struct MonkeyResult {
  bool ok = true;
  std::string failure;
  std::uint64_t events = 0;
  std::uint64_t games = 0;      // play screens entered
  std::uint64_t verdicts = 0;   // answers judged
};

class Monkey {
 public:
  explicit Monkey(std::uint32_t seed, std::string assets = HOWZAT_TEST_ASSET_DIR) : seed_(seed), rng_(seed) {
    restoreInitialState();
    hz::HeadlessOptions opt;
    opt.seed = seed;
    opt.assets = std::move(assets);
    platform_ = std::make_unique<hz::Headless>(opt, createApplication());
    // Question draws come through the log; everything is still passed on to the driver's capture.
    previousSink_ = hz::setLogSink([this](hz::LogLevel level, std::string_view line) {
      if (line.starts_with("Generate Right Answer::")) {
        verdictsThisQuestion_ = 0;
        ended_.reset();
      }
      if (previousSink_) previousSink_(level, line);
    });
    platform_->launch();
    platform_->command("step 1.2");
  }

  ~Monkey() {
    platform_.reset();
    hz::setLogSink(std::move(previousSink_));
  }
  Monkey(const Monkey&) = delete;
  Monkey& operator=(const Monkey&) = delete;

  MonkeyResult run(std::uint64_t events) {
    MonkeyResult r;
    for (std::uint64_t i = 0; i < events && r.ok; ++i) {
      event_ = i;
      act();
      check(r);
      if (r.ok && i % 1500 == 1499) recover(r);
      r.events = i + 1;
    }
    r.games = games_;
    r.verdicts = verdicts_;
    return r;
  }

  // From now on the time the monkey lets pass runs frame by frame, and after each frame and command
  // the controls the engine kept (engine/controls.h) must be those a fresh look at the screen gives:
  // a change they miss fails in the frame it was made.
  void checkControlsEveryFrame() { controlsEveryFrame_ = true; }

 private:
  hz::Engine& engine() { return platform_->engine(); }

  std::string cmd(const std::string& line) {
    history_.push_back(line);
    if (history_.size() > 24) history_.erase(history_.begin());
    if (controlsEveryFrame_ && line.starts_with("step ")) {
      const long long frames = std::llround(std::stod(line.substr(5)) * 60);
      for (long long i = 0; i < std::max(frames, 1LL); ++i) {
        platform_->frame();
        compareControls();
      }
      return R"({"ok":true})";
    }
    const std::string reply = platform_->command(line);
    if (controlsEveryFrame_) compareControls();
    // In the background a touch is refused, as a platform delivers none there; it must be refused.
    const bool refusedInBackground = reply.find("is in the background") != std::string::npos;
    if (background_ != refusedInBackground && isTouch(line)) {
      badReply_ = line + " -> " + reply;
    } else if (!isTouch(line) && reply.find("\"ok\":true") == std::string::npos) {
      badReply_ = line + " -> " + reply;
    }
    return reply;
  }

  static std::string describe(const std::vector<hz::ControlGroup>& groups) {
    std::ostringstream o;
    for (const hz::ControlGroup& g : groups) {
      o << "[" << g.layer << (g.dialog ? " dialog" : "");
      for (const std::string& t : g.texts) o << " \"" << t << "\"";
      for (const hz::Control& c : g.controls) {
        o << " " << c.id << "=" << c.name << (c.present ? " present" : "") << (c.picks ? " picks" : "")
          << (c.shown ? " shown" : "") << (c.takesTap ? " takesTap" : "");
      }
      o << "]";
    }
    return o.str();
  }

  void compareControls() {
    hz::Controls& controls = engine().controls();
    const std::string kept = describe(controls.groups());
    // The play screen's `controls` state field answers from the kept controls as well.
    const std::string field = playControlsField();
    controls.changed();
    const std::vector<hz::ControlGroup>& now = controls.groups();
    const std::string fresh = describe(now);
    if (kept != fresh && badControls_.empty()) {
      badControls_ = "at " + std::to_string(engine().time()) + " s the kept controls were\n    " + kept +
                     "\n  a fresh look gives\n    " + fresh;
    }
    if (field.empty()) return;
    hz::JsonWriter j;
    j.beginObject();
    for (const hz::ControlGroup& g : now) {
      for (const hz::Control& c : g.controls) j.key(c.id).value(c.takesTap);
    }
    j.endObject();
    if (field != j.str() && badControls_.empty()) {
      badControls_ = "at " + std::to_string(engine().time()) + " s the state's controls were\n    " + field +
                     "\n  a fresh look gives\n    " + j.str();
    }
  }

  // The `controls` field of `state` on the running play screen (an object of true and false, no
  // object inside), or "" on any other screen.
  std::string playControlsField() {
    const std::string state = platform_->command("state");
    if (state.find(R"("scene":"Playarea")") == std::string::npos) return {};
    const std::size_t at = state.find(R"("controls":{)");
    if (at == std::string::npos) return {};
    const std::size_t from = at + std::string_view(R"("controls":)").size();
    return state.substr(from, state.find('}', from) + 1 - from);
  }

  static bool isTouch(const std::string& line) {
    for (const char* c : {"tap ", "tapnode ", "down ", "move ", "up "}) {
      if (line.starts_with(c)) return true;
    }
    return false;
  }

  static void collect(const hz::Node& n, std::vector<const hz::Node*>& out) {
    if (!n.visible()) return;
    if (!n.name().empty() && n.className() == "Sprite") {
      // Only what a finger can reach: the centre must be on the screen.
      const hz::Rect b = n.worldBox();
      const float cx = b.origin.x + b.size.width / 2, cy = b.origin.y + b.size.height / 2;
      if (b.size.width > 0 && b.size.height > 0 && cx >= 0 && cx <= 1024 && cy >= 0 && cy <= 768) out.push_back(&n);
    }
    for (const hz::Node* c : n.children()) collect(*c, out);
  }

  int pick(int n) { return static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }
  float coord(float max) { return static_cast<float>(rng_() % static_cast<std::uint32_t>(max * 10)) / 10.0f; }

  void act() {
    const int roll = pick(100);
    if (background_ && roll < 60) {
      // Mostly come back soon; touches in the background are refused, keys still arrive.
      cmd("foreground");
      background_ = false;
      return;
    }
    if (roll < 55) {
      std::vector<const hz::Node*> controls;
      if (engine().runningScene()) collect(*engine().runningScene(), controls);
      if (!controls.empty()) {
        const hz::Rect b = controls[static_cast<std::size_t>(pick(static_cast<int>(controls.size())))]->worldBox();
        tap(b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2);
        if (pick(4) == 0) tap(b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2);  // double tap
        return;
      }
    }
    if (roll < 65) {
      tap(coord(1024), coord(768));
    } else if (roll < 70) {
      const float x = coord(1024), y = coord(768);
      noteLock(x, y);
      cmd("down " + num(x) + " " + num(y));
      cmd("move " + num(coord(1024)) + " " + num(coord(768)));
      cmd("up " + num(coord(1024)) + " " + num(coord(768)));
    } else if (roll < 75) {
      cmd("key back");
    } else if (roll < 78) {
      cmd("background");
      background_ = true;
    } else if (roll < 80) {
      cmd("key " + std::to_string(pick(10)));
    } else {
      // Time: mostly short, now and then long enough for a countdown to run out.
      const int kind = pick(60);
      const double s = kind == 0 ? 30.0 + pick(70) : kind < 15 ? 1.0 + pick(6) : 0.05 * (1 + pick(20));
      cmd("step " + num(static_cast<float>(s)));
    }
  }

  static std::string num(float v) {
    std::ostringstream o;
    o << v;
    return o.str();
  }

  void tap(float x, float y) {
    noteLock(x, y);
    cmd("tap " + num(x) + " " + num(y));
  }

  // A touch that begins on Yes of a lock popup that still listens confirms the lock: its verdict is due.
  // In the background a touch is refused (the reply is checked), so it confirms nothing.
  void noteLock(float x, float y) {
    if (background_ || engine().transition() || !engine().events().enabled()) return;
    const hz::Node* popup = findClass(engine().runningScene(), "ConfirmationPopup");
    const auto* layer = dynamic_cast<const GameLayerBase*>(popup);
    if (!layer || !layer->listening()) return;
    for (const hz::Node* c : popup->children()) {
      if (c->name() == "yesButton" && c->visible() && c->worldBox().contains({x, y})) ++locksDue_;
    }
  }

  static int countTag(const hz::Node& n, int tag) {
    int c = n.tag() == tag ? 1 : 0;
    for (const hz::Node* k : n.children()) c += countTag(*k, tag);
    return c;
  }
  static const hz::Node* findClass(const hz::Node* n, std::string_view cls) {
    if (!n) return nullptr;
    if (n->className() == cls) return n;
    for (const hz::Node* k : n->children()) {
      if (const hz::Node* f = findClass(k, cls)) return f;
    }
    return nullptr;
  }

  // The popups in the scene, by kind; a pausing popup is shown from its opening until its button
  // response switches its listeners off.
  struct Popups {
    int all = 0, pausing = 0, pausingShown = 0;
    std::string names;
  };
  static void countPopups(const hz::Node& n, Popups& p) {
    static constexpr std::string_view kPausing[] = {"ConfirmationPopup", "LifeLineConfirmationPopup", "PausePopup"};
    static constexpr std::string_view kOther[] = {"TimeOver", "RightAnswerPopup", "WrongAnswerPopup", "VantoraPopup"};
    const std::string_view cls = n.className();
    const bool pausing = std::find(std::begin(kPausing), std::end(kPausing), cls) != std::end(kPausing);
    if (pausing || std::find(std::begin(kOther), std::end(kOther), cls) != std::end(kOther)) {
      ++p.all;
      p.names += " " + std::string(cls);
      if (pausing) {
        ++p.pausing;
        const auto* layer = dynamic_cast<const GameLayerBase*>(&n);
        if (layer && layer->listening()) ++p.pausingShown;
      }
    }
    for (const hz::Node* k : n.children()) countPopups(*k, p);
  }

  // Looping effects that are still alive (playing or paused), by id, from the recorded audio calls.
  void trackLoops(const hz::AudioEvent& e) {
    if (e.op == "playEffect" && e.loop) loops_[e.id] = e.file;
    if (e.op == "stopEffect") loops_.erase(e.id);
    if (e.op == "stopAllEffects") loops_.clear();
  }
  int loopsOf(std::string_view file) const {
    int n = 0;
    for (const auto& [id, f] : loops_) n += f == file ? 1 : 0;
    return n;
  }

  void fail(MonkeyResult& r, const std::string& what) {
    r.ok = false;
    std::ostringstream o;
    o << "monkey seed " << seed_ << " event " << event_ << ": " << what << "\n  last commands:";
    for (const auto& h : history_) o << "\n    " << h;
    if (const hz::Scene* sc = engine().runningScene()) {
      o << "\n  layers:";
      for (const hz::Node* layer : sc->children()) {
        for (const hz::Node* c : layer->children()) {
          if (c->className() != "Sprite" && c->className() != "Label" && c->className() != "Layer") {
            o << " " << c->className() << "(tag " << (c->tag() ? std::to_string(*c->tag()) : "-") << ", z " << c->z()
              << ")";
          }
        }
      }
    }
    r.failure = o.str();
  }

  void check(MonkeyResult& r) {
    if (!badReply_.empty()) return fail(r, "command failed: " + badReply_);
    if (!badControls_.empty()) return fail(r, "controls missed a change: " + badControls_);
    if (CurrentQuestion < 1 || CurrentQuestion > 15) return fail(r, "CurrentQuestion " + std::to_string(CurrentQuestion));
    const hz::Scene* scene = engine().runningScene();
    if (!scene) return fail(r, "no running scene");
    // Each verdict sounds once, for a lock confirmed before it, and once per question; what the
    // event sounded comes before what it left on screen.
    std::vector<std::string> started;
    for (const hz::AudioEvent& e : engine().audio().takeEvents()) {
      trackLoops(e);
      if (e.op != "playEffect") continue;
      started.push_back(e.file);
      if (e.file == "LockMusic.mp3" || e.file == "WrongAnswerMusic.mp3") {
        ++verdicts_;
        if (locksDue_ == 0) return fail(r, "a verdict without a confirmed lock");
        --locksDue_;
        if (++verdictsThisQuestion_ > 1) return fail(r, "two verdicts for one question");
      }
    }
    const auto* play = scene->children().size() == 1 ? dynamic_cast<const Playarea*>(scene->children()[0]) : nullptr;
    const bool menu = scene->children().size() == 1 && scene->children()[0]->className() == "MainScreen";
    if (play && !inPlay_) ++games_;
    if (!play && inPlay_ && locksDue_ > 0) return fail(r, "a confirmed lock gave no verdict before the game ended");
    if (!play) locksDue_ = 0;
    inPlay_ = play != nullptr;
    if (countTag(*scene, 333) > 1) return fail(r, "two popups tagged 333");
    if (!checkQuestionEnd(r, play, started)) return;
    if (engine().transition() || background_) return;

    Popups p;
    countPopups(*scene, p);
    if (p.pausing > 1) return fail(r, "two pausing popups:" + p.names);
    if (p.all > 1) return fail(r, "two popups:" + p.names);
    const bool shown = p.pausingShown > 0;
    if (IsGamePause != shown) {
      return fail(r, std::string("IsGamePause is ") + (IsGamePause ? "on" : "off") + " with popups:" + p.names);
    }
    if (engine().paused() != shown) {
      return fail(r, std::string("the game is ") + (engine().paused() ? "paused" : "running") + " with popups:" + p.names);
    }

    const int music = loopsOf("AfterQuestionMusic.mp3"), ring = loopsOf("PhoneAFriendRingTone.mp3");
    if (music > 1) return fail(r, std::to_string(music) + " question-music loops");
    if (ring > 1) return fail(r, std::to_string(ring) + " ring-tone loops");
    if (ring > 0 && !(play && play->lifelineOpen && play->chosenLifeline == 2)) {
      return fail(r, "the ring tone plays with the phone display closed");
    }
    if (menu && !loops_.empty()) return fail(r, "a game sound loops on the main menu: " + loops_.begin()->second);
    if (play) checkPollAfterFiftyFifty(r, *play);
  }

  // What of a question a player sees: its texts, which boxes and option texts are shown, the count.
  struct QuestionLook {
    std::string question;
    std::array<std::string, 4> options;
    std::array<bool, 4> boxes{}, texts{};
    int countdown = 0;
    std::string count;
    bool operator==(const QuestionLook&) const = default;
  };
  static QuestionLook lookOf(const Playarea& p) {
    QuestionLook l;
    l.question = p.questionLabel->string();
    for (std::size_t k = 0; k < 4; ++k) {
      l.options[k] = p.answerLabels[k]->string();
      l.boxes[k] = p.answerBoxes[k]->visible();
      l.texts[k] = p.answerLabels[k]->visible();
    }
    l.countdown = p.countdown;
    l.count = p.timerLabel->string();
    return l;
  }
  static std::string describe(const QuestionLook& l) {
    std::string s = "boxes ";
    for (bool b : l.boxes) s += b ? "1" : "0";
    s += " texts ";
    for (bool b : l.texts) s += b ? "1" : "0";
    return s + " count " + std::to_string(l.countdown) + " \"" + l.count + "\"";
  }

  // A question ended (its verdict, time over, home): how, on which screen, and what it looked like.
  struct Ended {
    const Playarea* screen;
    std::string how;
    QuestionLook look;
  };

  bool checkQuestionEnd(MonkeyResult& r, const Playarea* play, const std::vector<std::string>& started) {
    static constexpr std::string_view kPhases[] = {"revealing", "answering", "locking", "verdict",
                                                   "popup",     "paused",    "leaving"};
    static constexpr std::string_view kQuestionSounds[] = {
        "ReadyGo.mp3",          "AfterQuestionMusic.mp3", "AnswerClickSound.mp3",    "LockMusic.mp3",
        "WrongAnswerMusic.mp3", "AudiancePollSound.mp3",  "PhoneAFriendRingTone.mp3"};
    if (!play) {
      ended_.reset();
      return true;
    }
    const std::string_view phase = play->Phase();
    if (std::find(std::begin(kPhases), std::end(kPhases), phase) == std::end(kPhases)) {
      fail(r, "phase " + std::string(phase) + " is not a documented one");
      return false;
    }
    if (ended_ && ended_->screen == play) {
      for (const std::string& f : started) {
        const bool own = std::find(std::begin(kQuestionSounds), std::end(kQuestionSounds), f) != std::end(kQuestionSounds);
        if (own || (ended_->how == "time over" && f != "ButtonSound.mp3")) {
          fail(r, f + " started after the question's " + ended_->how);
          return false;
        }
      }
      if (const QuestionLook now = lookOf(*play); !(now == ended_->look)) {
        fail(r, "the question changed after its " + ended_->how + ": " + describe(ended_->look) + " -> " + describe(now));
        return false;
      }
      if (phase != "verdict" && phase != "popup" && phase != "leaving" && phase != "paused") {
        fail(r, "phase " + std::string(phase) + " after the question's " + ended_->how);
        return false;
      }
    } else {
      ended_.reset();
      // This event ended the question: a verdict sounded, the time-over popup opened, or home left.
      std::string how;
      for (const std::string& f : started) {
        if (f == "LockMusic.mp3" || f == "WrongAnswerMusic.mp3") how = "verdict";
      }
      if (findClass(play, "TimeOver")) how = "time over";
      if (phase == "leaving") how = "home";
      if (!how.empty()) ended_ = Ended{play, how, lookOf(*play)};
    }
    return true;
  }

  // Once the poll's bars have settled (none runs an action) while the poll is open after 50:50, the
  // two options whose texts 50:50 removed show nothing.
  void checkPollAfterFiftyFifty(MonkeyResult& r, const Playarea& p) {
    if (!p.lifelineOpen || p.chosenLifeline != 1) return;
    for (const hz::Sprite* bar : p.pollBars) {
      if (bar->runningActions() > 0) return;
    }
    for (std::size_t k = 0; k < 4; ++k) {
      if (!p.answerLabels[k]->visible() && p.pollBars[k]->scaleX() != 0.0f) {
        return fail(r, "the poll gives option " + std::to_string(k) + ", removed by 50:50, a share of " +
                           std::to_string(p.pollBars[k]->scaleX()));
      }
    }
  }

  // From any state, the back key and some time lead to the main menu.
  void recover(MonkeyResult& r) {
    if (background_) {
      cmd("foreground");
      background_ = false;
    }
    for (int attempt = 0; attempt < 12; ++attempt) {
      const hz::Scene* s = engine().runningScene();
      if (s && !engine().transition() && s->children().size() == 1 &&
          s->children()[0]->className() == "MainScreen") {
        return;
      }
      cmd("key back");
      cmd("step 2");
    }
    fail(r, "stuck: the back key and time do not lead to the main menu");
  }

  std::uint32_t seed_;
  std::mt19937 rng_;
  std::unique_ptr<hz::Headless> platform_;
  std::uint64_t event_ = 0;
  std::uint64_t games_ = 0;
  std::uint64_t verdicts_ = 0;
  int verdictsThisQuestion_ = 0;
  int locksDue_ = 0;  // confirmed locks whose verdict has not sounded yet
  std::map<unsigned, std::string> loops_;
  hz::LogSink previousSink_;
  bool background_ = false;
  bool inPlay_ = false;
  std::string badReply_;
  std::string badControls_;
  bool controlsEveryFrame_ = false;
  std::optional<Ended> ended_;
  std::vector<std::string> history_;
};
