// The GLES2 renderer drawing scenes offscreen: where things land, their colours and blends, text,
// atlases, the screenshot command and a reference picture.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "engine/action.h"
#include "engine/label.h"
#include "engine/pictures.h"
#include "engine/sprite.h"
#include "platform/gles2/gles2.h"
#include "render/render_fixture.h"
#include "render/screenshot_compare.h"
#include "support/json.h"

namespace hz::test {
namespace {

Image readPngFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  auto img = decodePng(bytes, &error);
  return img ? *img : Image{};
}

Sprite* addSprite(Layer* layer, const char* picture, Vec2 at, int z = 0) {
  Sprite* s = Sprite::create(picture);
  s->setPosition(at);
  layer->addChild(s, z);
  return s;
}

// The pixel rectangle of a design rectangle on the current frame: left, top, right, bottom.
struct PixelRect {
  float x0, y0, x1, y1;
};
PixelRect toPixels(const View& v, Rect r) {
  const Vec2 a = v.toPixels({r.minX(), r.maxY()}), b = v.toPixels({r.maxX(), r.minY()});
  return {a.x, a.y, b.x, b.y};
}

// Bounding box of the pixels brighter than `level` (on the red channel), or all -1.
PixelRect inkBox(const Image& img, int level) {
  PixelRect box{1e9f, 1e9f, -1, -1};
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      if (img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4] > level) {
        box.x0 = std::min(box.x0, static_cast<float>(x));
        box.y0 = std::min(box.y0, static_cast<float>(y));
        box.x1 = std::max(box.x1, static_cast<float>(x + 1));
        box.y1 = std::max(box.y1, static_cast<float>(y + 1));
      }
    }
  }
  return box;
}

TEST_F(RenderTest, ScreenshotCommandWritesThePngOfTheCurrentFrame) {
  addPicture("white.png", solidImage(64, 64, {255, 255, 255}));
  start([](Layer* l) { addSprite(l, "white.png", {512, 384}); }, {800, 600});
  const std::string file = failureDir() + "/../screenshot-command-test.png";
  std::filesystem::create_directories(failureDir());
  EXPECT_EQ(command("screenshot " + file), R"({"ok":true,"file":")" + file + R"(","width":800,"height":600})");
  const Image written = readPngFile(file);
  ASSERT_EQ(written.width, 800);
  ASSERT_EQ(written.height, 600);
  EXPECT_EQ(compareImages(written, capture(), 0).differing, 0);
  EXPECT_TRUE(near(atDesign(written, {512, 384}), {255, 255, 255}));
  EXPECT_TRUE(near(atDesign(written, {100, 100}), {0, 0, 0}));
  std::filesystem::remove(file);

  EXPECT_EQ(command("screenshot"), R"({"ok":false,"error":"screenshot needs a file name"})");
  EXPECT_NE(command("screenshot /no/such/folder/x.png").find(R"("ok":false)"), std::string::npos);
  EXPECT_NE(command("renderstats").find(R"("ok":true,"drawCalls":1,"quads":1,)"), std::string::npos);
}

// The offscreen screen as a window would show it: a frame whose picture is the same is not drawn and
// the screen keeps its picture; a change is drawn in the frame it happens; a new frame size draws
// again; the screenshot draws the current frame even before any frame ran.
TEST_F(RenderTest, StillFramesAreSkippedAndAChangeIsDrawnInItsOwnFrame) {
  addPicture("white.png", solidImage(64, 64, {255, 255, 255}));
  Sprite* sprite = nullptr;
  start([&](Layer* l) { sprite = addSprite(l, "white.png", {300, 384}); }, {800, 600});
  auto counts = [&] {
    const testjson::Json r = testjson::Json::parse(command("renderstats"));
    const auto field = [&](const std::string& key) {
      return r[key].isNull() ? -1LL : static_cast<long long>(r[key].num());
    };
    return std::pair{field("framesDrawn"), field("framesTicked")};
  };
  EXPECT_TRUE(near(atDesign(capture(), {300, 384}), {255, 255, 255})) << "a screenshot needs no frame";
  EXPECT_EQ(counts(), (std::pair{0LL, 0LL}));
  command("frames 1");
  EXPECT_EQ(counts(), (std::pair{1LL, 1LL})) << "the first frame is drawn";
  command("frames 59");
  EXPECT_EQ(counts(), (std::pair{1LL, 60LL})) << "a still second draws nothing more";
  EXPECT_TRUE(near(atDesign(renderer().shown(), {300, 384}), {255, 255, 255})) << "the screen keeps its picture";

  sprite->setPosition(600, 384);
  EXPECT_TRUE(near(atDesign(renderer().shown(), {600, 384}), {0, 0, 0})) << "nothing drawn before the frame";
  command("frames 1");
  EXPECT_EQ(counts(), (std::pair{2LL, 61LL}));
  const Image moved = renderer().shown();
  EXPECT_TRUE(near(atDesign(moved, {600, 384}), {255, 255, 255})) << "the change is on screen in its frame";
  EXPECT_TRUE(near(atDesign(moved, {300, 384}), {0, 0, 0}));

  eng().setFrameSize({640, 480});
  command("frames 2");
  EXPECT_EQ(counts(), (std::pair{3LL, 63LL})) << "a new size draws once";
  EXPECT_EQ(renderer().shown().width, 640);
}

// Pixels that differ between two pictures of the same size (all of them when the sizes differ).
std::size_t differingPixels(const Image& a, const Image& b) {
  const ImageDifference d = compareImages(a, b, 0);
  return d.sameSize ? static_cast<std::size_t>(d.differing) : static_cast<std::size_t>(-1);
}

// A picture of a colour ramp, so that a pixel drawn from the wrong place shows.
Image rampImage(int w, int h) {
  Image img;
  img.width = w;
  img.height = h;
  img.rgba.resize(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &img.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      p[0] = static_cast<unsigned char>(x * 255 / std::max(1, w - 1));
      p[1] = static_cast<unsigned char>(y * 255 / std::max(1, h - 1));
      p[2] = static_cast<unsigned char>((x + y) % 256);
      p[3] = 255;
    }
  }
  return img;
}

// A frame drawn again only where it changed leaves the picture a whole draw of it gives, pixel for
// pixel, whatever changed: a sprite moved, turned or faded, text re-set or moved (its glyphs reach past
// their quads), a node added or removed, the draw order changed.
TEST_F(RenderTest, AFrameDrawnWhereItChangedEqualsTheFrameDrawnWhole) {
  addPicture("ramp.png", rampImage(1024, 768));
  addPicture("white.png", solidImage(64, 64, {255, 255, 255}));
  addPicture("soft.png", solidImage(40, 40, {200, 40, 90, 128}));
  Layer* layer = nullptr;
  Sprite *moving = nullptr, *soft = nullptr;
  Label* label = nullptr;
  start([&](Layer* l) {
    layer = l;
    addSprite(l, "ramp.png", {512, 384});
    moving = addSprite(l, "white.png", {200, 200}, 1);
    soft = addSprite(l, "soft.png", {700, 500}, 2);
    label = Label::createWithTTF("Howzat 0", "LiberationSans-Regular.ttf", 37);
    label->setPosition(512, 600);
    l->addChild(label, 3);
  }, {1136, 640});
  Node* added = nullptr;
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"a sprite moved by a fraction of a pixel", [&] { moving->setPosition(200.37f, 200.81f); }},
      {"a sprite moved far", [&] { moving->setPosition(900, 150); }},
      {"a sprite scaled", [&] { moving->setScale(1.7f, 0.6f); }},
      {"a sprite faded", [&] { soft->setOpacity(40); }},
      {"text re-set", [&] { label->setString("Howzat 1"); }},
      {"text moved by a fraction of a pixel", [&] { label->setPosition(512.4f, 600.3f); }},
      {"text longer", [&] { label->setString("Howzat 1, well bowled"); }},
      {"a node added", [&] { added = addSprite(layer, "white.png", {60, 700}, 4); }},
      {"the draw order changed", [&] { moving->setZ(5); }},
      {"a node removed", [&] { added->removeFromParent(); }},
      {"two changes far apart", [&] {
         moving->setPosition(30, 30);
         label->setString("Howzat 2");
       }},
      {"a sprite off the frame", [&] { soft->setPosition(2000, 500); }},
  };
  command("frames 1");
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    const long long drawnBefore = static_cast<long long>(renderer().redraw().framesDrawn());
    change();
    command("frames 1");
    EXPECT_EQ(static_cast<long long>(renderer().redraw().framesDrawn()), drawnBefore + 1);
    EXPECT_EQ(differingPixels(renderer().shown(), capture()), 0u);
  }
}

