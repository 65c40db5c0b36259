#include "platform/web/web.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <GLES2/gl2.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "engine/action.h"
#include "engine/assets.h"
#include "engine/automation.h"
#include "engine/engine.h"
#include "engine/frame.h"
#include "engine/json.h"
#include "engine/keys.h"
#include "engine/log.h"
#include "engine/pictures.h"
#include "engine/redraw.h"
#include "engine/window.h"
#include "platform/gles2/presenter.h"
#include "platform/runner/runner.h"
#include "platform/web/web_services.h"

extern "C" {
// Implemented in howzat_web.js.
void howzat_page_log(const char* line);
void howzat_page_started(double navigationToFirstFrameMs);
std::uint32_t howzat_page_random();
double howzat_page_assets_arrived(const char* group);
void howzat_page_canvas_origin(double* xy);
void howzat_page_mirror(const char* json);
void howzat_page_say(const char* text);
int howzat_page_picture_size(const char* path, int* wh);
int howzat_page_decoded_picture(const char* path, int* wh);
int howzat_page_copy_picture_part(const char* path, std::size_t at, std::size_t count, unsigned char* dest);
int howzat_page_take_context(const EmscriptenWebGLContextAttributes* attrs);
void howzat_page_next_task(void (*fn)(void*), void* arg);
void howzat_page_after(const char* promise, void (*fn)(void*), void* arg);
}

namespace hz {

namespace {
constexpr const char* kCanvas = "#canvas";
}  // namespace

// Lifecycle -------------------------------------------------------------------------------------

void WebLifecycle::update() {
  const bool background = hidden_ || portrait_;
  if (background == background_) return;
  background_ = background;
  if (background) {
    app_.enteredBackground();
  } else {
    app_.enteringForeground();
  }
  engine().controls().changed();  // game code ran
}

// The page --------------------------------------------------------------------------------------

namespace {

class WebPlatform {
 public:
  explicit WebPlatform(std::unique_ptr<Application> app) : runner_(std::move(app)), lifecycle_(runner_.app()) {}

  // Starts the game in short tasks, one after another and after the program's own, so the page is
  // not held up long by any: the WebGL context, the engine, the renderer (its shaders), the game's
  // launch (while the page still fetches the splash's package, which it asks for after the program;
  // the launch also makes the first frame's atlas page and writes the mirror), then, once the package
  // is in and its pictures decoded, the first frame, drawn at once in the task that finds them so
  // (its renderer uploads the splash from the page's pixels). A step that fails logs why and the
  // rest do not run.
  void start();
  bool started() const { return started_; }
  std::string command(const char* line) {
    catchUp();
    std::string reply = engine().automation().execute(line);
    wakeIfChanged();
    return reply;
  }
  void back() {
    engine().events().keyPressed(kKeyBack);
    engine().events().keyReleased(kKeyBack);
    wake();
  }
  // Something may have changed (input, the page): a frame as soon as the browser gives one.
  void wake();
  // The accessible mirror's button for the control was activated, or took the browser's focus.
  bool tapControl(const char* id) {
    const bool tapped = engine().controls().tap(id);
    wake();
    return tapped;
  }
  void focusControl(const char* id) {
    engine().keys().focus(id);
    wake();
  }

 private:
  // The canvas's CSS size, and the drawable size it needs at the device pixel ratio.
  void measure(Size* css, Size* drawable) const;
  void resize();
  void sizeChanged();
  void sizeCanvas(Size drawable);
  // A point in canvas CSS pixels to design units.
  Vec2 design(double x, double y) const {
    return map_.toDesign({static_cast<float>(x), static_cast<float>(y)}, runner_.engine().designSize());
  }
  Engine& engine() { return runner_.engine(); }
  void frame(double nowMs);
  // After a frame: the next when the game needs it, or none until something wakes the loop.
  void sleep();
  // Before a protocol command: a sleeping loop plays the time it slept now, so the command sees the
  // game as a running loop would (its clock included).
  void catchUp();
  // After a protocol command: a frame if it changed the picture or brought the next change nearer
  // (a command that only reads, as the tests' polling does, leaves the loop asleep).
  void wakeIfChanged();
  // Hands the page the screen's texts and controls when they changed (its accessible mirror), and
  // what is to be said in its live region.
  void publishMirror();
  void writeMirror(const std::string& focus, bool ring);
  void installCallbacks();
  // Makes the renderer anew (on a restored context too); false (and logged) when it cannot.
  bool makeRenderer();
  // The steps of start(); each false (and logged) when it fails.
  bool makeContext();
  bool makeEngine();
  bool makePresenter();
  bool launch();
  bool begin();
  static void nextStartStep(void* self);
  // A picture the page decoded, its pixels left in the page and copied out a band of rows at a time
  // as the renderer uploads them; nullopt for one it has none of.
  std::optional<Image> fromPage(std::string_view file) const;

