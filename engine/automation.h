// The automation protocol: text commands in, one line of JSON out per command. The headless driver
// feeds it from a script or stdin; the web build exposes it to the page; tests call it directly.
//
//   hz::Automation& a = engine.automation();
//   a.setFrameRunner([&] { engine.tick(1.0 / 60); });
//   a.setApplication(&app);
//   a.addStateField("CurrentQuestion", [](hz::JsonWriter& j) { j.value(CurrentQuestion); });
//   a.addCommand("bank", hz::Automation::ReadsOnly, [](const auto& args, hz::JsonWriter& j) { ... });
//   std::string reply = a.execute("tap 512 384");   // {"ok":true}
//   a.execute("wait shown VantoraPopup/homeButton 10");  // frames until that node is shown, at most 10 s
//
// Frames are exactly 1/60 s; times in replies are seconds since launch, rounded to microseconds.
// Replies are valid UTF-8 whatever the input, and repeat at most 64 bytes of it. Nodes are named by
// paths of names and classes ("VantoraPopup/homeButton"). A game's "phase" state field is what
// `wait phase` compares. The command table, the limits and the node format are in docs/protocol.md.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace hz {

enum class LogLevel;
class Application;
class Engine;
class JsonWriter;
class Node;

class Automation {
 public:
  using StateField = std::function<void(JsonWriter&)>;
  // A command writes the members of its reply after "ok":true, or throws CommandError.
  using Command = std::function<void(const std::vector<std::string>& args, JsonWriter&)>;

  struct CommandError {
    std::string message;
  };
  // What a command may do to the game: any command but one that only reads counts as a change of
  // what the engine's controls show (engine/controls.h), which are then looked at afresh.
  enum Effect { Changes, ReadsOnly };

  explicit Automation(Engine& engine);
  ~Automation();

  void setApplication(Application* app) { app_ = app; }
  // Runs one frame of 1/60 s (the platform's frame: engine tick plus whatever it draws).
  void setFrameRunner(std::function<void()> run) { runFrame_ = std::move(run); }
  // Starts capturing log lines, audio and host calls for the replies.
  void startRecording();
  // Whether captured log lines are also passed to the sink that was there before.
  void setLogEcho(bool on) { echo_ = on; }

  void addStateField(std::string name, StateField field);
  void removeStateField(std::string_view name);
  void addCommand(std::string name, Effect effect, Command command);
  // The names the game's "phase" state field takes; `wait phase` refuses any other at once.
  void setPhases(std::vector<std::string> names) { phases_ = std::move(names); }

  // A command line longer than this, or of more words, is refused unread (the limit in the message).
  static constexpr std::size_t kMaxLineBytes = std::size_t(1) << 20;
  static constexpr std::size_t kMaxWords = 64;

  // One command line in, one JSON line out (no newline). Blank and "#" lines give an empty string.
  std::string execute(std::string_view line);
  // The reply to a line of `bytes` bytes, past kMaxLineBytes, that a reader did not keep whole.
  static std::string lineTooLong(std::size_t bytes);
  bool quitRequested() const { return quit_; }
  // Between `background` and `foreground`: touches are refused, as a platform delivers none then.
  bool inBackground() const { return background_; }
  double now() const;

  static double roundTime(double t);
  // Text from a command line as it goes back in a reply: its first 64 bytes, with its length when cut.
  static std::string echo(std::string_view text);
  void writeNode(JsonWriter& out, const Node& node) const;

 private:
  void runFrame();
  void runFrames(long long n, JsonWriter& out);
  void wait(const std::vector<std::string>& args, JsonWriter& out);
  // The first shown node at the path, depth-first; throws CommandError when there is none.
  const Node& shownNode(const std::string& path) const;
  // The touch commands (down, move, up, tap) and tapnode.
  void touch(const std::vector<std::string>& args);
  void tapNode(const std::vector<std::string>& args, JsonWriter& out);
  // Throws when the game is in the background, where a platform delivers no touch.
  void refuseInBackground(const std::string& what) const;
  // "focus": the id of the control the keys' focus is on, or null.
  void writeFocus(JsonWriter& out) const;

  Engine& engine_;
  Application* app_ = nullptr;
  std::function<void()> runFrame_;
  std::map<std::string, StateField, std::less<>> state_;
  struct Entry {
    Effect effect;
    Command run;
  };
  std::map<std::string, Entry, std::less<>> commands_;
  struct LogLine {
    double t;
    std::string text;
  };
  std::deque<LogLine> log_;  // the last kMaxLogLines, oldest first
  bool recording_ = false;
  bool echo_ = false;
  bool quit_ = false;
  bool background_ = false;  // after `background`, until `foreground`
  std::vector<std::string> phases_;
  std::function<void(LogLevel, std::string_view)> previousSink_;
};

}  // namespace hz