// Clears a rectangle of the offscreen screen (pixels, origin top-left) to a colour no frame draws,
// behind the renderer's back.
void scribbleOnScreen(OffscreenRenderer& renderer, int x, int y, int w, int h) {
  const Image screen = renderer.shown();  // leaves the screen's framebuffer bound
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, screen.height - y - h, w, h);
  glClearColor(1, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

// Only the pixels a change can reach are drawn again: elsewhere the screen keeps what it holds, even
// a scribble no frame drew; a picture lost to a new frame size is drawn whole.
TEST_F(RenderTest, OnlyWhereAFrameChangedIsDrawnAgainUntilThePictureIsLost) {
  addPicture("ramp.png", rampImage(1024, 768));
  addPicture("white.png", solidImage(64, 64, {255, 255, 255}));
  Sprite* moving = nullptr;
  start([&](Layer* l) {
    addSprite(l, "ramp.png", {512, 384});
    moving = addSprite(l, "white.png", {200, 200}, 1);
  }, {1136, 640});
  command("frames 1");
  scribbleOnScreen(renderer(), 900, 50, 100, 80);
  const auto magenta = [](const Image& img, int x, int y) { return near(at(img, x, y), {255, 0, 255}, 0); };
  moving->setPosition(260, 240);
  command("frames 1");
  const Image shown = renderer().shown(), whole = capture();
  EXPECT_TRUE(magenta(shown, 950, 90)) << "the scribble lies outside the change and stays";
  // Where the sprite was and is, the screen holds the new frame.
  for (const Vec2 p : {Vec2{200, 200}, Vec2{260, 240}, Vec2{170, 170}, Vec2{290, 270}}) {
    EXPECT_TRUE(near(atDesign(shown, p), atDesign(whole, p), 0)) << p.x << ", " << p.y;
  }
  EXPECT_EQ(differingPixels(shown, whole), 100u * 80u) << "every pixel but the scribble's";

  // A new frame size loses the picture, and the next frame is drawn whole.
  eng().setFrameSize({1024, 600});
  command("frames 1");
  EXPECT_EQ(differingPixels(renderer().shown(), capture()), 0u);
  scribbleOnScreen(renderer(), 900, 50, 100, 80);
  eng().setFrameSize({1136, 640});
  command("frames 1");
  EXPECT_EQ(differingPixels(renderer().shown(), capture()), 0u) << "drawn whole after the picture was lost";
}

// Changes far apart are drawn again each in a box of its own, not in the one around them: between
// them the screen keeps what it holds (a scribble no frame drew stays), and the picture in them is
// a whole draw's. A change whose old and new places overlap takes one box; however many changes there
// are, at most four boxes.
TEST_F(RenderTest, ChangesFarApartAreDrawnAgainInBoxesOfTheirOwn) {
  addPicture("ramp.png", rampImage(1024, 768));
  addPicture("white.png", solidImage(64, 64, {255, 255, 255}));
  const Vec2 places[] = {{150, 150}, {870, 600}, {870, 150}, {150, 600}, {512, 384}};
  std::vector<Sprite*> sprites;
  start([&](Layer* l) {
    addSprite(l, "ramp.png", {512, 384});
    for (const Vec2 p : places) sprites.push_back(addSprite(l, "white.png", p, 1));
  }, {1136, 640});
  command("frames 1");
  const auto moveBy = [&](std::size_t i, Vec2 d) { sprites[i]->setPosition(places[i] + d); };
  const auto magenta = [](const Image& img, int x, int y) { return near(at(img, x, y), {255, 0, 255}, 0); };

  // Two far apart: two boxes, the scribble between them stays.
  scribbleOnScreen(renderer(), 540, 300, 40, 30);
  moveBy(0, {30, 20});
  moveBy(1, {-25, 15});
  command("frames 1");
  EXPECT_EQ(renderer().stats().drawCalls, 2);
  Image shown = renderer().shown(), whole = capture();
  EXPECT_TRUE(magenta(shown, 560, 315)) << "between the two boxes nothing is drawn";
  EXPECT_EQ(differingPixels(shown, whole), 40u * 30u) << "every pixel but the scribble's";

  // Where it was and where it is overlap: one box.
  moveBy(0, {40, 30});
  command("frames 1");
  EXPECT_EQ(renderer().stats().drawCalls, 1);
  scribbleOnScreen(renderer(), 0, 0, 1136, 640);
  eng().setFrameSize({1024, 600});
  command("frames 1");  // drawn whole: the picture was lost

  // Five far apart: no more than four boxes, and the picture a whole draw's.
  for (std::size_t i = 0; i < sprites.size(); ++i) moveBy(i, {12.5f, -9.25f});
  command("frames 1");
  EXPECT_GE(renderer().stats().drawCalls, 2);
  EXPECT_LE(renderer().stats().drawCalls, 4);
  EXPECT_EQ(differingPixels(renderer().shown(), capture()), 0u);
}

// A framebuffer with a colour texture of its own, standing for a window's.
struct TestFramebuffer {
  GLuint framebuffer = 0, colour = 0;
  TestFramebuffer(int width, int height) {
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
  }
  ~TestFramebuffer() {
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &colour);
  }
  void bind() const { glBindFramebuffer(GL_FRAMEBUFFER, framebuffer); }
};

// Through the picture the renderer keeps (a window that does not keep its own), every frame leaves
// on the window what a whole draw leaves, pixel for pixel and bands included: a small change drawn in
// part, a change over most of the frame drawn whole onto the window, the small change after it, a
// scribble on the window (its picture lost, as after a present) wiped, a frame drawn though nothing
// that shows changed (as after an expose).
TEST_F(RenderTest, AFrameDrawnThroughTheKeptPictureEqualsTheFrameDrawnWhole) {
  addPicture("ramp.png", rampImage(1024, 768));
  addPicture("white.png", solidImage(64, 64, {255, 255, 255}));
  Sprite *ramp = nullptr, *moving = nullptr;
  Label* label = nullptr;
  start([&](Layer* l) {
    ramp = addSprite(l, "ramp.png", {512, 384});
    moving = addSprite(l, "white.png", {200, 200}, 1);
    label = Label::createWithTTF("Howzat 0", "LiberationSans-Regular.ttf", 37);
    label->setPosition(512, 600);
    l->addChild(label, 2);
  }, {1136, 640});
  constexpr int kWidth = 1200, kHeight = 700;
  const Rect frame{{30, 20}, {1136, 640}};
  const Color4 band{18, 6, 31, 255};
  // Copied onto the window by a blit and, as on OpenGL ES 2, by drawing it.
  RendererOptions drawn;
  drawn.blitKeptPicture = false;
  GlesRenderer blitting(eng().pictures()), drawing(eng().pictures(), drawn);
  std::string error;
  ASSERT_TRUE(blitting.init(&error)) << error;
  ASSERT_TRUE(drawing.init(&error)) << error;
  TestFramebuffer window(kWidth, kHeight), whole(kWidth, kHeight);
  DrawList list;
  bool scribble = false;
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"the first frame", [] {}},
      {"a sprite moved", [&] { moving->setPosition(260.4f, 240.7f); }},
      {"text re-set", [&] { label->setString("Howzat 1"); }},
      {"everything moved", [&] { ramp->setPosition(500, 380); }},
      {"a sprite moved after it", [&] { moving->setPosition(700, 500); }},
      {"the window's picture scribbled on", [&] {
         scribble = true;
         moving->setPosition(720, 510);
       }},
      {"nothing that shows", [] {}},
  };
  int inPart[2] = {};
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    change();
    command("frames 1");
    eng().buildDrawList(list);
    for (int i = 0; i < 2; ++i) {
      GlesRenderer& renderer = i == 0 ? blitting : drawing;
      SCOPED_TRACE(i == 0 ? "blitted" : "drawn");
      window.bind();
      if (scribble) {
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
      }
      inPart[i] += renderer.renderKept(list, kWidth, kHeight, frame, band) ? 1 : 0;
      const Image kept = renderer.readPixels(kWidth, kHeight);
      whole.bind();
      renderer.render(list, kWidth, kHeight, frame, band);
      EXPECT_EQ(differingPixels(kept, renderer.readPixels(kWidth, kHeight)), 0u);
    }
    scribble = false;
  }
  // The first frame and the change over most of it go straight onto the window, whole; the frame after
  // each fills the kept picture, whole; the rest are drawn in part.
  EXPECT_EQ(inPart[0], 3) << "the text, the scribbled window and the still frame";
  EXPECT_EQ(inPart[1], 3);
}

