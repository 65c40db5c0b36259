// What stands where on every screen and popup of the screenshot test (game_screens.h), checked as a
// player would look at it: no two texts on top of each other, no text cut by the edge of a picture,
// no control hanging off the screen.
//
// A text is a label (its glyphs' outline boxes) or a picture that is a word or a button with a word
// on it. A picture counts by what is drawn of it: the box round its pixels of alpha 64 or more.
// Nodes are compared within their group, the screen or popup layer they belong to: a popup covers the
// screen under it on purpose. A text or picture that a picture drawn over it hides whole is out of
// sight.
//
//   1. Two visible texts of one group do not overlap (a text on a button of its own is not two).
//   2. No picture edge cuts a text: a label lies wholly inside what is drawn of its parent picture,
//      and a picture of its group that a text touches holds the whole text (it is a backdrop).
//   3. A shown control (a button, an answer box, a lifeline icon, the play screen's prize box) lies
//      wholly on the 1024 x 768 screen, or wholly off it (slid away).
//   4. No picture drawn over a shown control crosses its edge: a panel that slides over the screen
//      covers a control whole, stays clear of it, or is a badge wholly inside it.
// kAllowed names the deliberate exceptions, each with its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bank/QuestionBank.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/image.h"
#include "engine/label.h"
#include "engine/node.h"
#include "engine/sprite.h"
#include "render/game_screens.h"

namespace hz::test {
namespace {

constexpr float kSlack = 0.5f;  // design units: rounding of the transforms
constexpr int kDrawnAlpha = 64;

// Pictures that carry words: a text for rule 1 and for rule 2.
const char* const kWordPictures[] = {
    "AreUASureText.png", "LifeLineText.png", "GamePaused.png", "CorrectAnswerText.png", "WrongAnswer.png",
    "PopupYes.png",      "Popup_No.png",     "Continueous.png", "NextQuestion.png",     "NextQuestion2.png",
    "Quit.png",          "Quit2.png",        "Home.png",        "Retry.png",            "Play.png",
    "PrivacyPolicy.png", "MoreApps.png",     "LifeLine_4.png",  "Title.png"};

struct Allowed {
  const char* screen;  // a screen of kScreens, or "*" for all
  const char* rule;    // "overlap", "cut", "offscreen" or "over"
  const char* node;    // the text or control the finding names first
  const char* reason;
};

// Empty today: every screen keeps the rules. An entry must still be needed on its screen, so the list
// cannot outlive the exception it names.
const std::vector<Allowed> kAllowed = {};

struct Rect2 {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

bool intersects(const Rect2& a, const Rect2& b) {
  return a.x0 < b.x1 - kSlack && b.x0 < a.x1 - kSlack && a.y0 < b.y1 - kSlack && b.y0 < a.y1 - kSlack;
}
bool contains(const Rect2& outer, const Rect2& inner) {
  return inner.x0 >= outer.x0 - kSlack && inner.x1 <= outer.x1 + kSlack && inner.y0 >= outer.y0 - kSlack &&
         inner.y1 <= outer.y1 + kSlack;
}
std::string str(const Rect2& r) {
  std::ostringstream s;
  s << "[" << r.x0 << ".." << r.x1 << " x " << r.y0 << ".." << r.y1 << "]";
  return s.str();
}

Rect2 worldRect(const Node& n, float x0, float y0, float x1, float y1) {
  const Rect r = n.nodeToWorld().applyRect({{x0, y0}, {x1 - x0, y1 - y0}});
  return {r.origin.x, r.origin.y, r.origin.x + r.size.width, r.origin.y + r.size.height};
}

// The box round a picture's drawn pixels, in its node's space (y up), cached per picture.
class DrawnBoxes {
 public:
  Rect2 of(const std::string& picture) {
    if (auto it = boxes_.find(picture); it != boxes_.end()) return it->second;
    // The running game's asset store: it knows which file holds each name the game uses.
    const Image img = loadImage(engine().assets(), picture);
    int x0 = img.width, y0 = img.height, x1 = -1, y1 = -1;
    for (int y = 0; y < img.height; ++y) {
      for (int x = 0; x < img.width; ++x) {
        if (img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4 + 3] < kDrawnAlpha) continue;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
    }
    Rect2 box;
    if (x1 >= 0) {
      const float h = static_cast<float>(img.height);
      box = {static_cast<float>(x0), h - static_cast<float>(y1 + 1), static_cast<float>(x1 + 1),
             h - static_cast<float>(y0)};
    }
    return boxes_[picture] = box;
  }

