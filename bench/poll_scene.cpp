/*
 * Drives the game to the audience poll by sending it protocol commands, then replaces or renews
 * whatever would come to rest. The constructor does the playing and sets screen_ only once the
 * poll is open; a null screen_ marks failure and turns keepGoing and banknotes into no-ops. After
 * that the caller alternates keepGoing with its own frames, and frame_ decides when showers and
 * countdown are renewed. luaLayout is separate: it walks the running scene's node tree and writes
 * it as text.
 */
#include "bench/poll_scene.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/action.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/label.h"
#include "engine/particles.h"
#include "engine/sprite.h"
#include "play/Playarea.h"

namespace bench {

namespace {

using namespace hz::act;

// Gives null while a transition is running, even if the play screen is already part of it, so a
// caller that waits on this gets the screen only after the fade. The cast gives null for any other
// scene's first child.
Playarea* playScreen(hz::Engine& engine) {
  hz::Scene* scene = engine.runningScene();
  if (!scene || scene->childCount() == 0 || engine.transition()) return nullptr;
  return dynamic_cast<Playarea*>(scene->children()[0]);
}

std::string luaString(const std::string& s) {
  std::string out = "\"";
  for (char ch : s) {
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (ch == '\n') {
      out += "\\n";
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// Writes a node before its children, so parents precede what is drawn on them. An invisible node
// drops its whole subtree.
void layoutOf(const hz::Node& node, std::string& out) {
  if (!node.visible()) return;
  const hz::Affine w = node.nodeToWorld();
  const hz::Rect box = node.worldBox();
  const hz::Size size = node.contentSize();
  const hz::Color3 c = node.displayedColor();
  char line[512];
  // Returns a copy because line is one shared buffer. The values w.a and w.d equal the world scale
  // only for nodes that are neither rotated nor skewed.
  auto common = [&]() {
    // Bottom-left corner in design units, the world scale, the content size and the tint.
    std::snprintf(line, sizeof line, "x=%.2f, y=%.2f, sx=%.4f, sy=%.4f, w=%.2f, h=%.2f, ax=%.3f, ay=%.3f, "
                  "alpha=%.3f, r=%d, g=%d, b=%d",
                  box.origin.x, box.origin.y, w.a, w.d, size.width, size.height, node.anchor().x, node.anchor().y,
                  node.displayedOpacity(), c.r, c.g, c.b);
    return std::string(line);
  };
  if (const auto* s = dynamic_cast<const hz::Sprite*>(&node)) {
    // The file of the asset folder that holds the picture, which the other engine loads by name.
    const std::string file(hz::engine().assets().fileOf(s->picture()));
    out += "  {kind=\"sprite\", name=" + luaString(s->name()) + ", picture=" + luaString(file) + ", " +
           common() + "},\n";
  } else if (const auto* l = dynamic_cast<const hz::Label*>(&node)) {
    // The text's own top-left corner (from its glyph boxes), so the other engine can start its lines there.
    float left = size.width, top = 0;
    for (const hz::PlacedGlyph& g : l->layout().glyphs) {
      left = std::min(left, g.x0);
      top = std::max(top, g.y1);
    }
    // Without glyphs, left would still be its starting value, the full width, so 0 is used
    // instead.
    const hz::Vec2 at = w.apply({l->layout().glyphs.empty() ? 0 : left, top});
    // A search limited to position 0 is a prefix test: answerLabels[2] matches, a name with the
    // word further in does not.
    const bool centred = l->name().rfind("answerLabels", 0) == 0;
    char extra[512];
    std::snprintf(extra, sizeof extra, ", tx=%.2f, ty=%.2f, font=%s, size=%.2f, wrap=%.2f, align=\"%s\"", at.x,
                  at.y, luaString(l->font()).c_str(), l->renderedFontSize(), l->dimensions().width,
                  centred ? "center" : "left");
    out += "  {kind=\"label\", name=" + luaString(l->name()) + ", text=" + luaString(l->string()) + ", " + common() +
           extra + "},\n";
  }
  for (const hz::Node* child : node.children()) layoutOf(*child, out);
}

}  // namespace

PollScene::PollScene(hz::Headless& platform) : platform_(platform) {
  // Keeps only the first failure, since later commands tend to fail as a consequence of it; the
  // sequence itself goes on.
  auto send = [&](const std::string& line) {
    const std::string reply = platform_.command(line);
    if (reply.find("\"ok\":true") == std::string::npos && error_.empty()) error_ = line + " -> " + reply;
  };
  hz::Engine& engine = platform_.engine();
  // Splash, then the menu until its play button has flown in.
  send("frames 60");
  send("step 2.6");
  send("tapnode playButton");
  // Single frames let the loop stop as soon as the screen is there; 180 is the limit.
  for (int i = 0; i < 180 && !playScreen(engine); ++i) send("frames 1");
  Playarea* screen = playScreen(engine);
  if (!screen) {
    if (error_.empty()) error_ = "the play screen did not open";
    return;
  }
  // The question is revealed and can be answered; then the audience poll, confirmed.
  send("step 8");
  send("tapnode lifelineIcons[1]");
  send("tapnode yesButton");
  send("step 0.25");
  // A tap can be answered with ok without opening the poll, so the game's own state is checked
  // too. Index 1 is the icon tapped above.
  if (!screen->lifelineOpen || screen->chosenLifeline != 1) {
    if (error_.empty()) error_ = "the audience poll did not start";
    return;
  }
  screen->ShowRupeesList();
  for (std::size_t k = 0; k < screen->pollBars.size(); ++k) {
    hz::Sprite* bar = screen->pollBars[k];
    // The bar's own actions would compete with the pump for its scale. The differing pauses give
    // rounds of 2.3, 2.43, 2.57 and 2.7 s, so the bars drift out of step. kBarPause has four
    // entries, so pollBars must not hold more.
    bar->stopAllActions();
    bar->runAction(repeatForever(sequence(scaleTo(1.0, 0.0f, 1.0f), scaleTo(1.0, 1.0f, 1.0f), delay(kBarPause[k]))));
  }
  // Has to come before startBanknotes, which adds its node to screen_, and before keepGoing, which
  // does nothing while it is null.
  screen_ = screen;
  startBanknotes();
  // The poll panel and the ladder slide in, the banknotes reach the screen.
  for (int i = 0; i < 60; ++i) {
    keepGoing();
    send("frames 1");
  }
  // An error from any earlier command also makes ok() false, even if the poll did open.
  if (!error_.empty()) screen_ = nullptr;
}

// Needs a non-null screen_. Finished showers remove themselves, so they do not pile up over a long
// run; the name is what banknotes() looks for.
void PollScene::startBanknotes() {
  hz::ParticleSystem* notes = hz::ParticleSystem::create("20Rsparticle.plist");
  notes->setName("prizeParticles");
  notes->setPosition(512, 768);
  notes->setAutoRemoveOnFinish(true);
  screen_->addChild(notes, 110);
}

void PollScene::keepGoing() {
  if (!screen_) return;
  ++frame_;
  if (frame_ % kShowerFrames == 0) startBanknotes();
  if (frame_ % kCountdownFrames == 0) screen_->countdown = 45;
}

// Showers can overlap, so their counts are added up. Only direct children of the screen are
// searched, which is where startBanknotes puts them.
int PollScene::banknotes() const {
  int n = 0;
  if (!screen_) return n;
  for (const hz::Node* child : screen_->children()) {
    if (const auto* p = dynamic_cast<const hz::ParticleSystem*>(child); p && p->name() == "prizeParticles") {
      n += p->particleCount();
    }
  }
  return n;
}

std::string PollScene::luaLayout() const {
  std::string out =
      "-- Generated by howzat-bench-scene --export-lua from the game's play screen during the audience poll:\n"
      "-- every visible sprite and label in drawing order; x, y is the bottom-left corner of the world box\n"
      "-- in design units (1024 x 768, origin bottom-left), sx, sy the world scale.\n"
      "return {\n";
  if (hz::Scene* scene = platform_.engine().runningScene()) layoutOf(*scene, out);
  return out + "}\n";
}

}  // namespace bench