// A window larger than the frame drawn in it, with bands around the frame.
constexpr int kWindowWidth = 1200, kWindowHeight = 700;
constexpr Rect kInsetFrame{{30, 20}, {1136, 640}};

// A frame is not cleared where its first quad hides all that is drawn again: an opaque picture at
// full opacity over the whole box. Wherever it leaves a pixel showing (it covers part of the box, has
// see-through texels, is drawn at part opacity or adds its light), the frame is cleared first: on a
// scribbled window, drawn whole and drawn in part, the picture is the one a whole draw leaves.
TEST_F(RenderTest, AFrameIsClearedFirstUnlessItsFirstPictureHidesAllItDraws) {
  addPicture("ramp.png", rampImage(1024, 768));
  addPicture("part.png", rampImage(400, 300));
  addPicture("seethrough.png", solidImage(1024, 768, {40, 200, 90, 128}));
  addPicture("white.png", solidImage(64, 64, {255, 255, 255}));
  struct Case {
    const char* what;
    const char* picture;
    Vec2 at;
    std::uint8_t opacity;
    Blend blend;
  };
  const Case cases[] = {
      {"an opaque picture over the whole frame", "ramp.png", {512, 384}, 255, Blend::Alpha},
      {"an opaque picture over part of it", "part.png", {700, 500}, 255, Blend::Alpha},
      {"a picture with see-through texels", "seethrough.png", {512, 384}, 255, Blend::Alpha},
      {"an opaque picture at part opacity", "ramp.png", {512, 384}, 200, Blend::Alpha},
      {"an opaque picture adding its light", "ramp.png", {512, 384}, 255, Blend::Additive},
  };
  std::vector<Sprite*> firsts;
  Sprite* moving = nullptr;
  start([&](Layer* l) {
    for (const Case& c : cases) {
      Sprite* s = addSprite(l, c.picture, c.at);
      s->setOpacity(c.opacity);
      s->setBlend(c.blend);
      firsts.push_back(s);
    }
    moving = addSprite(l, "white.png", {200, 200}, 1);
  }, {1136, 640});
  const Color4 band{18, 6, 31, 255};
  GlesRenderer renderer(eng().pictures());
  std::string error;
  ASSERT_TRUE(renderer.init(&error)) << error;
  TestFramebuffer window(kWindowWidth, kWindowHeight), whole(kWindowWidth, kWindowHeight);
  const auto scribble = [](int x, int y, int w, int h) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  };
  DrawList before, after;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    for (std::size_t j = 0; j < firsts.size(); ++j) firsts[j]->setVisible(i == j);
    moving->setPosition(200, 200);
    command("frames 1");
    eng().buildDrawList(before);
    ASSERT_EQ(before.quads.size(), 2u) << "the case's picture, then the sprite";
    // Drawn whole onto a scribbled window.
    window.bind();
    scribble(0, 0, kWindowWidth, kWindowHeight);
    renderer.render(before, kWindowWidth, kWindowHeight, kInsetFrame, band);
    const Image drawn = renderer.readPixels(kWindowWidth, kWindowHeight);
    whole.bind();
    renderer.render(before, kWindowWidth, kWindowHeight, kInsetFrame, band);
    EXPECT_EQ(differingPixels(drawn, renderer.readPixels(kWindowWidth, kWindowHeight)), 0u) << "drawn whole";
    // The sprite moves; where it was is scribbled on, inside the box drawn again.
    moving->setPosition(420, 330);
    command("frames 1");
    eng().buildDrawList(after);
    window.bind();
    const Vec2 was = eng().view()->toPixels({200, 200});
    scribble(static_cast<int>(kInsetFrame.origin.x + was.x) - 20,
             kWindowHeight - static_cast<int>(kInsetFrame.origin.y + was.y) - 20, 40, 40);
    renderer.render(after, kWindowWidth, kWindowHeight, kInsetFrame, band, before);
    const Image inPart = renderer.readPixels(kWindowWidth, kWindowHeight);
    whole.bind();
    renderer.render(after, kWindowWidth, kWindowHeight, kInsetFrame, band);
    EXPECT_EQ(differingPixels(inPart, renderer.readPixels(kWindowWidth, kWindowHeight)), 0u) << "drawn in part";
  }
}

