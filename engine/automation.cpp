#include "engine/automation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "engine/application.h"
#include "engine/controls.h"
#include "engine/engine.h"
#include "engine/json.h"
#include "engine/keys.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "engine/utf8.h"

namespace hz {
namespace {

constexpr std::size_t kMaxLogLines = 100000;
constexpr std::size_t kEchoBytes = 64;
constexpr double kMaxStepSeconds = 1e6;
constexpr double kMaxFrames = 1e8;
constexpr double kMaxCoordinate = 1e5;
constexpr int kMaxKeyCode = 100000;
constexpr double kDefaultWaitSeconds = 60;

std::string echo(std::string_view s) { return Automation::echo(s); }

bool readNumber(const std::string& s, double* v) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, *v);
  return ec == std::errc() && p == end && std::isfinite(*v);
}

// A number from low to high (a whole one if whole is set); otherwise an error that starts with `needs`
// (which states the range) and ends with what was given.
double numberIn(const std::string& s, double low, double high, bool whole, const char* needs) {
  double v = 0;
  if (!readNumber(s, &v) || v < low || v > high || (whole && v != std::floor(v))) {
    throw Automation::CommandError{std::string(needs) + " (got " + echo(s) + ")"};
  }
  return v;
}

void need(const std::vector<std::string>& args, std::size_t n, const char* usage) {
  if (args.size() != n + 1) throw Automation::CommandError{std::string("usage: ") + usage};
}

void point(JsonWriter& out, float x, float y) { out.beginArray().value(x).value(y).endArray(); }

// A path is names joined by "/": each name is a node's name or its class (a game layer's, as
// "VantoraPopup"), and each one after the first is looked for among the descendants of the one before.
std::vector<std::string_view> pathParts(std::string_view path) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t slash = path.find('/');
    parts.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

bool namedBy(const Node& n, std::string_view part) { return n.name() == part || n.className() == part; }

// Every node below `from` (not `from` itself) matched by parts[i...], depth-first, each node once.
void findPath(const Node& from, const std::vector<std::string_view>& parts, std::size_t i,
              std::vector<const Node*>& out) {
  for (const Node* c : from.children()) {
    if (namedBy(*c, parts[i])) {
      if (i + 1 == parts.size()) {
        if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
      } else {
        findPath(*c, parts, i + 1, out);
      }
    }
    findPath(*c, parts, i, out);
  }
}

std::vector<const Node*> findAll(const Engine& e, std::string_view path) {
  std::vector<const Node*> out;
  const std::vector<std::string_view> parts = pathParts(path);
  if (std::any_of(parts.begin(), parts.end(), [](std::string_view p) { return p.empty(); })) {
    throw Automation::CommandError{"a path is names joined by /, none of them empty (got " + echo(path) + ")"};
  }
  if (e.runningScene()) findPath(*e.runningScene(), parts, 0, out);
  return out;
}

// The class of a scene for tools: the class of its first layer, else the scene's own.
std::string_view sceneClass(const Node* scene) {
  if (!scene) return "";
  for (const Node* c : scene->children()) {
    if (c->className() != "Node" && c->className() != "Sprite" && c->className() != "Label") return c->className();
  }
  return scene->className();
}

}  // namespace

