// The controls the engine keeps between changes: each kind of change, made on a frame where nothing
// else moves, shows in the next groups() exactly as a fresh look at the screen does; and a frame in
// which only what the controls do not depend on moves keeps them as they were.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/action.h"
#include "engine/controls.h"
#include "engine_fixture.h"
#include "engine/label.h"

namespace hz {
namespace {

// Everything a group reports, in one line.
std::string describe(const std::vector<ControlGroup>& groups) {
  std::ostringstream o;
  for (const ControlGroup& g : groups) {
    o << "[" << g.layer << (g.dialog ? " dialog" : "");
    for (const std::string& t : g.texts) o << " \"" << t << "\"";
    for (const Control& c : g.controls) {
      o << " " << c.id << "=" << c.name << "/" << c.key << (c.present ? " present" : "") << (c.picks ? " picks" : "")
        << (c.shown ? " shown" : "") << (c.takesTap ? " takesTap" : "");
    }
    o << "]";
  }
  return o.str();
}

// A screen: a layer with a heading, a button on a panel, a link (a label that takes taps) near the
// right edge, a slider whose opacity decides whether the button acts (the group reads it), a cover
// whose swallowing listener starts switched off, and a decoration the controls do not depend on.
struct Screen {
  Layer* layer = nullptr;
  Node* panel = nullptr;
  Node* button = nullptr;
  Label* heading = nullptr;
  Label* link = nullptr;
  Node* slider = nullptr;
  Node* decoration = nullptr;
  std::shared_ptr<TouchListener> cover;
  bool open = true;  // the game's own state
};

class ControlsTest : public test::EngineTest {
 protected:
  ControlsTest() {
    s.layer = runLayer();
    s.layer->engine().events().addTouchListener(s.layer)->onBegan = [](Touch&) { return true; };
    s.panel = s.layer->addChild(Node::create());
    s.panel->setPosition(100, 100);
    s.button = s.panel->addChild(Node::create());
    s.button->setContentSize({80, 40});
    s.button->setPosition(200, 200);
    s.heading = Label::createWithTTF("One", "Cricket.ttf", 30);
    s.layer->addChild(s.heading);
    s.link = Label::createWithTTF("More", "Cricket.ttf", 30);
    s.link->setAnchor({0, 0});
    s.link->setPosition(900, 50);
    s.layer->addChild(s.link);
    s.slider = s.layer->addChild(Node::create());
    s.decoration = s.layer->addChild(Node::create());
    s.decoration->setContentSize({10, 10});
    Node* top = s.layer->addChild(Node::create(), 10);
    s.cover = eng().events().addTouchListener(top);
    s.cover->onBegan = [](Touch&) { return true; };
    s.cover->swallow = true;
    s.cover->setEnabled(false);
    eng().controls().setSource([this](std::vector<ControlGroup>& out) {
      ControlGroup& g = out.emplace_back();
      g.layer = s.layer;
      g.texts.push_back(s.heading->string());
      g.reads.push_back(s.slider);
      Control c;
      c.id = "button";
      c.node = s.button;
      c.name = "Go";
      c.picks = s.open && s.slider->opacity() > 128;
      g.controls.push_back(c);
      Control link;
      link.id = "link";
      link.node = s.link;
      link.name = s.link->string();
      link.picks = true;
      g.controls.push_back(link);
    });
    frames(2);
  }

  // Frames as a platform runs them, each followed by a look at the controls (the keys' ring, the
  // browser's mirror), so that a look is new only by a change in its frame.
  void look(int n) {
    for (int i = 0; i < n; ++i) {
      frames(1);
      eng().controls().groups();
    }
  }
  // The groups as kept, and as a fresh look at the screen gives them.
  std::string kept() { return describe(eng().controls().groups()); }
  std::string fresh() {
    eng().controls().changed();
    return describe(eng().controls().groups());
  }