// A fade's black over the scene is drawn as the scene darkened (no quad over the frame), and leaves
// the picture the black drawn over it would, within a level of rounding: the band outside the frame
// as it is, inside the frame the band, the pictures and the text darkened alike. Light added saturates
// before the black darkens it: where it reaches, the black is drawn as a quad over the scene, and
// everywhere else the frame is the darkened scene, as without the light.
TEST_F(RenderTest, AFadeDarkensTheSceneAsItsBlackOverItWould) {
  addPicture("part.png", rampImage(600, 400));
  addPicture("soft.png", solidImage(300, 200, {200, 40, 90, 128}));
  addPicture("white.png", solidImage(200, 200, {255, 255, 255}));
  Sprite* glow = nullptr;
  start([&](Layer* l) {
    addSprite(l, "part.png", {450, 400});  // the band shows around it, inside the frame
    addSprite(l, "soft.png", {600, 300}, 1);
    Label* label = Label::createWithTTF("Howzat? Well bowled", "LiberationSans-Regular.ttf", 50);
    label->setPosition(512, 650);
    l->addChild(label, 2);
    glow = addSprite(l, "white.png", {400, 420}, 3);  // over the ramp's brightest part: saturates
    glow->setBlend(Blend::Additive);
    glow->setVisible(false);
  }, {1136, 640});
  const Color4 band{120, 60, 200, 255};
  GlesRenderer renderer(eng().pictures());
  std::string error;
  ASSERT_TRUE(renderer.init(&error)) << error;
  TestFramebuffer target(kWindowWidth, kWindowHeight);
  Scene* next = Scene::create();
  next->addChild(Layer::create());
  eng().replaceScene(next, 1.0);
  DrawList list;
  double elapsed = 0;
  for (const double t : {0.1, 0.25, 0.4}) {
    command("step " + std::to_string(t - elapsed));
    elapsed = t;
    target.bind();
    Image dark;  // the fade without the light
    for (const bool light : {false, true}) {
      SCOPED_TRACE(std::string(light ? "with light added, " : "") + "at " + std::to_string(t));
      glow->setVisible(light);
      eng().buildDrawList(list);
      const DrawQuad veil = list.quads.back();
      ASSERT_EQ(veil.kind, DrawQuad::Kind::Solid);
      ASSERT_GT(veil.color.a, 0);
      // The scene alone, then with its black.
      DrawList scene = list;
      scene.quads.pop_back();
      renderer.render(scene, kWindowWidth, kWindowHeight, kInsetFrame, band);
      const Image lit = renderer.readPixels(kWindowWidth, kWindowHeight);
      const int sceneQuads = renderer.stats().quads;
      renderer.render(list, kWindowWidth, kWindowHeight, kInsetFrame, band);
      const Image faded = renderer.readPixels(kWindowWidth, kWindowHeight);
      if (!light) {
        EXPECT_EQ(renderer.stats().quads, sceneQuads) << "the black is not a quad";
        dark = faded;
      } else {
        // The light's box on the window (top-left origin), with the pixels its edges may touch.
        const DrawQuad& added = list.quads[list.quads.size() - 2];
        ASSERT_EQ(added.blend, Blend::Additive);
        const float sx = kInsetFrame.size.width / list.designSize.width;
        const float sy = kInsetFrame.size.height / list.designSize.height;
        const float x0 = kInsetFrame.origin.x + added.corners[0].x * sx - 3;
        const float x1 = kInsetFrame.origin.x + added.corners[2].x * sx + 3;
        const float y0 = kInsetFrame.origin.y + (list.designSize.height - added.corners[2].y) * sy - 3;
        const float y1 = kInsetFrame.origin.y + (list.designSize.height - added.corners[0].y) * sy + 3;
        std::size_t outside = 0;
        for (int y = 0; y < kWindowHeight; ++y) {
          for (int x = 0; x < kWindowWidth; ++x) {
            if (x >= x0 && x < x1 && y >= y0 && y < y1) continue;
            const std::size_t i = (static_cast<std::size_t>(y) * kWindowWidth + x) * 4;
            if (std::memcmp(&faded.rgba[i], &dark.rgba[i], 4) != 0) ++outside;
          }
        }
        EXPECT_EQ(outside, 0u) << "away from the light the frame is drawn as without it";
        EXPECT_EQ(renderer.stats().quads, 2 * sceneQuads + 1) << "the darkened scene, then the scene and its black";
      }
      const int keep = 255 - veil.color.a;
      std::size_t wrong = 0;
      for (int y = 0; y < kWindowHeight; ++y) {
        for (int x = 0; x < kWindowWidth; ++x) {
          const bool inFrame = x >= kInsetFrame.origin.x && x < kInsetFrame.maxX() && y >= kInsetFrame.origin.y &&
                               y < kInsetFrame.maxY();
          const std::size_t i = (static_cast<std::size_t>(y) * kWindowWidth + x) * 4;
          for (int c = 0; c < 3; ++c) {
            const int expected = inFrame ? (lit.rgba[i + c] * keep + 127) / 255 : lit.rgba[i + c];
            if (std::abs(faded.rgba[i + c] - expected) > 1) ++wrong;
          }
        }
      }
      EXPECT_EQ(wrong, 0u);
    }
  }
  // The light moves under a black that stays: drawn again in part, over the picture of the frame
  // before, the frame is the one a whole draw leaves.
  const DrawList before = list;
  glow->setPosition(700, 300);
  eng().buildDrawList(list);
  ASSERT_EQ(list.quads.back().color.a, before.quads.back().color.a);
  renderer.render(list, kWindowWidth, kWindowHeight, kInsetFrame, band, before);
  const Image inPart = renderer.readPixels(kWindowWidth, kWindowHeight);
  TestFramebuffer whole(kWindowWidth, kWindowHeight);
  whole.bind();
  renderer.render(list, kWindowWidth, kWindowHeight, kInsetFrame, band);
  EXPECT_EQ(differingPixels(inPart, renderer.readPixels(kWindowWidth, kWindowHeight)), 0u);
}

// Exact fit: x and y stretch independently so the design space covers the frame, and a new frame size
// takes effect at the next frame drawn.
TEST_F(RenderTest, DesignSpaceStretchesOntoEveryFrameSize) {
  addPicture("white.png", solidImage(200, 100, {255, 255, 255}));
  start([](Layer* l) { addSprite(l, "white.png", {300, 200}); });
  const Rect box{{200, 150}, {200, 100}};
  for (Size frame : {Size{1136, 640}, Size{1024, 768}, Size{568, 320}, Size{640, 960}, Size{1919, 1081}}) {
    SCOPED_TRACE(std::to_string(frame.width) + "x" + std::to_string(frame.height));
    eng().setFrameSize(frame);
    const Image img = capture();
    ASSERT_EQ(img.width, static_cast<int>(frame.width));
    ASSERT_EQ(img.height, static_cast<int>(frame.height));
    const PixelRect want = toPixels(*eng().view(), box);
    const PixelRect got = inkBox(img, 128);
    EXPECT_NEAR(got.x0, want.x0, 1);
    EXPECT_NEAR(got.y0, want.y0, 1);
    EXPECT_NEAR(got.x1, want.x1, 1);
    EXPECT_NEAR(got.y1, want.y1, 1);
  }
}

// Colour, opacity and the two blends, on a green ground; pictures may carry their own alpha.
TEST_F(RenderTest, ColourOpacityAndBlendsMixAsPremultipliedAlpha) {
  addPicture("ground.png", solidImage(1024, 768, {0, 255, 0}));
  addPicture("white.png", solidImage(100, 100, {255, 255, 255}));
  addPicture("halfred.png", solidImage(100, 100, {255, 0, 0, 128}));
  struct Case {
    const char* name;
    const char* picture;
    Color3 color;
    std::uint8_t opacity;
    Blend blend;
    Rgba expected;
  };
  const Case cases[] = {
      {"tinted red", "white.png", {255, 0, 0}, 255, Blend::Alpha, {255, 0, 0}},
      {"half opacity", "white.png", {255, 0, 0}, 128, Blend::Alpha, {128, 127, 0}},
      {"picture alpha", "halfred.png", {255, 255, 255}, 255, Blend::Alpha, {128, 127, 0}},
      {"picture alpha and opacity", "halfred.png", {255, 255, 255}, 128, Blend::Alpha, {64, 191, 0}},
      {"additive", "white.png", {255, 0, 0}, 255, Blend::Additive, {255, 255, 0}},
      {"additive at half", "white.png", {0, 0, 255}, 128, Blend::Additive, {0, 255, 128}},
      {"transparent", "white.png", {255, 0, 0}, 0, Blend::Alpha, {0, 255, 0}},
  };
  start([&](Layer* l) {
    addSprite(l, "ground.png", {512, 384}, -1);
    int i = 0;
    for (const Case& c : cases) {
      Sprite* s = addSprite(l, c.picture, {80.0f + 120.0f * static_cast<float>(i++), 384});
      s->setColor(c.color);
      s->setOpacity(c.opacity);
      s->setBlend(c.blend);
    }
  });
  const Image img = capture();
  int i = 0;
  for (const Case& c : cases) {
    EXPECT_TRUE(near(atDesign(img, {80.0f + 120.0f * static_cast<float>(i++), 384}), c.expected)) << c.name;
  }
}

// The depth test as the game sets it: off (as start-up leaves it), a later picture covers an earlier
// one; on, every quad lies on the one plane and the one drawn first keeps the overlap.
TEST_F(RenderTest, TheDepthTestDecidesWhichOfTwoOverlappingPicturesShows) {
  addPicture("red.png", solidImage(200, 200, {255, 0, 0}));
  addPicture("blue.png", solidImage(200, 200, {0, 0, 255}));
  start([&](Layer* l) {
    addSprite(l, "red.png", {400, 384});
    addSprite(l, "blue.png", {500, 384});
  });
  struct Case {
    bool depthTest;
    Rgba overlap;
  };
  for (const Case c : {Case{false, {0, 0, 255}}, Case{true, {255, 0, 0}}, Case{false, {0, 0, 255}}}) {
    eng().setDepthTest(c.depthTest);
    const Image img = capture();
    EXPECT_TRUE(near(atDesign(img, {450, 384}), c.overlap)) << "depth test " << c.depthTest;
    EXPECT_TRUE(near(atDesign(img, {350, 384}), {255, 0, 0})) << "depth test " << c.depthTest;
    EXPECT_TRUE(near(atDesign(img, {550, 384}), {0, 0, 255})) << "depth test " << c.depthTest;
  }
  // Every quad lies on the design plane, which both projections show the same.
  eng().setProjection(Projection::TwoD);
  const Image flat = capture();
  eng().setProjection(Projection::ThreeD);
  EXPECT_EQ(capture().rgba, flat.rgba);
}

