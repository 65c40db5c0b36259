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
//
// The groups are kept and asked of the source again only after something they may show has changed,
// so a frame in which nothing they report moved costs nothing. What counts as a change: the node tree
// (a node added, removed, reordered, a scene replaced, a fade ended), a node shown or hidden, renamed,
// a label's text, a sprite's picture; any game code run (touches, keys, scheduled calls, call-back
// actions, posted functions, automation commands but those that only read, the application's
// background and foreground); an action added or ended; the touch listeners and the dispatch switched;
// and the position, scale, anchor, size or opacity of a node the groups depend on: a control's node, a
// group's layer, a node a group `reads`, or an ancestor of one. So a source may read the game's own
// state and any node's tree, visibility, texts and pictures, but the box or opacity only of those
// nodes: another node an action moves counts once the action ends.
#pragma once

#include <cstddef>
#include <cstdint>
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
  // Other nodes whose box or opacity the source reads for these controls (a panel whose place decides
  // what a tap does), so that an action moving them counts as a change.
  std::vector<const Node*> reads;
};

class Controls {
 public:
  using Source = std::function<void(std::vector<ControlGroup>&)>;

  explicit Controls(Engine& engine) : engine_(engine) {}

  void setSource(Source source) {
    source_ = std::move(source);
    changed();
  }
  // The running screen's groups, top layer last, with shown and takesTap filled in. The reference holds
  // until the next call after a change.
  const std::vector<ControlGroup>& groups();
  // Counts up at each change (above): what the groups report is the same while it stays.
  std::uint64_t revision() const { return revision_; }
  // Something the groups may report changed: the next groups() asks the source again.
  void changed() {
    ++revision_;
    watched_.clear();
  }
  // The node's box or opacity changed: a change when the groups depend on it.
  void moved(const Node& node);
  // Fills in shown and takesTap of groups a source made.
  void fill(std::vector<ControlGroup>& groups) const;
  // The control named `id`, when the screen has one now.
  const Control* find(const std::vector<ControlGroup>& groups, std::string_view id) const;
  // A tap on the control when it takes one now; false (and nothing done) otherwise.
  bool tap(std::string_view id);

  // Whether a player sees the node: it and every ancestor visible with an opacity above 0, and the
  // centre of its box in the design area.
  static bool shown(const Engine& engine, const Node& node);
  static Vec2 centre(const Node& node);
  // A touch down and up at the point, with no frame between: a finger's tap.
  void tapAt(Vec2 point);

  // Things to be said to a player who cannot see the screen, in order; the oldest go past a few dozen.
  void announce(std::string text);
  std::vector<std::string> takeAnnouncements();

 private:
  void watch(const Node* node);
  // Whether touches are delivered at all now.
  bool delivers() const;

  Engine& engine_;
  Source source_;
  std::vector<std::string> said_;
  std::uint64_t revision_ = 1;
  std::uint64_t built_ = 0;  // the revision the kept groups are of
  std::vector<ControlGroup> kept_;
  // The nodes the kept groups depend on and their ancestors, sorted; empty after a change.
  std::vector<const Node*> watched_;
};

}  // namespace hz