// The protocol's commands, one entry each; backends add theirs to the same table (addCommand).
Automation::Automation(Engine& engine) : engine_(engine) {
  Engine& e = engine_;
  using Args = std::vector<std::string>;
  commands_ = {
      {"step",
       {Changes,
        [this](const Args& args, JsonWriter& out) {
          need(args, 1, "step SECONDS");
          const double s = numberIn(args[1], 0, kMaxStepSeconds, false, "step needs seconds from 0 to 1000000");
          runFrames(std::llround(s * 60), out);
        }}},
      {"frames",
       {Changes,
        [this](const Args& args, JsonWriter& out) {
          need(args, 1, "frames N");
          const double n = numberIn(args[1], 0, kMaxFrames, true, "frames needs a whole number from 0 to 100000000");
          runFrames(static_cast<long long>(n), out);
        }}},
      {"down", {Changes, [this](const Args& args, JsonWriter&) { touch(args); }}},
      {"move", {Changes, [this](const Args& args, JsonWriter&) { touch(args); }}},
      {"up", {Changes, [this](const Args& args, JsonWriter&) { touch(args); }}},
      {"tap", {Changes, [this](const Args& args, JsonWriter&) { touch(args); }}},
      {"tapnode", {Changes, [this](const Args& args, JsonWriter& out) { tapNode(args, out); }}},
      {"key",
       {Changes,
        [&e](const Args& args, JsonWriter&) {
          need(args, 1, "key back|N");
          int code = kKeyBack;
          if (args[1] != "back") {
            code = static_cast<int>(
                numberIn(args[1], 0, kMaxKeyCode, true, "key needs back or a key code from 0 to 100000"));
          }
          e.events().keyPressed(code);
          e.events().keyReleased(code);
        }}},
      {"press",
       {Changes,
        [this, &e](const Args& args, JsonWriter& out) {
          need(args, 1, "press KEY");
          const std::optional<Key> key = keyNamed(args[1]);
          if (!key) {
            throw CommandError{"press needs a key: 1 to 4, A to D, Y, N, P, Escape, Backspace, Tab, Shift+Tab, "
                               "Enter or Space (got " + echo(args[1]) + ")"};
          }
          const KeyPress r = e.keys().press(*key);
          out.key("acted").value(r.acted);
          out.key("tapped");
          if (r.tapped.empty()) {
            out.null();
          } else {
            out.value(r.tapped);
          }
          writeFocus(out);
        }}},
      {"background",
       {Changes,
        [this](const Args& args, JsonWriter&) {
          need(args, 0, "background");
          if (!app_ || background_) return;
          background_ = true;
          app_->enteredBackground();
        }}},
      {"foreground",
       {Changes,
        [this](const Args& args, JsonWriter&) {
          need(args, 0, "foreground");
          if (!app_ || !background_) return;
          background_ = false;
          app_->enteringForeground();
        }}},
      {"tree",
       {ReadsOnly,
        [this, &e](const Args& args, JsonWriter& out) {
          need(args, 0, "tree");
          out.key("t").value(now());
          out.key("scene");
          if (e.runningScene()) {
            writeNode(out, *e.runningScene());
          } else {
            out.null();
          }
          out.key("transition");
          if (auto tr = e.transition()) {
            out.beginObject()
                .key("from")
                .value(sceneClass(tr->from))
                .key("to")
                .value(sceneClass(tr->to))
                .key("elapsed")
                .value(roundTime(tr->elapsed))
                .key("duration")
                .value(tr->duration)
                .endObject();
          } else {
            out.null();
          }
        }}},
      {"find",
       {ReadsOnly,
        [this, &e](const Args& args, JsonWriter& out) {
          need(args, 1, "find PATH");
          const std::vector<const Node*> found = findAll(e, args[1]);
          out.key("nodes").beginArray();
          for (const Node* n : found) writeNode(out, *n);
          out.endArray();
        }}},
      {"state",
       {ReadsOnly,
        [this, &e](const Args& args, JsonWriter& out) {
          need(args, 0, "state");
          out.key("t").value(now());
          out.key("scene").value(sceneClass(e.runningScene()));
          out.key("paused").value(e.paused());
          out.key("dispatch").value(e.events().enabled());
          writeFocus(out);
          out.key("audio")
              .beginObject()
              .key("musicVolume")
              .value(e.audio().musicVolume())
              .key("effectsVolume")
              .value(e.audio().effectsVolume())
              .key("musicPlaying")
              .value(e.audio().isMusicPlaying())
              .endObject();
          out.key("game").beginObject();
          for (const auto& [name, field] : state_) {
            out.key(name);
            field(out);
          }
          out.endObject();
        }}},
      {"audio",
       {ReadsOnly,
        [&e](const Args& args, JsonWriter& out) {
          need(args, 0, "audio");
          out.key("events").beginArray();
          for (const AudioEvent& ev : e.audio().takeEvents()) {
            out.beginObject().key("t").value(roundTime(ev.t)).key("op").value(ev.op);
            if (ev.op == "playEffect") {
              out.key("file").value(ev.file).key("loop").value(ev.loop);
              out.key("pitch").value(ev.pitch).key("pan").value(ev.pan);
              out.key("gain").value(ev.gain).key("id").value(static_cast<std::int64_t>(ev.id));
            } else if (ev.op == "playMusic") {
              out.key("file").value(ev.file).key("loop").value(ev.loop);
            } else if (ev.op == "stopEffect" || ev.op == "pauseEffect" || ev.op == "resumeEffect") {
              out.key("id").value(static_cast<std::int64_t>(ev.id));
            } else if (ev.op == "effectsVolume" || ev.op == "musicVolume") {
              out.key("value").value(ev.value);
            }
            out.endObject();
          }
          out.endArray();
        }}},
      {"host",
       {ReadsOnly,
        [&e](const Args& args, JsonWriter& out) {
          need(args, 0, "host");
          out.key("calls").beginArray();
          for (const HostCall& c : e.host().takeCalls()) {
            out.beginObject().key("t").value(roundTime(c.t)).key("call").value(c.call);
            if (c.call == "openUrl") {
              out.key("url").value(c.url);
            } else {
              out.key("arg");
              if (c.arg) {
                out.value(*c.arg);
              } else {
                out.null();
              }
            }
            out.endObject();
          }
          out.endArray();
        }}},
      {"log",
       {ReadsOnly,
        [this](const Args& args, JsonWriter& out) {
          need(args, 0, "log");
          out.key("lines").beginArray();
          for (const LogLine& l : log_) out.beginObject().key("t").value(l.t).key("text").value(l.text).endObject();
          out.endArray();
          log_.clear();
        }}},
      {"said",
       {ReadsOnly,
        [&e](const Args& args, JsonWriter& out) {
          need(args, 0, "said");
          out.key("lines").beginArray();
          for (const std::string& line : e.controls().takeAnnouncements()) out.value(line);
          out.endArray();
        }}},
      {"settings",
       {ReadsOnly,
        [&e](const Args& args, JsonWriter& out) {
          need(args, 0, "settings");
          out.key("values").beginObject();
          for (const auto& [k, v] : e.settings().values()) {
            out.key(k);
            if (const float* f = std::get_if<float>(&v)) {
              out.value(*f);
            } else {
              out.value(std::get<bool>(v));
            }
          }
          out.endObject();
          out.key("flushes").value(e.settings().flushCount());
        }}},
      {"wait", {Changes, [this](const Args& args, JsonWriter& out) { wait(args, out); }}},
      {"quit",
       {Changes,
        [this](const Args& args, JsonWriter&) {
          need(args, 0, "quit");
          quit_ = true;
        }}},
  };
}