  static EM_BOOL onFrame(double nowMs, void* self);
  static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* self);
  static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* self);
  static EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* self);
  static EM_BOOL onVisibility(int type, const EmscriptenVisibilityChangeEvent* e, void* self);
  static EM_BOOL onResize(int type, const EmscriptenUiEvent* e, void* self);

  Runner runner_;
  std::unique_ptr<Presenter> presenter_;
  std::unique_ptr<TouchMap> touches_;
  std::unique_ptr<FrameStep> step_;
  WebLifecycle lifecycle_;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
  WindowMap map_;
  Size css_{0, 0}, drawable_{0, 0};
  std::string mirrorSent_;
  // What the last mirror was written from.
  std::uint64_t mirrorRevision_ = 0;
  std::string mirrorFocus_;
  bool mirrorRing_ = false;
  int timescale_ = 1;
  // The animation frame asked for, and the timeout that will ask for one (0: none).
  long frameRequest_ = 0, wakeTimeout_ = 0;
  // The time the last frame played the game up to, when it ended, and when the loop is to wake
  // (page clock, ms; infinite: never).
  double lastTickMs_ = 0, lastFrameEndMs_ = 0, wakeAtMs_ = kNever;
  // The frame asked for was asked by the timeout, at wakeAtMs_.
  bool timedWake_ = false;
  DrawList scratch_;
  bool contextLost_ = false;
  // Set by the events after which the canvas's size may differ (the window's resize, which turning
  // the phone and full screen fire too, and the page shown again): the next frame reads it.
  bool sizeMayHaveChanged_ = true;
  bool started_ = false;
  int startStep_ = 0;
};

WebPlatform* g_platform = nullptr;

void WebPlatform::measure(Size* css, Size* drawable) const {
  double w = 0, h = 0;
  emscripten_get_element_css_size(kCanvas, &w, &h);
  const double ratio = emscripten_get_device_pixel_ratio();
  *css = {static_cast<float>(w), static_cast<float>(h)};
  *drawable = {static_cast<float>(std::max(1.0, std::round(w * ratio))),
               static_cast<float>(std::max(1.0, std::round(h * ratio)))};
}

void WebPlatform::sizeCanvas(Size drawable) {
  // Giving a canvas a size, even the one it has, makes its drawing buffer anew: only when it differs.
  int w = 0, h = 0;
  emscripten_get_canvas_element_size(kCanvas, &w, &h);
  if (w != static_cast<int>(drawable.width) || h != static_cast<int>(drawable.height)) {
    emscripten_set_canvas_element_size(kCanvas, static_cast<int>(drawable.width), static_cast<int>(drawable.height));
  }
}

void WebPlatform::resize() {
  // Reading the canvas's size makes the browser lay the page out: it is read only after an event
  // that can change it, not every frame.
  if (!sizeMayHaveChanged_) return;
  Size css, drawable;
  measure(&css, &drawable);
  // Held in portrait the page shows its rotate overlay; the game keeps its landscape drawable.
  lifecycle_.setPortrait(css.height > css.width);
  if (lifecycle_.inBackground() && step_->frames() > 0) return;  // read again once shown
  sizeMayHaveChanged_ = false;
  if (css.width == css_.width && css.height == css_.height && drawable.width == drawable_.width &&
      drawable.height == drawable_.height) {
    return;
  }
  css_ = css;
  drawable_ = drawable;
  sizeCanvas(drawable);
  engine().setFrameSize(drawable);
  // A canvas given a new size is cleared.
  step_->invalidate();
  map_ = WindowMap(css);
}

