#include "engine/keys.h"

#include <algorithm>
#include <cctype>

#include "engine/drawlist.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/node.h"

namespace hz {
namespace {

struct KeyName {
  Key key;
  const char* name;
};
constexpr KeyName kNames[] = {
    {Key::One, "1"},           {Key::Two, "2"},          {Key::Three, "3"},         {Key::Four, "4"},
    {Key::A, "A"},             {Key::B, "B"},            {Key::C, "C"},             {Key::D, "D"},
    {Key::Y, "Y"},             {Key::N, "N"},            {Key::P, "P"},             {Key::Escape, "Escape"},
    {Key::Backspace, "Backspace"}, {Key::Tab, "Tab"},    {Key::ShiftTab, "Shift+Tab"}, {Key::Enter, "Enter"},
    {Key::Space, "Space"},
};

// The control key a key taps: the answers' letters for 1 to 4 and A to D, and Y, N, P themselves.
const char* tapKey(Key key) {
  switch (key) {
    case Key::One: case Key::A: return "A";
    case Key::Two: case Key::B: return "B";
    case Key::Three: case Key::C: return "C";
    case Key::Four: case Key::D: return "D";
    case Key::Y: return "Y";
    case Key::N: return "N";
    case Key::P: return "P";
    default: return nullptr;
  }
}

std::vector<const Control*> flatten(const std::vector<ControlGroup>& groups) {
  std::vector<const Control*> all;
  for (const ControlGroup& g : groups) {
    for (const Control& c : g.controls) all.push_back(&c);
  }
  return all;
}

}  // namespace

std::optional<Key> keyNamed(std::string_view name) {
  std::string n(name);
  if (n.size() == 1) n[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(n[0])));
  for (const KeyName& k : kNames) {
    if (n == k.name) return k.key;
  }
  return std::nullopt;
}

const char* keyName(Key key) {
  for (const KeyName& k : kNames) {
    if (k.key == key) return k.name;
  }
  return "";
}

const std::vector<ControlGroup>& Keys::look() {
  Controls& controls = engine_.controls();
  const std::vector<ControlGroup>& groups = controls.groups();
  // The same groups as at the last look: no dialog has opened since.
  if (lookedAt_ == controls.revision()) return groups;
  lookedAt_ = controls.revision();
  std::vector<const Node*> dialogs;
  for (const ControlGroup& g : groups) {
    if (!g.dialog) continue;
    dialogs.push_back(g.layer);
    if (std::find(dialogs_.begin(), dialogs_.end(), g.layer) != dialogs_.end()) continue;
    for (const Control& c : g.controls) {
      if (!c.takesTap) continue;
      focus_ = c.id;
      break;
    }
  }
  dialogs_ = std::move(dialogs);
  return groups;
}

KeyPress Keys::press(Key key) {
  ringShown_ = true;
  const std::vector<ControlGroup>& groups = look();
  KeyPress result;
  if (const char* letter = tapKey(key)) {
    for (const Control* c : flatten(groups)) {
      if (c->key != letter || !c->takesTap) continue;
      focus_ = c->id;
      result = {true, c->id};
      engine_.controls().tapAt(Controls::centre(*c->node));
      break;
    }
    return result;
  }
  switch (key) {
    case Key::Escape:
    case Key::Backspace:
      engine_.events().keyPressed(kKeyBack);
      engine_.events().keyReleased(kKeyBack);
      return {true, ""};
    case Key::Tab:
    case Key::ShiftTab: {
      const std::vector<const Control*> all = flatten(groups);
      if (std::none_of(all.begin(), all.end(), [](const Control* c) { return c->takesTap; })) return result;
      const auto n = static_cast<long>(all.size());
      const auto here = std::find_if(all.begin(), all.end(), [&](const Control* c) { return c->id == focus_; });
      const long step = key == Key::Tab ? 1 : -1;
      long i = here == all.end() ? (step > 0 ? -1 : n) : here - all.begin();
      do {
        i = ((i + step) % n + n) % n;
      } while (!all[static_cast<std::size_t>(i)]->takesTap);
      focus_ = all[static_cast<std::size_t>(i)]->id;
      return {true, ""};
    }
    case Key::Enter:
    case Key::Space: {
      const Control* c = engine_.controls().find(groups, focus_);
      if (!c || !c->takesTap) return result;
      // The tap may change the groups (and end the one `c` is in).
      result = {true, c->id};
      engine_.controls().tapAt(Controls::centre(*c->node));
      return result;
    }
    default:
      return result;
  }
}

void Keys::focus(std::string_view id) {
  if (engine_.controls().find(look(), id)) focus_ = std::string(id);
}

const std::string& Keys::focused() {
  look();
  return focus_;
}

void Keys::drawFocus(DrawList& list) {
  if (!ringShown_) return;
  const Control* c = engine_.controls().find(look(), focus_);
  if (!c || !c->takesTap) return;
  const Rect b = c->node->worldBox();
  const float w = kRingWidth;
  const float x0 = b.minX() - w, y0 = b.minY() - w, x1 = b.maxX() + w, y1 = b.maxY() + w;
  const Affine id = Affine::identity();
  pushQuad(list, id, {{x0, y0}, {x1 - x0, w}}, kRingColour);       // bottom
  pushQuad(list, id, {{x0, y1 - w}, {x1 - x0, w}}, kRingColour);   // top
  pushQuad(list, id, {{x0, y0 + w}, {w, y1 - y0 - 2 * w}}, kRingColour);  // left
  pushQuad(list, id, {{x1 - w, y0 + w}, {w, y1 - y0 - 2 * w}}, kRingColour);  // right
}

}  // namespace hz