Automation::~Automation() {
  if (recording_) setLogSink(std::move(previousSink_));
}

std::string Automation::echo(std::string_view s) {
  const std::string_view head = utf8Prefix(s, kEchoBytes);
  if (head.size() == s.size()) return std::string(s);
  return std::string(head) + "… (" + std::to_string(s.size()) + " bytes)";
}

double Automation::roundTime(double t) { return std::round(t * 1e6) / 1e6; }
double Automation::now() const { return roundTime(engine_.time()); }

void Automation::startRecording() {
  if (recording_) return;
  recording_ = true;
  engine_.audio().setRecording(true);
  engine_.host().setRecording(true);
  // Every level: the protocol's log is the developer's.
  previousSink_ = setLogSink([this](LogLevel level, std::string_view line) {
    if (log_.size() >= kMaxLogLines) log_.pop_front();
    log_.push_back({now(), std::string(line)});
    if (!echo_) return;
    if (isDefaultLogSink(previousSink_)) {
      writeToStderr(level, line, /*everything=*/true);  // asked for by the developer (--echo-log)
    } else {
      previousSink_(level, line);
    }
  });
}

void Automation::addStateField(std::string name, StateField field) { state_[std::move(name)] = std::move(field); }

void Automation::removeStateField(std::string_view name) {
  if (auto it = state_.find(name); it != state_.end()) state_.erase(it);
}

void Automation::addCommand(std::string name, Effect effect, Command command) {
  commands_[std::move(name)] = {effect, std::move(command)};
}

