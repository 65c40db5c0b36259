// What the running screen offers a player, in the game's own words: its texts and the controls it
// takes taps on, each with whether a tap at its centre acts on it now. The keys (engine/keys.h), the
// browser's accessible mirror and the automation protocol's `state` and `tapnode` all read this one
// view, and a control is tapped as a finger would tap it.
//
//   engine.controls().setSource([](std::vector<hz::ControlGroup>& out) { screen->describe(out); });
//   for (const hz::ControlGroup& g : engine.controls().groups())     // shown, takesTap filled in
//     for (const hz::Control& c : g.controls) if (c.takesTap) ...;
//   engine.controls().tap("answerBoxes[2]");   // touch down and up at its centre; false if it takes none now
//   engine.controls().announce("Time Over");   // said politely by a screen reader (the browser's live region)
//
// The source says what the layer's own touch rule would do (`picks`); the engine adds what it alone
// knows: the node is shown (it and its ancestors visible and not transparent, its centre on screen)
// and a touch there reaches the layer (the game in the foreground, dispatch on, no fade, no swallowing
// listener above it).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/geometry.h"

namespace hz {

class Engine;
class Node;

struct Control {
  std::string id;     // how tools name it: "answerBoxes[2]", "ConfirmationPopup/yesButton"
  const Node* node = nullptr;  // the node whose box is tapped
  std::string name;   // the game's words for it: "A: 10", "Yes"
  std::string key;    // the key that taps it ("A", "Y", "P"), or ""
  bool present = true;     // from the source: the player sees it as a control (an option the 50:50 took is not)
  bool picks = false;      // from the source: the layer's own rule would act on a tap at its centre now
  bool shown = false;      // from the engine: present, and its node shown
  bool takesTap = false;   // from the engine: picks, shown, and a touch there reaches the layer
};

// The controls of one layer: a screen, or a popup over it (`dialog`), with the texts it shows.
struct ControlGroup {
  const Node* layer = nullptr;
  bool dialog = false;
  std::vector<std::string> texts;  // the heading first
  std::vector<Control> controls;
};

class Controls {
 public:
  using Source = std::function<void(std::vector<ControlGroup>&)>;

  explicit Controls(Engine& engine) : engine_(engine) {}

  void setSource(Source source) { source_ = std::move(source); }
  // The running screen's groups, top layer last, with shown and takesTap filled in.
  std::vector<ControlGroup> groups() const;
  // Fills in shown and takesTap of groups a source made.
  void fill(std::vector<ControlGroup>& groups) const;
  // The control named `id`, when the screen has one now.
  const Control* find(const std::vector<ControlGroup>& groups, std::string_view id) const;
  // A tap on the control when it takes one now; false (and nothing done) otherwise.
  bool tap(std::string_view id);

  // Whether a player sees the node: it and every ancestor visible with an opacity above 0, and the
  // centre of its box in the design area.
  static bool shown(const Engine& engine, const Node& node);
  // Whether a touch beginning at the node's centre reaches the listeners of its layer.
  bool reaches(const Node& node) const;
  static Vec2 centre(const Node& node);
  // A touch down and up at the point, with no frame between: a finger's tap.
  void tapAt(Vec2 point);

  // Things to be said to a player who cannot see the screen, in order; the oldest go past a few dozen.
  void announce(std::string text);
  std::vector<std::string> takeAnnouncements();

 private:
  Engine& engine_;
  Source source_;
  std::vector<std::string> said_;
};

}  // namespace hz