void WebPlatform::start() {
  // Not in the task that runs the program (the runtime's start and the first package's install).
  startStep_ = 0;
  howzat_page_next_task(&WebPlatform::nextStartStep, this);
}

void WebPlatform::nextStartStep(void* self) {
  auto* p = static_cast<WebPlatform*>(self);
  const int step = p->startStep_++;
  bool (WebPlatform::*const steps[])() = {&WebPlatform::makeContext, &WebPlatform::makeEngine,
                                          &WebPlatform::makePresenter, &WebPlatform::launch,
                                          &WebPlatform::begin};
  if (!(p->*steps[step])()) {
    log("The game could not start in this browser");
    return;
  }
  if (p->startStep_ >= static_cast<int>(std::size(steps))) return;
  // The first frame needs the splash's package, in and decoded; the steps before it do without (the
  // launch sizes the splash's picture from the page's package table).
  if (steps[p->startStep_] == &WebPlatform::begin) {
    howzat_page_after("howzatFirstReady", &WebPlatform::nextStartStep, self);
  } else {
    howzat_page_next_task(&WebPlatform::nextStartStep, self);
  }
}

bool WebPlatform::makeContext() {
  // The browser's console is where a player may look: no debug lines there in a release build.
  setLogSink([](LogLevel level, std::string_view line) {
    if (level == LogLevel::Warning || showsDebugLines()) howzat_page_log(std::string(line).c_str());
  });

  // The drawing buffer at its size from the start: a canvas given a size after its context is made
  // makes its buffer again.
  Size css, drawable;
  measure(&css, &drawable);
  sizeCanvas(drawable);

  const PixelFormat format = runner_.pixelFormat();
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.alpha = EM_FALSE;  // an opaque canvas: the game covers it and clears to black
  attrs.depth = format.depth > 0;
  attrs.stencil = format.stencil > 0;
  attrs.antialias = format.samples > 0;
  attrs.premultipliedAlpha = EM_TRUE;
  // The canvas keeps its picture after it is shown, so a changed frame is drawn only where it changed.
  attrs.preserveDrawingBuffer = EM_TRUE;
  // The renderer uses plain WebGL 1: no extension is turned on (turning on every one the browser
  // has is a long wait at start-up).
  attrs.enableExtensionsByDefault = EM_FALSE;
  attrs.majorVersion = 1;
  attrs.minorVersion = 0;
  // The page made a context as the program downloaded (howzat_web.js): the request below returns
  // that one if it has these attributes; if not, the page has put a fresh canvas in place for it.
  if (!howzat_page_take_context(&attrs)) {
    sizeCanvas(drawable);
    debugLog("Display: making the WebGL context now");
  }
  context_ = emscripten_webgl_create_context(kCanvas, &attrs);
  if (context_ <= 0) {
    log("Display: the browser gives no WebGL context for the canvas (error %d)", static_cast<int>(context_));
    return false;
  }
  emscripten_webgl_make_context_current(context_);
  return true;
}