  Screen s;
};

struct Change {
  const char* name;
  std::function<void(Screen&)> make;
  int frames;  // run after it, in which nothing else moves
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class ControlsChange : public ControlsTest, public ::testing::WithParamInterface<Change> {};

TEST_P(ControlsChange, ShowsInTheNextGroupsAsAFreshLookDoes) {
  const std::string before = fresh();
  GetParam().make(s);
  look(GetParam().frames);
  const std::string now = kept();
  EXPECT_EQ(now, fresh());
  EXPECT_NE(now, before) << "the case changes nothing the controls report";
}

INSTANTIATE_TEST_SUITE_P(
    Engine, ControlsChange,
    ::testing::Values(
        Change{"button_hidden", [](Screen& s) { s.button->setVisible(false); }, 1},
        Change{"panel_hidden", [](Screen& s) { s.panel->setVisible(false); }, 1},
        Change{"heading_text", [](Screen& s) { s.heading->setString("Two"); }, 1},
        Change{"link_text", [](Screen& s) { s.link->setString("Less"); }, 1},
        // A label's box alone is a move: it counts for a control's label, whose centre it places.
        Change{"link_box_widened_past_the_edge", [](Screen& s) { s.link->setDimensions({400, 40}); }, 1},
        Change{"link_font_grown_past_the_edge", [](Screen& s) { s.link->setFontSize(200); }, 1},
        // Each action below makes its change midway, in a frame where it only goes on.
        Change{"panel_moved_off_screen_by_an_action",
               [](Screen& s) { s.panel->runAction(act::moveTo(1.0, {5000, 0})); }, 20},
        Change{"panel_faded_out_by_an_action", [](Screen& s) { s.panel->runAction(act::fadeTo(0.01, 0)); }, 3},
        Change{"button_faded_out_by_an_action", [](Screen& s) { s.button->runAction(act::fadeTo(0.01, 0)); }, 3},
        Change{"layer_scaled_off_screen_by_an_action", [](Screen& s) { s.layer->runAction(act::scaleTo(1.0, 8.0f)); }, 30},
        Change{"state_in_a_scheduled_call",
               [](Screen& s) { s.layer->schedule("close", [&s] { s.open = false; }, 0.1); }, 10},
        Change{"state_in_a_call_back_action",
               [](Screen& s) {
                 s.layer->runAction(
                     act::sequence(act::delay(0.1), act::call([&s] { s.open = false; }), act::delay(1.0)));
               },
               10},
        Change{"state_in_a_posted_function", [](Screen& s) { Engine::postToMain([&s] { s.open = false; }); }, 1},
        Change{"read_node_fading", [](Screen& s) { s.slider->runAction(act::fadeTo(1.0, 0)); }, 40},
        Change{"covering_listener_switched_on", [](Screen& s) { s.cover->setEnabled(true); }, 1},
        Change{"dispatch_switched_off", [](Screen& s) { s.layer->engine().events().setEnabled(false); }, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The heading's words are all the controls read of it: its box, alignment and size may change, and
// the groups stay as they were, and right.
TEST_F(ControlsTest, ALabelsBoxAloneIsNoChangeWhereTheControlsReadOnlyItsText) {
  look(1);
  const std::uint64_t revision = eng().controls().revision();
  s.heading->setDimensions({600, 200});
  s.heading->setAlignment(HAlign::Right, VAlign::Bottom);
  s.heading->setFontSize(50);
  s.heading->setOverflowShrink(true);
  look(1);
  EXPECT_EQ(eng().controls().revision(), revision) << "the heading's box changed nothing the controls report";
  EXPECT_EQ(kept(), fresh());
  s.heading->setString("Two");
  look(1);
  EXPECT_NE(eng().controls().revision(), revision) << "its text is a change";
}

TEST_F(ControlsTest, WhatTheControlsDoNotDependOnMovesWithoutAChange) {
  const std::uint64_t revision = eng().controls().revision();
  s.decoration->runAction(
      act::repeatForever(act::sequence(act::moveTo(0.2, {300, 300}), act::fadeTo(0.2, 10), act::moveTo(0.2, {0, 0}))));
  look(1);  // the action added: a change
  const std::uint64_t moving = eng().controls().revision();
  EXPECT_NE(moving, revision);
  look(60);
  EXPECT_EQ(eng().controls().revision(), moving) << "a decoration's moves count as changes";
  // The same moves on the button's panel do count.
  s.panel->runAction(act::moveTo(1.0, {150, 150}));
  look(2);
  const std::uint64_t panelMoving = eng().controls().revision();
  look(1);
  EXPECT_NE(eng().controls().revision(), panelMoving);
}

}  // namespace
}  // namespace hz
