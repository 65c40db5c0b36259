// The keyboard above the game: named keys act as taps on the controls the screen shows now
// (engine/controls.h), a focus moves among them, and a ring is drawn around the focused one. The
// game's own key listeners still get only what a platform's key codes give them: here Escape and
// Backspace are the back key, and every other key reaches them only as a tap.
//
//   hz::Keys& keys = engine.keys();
//   if (auto key = hz::keyNamed("Shift+Tab")) keys.press(*key);
//   hz::KeyPress r = keys.press(hz::Key::A);   // taps the control whose key is "A", if it takes a tap now
//   keys.focus("ConfirmationPopup/yesButton"); // an assistive technology moved its focus there
//
//   | key                 | acts                                                           |
//   | 1 to 4, A to D      | taps the control of key "A" to "D" (the answers)               |
//   | Y, N                | taps the control of key "Y" or "N" (a popup's question)        |
//   | P                   | taps the control of key "P" (pause)                            |
//   | Escape, Backspace   | the back key (key code 6), pressed and released                |
//   | Tab, Shift+Tab      | focus to the next or previous control that takes a tap         |
//   | Enter, Space        | taps the focused control, if it takes a tap now                |
//
// A popup (a dialog group) that opens takes the focus to its first control that takes a tap. The
// ring shows from the first key pressed on, around the focused control while it takes a tap.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/controls.h"

namespace hz {

class Engine;
class Node;
struct DrawList;

enum class Key { One, Two, Three, Four, A, B, C, D, Y, N, P, Escape, Backspace, Tab, ShiftTab, Enter, Space };

// "1" to "4", "A" to "D", "Y", "N", "P" (letters in either case), "Escape", "Backspace", "Tab",
// "Shift+Tab", "Enter", "Space"; nothing for any other name.
std::optional<Key> keyNamed(std::string_view name);
const char* keyName(Key key);

struct KeyPress {
  bool acted = false;   // the key did something: a tap, a focus move, the back key
  std::string tapped;   // the control it tapped, or ""
};

class Keys {
 public:
  explicit Keys(Engine& engine) : engine_(engine) {}

  KeyPress press(Key key);
  // The focus goes to the control named `id` (as the browser's focus moves among the mirror's
  // buttons); an id the screen does not show is ignored.
  void focus(std::string_view id);
  // The focused control's id ("" before any), as of the screen now.
  const std::string& focused();
  bool ringShown() const { return ringShown_; }
  // The ring around the focused control, over everything else.
  void drawFocus(DrawList& list);

  static constexpr float kRingWidth = 5;
  static constexpr Color4 kRingColour{255, 214, 0, 255};

 private:
  // Follows the screen: a dialog that opened since the last look takes the focus.
  const std::vector<ControlGroup>& look();

  Engine& engine_;
  std::string focus_;
  bool ringShown_ = false;
  std::vector<const Node*> dialogs_;
  std::uint64_t lookedAt_ = 0;  // the controls' revision at the last look
};

}  // namespace hz