bool WebPlatform::makeEngine() {
  EngineConfig config;
  config.assetRoot = "assets";
  // The design space is chosen at launch from the frame's shape, and the game is landscape only:
  // a page opened in portrait starts with the landscape frame of the same screen.
  Size css, drawable;
  measure(&css, &drawable);
  config.frameSize = drawable.width >= drawable.height ? drawable : Size{drawable.height, drawable.width};
  config.audio = std::make_unique<WebAudio>(config.assetRoot);
  config.host = std::make_unique<WebHost>();
  // Stored under the same name as on the desktop: the data folder's settings.txt.
  config.settings = std::make_unique<LocalStorageSettings>(runner_.description().dataFolder + "/settings.txt");
  config.random = [] { return howzat_page_random(); };
  Engine& e = runner_.start(std::move(config));
  e.assets().setProgressSource(
      [](std::string_view group) { return howzat_page_assets_arrived(std::string(group).c_str()); });
  // The page decodes each package's pictures as it arrives, with the browser's decoders and off the
  // main thread, and keeps them: the game copies them each time it needs a picture's pixels (its
  // first draw, and again after the renderer's atlases were repacked).
  Pictures::DecodedSource decoded;
  decoded.size = [root = e.assets().root()](std::string_view file) -> std::optional<ImageSize> {
    int wh[2] = {0, 0};
    if (!howzat_page_picture_size((root + "/" + std::string(file)).c_str(), wh)) return std::nullopt;
    return ImageSize{wh[0], wh[1]};
  };
  decoded.take = [this](std::string_view file) { return fromPage(file); };
  e.pictures().setDecodedSource(std::move(decoded));
  touches_ = std::make_unique<TouchMap>(e.events());
  step_ = std::make_unique<FrameStep>(e);

  Automation& a = e.automation();
  a.setLogEcho(true);
  a.startRecording();
  a.setFrameRunner([this] {
    engine().tick(1.0 / 60);
    step_->draw();
  });
  a.addCommand("timescale", Automation::Changes, [this](const std::vector<std::string>& args, JsonWriter& out) {
    int n = 0;
    const std::string& s = args.size() == 2 ? args[1] : std::string();
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (args.size() != 2 || ec != std::errc() || p != s.data() + s.size() || n < 1 || n > 16) {
      throw Automation::CommandError{"usage: timescale N (1 to 16 engine frames per animation frame)"};
    }
    timescale_ = n;
    out.key("timescale").value(n);
  });
  return true;
}

std::optional<Image> WebPlatform::fromPage(std::string_view file) const {
  std::string path = runner_.engine().assets().root() + "/" + std::string(file);
  int wh[2] = {0, 0};
  const int decoded = howzat_page_decoded_picture(path.c_str(), wh);
  if (decoded == 0) return std::nullopt;
  Image img;
  img.width = wh[0];
  img.height = wh[1];
  img.opaque = decoded == 2;
  const std::size_t stride = static_cast<std::size_t>(wh[0]) * 4;
  img.rows = [path = std::move(path), stride](int first, int count, unsigned char* dest) {
    return howzat_page_copy_picture_part(path.c_str(), static_cast<std::size_t>(first) * stride,
                                         static_cast<std::size_t>(count) * stride, dest) != 0;
  };
  return img;
}

bool WebPlatform::makePresenter() {
  Engine& e = engine();
  // The canvas keeps its picture (preserveDrawingBuffer): a changed frame is drawn only where it
  // differs from it.
  presenter_ = std::make_unique<Presenter>(e.pictures(), Surface::KeepsPicture);
  if (!makeRenderer()) return false;
  runner_.addRenderStats([this]() -> const RenderStats& { return presenter_->stats(); }, step_->redraw());
  return true;
}

bool WebPlatform::launch() {
  if (!runner_.launch()) return false;
  installCallbacks();
  resize();
  // What the first frame does before it needs the splash's pixels is done now, while the package
  // comes: the splash's place in a new atlas page, and the accessible mirror of the screen.
  engine().buildDrawList(scratch_);
  presenter_->prepare(scratch_, drawable_);
  publishMirror();
  return true;
}

bool WebPlatform::begin() {
  started_ = true;
  // The first frame is drawn at once, in this task: in an animation frame its work (the splash's
  // upload) would follow the wait for the display's next refresh, where now that wait follows it.
  frame(emscripten_get_now());
  return true;
}

