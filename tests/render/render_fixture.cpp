/*
 * Runs a test-built scene on the headless platform and reads back the pixels the offscreen
 * renderer drew. A fixture makes its own asset folder first; pictures are painted into it, then
 * `start` builds platform and renderer and launches, which fills the scene's layer. Calls that go
 * through the platform or renderer are valid only after `start`. Teardown runs the other way
 * round.
 */
#include "render/render_fixture.h"

#include <stdlib.h>

#include <cmath>
#include <filesystem>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/fixtures/system_fonts.h"

namespace hz::test {
namespace {

class SceneApp final : public Application {
 public:
  explicit SceneApp(std::function<void(Layer*)> build) : build_(std::move(build)) {}
  AppDescription description() const override {
    AppDescription d;
    d.systemFonts = test::systemFonts();
    return d;
  }
  bool finishedLaunching() override {
    // The view and its design size are set before `build_` runs, so the test's callback can
    // already rely on them.
    engine().createView("test").setDesignSize({1024, 768}, ResolutionPolicy::ExactFit);
    Scene* scene = Scene::create();
    Layer* layer = Layer::create();
    scene->addChild(layer);
    if (build_) build_(layer);
    engine().runWithScene(scene);
    return true;
  }

 private:
  std::function<void(Layer*)> build_;
};

}  // namespace

Image solidImage(int w, int h, Rgba c) {
  Image img;
  img.width = w;
  img.height = h;
  // Widening `w` first makes the whole product `size_t` arithmetic; 64 x 64 gives 16384 bytes.
  img.rgba.resize(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
    img.rgba[i] = static_cast<unsigned char>(c.r);
    img.rgba[i + 1] = static_cast<unsigned char>(c.g);
    img.rgba[i + 2] = static_cast<unsigned char>(c.b);
    img.rgba[i + 3] = static_cast<unsigned char>(c.a);
  }
  return img;
}

Image nearlySolidImage(int w, int h, Rgba c) {
  Image img = solidImage(w, h, c);
  // 255 is odd, so `255 - c.r` can never equal `c.r`: 200 becomes 55, and even 127 becomes 128.
  img.rgba[0] = static_cast<unsigned char>(255 - c.r);
  return img;
}

RenderTest::RenderTest() {
  previousSink_ = setLogSink([this](std::string_view l) { log_.emplace_back(l); });
  std::string dir = (std::filesystem::temp_directory_path() / "howzat-render-XXXXXX").string();
  // `mkdtemp` replaces the X's in place, so it needs the string's own writable buffer, and `dir`
  // holds the real name only afterwards.
  if (!mkdtemp(dir.data())) ADD_FAILURE() << "cannot make a folder for test assets";
  assetDir_ = dir;
  for (const char* font : {"Cricket.ttf", "LiberationSans-Regular.ttf"}) {
    std::filesystem::copy_file(std::string(HOWZAT_TEST_ASSET_DIR) + "/" + font, assetDir_ + "/" + font);
  }
}

RenderTest::~RenderTest() {
  // The renderer was built on `*platform_`, so it goes first. The log sink captures `this` and is
  // put back before `log_` is destroyed.
  renderer_.reset();
  platform_.reset();
  setLogSink(std::move(previousSink_));
  std::error_code ignored;
  std::filesystem::remove_all(assetDir_, ignored);
}

void RenderTest::addPicture(const std::string& name, const Image& img) {
  std::string error;
  ASSERT_TRUE(writePng(assetDir_ + "/" + name, img, &error)) << error;
}

void RenderTest::start(std::function<void(Layer*)> build, Size frame, RendererOptions options, std::string assets) {
  HeadlessOptions opt;
  opt.assets = assets.empty() ? assetDir_ : assets;
  opt.frame = frame;
  platform_ = std::make_unique<Headless>(opt, std::make_unique<SceneApp>(std::move(build)));
  std::string error;
  renderer_ = std::make_unique<OffscreenRenderer>(*platform_, &error, options);
  ASSERT_TRUE(renderer_->ok()) << error;
  ASSERT_TRUE(platform_->launch());
}

Rgba RenderTest::at(const Image& img, int x, int y) {
  if (x < 0 || y < 0 || x >= img.width || y >= img.height) return {-1, -1, -1, -1};
  // Rows are stored top first, four bytes a pixel: (400, 300) in an 800-wide image starts at byte
  // 961600.
  const unsigned char* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

Rgba RenderTest::atDesign(const Image& img, Vec2 design) const {
  const Vec2 px = platform_->engine().view()->toPixels(design);
  // A plain cast would turn -0.5 into pixel 0; `floor` gives -1, which `at` rejects as outside.
  return at(img, static_cast<int>(std::floor(px.x)), static_cast<int>(std::floor(px.y)));
}

bool RenderTest::logged(std::string_view needle) {
  // Once the platform runs, its automation captures the log.
  if (platform_) log_.push_back(platform_->command("log"));
  for (const auto& l : log_) {
    if (l.find(needle) != std::string::npos) return true;
  }
  return false;
}

::testing::AssertionResult near(Rgba a, Rgba e, int tol) {
  // Alpha is not compared, and the limit is inclusive: with `tol` 3, 131 matches 128 but 132 does
  // not.
  if (std::abs(a.r - e.r) <= tol && std::abs(a.g - e.g) <= tol && std::abs(a.b - e.b) <= tol) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "colour (" << a.r << "," << a.g << "," << a.b << ") is not near (" << e.r
                                       << "," << e.g << "," << e.b << ")";
}

}  // namespace hz::test