 private:
  std::map<std::string, Rect2> boxes_;
};

bool isEngineClass(std::string_view c) {
  return c == "Node" || c == "Layer" || c == "Scene" || c == "Sprite" || c == "Label" || c == "Particles";
}

bool isControl(const Node& n, std::string_view group) {
  const std::string& name = n.name();
  const auto endsWith = [&](std::string_view s) { return name.size() >= s.size() && name.ends_with(s); };
  return endsWith("Button") || name.starts_with("answerBoxes[") || name.starts_with("lifelineIcons[") ||
         (name == "prizeBox" && group == "Playarea");
}

struct Item {
  std::string name;   // node name, or parent/class for an unnamed node
  std::string group;  // the screen or popup class it belongs to
  int parent = -1;    // index of the parent node among all visited nodes
  std::vector<int> ancestors;
  int id = 0;
  Rect2 box;  // drawn, in world (design) space
  bool text = false;
  bool picture = false;
  bool control = false;

  bool under(const Item& other) const {
    return std::find(ancestors.begin(), ancestors.end(), other.id) != ancestors.end();
  }
};

// Visible nodes of the running scene that draw something, in drawing order.
void collect(const Node& n, std::string group, std::vector<int> ancestors, DrawnBoxes& drawn,
             std::vector<Item>& out, int& nextId) {
  if (!n.visible() || n.displayedOpacity() <= 0.0f) return;
  const int id = nextId++;
  if (!isEngineClass(n.className())) group = std::string(n.className());
  std::string name = n.name();
  if (name.empty() && n.parent()) {
    name = (n.parent()->name().empty() ? std::string(n.parent()->className()) : n.parent()->name()) + "/" +
           (n.className() == "Label" ? "letter" : std::string(n.className()));
  }
  Item item;
  item.name = name;
  item.group = group;
  item.parent = ancestors.empty() ? -1 : ancestors.back();
  item.ancestors = ancestors;
  item.id = id;
  if (const auto* label = dynamic_cast<const Label*>(&n)) {
    Rect2 ink{1e9f, 1e9f, -1e9f, -1e9f};
    for (const PlacedGlyph& g : label->layout().glyphs) {
      if (g.x1 <= g.x0 || g.y1 <= g.y0) continue;
      const Rect2 r = worldRect(n, g.x0, g.y0, g.x1, g.y1);
      ink = {std::min(ink.x0, r.x0), std::min(ink.y0, r.y0), std::max(ink.x1, r.x1), std::max(ink.y1, r.y1)};
    }
    if (!ink.empty()) {
      item.box = ink;
      item.text = true;
      out.push_back(item);
    }
  } else if (const auto* sprite = dynamic_cast<const Sprite*>(&n)) {
    const Rect2 local = drawn.of(sprite->picture());
    if (!local.empty()) {
      item.box = worldRect(n, local.x0, local.y0, local.x1, local.y1);
      item.text = std::find_if(std::begin(kWordPictures), std::end(kWordPictures), [&](const char* p) {
                    return sprite->picture() == p;
                  }) != std::end(kWordPictures);
      item.picture = true;
      item.control = isControl(n, group);
      out.push_back(item);
    }
  }
  ancestors.push_back(id);
  for (const Node* c : n.children()) collect(*c, group, ancestors, drawn, out, nextId);
}

bool allowed(const std::string& screen, std::string_view rule, const std::string& node,
             std::vector<const Allowed*>* used) {
  for (const Allowed& a : kAllowed) {
    if ((std::string_view(a.screen) == "*" || screen == a.screen) && rule == a.rule && node == a.node) {
      if (used) used->push_back(&a);
      return true;
    }
  }
  return false;
}

// Every finding of the four rules on the screen on show, one line each.
std::vector<std::string> findings(const std::string& screen, const std::vector<Item>& items,
                                  std::vector<const Allowed*>* used = nullptr) {
  std::vector<std::string> out;
  const Rect2 screenRect{0, 0, 1024, 768};
  // A node that a picture drawn later covers whole is out of sight (the open ladder over the countdown,
  // the call's display over the bottom panel): nothing of it can clash.
  std::vector<bool> hidden(items.size(), false);
  for (std::size_t i = 0; i < items.size(); ++i) {
    for (std::size_t j = i + 1; j < items.size() && !hidden[i]; ++j) {
      hidden[i] = items[j].picture && !items[j].under(items[i]) && contains(items[j].box, items[i].box);
    }
  }
  const auto report = [&](const char* rule, const Item& a, const std::string& what) {
    if (!allowed(screen, rule, a.name, used)) out.push_back(std::string(rule) + ": " + a.name + " " + str(a.box) + " " + what);
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& a = items[i];
    if (a.control && intersects(a.box, screenRect) && !contains(screenRect, a.box)) {
      report("offscreen", a, "is partly off the screen");
    }
    if (a.control && !hidden[i]) {
      for (std::size_t j = i + 1; j < items.size(); ++j) {
        const Item& b = items[j];
        if (!b.picture || b.group != a.group || b.under(a) || a.under(b)) continue;
        if (intersects(a.box, b.box) && !contains(b.box, a.box) && !contains(a.box, b.box)) {
          report("over", a, "has the picture " + b.name + " " + str(b.box) + " over its edge");
        }
      }
    }
    if (!a.text || hidden[i]) continue;
    for (std::size_t j = 0; j < items.size(); ++j) {
      const Item& b = items[j];
      if (i == j || a.group != b.group || hidden[j]) continue;
      if (b.text && j > i && !a.under(b) && !b.under(a) && intersects(a.box, b.box)) {
        report("overlap", a, "overlaps the text " + b.name + " " + str(b.box));
      }
      // Another text touching this one is rule 1's; a picture on top of the text, its own.
      if (!b.picture || b.under(a)) continue;
      const bool parent = a.parent == b.id;
      if ((parent || (!b.text && intersects(a.box, b.box))) && !contains(b.box, a.box)) {
        report("cut", a, "is cut by the edge of the picture " + b.name + " " + str(b.box));
      }
    }
  }
  return out;
}

class ScreenLayout : public GameScreenRun {};

TEST_P(ScreenLayout, TextsApartInsideTheirPicturesAndControlsOnScreen) {
  const GameScreen& screen = GetParam();
  ASSERT_NO_FATAL_FAILURE(reach(screen));
  const Scene* scene = engine().runningScene();
  ASSERT_NE(scene, nullptr);
  DrawnBoxes drawn;
  std::vector<Item> items;
  int ids = 0;
  collect(*scene, "", {}, drawn, items, ids);
  ASSERT_FALSE(items.empty());
  std::vector<const Allowed*> used;
  std::string all;
  for (const std::string& f : findings(screen.name, items, &used)) all += "\n  " + f;
  EXPECT_TRUE(all.empty()) << screen.name << ":" << all;
  for (const Allowed& a : kAllowed) {
    if (std::string_view(a.screen) != screen.name) continue;
    EXPECT_NE(std::find(used.begin(), used.end(), &a), used.end())
        << "allowed but not needed: " << a.rule << " " << a.node << " (" << a.reason << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Game, ScreenLayout, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<GameScreen>& info) { return std::string(info.param.name); });

Node* findNamed(Node& n, std::string_view name) {
  if (n.name() == name) return &n;
  for (Node* c : n.children()) {
    if (Node* hit = findNamed(*c, name)) return hit;
  }
  return nullptr;
}

// The ink of one label, in world (design) space.
Rect2 inkOf(const Label& label, const char* group, DrawnBoxes& drawn) {
  std::vector<Item> items;
  int ids = 0;
  collect(label, group, {}, drawn, items, ids);
  return items.size() == 1 ? items[0].box : Rect2{};
}

// One screen of kScreens, reached by its script, with a label and a picture of it found by name.
class OneScreen : public GameScreenRun {
 protected:
  void open(std::string_view screen, std::string_view labelName, std::string_view spriteName) {
    const auto it = std::find_if(std::begin(kScreens), std::end(kScreens),
                                 [&](const GameScreen& g) { return screen == g.name; });
    ASSERT_NE(it, std::end(kScreens)) << screen;
    ASSERT_NO_FATAL_FAILURE(reach(*it));
    Scene* scene = engine().runningScene();
    ASSERT_NE(scene, nullptr);
    label = dynamic_cast<Label*>(findNamed(*scene, labelName));
    sprite = dynamic_cast<Sprite*>(findNamed(*scene, spriteName));
    ASSERT_NE(label, nullptr) << labelName;
    ASSERT_NE(sprite, nullptr) << spriteName;
  }
  Label* label = nullptr;
  Sprite* sprite = nullptr;
};

// The question frame is slim: it is drawn for two lines of the question text. Every question of the
// bank, laid out by the play screen's own question label, takes at most two lines and stays inside
// what is drawn of the frame.
class QuestionFrame : public OneScreen {};

TEST_F(QuestionFrame, HoldsEveryQuestionOfTheBank) {
  ASSERT_NO_FATAL_FAILURE(open("game_play", "questionLabel", "questionBox"));
  Sprite* box = sprite;
  DrawnBoxes drawn;
  const Rect2 local = drawn.of(box->picture());
  const Rect2 frame = worldRect(*box, local.x0, local.y0, local.x1, local.y1);
  int questions = 0;
  for (std::size_t level = 0; level < Question.size(); ++level) {
    for (std::size_t i = 0; i < Question[level].size(); ++i, ++questions) {
      label->setString(Question[level][i]);
      const Rect2 ink = inkOf(*label, "Playarea", drawn);
      ASSERT_FALSE(ink.empty());
      EXPECT_LE(label->layout().lines, 2) << "row " << level << "," << i << ": " << Question[level][i];
      EXPECT_TRUE(contains(frame, ink))
          << "row " << level << "," << i << " " << str(ink) << " outside " << str(frame) << ": "
          << Question[level][i];
    }
  }
  EXPECT_EQ(questions, 235);
}

// The menu's loading text is written on the pitch, clear of its creases: the white lines drawn across
// the pitch in the menu's backdrop, found as rows much brighter than the pitch a few rows away.
class LoadingText : public OneScreen {};

TEST_F(LoadingText, StandsClearOfThePitchCreases) {
  ASSERT_NO_FATAL_FAILURE(open("game_menu_loading", "loadingLabel", "bgMain"));
  const Sprite* backdrop = sprite;
  DrawnBoxes drawn;
  const Rect2 ink = inkOf(*label, "MainScreen", drawn);
  ASSERT_FALSE(ink.empty());

  // Down a column of the pitch left of the stumps, in the backdrop's own pixels.
  const Image img = loadImage(engine().assets(), backdrop->picture());
  ASSERT_FALSE(img.empty());
  const int x = img.width / 2 - 22;
  const auto light = [&](int y) {
    const unsigned char* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
    return (p[0] + p[1] + p[2]) / 3;
  };
  std::vector<float> creases;  // in the label's world space
  for (int y = 6; y < img.height - 6; ++y) {
    if (light(y) > light(y - 6) + 30 && light(y) > light(y + 6) + 30) {
      const Rect2 row = worldRect(*backdrop, 0, static_cast<float>(img.height - 1 - y), 1,
                                  static_cast<float>(img.height - y));
      creases.push_back((row.y0 + row.y1) / 2);
    }
  }
  ASSERT_GE(creases.size(), 2u) << "the backdrop's two creases were not found";
  for (float crease : creases) {
    EXPECT_TRUE(crease < ink.y0 - 2 || crease > ink.y1 + 2)
        << "loadingLabel " << str(ink) << " is drawn across a crease at y " << crease;
  }
}

// The rules themselves, on boxes laid out by hand: each case is one finding or none.
TEST(ScreenLayoutRules, FindWhatAPlayerWouldSee) {
  struct Case {
    const char* what;
    Rect2 a, b;
    bool bIsText, bIsParent;  // b is a word picture; b is the text's parent
    const char* expected;  // the rule of the one finding, or "" for none
  };
  const Case cases[] = {
      {"text inside its picture", {10, 10, 50, 30}, {0, 0, 100, 40}, false, true, ""},
      {"text sticking out of its picture", {10, 10, 120, 30}, {0, 0, 100, 40}, false, true, "cut"},
      {"text beside its picture, wholly outside", {110, 10, 150, 30}, {0, 0, 100, 40}, false, true, "cut"},
      {"backdrop under a text", {10, 10, 50, 30}, {0, 0, 100, 40}, false, false, ""},
      {"sibling picture clipping a text", {10, 10, 50, 30}, {40, 0, 100, 40}, false, false, "cut"},
      {"sibling picture apart", {10, 10, 50, 30}, {60, 0, 100, 40}, false, false, ""},
      {"two texts overlapping", {10, 10, 50, 30}, {40, 20, 90, 40}, true, false, "overlap"},
      {"two texts touching at an edge", {10, 10, 50, 30}, {50, 10, 90, 30}, true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Node 1 is the text; node 2 is b, its parent (then the text's ancestors are {2}) or a sibling.
    Item a{"a", "G", c.bIsParent ? 2 : 0, c.bIsParent ? std::vector<int>{0, 2} : std::vector<int>{0}, 1, c.a,
           true, false, false};
    Item b{"b", "G", 0, {0}, 2, c.b, c.bIsText, true, false};
    const std::vector<std::string> f = findings("rules", {b, a});
    if (*c.expected) {
      ASSERT_EQ(f.size(), 1u);
      EXPECT_EQ(f[0].substr(0, f[0].find(':')), c.expected) << f[0];
    } else {
      EXPECT_TRUE(f.empty()) << f.front();
    }
  }
}

// A control counts as off the screen only when part of it is: one slid wholly away is not shown.
TEST(ScreenLayoutRules, ControlsLieWhollyOnOrWhollyOffTheScreen) {
  struct Case {
    const char* what;
    Rect2 box;
    bool finding;
  };
  const Case cases[] = {
      {"on the screen", {10, 10, 110, 60}, false},
      {"touching the right edge from inside", {924, 10, 1024, 60}, false},
      {"past the left edge", {-20, 300, 80, 350}, true},
      {"past the top", {500, 740, 600, 790}, true},
      {"slid wholly below the screen", {500, -300, 600, -250}, false},
      {"slid wholly past the right edge", {1030, 300, 1130, 350}, false},
  };
  for (const Case& c : cases) {
    const Item button{"aButton", "G", 0, {0}, 1, c.box, false, true, true};
    const std::vector<std::string> f = findings("rules", {button});
    EXPECT_EQ(f.size(), c.finding ? 1u : 0u) << c.what;
    if (!f.empty()) {
      EXPECT_EQ(f[0].substr(0, f[0].find(':')), "offscreen") << c.what;
    }
  }
}

// A picture drawn over a control may cover it whole, stay clear of it or sit wholly inside it; one
// that crosses the control's edge (the poll's panel over the bottoms of two answer boxes) is a finding.
// A picture drawn under the control, or the control's own child, is not over it.
TEST(ScreenLayoutRules, NoPictureDrawnOverAControlCrossesItsEdge) {
  struct Case {
    const char* what;
    Rect2 panel;
    bool drawnAfter;  // the panel is drawn after (over) the control
    bool child;       // the panel is the control's child
    bool finding;
  };
  const Rect2 box{100, 240, 500, 320};
  const Case cases[] = {
      {"panel over the bottom of the box", {300, 150, 600, 264}, true, false, true},
      {"panel over its top", {300, 300, 600, 400}, true, false, true},
      {"panel clear below it", {300, 150, 600, 239}, true, false, false},
      {"panel touching its edge", {300, 150, 600, 240}, true, false, false},
      {"panel covering it whole", {0, 0, 1024, 768}, true, false, false},
      {"badge wholly inside it", {110, 250, 150, 290}, true, false, false},
      {"backdrop drawn under it", {300, 150, 600, 264}, false, false, false},
      {"its own child sticking out", {300, 150, 600, 264}, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Item control{"answerBoxes[2]", "G", 0, {0}, 1, box, false, true, true};
    const Item panel{"panel", "G", c.child ? 1 : 0, c.child ? std::vector<int>{0, 1} : std::vector<int>{0}, 2,
                     c.panel, false, true, false};
    const std::vector<std::string> f =
        findings("rules", c.drawnAfter ? std::vector<Item>{control, panel} : std::vector<Item>{panel, control});
    EXPECT_EQ(f.size(), c.finding ? 1u : 0u) << (f.empty() ? "" : f.front());
    if (!f.empty()) {
      EXPECT_EQ(f[0].substr(0, f[0].find(':')), "over");
    }
  }
}

// A text under a picture that covers it whole is out of sight: it clashes with nothing. The same text
// drawn over that picture clashes with the text it overlaps. (The other text, half under the
// picture, is cut by it either way.)
TEST(ScreenLayoutRules, ATextCoveredWholeIsOutOfSight) {
  const Item covered{"covered", "G", 0, {0}, 1, {10, 10, 50, 30}, true, false, false};
  const Item other{"other", "G", 0, {0}, 2, {40, 10, 90, 30}, true, false, false};
  const Item lid{"lid", "G", 0, {0}, 3, {0, 0, 60, 40}, false, true, false};
  const auto rules = [](const std::vector<std::string>& f) {
    std::string r;
    for (const std::string& line : f) r += line.substr(0, line.find(':')) + " " + line.substr(line.find(':') + 2, 5) + ";";
    return r;
  };
  EXPECT_EQ(rules(findings("rules", {covered, lid, other})), "cut other;");
  EXPECT_EQ(rules(findings("rules", {lid, covered, other})), "overlap cover;cut other;");
}

}  // namespace
}  // namespace hz::test