void WebPlatform::installCallbacks() {
  emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, &WebPlatform::onTouch);
  emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, &WebPlatform::onTouch);
  emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, &WebPlatform::onTouch);
  emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, &WebPlatform::onTouch);
  emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, &WebPlatform::onMouse);
  // Moves and the release are followed outside the canvas too, so a drag off its edge still ends.
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebPlatform::onMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebPlatform::onMouse);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebPlatform::onKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebPlatform::onKey);
  emscripten_set_visibilitychange_callback(this, EM_TRUE, &WebPlatform::onVisibility);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &WebPlatform::onResize);
  emscripten_set_webglcontextlost_callback(kCanvas, this, EM_TRUE,
                                           [](int, const void*, void* self) -> EM_BOOL {
                                             static_cast<WebPlatform*>(self)->contextLost_ = true;
                                             log("Display: the WebGL context was lost; drawing stops");
                                             return EM_TRUE;
                                           });
  // A restored context has none of the renderer's textures, buffers or shaders: the renderer is made
  // again (pictures are decoded again as they are drawn) and the next frame is drawn whatever it shows.
  emscripten_set_webglcontextrestored_callback(kCanvas, this, EM_TRUE,
                                               [](int, const void*, void* self) -> EM_BOOL {
                                                 auto* p = static_cast<WebPlatform*>(self);
                                                 if (p->makeRenderer()) {
                                                   p->contextLost_ = false;
                                                   p->step_->invalidate();
                                                   log("Display: the WebGL context was restored; drawing goes on");
                                                 }
                                                 p->wake();
                                                 return EM_TRUE;
                                               });
  EmscriptenVisibilityChangeEvent v;
  if (emscripten_get_visibility_status(&v) == EMSCRIPTEN_RESULT_SUCCESS) lifecycle_.setHidden(v.hidden);
}

void WebPlatform::wake() {
  if (!started_ || frameRequest_ != 0) return;
  if (wakeTimeout_ != 0) {
    emscripten_clear_timeout(wakeTimeout_);
    wakeTimeout_ = 0;
  }
  frameRequest_ = emscripten_request_animation_frame(&WebPlatform::onFrame, this);
}

void WebPlatform::catchUp() {
  // Within a frame interval of the last frame, the game is as up to date as a running loop's.
  const double now = emscripten_get_now();
  if (!started_ || frameRequest_ != 0 || lifecycle_.inBackground()) return;
  if (now - lastFrameEndMs_ >= engine().frameInterval() * 1000) frame(now);
}

void WebPlatform::wakeIfChanged() {
  if (!started_ || frameRequest_ != 0) return;
  engine().buildDrawList(scratch_);
  const double due = lastTickMs_ + engine().nextFrameIn() / timescale_ * 1000;
  if (!sameDrawList(scratch_, step_->redraw().shown()) || due < wakeAtMs_) wake();
}

void WebPlatform::sleep() {
  wakeAtMs_ = kNever;
  if (wakeTimeout_ != 0) {
    emscripten_clear_timeout(wakeTimeout_);
    wakeTimeout_ = 0;
  }
  if (lifecycle_.inBackground()) return;  // until the page is shown or turned back
  const double wait = step_->sleep();
  if (wait <= engine().frameInterval()) {
    wake();
  } else if (wait < kNever) {
    wakeAtMs_ = lastTickMs_ + wait * 1000;
    // The timeout asks for the animation frame in which the change is drawn.
    wakeTimeout_ = emscripten_set_timeout(
        [](void* self) {
          auto* p = static_cast<WebPlatform*>(self);
          p->wakeTimeout_ = 0;
          p->timedWake_ = true;
          p->wake();
        },
        std::max(0.0, wakeAtMs_ - emscripten_get_now()), this);
  }
}

void WebPlatform::frame(double nowMs) {
  frameRequest_ = 0;
  // The frame the timeout asked for plays the game up to the time planned at least: after a quiet
  // spell the browser may give its first animation frame the time of the display's refresh before
  // the request, which would play the sleep a little short and leave the change it slept until to
  // one more frame.
  if (std::exchange(timedWake_, false)) nowMs = std::max(nowMs, wakeAtMs_);
  lastTickMs_ = nowMs;
  resize();
  if (lifecycle_.inBackground()) {
    // Nothing advances while hidden, and the time away is not played on return.
    step_->restart();
    return;
  }
  step_->tick(nowMs / 1000, timescale_);
  // A frame whose picture is on the canvas already leaves WebGL alone: the canvas keeps its picture,
  // and a changed one is drawn again only where it differs from it.
  const DrawList* list = step_->changed();
  if (list && !contextLost_) {
    presenter_->draw(*list, step_->redraw(), drawable_);
    step_->drawn();
  }
  publishMirror();
  if (step_->frames() == 1) howzat_page_started(emscripten_get_now());
  lastFrameEndMs_ = emscripten_get_now();
  sleep();
}