// The fade between scenes: the old scene darkens over the first half, the new one comes out of black.
TEST_F(RenderTest, FadeDarkensTheOldSceneThenBrightensTheNew) {
  addPicture("white.png", solidImage(1024, 768, {255, 255, 255}));
  addPicture("green.png", solidImage(1024, 768, {0, 255, 0}));
  start([](Layer* l) { addSprite(l, "white.png", {512, 384}); });
  Scene* next = Scene::create();
  Layer* layer = Layer::create();
  next->addChild(layer);
  addSprite(layer, "green.png", {512, 384});
  eng().replaceScene(next, 1.0);
  const Vec2 mid{512, 384};
  command("step 0.25");
  EXPECT_TRUE(near(atDesign(capture(), mid), {128, 128, 128}, 4));
  command("step 0.5");
  EXPECT_TRUE(near(atDesign(capture(), mid), {0, 128, 0}, 4));
  command("step 0.25");
  EXPECT_TRUE(near(atDesign(capture(), mid), {0, 255, 0}));
}

// Glyphs land on the label's layout, mapped through the node and the stretch, on a square and an
// anisotropic frame alike.
TEST_F(RenderTest, TextInkCoversItsLayoutBox) {
  Label* label = nullptr;
  start([&](Layer* l) {
    label = Label::createWithTTF("Howzat? Well bowled", "LiberationSans-Regular.ttf", 60);
    label->setPosition({512, 384});
    label->setScale(1.5f, 1.0f);
    l->addChild(label);
  });
  for (Size frame : {Size{1136, 640}, Size{2048, 1536}}) {
    SCOPED_TRACE(std::to_string(frame.width));
    eng().setFrameSize(frame);
    const Image img = capture();
    // The union of the glyph outline boxes, in world space, then in pixels.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const PlacedGlyph& g : label->layout().glyphs) {
      x0 = std::min(x0, g.x0);
      y0 = std::min(y0, g.y0);
      x1 = std::max(x1, g.x1);
      y1 = std::max(y1, g.y1);
    }
    const Rect world = label->nodeToWorld().applyRect({{x0, y0}, {x1 - x0, y1 - y0}});
    const PixelRect want = toPixels(*eng().view(), world);
    const PixelRect got = inkBox(img, 100);
    EXPECT_NEAR(got.x0, want.x0, 2);
    EXPECT_NEAR(got.y0, want.y0, 2);
    EXPECT_NEAR(got.x1, want.x1, 2);
    EXPECT_NEAR(got.y1, want.y1, 2);
  }
}

// Text is rasterised at its size on the drawable: on a frame four times the design size a straight
// stem keeps edges one or two pixels soft, where a design-size bitmap scaled up would smear each edge
// over about four.
TEST_F(RenderTest, TextIsRasterisedAtTheSizeShownOnScreen) {
  start(
      [](Layer* l) {
        Label* label = Label::createWithTTF("I", "LiberationSans-Regular.ttf", 50);
        label->setPosition({512.3f, 384});
        l->addChild(label);
      },
      {4096, 3072});
  const Image img = capture();
  const int y = img.height / 2;
  int partial = 0, full = 0;
  for (int x = 0; x < img.width; ++x) {
    const int v = at(img, x, y).r;
    if (v > 16 && v < 240) ++partial;
    if (v >= 240) ++full;
  }
  EXPECT_GE(full, 12);    // the stem is about 4 design units wide: 16 pixels
  EXPECT_LE(partial, 4);  // two edges
}

// Sprites and labels mixed in drawing order share atlas pages: a screen like the play screen (its
// pictures, forty sprites and twenty labels) draws in a handful of calls.
TEST_F(RenderTest, PlayScreenLikeSceneDrawsInFewCalls) {
  const char* pictures[] = {"Answer_1.png", "Answer_2.png", "Answer_3.png", "Answer_4.png", "LifeLine_1.png",
                            "LifeLine_2.png", "LifeLine_3.png", "LifeLine_4.png", "TimerBack.png",
                            "TimerFrame_1.png", "RupeesBox.png", "Pause.png", "HomeButton.png", "QuestionBox.png"};
  int glyphQuads = 0;
  std::vector<Label*> labels;
  start(
      [&](Layer* l) {
        addSprite(l, "QZM_Bg.jpg", {512, 384}, -1);
        addSprite(l, "RupeesList.png", {900, 384}, 0);
        for (int i = 0; i < 40; ++i) {
          addSprite(l, pictures[i % std::size(pictures)], {100.0f + 20.0f * static_cast<float>(i), 150.0f + 10.0f * static_cast<float>(i % 30)}, i);
          if (i % 2 == 0) {
            Label* label = Label::createWithTTF("Rs. " + std::to_string(1000 * (i + 1)), "Cricket.ttf", 28);
            label->setPosition({600, 40.0f + 18.0f * static_cast<float>(i)});
            l->addChild(label, i);
            labels.push_back(label);
          }
        }
      },
      {1136, 640}, {}, HOWZAT_TEST_ASSET_DIR);
  for (Label* label : labels) glyphQuads += static_cast<int>(label->layout().glyphs.size());
  command("frames 1");  // the first frame drawn
  const RenderStats s = renderer().stats();
  EXPECT_EQ(s.quads, 42 + glyphQuads);
  EXPECT_LE(s.drawCalls, 10);
  EXPECT_GT(s.uploads, 0);  // the first frame fills the atlas
  capture();
  EXPECT_EQ(renderer().stats().uploads, 0);  // later frames find everything there
  std::printf("play-like scene: %d draw calls, %d quads, %d atlas pages\n", s.drawCalls, s.quads, s.pages);
}

// Small atlases that fill up mid-frame start over and the frame still shows every picture; a
// picture larger than a page gets a texture of its own.
TEST_F(RenderTest, FullAtlasesStartOverAndBigPicturesGetTheirOwnTexture) {
  std::vector<Rgba> colours;
  for (int i = 0; i < 12; ++i) {
    const Rgba c{40 + 17 * i, 250 - 19 * i, (i * 71) % 256};
    colours.push_back(c);
    addPicture("tile" + std::to_string(i) + ".png", nearlySolidImage(60, 60, c));
  }
  addPicture("big.png", nearlySolidImage(300, 200, {200, 100, 50}));
  start(
      [&](Layer* l) {
        for (int i = 0; i < 12; ++i) {
          addSprite(l, ("tile" + std::to_string(i) + ".png").c_str(),
                    {60.0f + 80.0f * static_cast<float>(i), 600});
        }
        addSprite(l, "big.png", {512, 250});
      },
      {1024, 768}, RendererOptions{.pageSize = 128, .maxPages = 2});
  const Image img = capture();
  EXPECT_GE(renderer().stats().resets, 1);
  for (int i = 0; i < 12; ++i) {
    EXPECT_TRUE(near(atDesign(img, {60.0f + 80.0f * static_cast<float>(i), 600}), colours[static_cast<std::size_t>(i)]))
        << "tile " << i;
  }
  EXPECT_TRUE(near(atDesign(img, {512, 250}), {200, 100, 50}));
  EXPECT_TRUE(near(atDesign(img, {370, 160}), {200, 100, 50}));  // near its corners too
  EXPECT_TRUE(near(atDesign(img, {655, 345}), {200, 100, 50}));
  EXPECT_TRUE(logged("texture atlases full"));
}