void Automation::writeNode(JsonWriter& out, const Node& n) const {
  out.beginObject();
  out.key("class").value(n.className());
  out.key("name").value(n.name());
  out.key("tag");
  if (n.tag()) {
    out.value(*n.tag());
  } else {
    out.null();
  }
  out.key("z").value(n.z());
  out.key("visible").value(n.visible());
  out.key("shown").value(Controls::shown(engine_, n));
  out.key("opacity").value(static_cast<int>(n.opacity()));
  out.key("color").beginArray().value(n.color().r).value(n.color().g).value(n.color().b).endArray();
  out.key("pos");
  point(out, n.position().x, n.position().y);
  out.key("anchor");
  point(out, n.anchor().x, n.anchor().y);
  out.key("scale");
  point(out, n.scaleX(), n.scaleY());
  out.key("size");
  point(out, n.contentSize().width, n.contentSize().height);
  const Rect box = n.worldBox();
  out.key("box")
      .beginArray()
      .value(box.origin.x)
      .value(box.origin.y)
      .value(box.size.width)
      .value(box.size.height)
      .endArray();
  out.key("actions").value(n.runningActions());
  n.describe(out);
  out.key("children").beginArray();
  for (const Node* c : n.children()) writeNode(out, *c);
  out.endArray();
  out.endObject();
}

const Node& Automation::shownNode(const std::string& path) const {
  const std::vector<const Node*> found = findAll(engine_, path);
  if (found.empty()) throw CommandError{"no node at " + echo(path)};
  for (const Node* n : found) {
    if (Controls::shown(engine_, *n)) return *n;
  }
  throw CommandError{echo(path) + " is not shown: it or an ancestor is hidden or fully transparent, or it is off screen"};
}

void Automation::writeFocus(JsonWriter& out) const {
  const std::string& id = engine_.keys().focused();
  out.key("focus");
  if (id.empty()) {
    out.null();
  } else {
    out.value(id);
  }
}

void Automation::runFrame() {
  if (runFrame_) {
    runFrame_();
  } else {
    engine_.tick(1.0 / 60);
  }
}

void Automation::runFrames(long long n, JsonWriter& out) {
  if (n < 1) n = 1;
  for (long long i = 0; i < n && !quit_; ++i) runFrame();
  out.key("t").value(now());
  out.key("frames").value(static_cast<std::int64_t>(n));
}

void Automation::wait(const std::vector<std::string>& args, JsonWriter& out) {
  constexpr const char* kUsage = "usage: wait shown PATH|scene CLASS|phase NAME [SECONDS]";
  if (args.size() != 3 && args.size() != 4) throw CommandError{kUsage};
  const double limit = args.size() == 4 ? numberIn(args[3], 0, kMaxStepSeconds, false,
                                                   "wait needs a limit from 0 to 1000000 seconds")
                                        : kDefaultWaitSeconds;
  const std::string& kind = args[1];
  const std::string& what = args[2];
  std::function<bool()> holds;
  if (kind == "shown") {
    findAll(engine_, what);  // a malformed path fails at once
    holds = [&] {
      const auto found = findAll(engine_, what);
      return std::any_of(found.begin(), found.end(), [&](const Node* n) { return Controls::shown(engine_, *n); });
    };
  } else if (kind == "scene") {
    holds = [&] { return !engine_.transition() && sceneClass(engine_.runningScene()) == what; };
  } else if (kind == "phase") {
    if (!phases_.empty() && std::find(phases_.begin(), phases_.end(), what) == phases_.end()) {
      std::string names;
      for (const std::string& p : phases_) names += (names.empty() ? "" : ", ") + p;
      throw CommandError{"wait phase " + echo(what) + ": no such phase (the phases are " + names + ")"};
    }
    std::string quoted;
    appendJsonString(quoted, what);
    holds = [this, quoted] {
      auto it = state_.find("phase");
      if (it == state_.end()) return false;
      JsonWriter j;
      it->second(j);
      return j.str() == quoted;
    };
  } else {
    throw CommandError{kUsage};
  }
  const long long most = std::llround(limit * 60);
  long long frames = 0;
  while (!holds() && frames < most && !quit_) {
    runFrame();
    ++frames;
  }
  if (!holds()) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", limit);
    throw CommandError{"wait " + kind + " " + echo(what) + ": not so after " + seconds + " s (" +
                       std::to_string(frames) + " frames)"};
  }
  out.key("t").value(now());
  out.key("frames").value(static_cast<std::int64_t>(frames));
}