void WebPlatform::publishMirror() {
  // The mirror is written again only when what it says may have changed.
  const std::string& focus = engine().keys().focused();
  const std::uint64_t revision = engine().controls().revision();
  const bool ring = engine().keys().ringShown();
  if (revision != mirrorRevision_ || focus != mirrorFocus_ || ring != mirrorRing_) writeMirror(focus, ring);
  for (const std::string& line : engine().controls().takeAnnouncements()) howzat_page_say(line.c_str());
}

void WebPlatform::writeMirror(const std::string& focus, bool ring) {
  mirrorRevision_ = engine().controls().revision();
  mirrorFocus_ = focus;
  mirrorRing_ = ring;
  JsonWriter j;
  j.beginObject();
  j.key("focus");
  if (focus.empty()) {
    j.null();
  } else {
    j.value(focus);
  }
  j.key("ring").value(ring);
  j.key("groups").beginArray();
  for (const ControlGroup& g : engine().controls().groups()) {
    j.beginObject();
    j.key("key").value(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(g.layer)));
    j.key("dialog").value(g.dialog);
    j.key("texts").beginArray();
    for (const std::string& t : g.texts) j.value(t);
    j.endArray();
    j.key("controls").beginArray();
    for (const Control& c : g.controls) {
      if (!c.shown) continue;
      j.beginObject().key("id").value(c.id).key("name").value(c.name).key("takesTap").value(c.takesTap).endObject();
    }
    j.endArray();
    j.endObject();
  }
  j.endArray();
  j.endObject();
  if (j.str() != mirrorSent_) {
    mirrorSent_ = j.str();
    howzat_page_mirror(mirrorSent_.c_str());
  }
}

bool WebPlatform::makeRenderer() {
  std::string error;
  if (!presenter_->init(&error)) {
    log("Display: %s", error.c_str());
    return false;
  }
  return true;
}

EM_BOOL WebPlatform::onFrame(double nowMs, void* self) {
  static_cast<WebPlatform*>(self)->frame(nowMs);
  return EM_FALSE;  // one frame: the next is asked for by sleep() or wake()
}

EM_BOOL WebPlatform::onResize(int, const EmscriptenUiEvent*, void* self) {
  static_cast<WebPlatform*>(self)->sizeChanged();
  return EM_FALSE;
}

void WebPlatform::sizeChanged() {
  sizeMayHaveChanged_ = true;
  wake();
}

EM_BOOL WebPlatform::onTouch(int type, const EmscriptenTouchEvent* e, void* self) {
  auto* p = static_cast<WebPlatform*>(self);
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    const Vec2 at = p->design(t.targetX, t.targetY);
    switch (type) {
      case EMSCRIPTEN_EVENT_TOUCHSTART:
        p->touches_->began(t.identifier, at);
        break;
      case EMSCRIPTEN_EVENT_TOUCHMOVE:
        p->touches_->moved(t.identifier, at);
        break;
      case EMSCRIPTEN_EVENT_TOUCHEND:
        p->touches_->ended(t.identifier, at);
        break;
      default:
        p->touches_->cancelled(t.identifier, at);
        break;
    }
  }
  p->wake();
  // Handled: the browser makes no mouse events of these touches and does not scroll or zoom.
  return EM_TRUE;
}