// However many pictures too big for a page come and go, and whatever flat colours need a page of
// their own beside them, the atlases never hold more pages than allowed: a long session stays within
// its texture memory, and every frame still shows what it should.
TEST_F(RenderTest, PagesStayWithinTheirCapWhateverNeedsThem) {
  constexpr int kPictures = 6;
  std::vector<Rgba> colours;
  for (int i = 0; i < kPictures; ++i) {
    colours.push_back({30 + 35 * i, 220 - 30 * i, 90});
    addPicture("big" + std::to_string(i) + ".png", nearlySolidImage(100, 100, colours.back()));
  }
  std::vector<Sprite*> sprites;
  const RendererOptions options{.pageSize = 64, .maxPages = 2};
  start(
      [&](Layer* l) {
        for (int i = 0; i < kPictures; ++i) {
          sprites.push_back(addSprite(l, ("big" + std::to_string(i) + ".png").c_str(), {512, 384}));
          sprites.back()->setVisible(false);
        }
      },
      {1024, 768}, options);
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kPictures; ++i) {
      SCOPED_TRACE("round " + std::to_string(round) + ", picture " + std::to_string(i));
      for (int j = 0; j < kPictures; ++j) sprites[static_cast<std::size_t>(j)]->setVisible(i == j);
      const Image img = capture();
      EXPECT_TRUE(near(atDesign(img, {512, 384}), colours[static_cast<std::size_t>(i)]));
      EXPECT_LE(renderer().stats().pages, options.maxPages);
    }
  }
  // A fade's flat black needs a page with the white block, while every page holds a big picture (the
  // black is drawn as a quad over a picture that adds its light; over black that is its colour).
  sprites.back()->setBlend(Blend::Additive);
  Scene* next = Scene::create();
  Layer* layer = Layer::create();
  next->addChild(layer);
  addSprite(layer, "big0.png", {512, 384});
  eng().replaceScene(next, 1.0);
  command("step 0.25");
  const Image fading = capture();
  EXPECT_LE(renderer().stats().pages, options.maxPages);
  const Rgba last = colours.back();
  EXPECT_TRUE(near(atDesign(fading, {512, 384}), {last.r / 2, last.g / 2, last.b / 2}, 4));
}

// Texture memory follows what is on screen: an atlas page is only as high as the rows it holds (it
// starts a row high and doubles as it fills), the texture of a screen left behind is freed once
// nothing has been drawn from it for a while, and atlas pages that what is shown spreads thin over
// are packed again into one.
TEST_F(RenderTest, TextureMemoryFollowsWhatIsShown) {
  // 256-texel pages: a 300 x 200 picture has a texture of its own; four 120 x 120 tiles fill a page.
  addPicture("big.png", nearlySolidImage(300, 200, {20, 40, 200}));
  std::vector<Rgba> colours;
  for (int i = 0; i < 8; ++i) {
    colours.push_back({30 * i, 250 - 25 * i, 90});
    addPicture("tile" + std::to_string(i) + ".png", nearlySolidImage(120, 120, colours.back()));
  }
  const auto tileAt = [](int i) { return Vec2{70.0f + 125.0f * static_cast<float>(i), 600}; };
  start(
      [&](Layer* l) {
        addSprite(l, "big.png", {512, 200});
        for (int i = 0; i < 8; ++i) addSprite(l, ("tile" + std::to_string(i) + ".png").c_str(), tileAt(i));
      },
      {1024, 768}, RendererOptions{.pageSize = 256, .maxPages = 8});
  Image img = capture();
  EXPECT_TRUE(near(atDesign(img, {512, 200}), {20, 40, 200}));
  // The pages grew while the frame was drawn: every tile still shows its own picture.
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(near(atDesign(img, tileAt(i)), colours[static_cast<std::size_t>(i)])) << i;
  EXPECT_EQ(renderer().stats().pages, 3) << "the big picture's own texture and two atlas pages";
  // A 256-wide page takes two padded tiles (122 x 122) a row, four a page.
  const long long big = 302LL * 202 * 4, page = 256LL * 256 * 4, oneRow = 256LL * 122 * 4;
  EXPECT_GT(renderer().stats().textureBytes, big + page);
  EXPECT_LE(renderer().stats().textureBytes, big + 2 * page);

  // The next screen shows the first and the last tile only, one from each atlas page.
  Scene* next = Scene::create();
  Layer* layer = Layer::create();
  next->addChild(layer);
  for (int i : {0, 7}) addSprite(layer, ("tile" + std::to_string(i) + ".png").c_str(), tileAt(i));
  eng().replaceScene(next);
  command("frames 1");
  EXPECT_EQ(renderer().stats().pages, 3) << "the old screen's texture is kept a while";
  for (int i = 0; i < 150; ++i) capture();
  EXPECT_EQ(renderer().stats().pages, 1) << "the big picture's texture freed, the two tiles packed into one page";
  EXPECT_GE(renderer().stats().textureBytes, oneRow);
  EXPECT_LT(renderer().stats().textureBytes, page) << "the page made again is only as high as its two tiles need";
  img = capture();
  EXPECT_TRUE(near(atDesign(img, tileAt(0)), colours[0]));
  EXPECT_TRUE(near(atDesign(img, tileAt(7)), colours[7]));
  EXPECT_TRUE(near(atDesign(img, {512, 200}), {0, 0, 0}));
  EXPECT_EQ(renderer().stats().uploads, 0);
  EXPECT_EQ(renderer().stats().drawCalls, 1);
}

// A popup over a screen whose page is full takes a small page of its own for what it adds: the
// screen's pictures are not uploaded again in the frame it opens in, nor when it closes, and its page
// goes once nothing has been drawn from it for a while.
TEST_F(RenderTest, APopupOverAFullPageAddsAPageInsteadOfUploadingTheScreenAgain) {
  std::vector<Rgba> colours;
  for (int i = 0; i < 4; ++i) {
    colours.push_back({40 + 50 * i, 200 - 40 * i, 120});
    addPicture("tile" + std::to_string(i) + ".png", nearlySolidImage(120, 120, colours.back()));
  }
  constexpr Rgba box{230, 90, 20};
  addPicture("popup.png", nearlySolidImage(100, 60, box));
  const auto tileAt = [](int i) { return Vec2{150.0f + 240.0f * static_cast<float>(i), 500}; };
  constexpr Vec2 boxAt{512, 250};
  Sprite* popup = nullptr;
  start(
      [&](Layer* l) {
        for (int i = 0; i < 4; ++i) addSprite(l, ("tile" + std::to_string(i) + ".png").c_str(), tileAt(i));
        popup = addSprite(l, "popup.png", boxAt, 1);
        popup->setVisible(false);
      },
      {1024, 768}, RendererOptions{.pageSize = 512, .maxPages = 8});
  capture();
  // A row of four tiles, and an eighth more room: the popup's picture does not fit beside them.
  ASSERT_EQ(renderer().stats().pages, 1);
  const long long screenBytes = renderer().stats().textureBytes;

  popup->setVisible(true);
  Image img = capture();
  EXPECT_EQ(renderer().stats().uploads, 1) << "only the popup's picture is uploaded";
  EXPECT_EQ(renderer().stats().pages, 2);
  EXPECT_LT(renderer().stats().textureBytes - screenBytes, screenBytes / 2) << "a page made for the popup alone";
  EXPECT_LE(renderer().stats().drawCalls, 2);
  EXPECT_TRUE(near(atDesign(img, boxAt), box));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(near(atDesign(img, tileAt(i)), colours[static_cast<std::size_t>(i)])) << i;

  popup->setVisible(false);
  int uploads = 0;
  for (int i = 0; i < 150; ++i) {
    img = capture();
    uploads += renderer().stats().uploads;
  }
  EXPECT_EQ(uploads, 0) << "the screen's pictures stay where they are";
  EXPECT_EQ(renderer().stats().pages, 1) << "the popup's page is freed once idle";
  EXPECT_EQ(renderer().stats().textureBytes, screenBytes);
  EXPECT_TRUE(near(atDesign(img, boxAt), {0, 0, 0}));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(near(atDesign(img, tileAt(i)), colours[static_cast<std::size_t>(i)])) << i;
}