void Automation::refuseInBackground(const std::string& what) const {
  // A platform in the background delivers no touches or keys: the game is not on screen.
  if (background_) throw CommandError{what + ": the game is in the background (send foreground first)"};
}

void Automation::touch(const std::vector<std::string>& args) {
  const std::string& cmd = args[0];
  need(args, 2, (cmd + " X Y").c_str());
  const std::string needs = cmd + " needs X and Y from -100000 to 100000";
  const Vec2 p{static_cast<float>(numberIn(args[1], -kMaxCoordinate, kMaxCoordinate, false, needs.c_str())),
               static_cast<float>(numberIn(args[2], -kMaxCoordinate, kMaxCoordinate, false, needs.c_str()))};
  refuseInBackground(cmd);
  EventDispatcher& events = engine_.events();
  if (cmd == "down") events.touchBegan(0, p);
  if (cmd == "move") events.touchMoved(0, p);
  if (cmd == "up") events.touchEnded(0, p);
  if (cmd == "tap") {
    events.touchBegan(0, p);
    events.touchEnded(0, p);
  }
}

void Automation::tapNode(const std::vector<std::string>& args, JsonWriter& out) {
  Engine& e = engine_;
  need(args, 1, "tapnode PATH");
  const Node& n = shownNode(args[1]);
  refuseInBackground("tapnode");
  const Vec2 p = Controls::centre(n);
  // A node under a popup is still tapped (the popup then takes the touch), and the reply says so.
  const auto cover = e.events().coveringListener(&n);
  std::string coveredBy, onTop;
  if (cover) {
    coveredBy = cover->node()->className();
    const std::string above = coveredBy + "/" + std::string(pathParts(args[1]).back());
    for (const Node* m : findAll(e, above)) {
      if (Controls::shown(e, *m) && !e.events().coveringListener(m)) {
        onTop = above;
        break;
      }
    }
  }
  e.controls().tapAt(p);
  out.key("x").value(p.x).key("y").value(p.y);
  if (cover) {
    out.key("coveredBy").value(coveredBy);
    if (!onTop.empty()) out.key("onTop").value(echo(onTop));
  }
}

std::string Automation::lineTooLong(std::size_t bytes) {
  JsonWriter out;
  out.beginObject().key("ok").value(false).key("error");
  out.value("a command line is at most " + std::to_string(kMaxLineBytes) + " bytes (got " + std::to_string(bytes) +
            " bytes)");
  out.endObject();
  return out.str();
}

std::string Automation::execute(std::string_view line) {
  if (line.size() > kMaxLineBytes) return lineTooLong(line.size());
  std::vector<std::string> args;
  std::size_t words = 0;
  JsonWriter out;
  try {
    args = splitCommand(line, kMaxWords, &words);
  } catch (...) {
    args.clear();
  }
  if (words > kMaxWords && !args.empty() && !args[0].starts_with("#")) {
    out.beginObject().key("ok").value(false).key("error");
    out.value("a command has at most " + std::to_string(kMaxWords) + " words (got " + std::to_string(words) + ")");
    out.endObject();
    return out.str();
  }
  if (args.empty()) {
    std::size_t i = line.find_first_not_of(" \t\r\n");
    if (i == std::string_view::npos || line[i] == '#') return {};
    out.beginObject().key("ok").value(false).key("error").value("could not parse the command").endObject();
    return out.str();
  }
  if (args[0].starts_with("#")) return {};
  JsonWriter body;
  body.beginObject().key("ok").value(true);
  try {
    const auto it = commands_.find(args[0]);
    if (it == commands_.end()) throw CommandError{"unknown command: " + echo(args[0])};
    // A command may change anything the controls show, but one that only reads.
    if (it->second.effect == Changes) engine_.controls().changed();
    it->second.run(args, body);
  } catch (const CommandError& e) {
    out.beginObject().key("ok").value(false).key("error").value(e.message).endObject();
    return out.str();
  }
  body.endObject();
  return body.str();
}

}  // namespace hz