EM_BOOL WebPlatform::onMouse(int type, const EmscriptenMouseEvent* e, void* self) {
  auto* p = static_cast<WebPlatform*>(self);
  if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
  // Page coordinates less the canvas's corner (the page centres it between bands).
  double origin[2] = {0, 0};
  howzat_page_canvas_origin(origin);
  const Vec2 at = p->design(e->clientX - origin[0], e->clientY - origin[1]);
  if (type != EMSCRIPTEN_EVENT_MOUSEMOVE || p->touches_->down(TouchMap::kMouse)) p->wake();
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
      p->touches_->began(TouchMap::kMouse, at);
      return EM_TRUE;
    case EMSCRIPTEN_EVENT_MOUSEMOVE:
      if (!p->touches_->down(TouchMap::kMouse)) return EM_FALSE;
      p->touches_->moved(TouchMap::kMouse, at);
      return EM_TRUE;
    case EMSCRIPTEN_EVENT_MOUSEUP:
      if (!p->touches_->down(TouchMap::kMouse)) return EM_FALSE;
      p->touches_->ended(TouchMap::kMouse, at);
      return EM_TRUE;
    default:
      return EM_FALSE;
  }
}

// The keys of the table above the game (engine/keys.h), by the event's key; none with Ctrl, Alt or
// the system key held, so the browser's own shortcuts stay.
std::optional<Key> webKey(const EmscriptenKeyboardEvent& e) {
  if (e.ctrlKey || e.altKey || e.metaKey) return std::nullopt;
  const std::string_view k = e.key;
  if (k == " ") return Key::Space;
  if (k == "Tab") return e.shiftKey ? Key::ShiftTab : Key::Tab;
  if (k == "Space" || k == "Shift+Tab") return std::nullopt;
  return keyNamed(k);
}

EM_BOOL WebPlatform::onKey(int type, const EmscriptenKeyboardEvent* e, void* self) {
  auto* p = static_cast<WebPlatform*>(self);
  const std::optional<Key> key = webKey(*e);
  if (!key) return EM_FALSE;
  // In full screen Escape leaves it first, as the browser's own Escape does (a browser that hands the
  // key to the page as well has it left here); the game does not see that one.
  EmscriptenFullscreenChangeEvent fullscreen;
  if (*key == Key::Escape && emscripten_get_fullscreen_status(&fullscreen) == EMSCRIPTEN_RESULT_SUCCESS &&
      fullscreen.isFullscreen) {
    if (type == EMSCRIPTEN_EVENT_KEYDOWN) emscripten_exit_fullscreen();
    return EM_FALSE;
  }
  if (type == EMSCRIPTEN_EVENT_KEYDOWN && !e->repeat) p->engine().keys().press(*key);
  // Taken, key down and up: Tab moves no browser focus, Enter and Space click no button.
  p->wake();
  return EM_TRUE;
}

EM_BOOL WebPlatform::onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
  auto* p = static_cast<WebPlatform*>(self);
  p->lifecycle_.setHidden(e->hidden);
  p->sizeMayHaveChanged_ = true;
  // Nothing advanced while hidden; the clock restarts so the gap is not played.
  p->step_->restart();
  p->wake();
  return EM_FALSE;
}

}  // namespace

int runWeb(std::unique_ptr<Application> app) {
  // The platform lives as long as the page: frames and the page's calls reach it after main returns.
  g_platform = new WebPlatform(std::move(app));
  g_platform->start();
  return 0;
}

}  // namespace hz

// The page's entry points (exported to JavaScript).
extern "C" {

EMSCRIPTEN_KEEPALIVE const char* howzat_command(const char* line) {
  static std::string reply;
  if (!hz::g_platform || !hz::g_platform->started()) {
    reply = R"({"ok":false,"error":"the game has not started"})";
  } else {
    reply = hz::g_platform->command(line);
  }
  return reply.c_str();
}

EMSCRIPTEN_KEEPALIVE void howzat_back() {
  if (hz::g_platform && hz::g_platform->started()) hz::g_platform->back();
}

// The page calls it when something the game may be waiting for happened (a package's bytes arrived).
EMSCRIPTEN_KEEPALIVE void howzat_wake() {
  if (hz::g_platform) hz::g_platform->wake();
}

EMSCRIPTEN_KEEPALIVE int howzat_mirror_tap(const char* id) {
  return hz::g_platform && hz::g_platform->started() && hz::g_platform->tapControl(id) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void howzat_mirror_focus(const char* id) {
  if (hz::g_platform && hz::g_platform->started()) hz::g_platform->focusControl(id);
}

}