// A program that cannot be made says why: the shader that did not compile, named, with the driver's
// log of it, or, where both compiled, the link's log; one that can be made says nothing.
TEST_F(RenderTest, AProgramThatCannotBeMadeNamesTheShaderAndGivesItsLog) {
  start([](Layer*) {});
  const char* vertex = "attribute vec2 aPos;\nvarying vec4 vColor;\n"
                       "void main() { vColor = vec4(1.0); gl_Position = vec4(aPos, 0.0, 1.0); }\n";
  const char* fragment = "precision mediump float;\nvarying vec4 vColor;\nvoid main() { gl_FragColor = vColor; }\n";
  struct Case {
    const char* vertex;
    const char* fragment;
    const char* says;  // how the error starts; empty: the program is made
    const char* names;  // what the driver's log must mention
  } cases[] = {
      {vertex, fragment, "", ""},
      {"void main() { gl_Position = undeclaredCorner; }\n", fragment, "the test vertex shader does not compile: ",
       "undeclaredCorner"},
      {vertex, "precision mediump float;\nvoid main() { gl_FragColor = undeclaredInk; }\n",
       "the test fragment shader does not compile: ", "undeclaredInk"},
      // Both compile; the fragment shader reads a varying the vertex shader never declares.
      {vertex, "precision mediump float;\nvarying vec4 vMissing;\nvoid main() { gl_FragColor = vMissing; }\n",
       "the test shader program does not link: ", "vMissing"},
  };
  for (const Case& c : cases) {
    std::string error;
    const unsigned program = linkProgram("test", c.vertex, c.fragment, {"aPos"}, &error);
    if (!*c.says) {
      EXPECT_NE(program, 0u);
      EXPECT_EQ(error, "");
      glDeleteProgram(program);
      continue;
    }
    EXPECT_EQ(program, 0u) << c.says;
    EXPECT_TRUE(error.starts_with(c.says)) << error;
    EXPECT_NE(error.find(c.names), std::string::npos) << error;
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A picture that cannot be read is drawn as nothing; the rest of the frame is unharmed.
TEST_F(RenderTest, MissingPictureDrawsNothing) {
  addPicture("white.png", solidImage(100, 100, {255, 255, 255}));
  std::ofstream(assetDir() + "/broken.png") << "not a png";
  start([](Layer* l) {
    addSprite(l, "broken.png", {300, 384});
    addSprite(l, "nowhere.png", {500, 384});
    addSprite(l, "white.png", {700, 384});
  });
  const Image img = capture();
  EXPECT_TRUE(near(atDesign(img, {300, 384}), {0, 0, 0}));
  EXPECT_TRUE(near(atDesign(img, {700, 384}), {255, 255, 255}));
}

// A picture with soft edges and a gradient, painted here so the reference depends on nothing else.
Image paintedImage(int w, int h, Rgba from, Rgba to, float radius) {
  Image img = solidImage(w, h, from);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &img.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      const float t = static_cast<float>(y) / static_cast<float>(h - 1);
      p[0] = static_cast<unsigned char>(static_cast<float>(from.r) + (static_cast<float>(to.r - from.r)) * t);
      p[1] = static_cast<unsigned char>(static_cast<float>(from.g) + (static_cast<float>(to.g - from.g)) * t);
      p[2] = static_cast<unsigned char>(static_cast<float>(from.b) + (static_cast<float>(to.b - from.b)) * t);
      // Rounded corners: distance outside the inner rectangle fades the alpha over one pixel.
      const float cx = std::clamp(static_cast<float>(x) + 0.5f, radius, static_cast<float>(w) - radius);
      const float cy = std::clamp(static_cast<float>(y) + 0.5f, radius, static_cast<float>(h) - radius);
      const float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
      p[3] = static_cast<unsigned char>(255 * std::clamp(radius - d, 0.0f, 1.0f));
    }
  }
  return img;
}

// Pixels kept elsewhere (the browser page's decoded copy), given as rows to copy out a band at a time,
// draw exactly as the same picture read from its file: opaque or not (premultiplied band by band),
// said to be opaque, larger than a band, and of one colour (a block then). Each pair is drawn
// magnified side by side, so the padding copied from the bands' edges is sampled too. A source that
// loses them is logged, by the picture's name, and only that picture goes undrawn.
TEST_F(RenderTest, PicturesGivenByRowsDrawAsTheirFilesDo) {
  Image photo = paintedImage(300, 200, {200, 40, 10}, {20, 90, 250}, 0.5f);
  for (std::size_t i = 0; i < photo.rgba.size(); i += 4) {
    photo.rgba[i + 1] = static_cast<unsigned char>(i * 37 % 251);
    photo.rgba[i + 3] = 255;
  }
  Image big = paintedImage(400, 700, {240, 240, 60}, {30, 10, 120}, 40);  // 1.1 MB: two bands
  struct Case {
    const char* name;
    Image picture;
    bool saidOpaque;
    float scale;
  };
  const Case cases[] = {
      {"opaque, said so", photo, true, 1.5f},
      {"opaque, not said", photo, false, 1.5f},
      {"soft edges", paintedImage(300, 200, {250, 250, 250}, {180, 190, 220}, 30), false, 1.5f},
      {"larger than a band", big, false, 1.05f},
      {"one colour", solidImage(400, 300, {30, 60, 200, 140}), false, 1.2f},
  };
  std::map<std::string, const Case*, std::less<>> byRows;
  std::vector<int> bandRows;  // rows asked for at a time
  start([&](Layer*) {
    Pictures::DecodedSource source;
    source.size = [&](std::string_view file) -> std::optional<ImageSize> {
      const auto it = byRows.find(file);
      if (it == byRows.end() && file != "gone.png") return std::nullopt;
      return file == "gone.png" ? ImageSize{64, 64} : ImageSize{it->second->picture.width, it->second->picture.height};
    };
    source.take = [&](std::string_view file) -> std::optional<Image> {
      Image img;
      if (file == "gone.png") {
        img.width = img.height = 64;
        img.rows = [](int, int, unsigned char*) { return false; };
        return img;
      }
      const auto it = byRows.find(file);
      if (it == byRows.end()) return std::nullopt;
      const Image& held = it->second->picture;
      img.width = held.width;
      img.height = held.height;
      img.opaque = it->second->saidOpaque;
      img.rows = [&held, &bandRows](int first, int count, unsigned char* dest) {
        bandRows.push_back(count);
        const std::size_t stride = static_cast<std::size_t>(held.width) * 4;
        std::memcpy(dest, held.rgba.data() + first * stride, count * stride);
        return true;
      };
      return img;
    };
    eng().pictures().setDecodedSource(std::move(source));
  }, {1024, 768});
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.name);
    const std::string file = "file" + std::to_string(k) + ".png", rows = "rows" + std::to_string(k) + ".png";
    addPicture(file, c.picture);
    byRows[rows] = &c;
    bandRows.clear();
    Scene* scene = Scene::create();
    Layer* layer = Layer::create();
    scene->addChild(layer);
    addSprite(layer, file.c_str(), {256, 384})->setScale(c.scale);
    addSprite(layer, rows.c_str(), {768, 384})->setScale(c.scale);
    eng().replaceScene(scene);
    command("frames 1");
    const Image frame = capture();
    ASSERT_EQ(frame.width, 1024);
    long long differing = 0;
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < 512; ++x) {
        if (std::memcmp(&frame.rgba[(static_cast<std::size_t>(y) * 1024 + x) * 4],
                        &frame.rgba[(static_cast<std::size_t>(y) * 1024 + x + 512) * 4], 4) != 0) {
          ++differing;
        }
      }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(near(atDesign(frame, {256, 384}), atDesign(frame, {768, 384}), 0));
    ASSERT_FALSE(bandRows.empty());
    for (const int n : bandRows) EXPECT_LE(static_cast<std::size_t>(n) * c.picture.width * 4, std::size_t{1} << 20);
  }
  EXPECT_FALSE(logged("could not be had"));

  addPicture("white.png", solidImage(100, 100, {255, 255, 255}));
  Scene* scene = Scene::create();
  Layer* layer = Layer::create();
  scene->addChild(layer);
  addSprite(layer, "gone.png", {300, 384})->setScale(3);
  addSprite(layer, "white.png", {700, 384});
  eng().replaceScene(scene);
  command("frames 1");
  const Image frame = capture();
  EXPECT_TRUE(near(atDesign(frame, {300, 384}), {0, 0, 0}));
  EXPECT_TRUE(near(atDesign(frame, {700, 384}), {255, 255, 255}));
  // (The log comes back as JSON, its quotes escaped.)
  EXPECT_TRUE(logged(R"(Renderer: the pixels of picture \"gone.png\" could not be had as it was uploaded)"));
}

// A first frame's atlas page made ahead, from its list alone, before any picture's pixels are asked
// for (as the browser does while the splash's package comes), and the frame then drawn: the same
// picture, page and uploads as the frame drawn with no page made ahead.
TEST_F(RenderTest, AFirstFramesPageMadeAheadDrawsAsOneMadeInTheFrame) {
  addPicture("ramp.png", rampImage(640, 480));
  addPicture("white.png", solidImage(64, 64, {255, 255, 255}));
  int taken = 0;
  start([&](Layer* l) {
    Pictures::DecodedSource counting;
    counting.take = [&](std::string_view) -> std::optional<Image> {
      ++taken;
      return std::nullopt;
    };
    eng().pictures().setDecodedSource(std::move(counting));
    addSprite(l, "ramp.png", {400, 400})->setScale(1.3f);
    addSprite(l, "white.png", {800, 200});
    Label* t = Label::createWithSystemFont("Made ahead", "Arial", 30, {400, 60}, HAlign::Left, VAlign::Center);
    t->setPosition({700, 600});
    l->addChild(t, 1);
  }, {1136, 640});
  DrawList list;
  eng().buildDrawList(list);
  TestFramebuffer target(1136, 640);
  const auto draw = [&](bool ahead, RenderStats* stats) {
    GlesRenderer renderer(eng().pictures());
    std::string error;
    EXPECT_TRUE(renderer.init(&error)) << error;
    target.bind();
    taken = 0;
    if (ahead) {
      EXPECT_TRUE(renderer.prepare(list, 1136, 640)) << "a page made ahead";
      EXPECT_EQ(taken, 0) << "no pixels asked for ahead";
    }
    renderer.render(list, 1136, 640);
    EXPECT_EQ(taken, 2);
    *stats = renderer.stats();
    EXPECT_FALSE(renderer.prepare(list, 1136, 640)) << "nothing to make ahead with a page alive";
    return renderer.readPixels(1136, 640);
  };
  RenderStats inFrame, ahead;
  const Image plain = draw(false, &inFrame), prepared = draw(true, &ahead);
  EXPECT_EQ(ahead.pages, 1);
  EXPECT_EQ(ahead.pages, inFrame.pages);
  EXPECT_EQ(ahead.uploads, inFrame.uploads);
  EXPECT_EQ(ahead.textureBytes, inFrame.textureBytes);
  EXPECT_EQ(differingPixels(plain, prepared), 0u);
}

// A small screen in the game's manner (background, panels, buttons, text in both fonts with curly
// quotes and dashes, shrink, tint, a half-faded panel and an additive glow), against its reference.
TEST_F(RenderTest, TestSceneMatchesItsReference) {
  addPicture("bg.png", paintedImage(1024, 768, {10, 30, 90}, {0, 120, 160}, 0.5f));
  addPicture("panel.png", paintedImage(860, 170, {250, 250, 250}, {180, 190, 220}, 30));
  addPicture("answer.png", paintedImage(448, 80, {255, 200, 40}, {200, 120, 0}, 38));
  addPicture("glow.png", paintedImage(120, 120, {255, 255, 255}, {255, 255, 255}, 60));
  start([](Layer* l) {
    addSprite(l, "bg.png", {512, 384}, -1);
    Sprite* panel = addSprite(l, "panel.png", {512, 560});
    panel->setScale(1.0f, 1.2f);
    Label* q = Label::createWithTTF("Who hit the first ball of the 1877 Test – and who ‘caught’ it?", "Cricket.ttf",
                                    34, {800, 180}, HAlign::Center, VAlign::Center);
    q->setOverflowShrink(true);
    q->setTextColor({20, 20, 60, 255});
    q->setPosition({512, 560});
    l->addChild(q, 1);
    const char* answers[] = {"A: “Charles Bannerman”", "B: Alfred Shaw — bowled", "C: Dave Gregory",
                             "D: Allan’s brother"};
    for (int i = 0; i < 4; ++i) {
      const Vec2 at{i % 2 ? 752.0f : 272.0f, i < 2 ? 330.0f : 210.0f};
      Sprite* a = addSprite(l, "answer.png", at);
      if (i == 2) a->setColor({120, 255, 120});
      if (i == 3) a->setOpacity(128);
      Label* t = Label::createWithSystemFont(answers[i], "Arial", 26, {400, 60}, HAlign::Left, VAlign::Center);
      t->setPosition(at);
      l->addChild(t, 1);
    }
    Sprite* glow = addSprite(l, "glow.png", {900, 100}, 2);
    glow->setColor({255, 120, 0});
    glow->setBlend(Blend::Additive);
    Sprite* glow2 = addSprite(l, "glow.png", {960, 100}, 2);
    glow2->setColor({0, 120, 255});
    glow2->setBlend(Blend::Additive);
  });
  EXPECT_TRUE(matchesReference("test_scene", capture(), {.threshold = 24, .maxShare = 0.002}));
}


// A picture of one colour all over (a screen-sized veil) takes only a small block of an atlas page,
// and draws pixel for pixel as the same picture kept whole does: scaled, half transparent, over a
// gradient. The whole one differs from it in its top-left pixel only, so the frames may differ only
// where that pixel lands.
TEST_F(RenderTest, APictureOfOneColourTakesABlockAndDrawsAsTheWholeWould) {
  constexpr Rgba veil{30, 60, 200, 140};
  addPicture("ground.png", paintedImage(256, 192, {10, 30, 90}, {240, 200, 40}, 0.5f));
  addPicture("veil.png", solidImage(600, 400, veil));
  addPicture("whole.png", nearlySolidImage(600, 400, veil));
  constexpr Vec2 centre{503.3f, 377.7f};
  constexpr float scale = 1.37f;
  const auto build = [&](Layer* l, const char* picture) {
    addSprite(l, "ground.png", {512, 384}, -1)->setScale(4);
    Sprite* s = addSprite(l, picture, centre);
    s->setScale(scale);
    return s;
  };
  // The veil comes onto a screen whose page was made for the ground alone: it finds room there.
  Sprite* shown = nullptr;
  start([&](Layer* l) {
    shown = build(l, "veil.png");
    shown->setVisible(false);
  });
  capture();
  const long long groundOnly = renderer().stats().textureBytes;
  shown->setVisible(true);
  const Image fromBlock = capture();
  EXPECT_EQ(renderer().stats().textureBytes, groundOnly) << "the veil took a block of the ground's page";
  Scene* next = Scene::create();
  Layer* layer = Layer::create();
  next->addChild(layer);
  build(layer, "whole.png");
  eng().replaceScene(next);
  command("frames 1");
  const Image fromWhole = capture();
  EXPECT_GT(renderer().stats().textureBytes, groundOnly) << "the other picture is kept whole";
  ASSERT_EQ(fromBlock.width, fromWhole.width);
  ASSERT_EQ(fromBlock.height, fromWhole.height);
  // Where the whole picture's odd top-left pixel lands, with the filter's reach around it.
  const float sx = static_cast<float>(fromBlock.width) / 1024, sy = static_cast<float>(fromBlock.height) / 768;
  const float cornerX = (centre.x - 300 * scale) * sx, cornerY = (768 - (centre.y + 200 * scale)) * sy;
  long long differing = 0, beside = 0;
  for (int y = 0; y < fromBlock.height; ++y) {
    for (int x = 0; x < fromBlock.width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * fromBlock.width + x) * 4;
      if (std::memcmp(&fromBlock.rgba[i], &fromWhole.rgba[i], 4) == 0) continue;
      ++differing;
      if (std::abs(static_cast<float>(x) - cornerX) > 4 || std::abs(static_cast<float>(y) - cornerY) > 4) ++beside;
    }
  }
  EXPECT_EQ(beside, 0) << differing << " pixels differ, " << beside << " away from the odd pixel";
  EXPECT_TRUE(near(atDesign(fromBlock, centre), atDesign(fromWhole, centre), 0));
}

}  // namespace
}  // namespace hz::test
