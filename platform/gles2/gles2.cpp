#include "platform/gles2/gles2.h"

#include <GLES2/gl2.h>
#ifndef __EMSCRIPTEN__
#include <GLES3/gl3.h>  // glBlitFramebuffer, where the context is OpenGL ES 3
#endif
#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <tuple>
#include <vector>

#include "engine/font.h"
#include "engine/log.h"
#include "engine/pictures.h"
#include "engine/redraw.h"

namespace hz {
namespace {

// Gives the bound texture an empty RGBA image of the size, clamped at its edges, filtered as asked.
void allocateTexture(int width, int height, GLint filter) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
}

constexpr const char* kVertexShader = R"(
attribute vec2 aPos;
attribute vec2 aUv;
attribute vec4 aColor;
uniform vec2 uScale;
varying vec2 vUv;
varying vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos * uScale - 1.0, 0.0, 1.0);
}
)";

constexpr const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D uTexture;
varying vec2 vUv;
varying vec4 vColor;
void main() {
  gl_FragColor = texture2D(uTexture, vUv) * vColor;
}
)";

// Copies a picture of the drawable's size onto it, texel for pixel.
constexpr const char* kCopyVertexShader = R"(
attribute vec2 aPos;
void main() {
  gl_Position = vec4(aPos, 0.0, 1.0);
}
)";

constexpr const char* kCopyFragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D uPicture;
uniform vec2 uTexel;
void main() {
  gl_FragColor = texture2D(uPicture, gl_FragCoord.xy * uTexel);
}
)";

struct Vertex {
  float x, y, u, v;
  std::uint8_t color[4];
};

// Quads per draw call at most; four vertices each must stay addressable by 16-bit indices.
constexpr int kBatchQuads = 8192;
// The opaque white block every page starts with: flat-colour quads sample its centre.
constexpr int kWhiteSide = 4;
// Glyph raster sizes are rounded to this fraction of a pixel, so a label that shrinks by a hair does
// not rasterise its text again.
constexpr float kGlyphSizeStep = 0.25f;
// Pixels added all round the box a changed quad covers, for the GL's rounding of its corners.
constexpr int kReachMargin = 2;
// A page nothing has been drawn from in this many renders is freed.
constexpr std::uint64_t kIdleRenders = 120;
// A picture of one colour is kept as a block this many texels a side, padding aside.
constexpr int kUniformInside = 2;
// Pixels a platform keeps elsewhere (Image::rows) are copied out and uploaded in bands of rows of
// up to this many bytes.
constexpr std::size_t kBandBytes = std::size_t{1} << 20;
// Times in a row the atlases start again soon after the last, each leaving twice the room for what comes
// next; beyond that a page grows instead.
constexpr int kMostSoonAgain = 3;
// place()'s answer when the atlases started again with the frame being drawn, or took a page for
// what it adds.
constexpr int kRestarted = -2;

// A rectangle of pixels in GL window coordinates (origin bottom-left), x1 and y1 past its end.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  long long area() const { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
};

PixelBox around(const PixelBox& a, const PixelBox& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
// The pixels in both (empty when they do not overlap).
PixelBox common(const PixelBox& a, const PixelBox& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}
bool overlap(const PixelBox& a, const PixelBox& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}
void scissor(const PixelBox& b) { glScissor(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0); }

// A frame drawn again in part is drawn in at most this many boxes, each a draw of the whole batch.
constexpr std::size_t kMostBoxes = 4;
// Two boxes are drawn as the one around both unless that would draw more than this share of the
// viewport's pixels again for nothing.
constexpr long long kJoinSlackShare = 16;  // 1/16

}  // namespace

unsigned linkProgram(std::string_view name, const char* vertex, const char* fragment,
                     std::initializer_list<const char*> attributes, std::string* error) {
  const GLuint shaders[2] = {glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER)};
  const char* const sources[2] = {vertex, fragment};
  const GLuint p = glCreateProgram();
  for (int i = 0; i < 2; ++i) {
    glShaderSource(shaders[i], 1, &sources[i], nullptr);
    glCompileShader(shaders[i]);
    glAttachShader(p, shaders[i]);
  }
  GLuint location = 0;
  for (const char* a : attributes) glBindAttribLocation(p, location++, a);
  glLinkProgram(p);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    // Why, named: the first shader that did not compile, with its log; else the link's log.
    char log[1024] = {};
    const char* const kinds[2] = {"vertex", "fragment"};
    std::string why;
    // The log, without the line ends GL drivers leave after it.
    const auto logged = [&log] {
      std::string_view text(log);
      while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
      return std::string(text);
    };
    for (int i = 0; i < 2 && why.empty(); ++i) {
      GLint compiled = 0;
      glGetShaderiv(shaders[i], GL_COMPILE_STATUS, &compiled);
      if (compiled) continue;
      glGetShaderInfoLog(shaders[i], sizeof log, nullptr, log);
      why = "the " + std::string(name) + " " + kinds[i] + " shader does not compile: " + logged();
    }
    if (why.empty()) {
      glGetProgramInfoLog(p, sizeof log, nullptr, log);
      why = "the " + std::string(name) + " shader program does not link: " + logged();
    }
    *error = std::move(why);
  }
  // Flagged for deletion; they go with the program, which no longer needs them once linked.
  for (GLuint s : shaders) glDeleteShader(s);
  if (!ok) {
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

struct GlesRenderer::Impl {
  struct Page {
    GLuint texture = 0;  // 0: the page was freed, and its place in `pages` is free for a new one
    int width = 0, height = 0;
    stbrp_context packer{};
    std::vector<stbrp_node> nodes;
    float whiteU = 0, whiteV = 0;
    float whiteRow = 0;  // the texel row of whiteV
    std::uint64_t lastUsed = 0;  // the render() that last drew from it
    bool atlas = false;          // shared (with the white block), not one picture's own
    bool added = false;          // made by addPage() for what a frame lacked
  };
  // Where a picture or glyph lives: its page and texel rectangle (u0, v0 top-left; u1, v1 bottom-right).
  struct Slot {
    int page = -1;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    int row0 = 0, row1 = 0;  // the texel rows of v0 and v1, so they are made again exactly when the page grows
    int area = 0;  // texels it takes, padding included
    std::uint64_t lastUsed = 0;
    bool opaque = false;  // a picture whose every texel, padding included, has full alpha
  };
  struct GlyphSlot {
    Slot slot;
    bool empty = true;
    // The bitmap's extent as fractions of the outline box: left, right, bottom, top.
    float s0 = 0, s1 = 0, t0 = 0, t1 = 0;
  };
  using GlyphKey = std::tuple<const Font*, int, int, int>;

  Pictures& pictures;
  RendererOptions options;
  GLuint program = 0, vbo = 0, ibo = 0;
  GLint uScale = -1, uTexture = -1;
  GLint aPos = -1, aUv = -1, aColor = -1;
  int pageSide = 2048;
  // An atlas page starts this high (and pageSide wide), and doubles in height as it fills, up to
  // pageSide: a page is only as big as what it holds needs.
  int firstPageHeight = 512;  // a quarter of pageSide, set in init()
  // Pages were freed since the GL last finished its work: it may still hold their memory.
  bool freedSinceFinish = false;
  // Entries moved in the atlases (a page grew, pages were packed or started again) during this draw.
  bool moved = false;
  // The list drawOnce() is drawing and its design-to-drawable scale, for the atlases to start again with.
  const DrawList* drawing = nullptr;
  float drawScaleX = 0, drawScaleY = 0;
  // The boxes (GL window pixels, none overlapping) a frame drawn in part is clipped to, while it is
  // drawn; none while one is drawn whole.
  std::vector<PixelBox> clips;
  // Places reserve() kept in a new page for the entries of the frame being drawn, until they are drawn.
  struct Planned {
    int page = -1, x = 0, y = 0;
  };
  std::map<std::uint32_t, Planned> plannedPictures;
  std::map<GlyphKey, Planned> plannedGlyphs;
  std::uint64_t lastRestart = 0;
  int soonAgain = 0;  // times in a row the atlases started again within kIdleRenders of the last one
  // Pages stay put in memory: a packer points into its own page.
  std::vector<std::unique_ptr<Page>> pages;
  std::vector<Slot> pictureSlots;  // by picture id
  // By picture id: of one colour all over (found when first decoded), and that colour, so that it is
  // not decoded again when the atlases start again.
  std::vector<bool> uniformPictures;
  std::vector<std::array<unsigned char, 4>> uniformColours;
  std::map<GlyphKey, GlyphSlot> glyphs;
  std::vector<Vertex> vertices;
  int boundPage = -1;
  std::uint64_t renders = 0;
  std::uint64_t lastRepack = 0;
  long long liveAtlasArea = 0;  // texels of atlas entries drawn in this render
  RenderStats stats;
  std::vector<unsigned char> scratch;
  GLuint clearFramebuffer = 0;
  GLuint placeholder = 0;  // the texel-sized texture releaseFreed() samples
  int maxTextureSide = 2048;
  bool warnedOversize = false;
  // The picture kept between frames by renderKept(): a framebuffer of the drawable's size, and what
  // it holds.
  Framebuffer keptPicture;
  bool keptValid = false;  // it holds the picture of `lastList`, drawn at the last placement
  DrawList lastList;       // the list the last renderKept() drew, wherever it drew it
  bool haveLast = false;
  Rect lastFrame;
  Color4 lastBand;
  int lastWidth = 0, lastHeight = 0;
  GLuint copyProgram = 0, copyBuffer = 0;
  GLint copyTexel = -1;
  bool copyFailed = false;
  bool blitFramebuffers = false;  // the context is OpenGL ES 3 or later

  Impl(Pictures& p, RendererOptions o) : pictures(p), options(o) {}

  ~Impl() {
    dropPages();
    if (clearFramebuffer) glDeleteFramebuffers(1, &clearFramebuffer);
    if (placeholder) glDeleteTextures(1, &placeholder);
    deleteFramebuffer(keptPicture);
    if (copyBuffer) glDeleteBuffers(1, &copyBuffer);
    if (copyProgram) glDeleteProgram(copyProgram);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (ibo) glDeleteBuffers(1, &ibo);
    if (program) glDeleteProgram(program);
  }

  bool init(std::string* error) {
    program = linkProgram("quad", kVertexShader, kFragmentShader, {"aPos", "aUv", "aColor"}, error);
    if (!program) return false;
    aPos = 0;
    aUv = 1;
    aColor = 2;
    uScale = glGetUniformLocation(program, "uScale");
    uTexture = glGetUniformLocation(program, "uTexture");

    std::vector<std::uint16_t> indices(static_cast<std::size_t>(kBatchQuads) * 6);
    for (int q = 0; q < kBatchQuads; ++q) {
      const auto b = static_cast<std::uint16_t>(q * 4);
      const std::uint16_t quad[6] = {b, static_cast<std::uint16_t>(b + 1), static_cast<std::uint16_t>(b + 2),
                                     b, static_cast<std::uint16_t>(b + 2), static_cast<std::uint16_t>(b + 3)};
      std::copy(quad, quad + 6, indices.begin() + q * 6);
    }
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)),
                 indices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &vbo);

    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    maxTextureSide = static_cast<int>(maxTexture);
    pageSide = std::max(64, std::min(options.pageSize, maxTextureSide));
    firstPageHeight = std::max(16, pageSide / 4);
#ifndef __EMSCRIPTEN__
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0;
    blitFramebuffers = options.blitKeptPicture && version && std::sscanf(version, "OpenGL ES %d", &major) == 1 &&
                       major >= 3;
#endif
    vertices.reserve(static_cast<std::size_t>(kBatchQuads) * 4);
    const GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
      *error = "GL error " + std::to_string(err) + " while setting up";
      return false;
    }
    return true;
  }

  // Pages -----------------------------------------------------------------------------------------

  void dropPages() {
    for (auto& p : pages) {
      if (p->texture) {
        glDeleteTextures(1, &p->texture);
        freedSinceFinish = true;
      }
    }
    pages.clear();
    pictureSlots.clear();
    glyphs.clear();
    plannedPictures.clear();
    plannedGlyphs.clear();
    boundPage = -1;
  }

  // A page of width x height texels. An atlas page (with the white block) starts transparent, so the
  // room between its entries samples as nothing; it is cleared where it lives, on the GPU, rather than
  // from a zeroed copy in memory. A picture's own page is wholly covered by its upload.
  int newPage(int width, int height, bool white) {
    releaseFreed();
    auto free = std::find_if(pages.begin(), pages.end(), [](const auto& page) { return page->texture == 0; });
    const int index = free != pages.end() ? static_cast<int>(free - pages.begin()) : static_cast<int>(pages.size());
    if (free == pages.end()) pages.emplace_back();
    pages[static_cast<std::size_t>(index)] = std::make_unique<Page>();
    Page& p = *pages[static_cast<std::size_t>(index)];
    p.lastUsed = renders;
    p.width = width;
    p.height = height;
    p.nodes.resize(static_cast<std::size_t>(width));
    stbrp_init_target(&p.packer, width, height, p.nodes.data(), static_cast<int>(p.nodes.size()));
    glGenTextures(1, &p.texture);
    glBindTexture(GL_TEXTURE_2D, p.texture);
    allocateTexture(width, height, GL_LINEAR);
    if (white) {
      p.atlas = true;
      clearTexture(p.texture, width, height);
      stbrp_rect block{0, kWhiteSide, kWhiteSide, 0, 0, 0};
      stbrp_pack_rects(&p.packer, &block, 1);
      if (block.was_packed) {
        std::vector<unsigned char> px(kWhiteSide * kWhiteSide * 4, 255);
        glTexSubImage2D(GL_TEXTURE_2D, 0, block.x, block.y, kWhiteSide, kWhiteSide, GL_RGBA, GL_UNSIGNED_BYTE,
                        px.data());
        p.whiteU = (static_cast<float>(block.x) + kWhiteSide / 2.0f) / static_cast<float>(width);
        p.whiteRow = static_cast<float>(block.y) + kWhiteSide / 2.0f;
        p.whiteV = p.whiteRow / static_cast<float>(height);
      }
    }
    // The batch's texture is bound again only now, after the white block went into the new page.
    if (boundPage >= 0) glBindTexture(GL_TEXTURE_2D, pages[static_cast<std::size_t>(boundPage)]->texture);
    return index;
  }

  int alivePages() const {
    return static_cast<int>(std::count_if(pages.begin(), pages.end(), [](const auto& p) { return p->texture != 0; }));
  }

  // Frees the pages nothing has been drawn from for a while (a screen left behind), and forgets what
  // they held; it is uploaded again should it come back.
  void evictIdle() {
    for (std::size_t i = 0; i < pages.size(); ++i) {
      Page& p = *pages[i];
      if (p.texture != 0 && renders - p.lastUsed > kIdleRenders) freePage(static_cast<int>(i));
    }
  }

  void freePage(int gone) {
    Page& p = *pages[static_cast<std::size_t>(gone)];
    glDeleteTextures(1, &p.texture);
    freedSinceFinish = true;
    p = Page{};
    for (Slot& slot : pictureSlots) {
      if (slot.page == gone) slot = Slot{};
    }
    std::erase_if(glyphs, [&](const auto& g) { return !g.second.empty && g.second.slot.page == gone; });
    std::erase_if(plannedPictures, [&](const auto& e) { return e.second.page == gone; });
    std::erase_if(plannedGlyphs, [&](const auto& e) { return e.second.page == gone; });
    if (boundPage == gone) boundPage = -1;
  }

  // A driver keeps a deleted texture's memory until the GL has done with it, and Mesa's software GL
  // until its draws sample another texture: before a page is made, the pages freed since are let go
  // for good (a triangle with its corners at one point, sampling a texel-sized texture, draws nothing),
  // so the old and the new are not alive at once. Not in a browser: its GL lives in another process,
  // which frees a deleted texture itself, and a finish there holds the page up until that process
  // has drawn everything it was given (a software GL's whole frames).
  void releaseFreed() {
    if (!freedSinceFinish) return;
    freedSinceFinish = false;
#ifndef __EMSCRIPTEN__
    if (!placeholder) {
      glGenTextures(1, &placeholder);
      glBindTexture(GL_TEXTURE_2D, placeholder);
      allocateTexture(1, 1, GL_NEAREST);
    }
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    if (current == static_cast<GLint>(program)) {
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, placeholder);
      for (const GLint a : {aPos, aUv, aColor}) glDisableVertexAttribArray(static_cast<GLuint>(a));
      glVertexAttrib4f(static_cast<GLuint>(aPos), 0, 0, 0, 1);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      for (const GLint a : {aPos, aUv, aColor}) glEnableVertexAttribArray(static_cast<GLuint>(a));
      if (boundPage >= 0) glBindTexture(GL_TEXTURE_2D, pages[static_cast<std::size_t>(boundPage)]->texture);
    }
    glFinish();
#endif
  }

  // The height an atlas page must grow to (doubling, up to pageSide) for a w x h entry to fit above
  // the lowest point of what it holds; 0 when growing cannot make room.
  int grownHeight(const Page& p, int w, int h) const {
    if (!p.atlas || p.height >= pageSide || w > p.width) return 0;
    // The skyline of what it holds: for each place an entry w wide could start, the highest point
    // under it; the lowest of those is where it would go.
    int floor = std::numeric_limits<int>::max();
    for (const stbrp_node* n = p.packer.active_head; n && n->x + w <= p.width; n = n->next) {
      int top = 0;
      for (const stbrp_node* m = n; m && m->x < n->x + w; m = m->next) top = std::max(top, static_cast<int>(m->y));
      floor = std::min(floor, top);
    }
    if (floor == std::numeric_limits<int>::max()) return 0;
    const int need = floor + h;
    if (need > pageSide) return 0;
    // Half as high again, or as high as the entry needs (with a margin for the entries after it).
    const int height = std::max(p.height + p.height / 2, need + need / 8);
    return std::min((height + 15) / 16 * 16, pageSide);
  }

  // Makes an atlas page `height` high with what it holds copied over: its entries keep their texels,
  // their v coordinates scale, and the batch drawn so far goes first, from the old texture.
  void growPage(int index, int height) {
    Page& p = *pages[static_cast<std::size_t>(index)];
    flush();
    releaseFreed();
    moved = true;
    const int oldHeight = p.height;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    allocateTexture(p.width, height, GL_LINEAR);
    clearTexture(texture, p.width, height);
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    if (!clearFramebuffer) glGenFramebuffers(1, &clearFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, clearFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p.texture, 0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, p.width, oldHeight);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteTextures(1, &p.texture);
    freedSinceFinish = true;
    p.texture = texture;
    p.height = height;
    p.packer.height = height;
    // The same division as when they were placed, so a grown page samples exactly as a new one would.
    p.whiteV = p.whiteRow / static_cast<float>(height);
    const auto rescale = [&](Slot& slot) {
      if (slot.page != index) return;
      slot.v0 = static_cast<float>(slot.row0) / static_cast<float>(height);
      slot.v1 = static_cast<float>(slot.row1) / static_cast<float>(height);
    };
    for (Slot& slot : pictureSlots) rescale(slot);
    for (auto& [key, glyph] : glyphs) {
      if (!glyph.empty) rescale(glyph.slot);
    }
    if (boundPage >= 0) glBindTexture(GL_TEXTURE_2D, pages[static_cast<std::size_t>(boundPage)]->texture);
  }

  // Clears a texture to transparent through a framebuffer, leaving the caller's framebuffer, viewport
  // and clear colour as they were.
  // Every clear here sets its colour first, so the clear colour is not put back: reading it back
  // waits for the GPU to finish all it was given (in a browser, every picture just uploaded).
  void clearTexture(GLuint texture, int width, int height) {
    GLint previous = 0, viewport[4] = {};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (!clearFramebuffer) glGenFramebuffers(1, &clearFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, clearFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    // A frame drawn in part clips to its box: the whole texture is cleared all the same.
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    if (scissored) glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    if (scissored) glEnable(GL_SCISSOR_TEST);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  }

  // Finds room for w x h texels: in an existing page, else a new one. -1 when the atlases are full;
  // kRestarted when they started again with the frame being drawn, or took a page for what it adds
  // (either may hold this entry).
  // A picture too big for a page gets a page of exactly its own size.
  int place(int w, int h, int* x, int* y) {
    if (w > pageSide || h > pageSide) {
      if ((w > maxTextureSide || h > maxTextureSide) && !warnedOversize) {
        warnedOversize = true;
        log("Renderer: a %d x %d picture is larger than the largest texture of this GL (%d); it may not show",
            w - 2, h - 2, maxTextureSide);
      }
      if (alivePages() >= options.maxPages) return -1;
      const int index = newPage(w, h, false);
      stbrp_rect r{0, w, h, 0, 0, 0};
      stbrp_pack_rects(&pages[static_cast<std::size_t>(index)]->packer, &r, 1);
      *x = *y = 0;
      return index;
    }
    // A page added for what a frame lacked comes last: later entries (the next question's glyphs) go
    // with the screen's own where they fit, so a label is not drawn from two pages in turn.
    for (const bool added : {false, true}) {
      for (int i = static_cast<int>(pages.size()) - 1; i >= 0; --i) {
        Page& p = *pages[static_cast<std::size_t>(i)];
        if (p.texture == 0 || p.added != added) continue;
        stbrp_rect r{0, w, h, 0, 0, 0};
        stbrp_pack_rects(&p.packer, &r, 1);
        if (r.was_packed) {
          *x = r.x;
          *y = r.y;
          return i;
        }
      }
    }
    // No room: the atlases start again with this frame alone, or an atlas page that can grow enough
    // does, before another is made.
    if (restart()) return kRestarted;
    for (int i = static_cast<int>(pages.size()) - 1; i >= 0; --i) {
      Page& p = *pages[static_cast<std::size_t>(i)];
      const int height = p.texture != 0 ? grownHeight(p, w, h) : 0;
      if (height == 0) continue;
      growPage(i, height);
      stbrp_rect r{0, w, h, 0, 0, 0};
      stbrp_pack_rects(&p.packer, &r, 1);
      if (r.was_packed) {
        *x = r.x;
        *y = r.y;
        return i;
      }
    }
    if (alivePages() >= options.maxPages) return -1;
    const int index = newPage(pageSide, std::min(pageSide, std::max(firstPageHeight, h)), true);
    stbrp_rect r{0, w, h, 0, 0, 0};
    stbrp_pack_rects(&pages[static_cast<std::size_t>(index)]->packer, &r, 1);
    if (!r.was_packed) return -1;
    *x = r.x;
    *y = r.y;
    return index;
  }

  // A picture or glyph of a list that an atlas page will take, and the room it needs.
  struct Entry {
    bool isGlyph = false;
    std::uint32_t picture = 0;
    GlyphKey glyph{};
    int w = 0, h = 0;
  };

  // Whether a picture has its place in a texture already.
  bool inTexture(std::uint32_t picture) const {
    return picture < pictureSlots.size() && pictureSlots[picture].page >= 0;
  }
  bool inTexture(const Entry& e) const { return e.isGlyph ? glyphs.contains(e.glyph) : inTexture(e.picture); }

  // The pictures and glyphs of `list` that go into an atlas: those not in a texture yet, or with `all`
  // every one.
  std::vector<Entry> entriesOf(const DrawList& list, float scaleX, float scaleY, bool all) {
    std::vector<Entry> entries;
    std::vector<bool> counted;
    std::set<GlyphKey> shaped;
    for (const DrawQuad& q : list.quads) {
      if (q.color.a == 0) continue;
      if (q.kind == DrawQuad::Kind::Picture) {
        if (q.texture >= pictures.count()) continue;
        if (counted.size() <= q.texture) counted.resize(q.texture + 1);
        if (counted[q.texture]) continue;
        counted[q.texture] = true;
        if (!all && inTexture(q.texture)) continue;
        const Picture& picture = pictures.byId(q.texture);
        const bool one = q.texture < uniformPictures.size() && uniformPictures[q.texture];
        const int w = (one ? kUniformInside : picture.width) + 2, h = (one ? kUniformInside : picture.height) + 2;
        if (w > pageSide || h > pageSide) continue;  // a texture of its own
        entries.push_back({false, q.texture, {}, w, h});
      } else if (q.kind == DrawQuad::Kind::Glyph) {
        if (!q.font || q.glyphSize <= 0) continue;
        const GlyphShape shape = glyphShape(*q.font, q.glyph, q.glyphSize * scaleX, q.glyphSize * scaleY);
        if (!inked(shape) || !shaped.insert(shape.key).second) continue;
        const Entry e{true, 0, shape.key, glyphRoom(shape.width()), glyphRoom(shape.height())};
        if (all || !inTexture(e)) entries.push_back(e);
      }
    }
    return entries;
  }

  // Packs the entries together into `packer` (tallest first, which wastes less room than one by one
  // in drawing order); the rows they reach, or 0 when not all of them fit.
  static int packTogether(stbrp_context& packer, const std::vector<Entry>& entries, std::vector<stbrp_rect>& rects) {
    rects.clear();
    for (const Entry& e : entries) rects.push_back({0, e.w, e.h, 0, 0, 0});
    stbrp_pack_rects(&packer, rects.data(), static_cast<int>(rects.size()));
    int rows = 0;
    for (const stbrp_rect& r : rects) {
      if (!r.was_packed) return 0;
      rows = std::max(rows, r.y + r.h);
    }
    return rows;
  }

  // The rows an atlas page `width` wide (pageSide unless given) needs for its white block and the
  // entries packed together; 0 when they do not fit in one page. A page at least that high takes them
  // where this packing puts them: its packer makes the same choices.
  int rowsFor(const std::vector<Entry>& entries, int width = 0) const {
    if (width <= 0) width = pageSide;
    std::vector<stbrp_node> nodes(static_cast<std::size_t>(width));
    stbrp_context packer{};
    stbrp_init_target(&packer, width, pageSide, nodes.data(), width);
    stbrp_rect block{0, kWhiteSide, kWhiteSide, 0, 0, 0};
    stbrp_pack_rects(&packer, &block, 1);
    std::vector<stbrp_rect> rects;
    const int rows = packTogether(packer, entries, rects);
    return rows > 0 ? std::max(rows, kWhiteSide) : 0;
  }

  // A page for `rows` rows of entries, with an eighth more for what the next frames add (doubled for
  // each time in a row the atlases started again soon after the last).
  int pageRows(int rows) const { return std::min(pageSide, (rows + (rows << soonAgain) / 8 + 15) / 16 * 16); }

  // With no atlas page alive (the first frame, after the pages were packed again or started again),
  // the first one is made as high as the pictures and glyphs of this list that are not in a texture
  // yet need, packed together, and their places are kept for when they are drawn, so that a screen's
  // page is made once rather than grown step by step.
  void reserve(const DrawList& list, float scaleX, float scaleY) {
    for (const auto& p : pages) {
      if (p->texture != 0 && p->atlas) return;
    }
    const std::vector<Entry> entries = entriesOf(list, scaleX, scaleY, false);
    if (entries.empty()) return;  // a page is made when something needs one
    const int rows = rowsFor(entries);
    planPage(entries, pageSide, rows > 0 ? pageRows(rows) : pageSide);
  }

  // reserve() ahead of the list's first render, at the scale that render will draw it at (the places
  // it keeps last until that render); true when it made a page.
  bool prepare(const DrawList& list, int drawableHeight, Rect frame) {
    const Placement at = placement(list, drawableHeight, frame);
    if (list.designSize.width <= 0 || list.designSize.height <= 0 || at.scaleX <= 0 || at.scaleY <= 0) return false;
    const int before = alivePages();
    reserve(list, at.scaleX, at.scaleY);
    return alivePages() > before;
  }

  // Makes an atlas page width x height and keeps places in it for the entries, packed together.
  int planPage(const std::vector<Entry>& entries, int width, int height) {
    const int index = newPage(width, height, true);
    std::vector<stbrp_rect> rects;
    packTogether(pages[static_cast<std::size_t>(index)]->packer, entries, rects);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (!rects[i].was_packed) continue;
      const Planned at{index, rects[i].x, rects[i].y};
      if (entries[i].isGlyph) {
        plannedGlyphs[entries[i].glyph] = at;
      } else {
        plannedPictures[entries[i].picture] = at;
      }
    }
    return index;
  }

  // The place reserve() kept for an entry, taken; -1 when it has none.
  template <typename Key>
  static int takePlanned(std::map<Key, Planned>& planned, const Key& key, int* x, int* y) {
    const auto it = planned.find(key);
    if (it == planned.end()) return -1;
    const Planned at = it->second;
    planned.erase(it);
    *x = at.x;
    *y = at.y;
    return at.page;
  }

  // The atlas pages are full while a frame is drawn: they are freed, and one page as high as this
  // frame needs is made, with places kept for its pictures and glyphs. What earlier frames showed and
  // this one does not (a screen left behind) goes; the page is sized to what is shown rather than
  // grown in steps, and nothing is copied (a copy leaves the old page and the new alive at once). Its
  // pictures are decoded again: when this happens again within kIdleRenders (frames that each add a
  // little), the room left for what comes next doubles, up to kMostSoonAgain times, after which the
  // page grows instead. Not when this frame does not fit in one page (it takes more pages), nor when
  // it is drawn mostly from what the atlases hold (addPage()). True when the atlases started again
  // or a page was added.
  bool restart() {
    if (!drawing) return false;
    const std::vector<Entry> whole = entriesOf(*drawing, drawScaleX, drawScaleY, true);
    if (addPage(whole)) return true;
    if (rowsFor(whole) == 0) return false;
    const bool soon = lastRestart > 0 && renders - lastRestart <= kIdleRenders;
    if (soon && soonAgain == kMostSoonAgain) return false;
    soonAgain = soon ? soonAgain + 1 : 0;
    flush();
    for (std::size_t i = 0; i < pages.size(); ++i) {
      if (pages[i]->texture != 0 && pages[i]->atlas) freePage(static_cast<int>(i));
    }
    moved = true;
    lastRestart = renders;
    reserve(*drawing, drawScaleX, drawScaleY);
    return true;
  }

  // A frame drawn mostly from what the atlases hold already (a popup over the screen it opens on, a
  // panel sliding in) adds what it lacks in a page of its own, made for those entries (half a page
  // wide when that is smaller), instead of starting the atlases again: that would upload every
  // picture of the screen again in this frame. Within the cap on pages; true when it made one, with
  // places kept for the entries. The page goes once nothing is drawn from it for a while, or the
  // pages are packed again.
  bool addPage(const std::vector<Entry>& whole) {
    if (alivePages() >= options.maxPages) return false;
    std::vector<Entry> fresh;
    long long freshArea = 0, wholeArea = 0;
    for (const Entry& e : whole) {
      const long long area = static_cast<long long>(e.w) * e.h;
      wholeArea += area;
      // In a page already, or given a place in one this frame.
      if (inTexture(e) || (e.isGlyph ? plannedGlyphs.contains(e.glyph) : plannedPictures.contains(e.picture))) continue;
      fresh.push_back(e);
      freshArea += area;
    }
    if (fresh.empty() || freshArea * 2 > wholeArea) return false;
    const int rows = rowsFor(fresh);
    if (rows == 0) return false;
    const int half = pageSide / 2, halfRows = half >= 64 ? rowsFor(fresh, half) : 0;
    const auto area = [&](int width, int height) { return static_cast<long long>(width) * pageRows(height); };
    const int index = halfRows > 0 && area(half, halfRows) < area(pageSide, rows)
                          ? planPage(fresh, half, pageRows(halfRows))
                          : planPage(fresh, pageSide, pageRows(rows));
    pages[static_cast<std::size_t>(index)]->added = true;
    return true;
  }

  // Puts premultiplied RGBA texels at (x, y) of a page (the callers count the entries uploaded).
  // Batched quads need no flush: a new entry never overlaps texels they sample. The batch's texture
  // is bound again afterwards.
  void upload(int page, int x, int y, int w, int h, const unsigned char* rgba) {
    glBindTexture(GL_TEXTURE_2D, pages[static_cast<std::size_t>(page)]->texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    if (boundPage >= 0 && boundPage != page) {
      glBindTexture(GL_TEXTURE_2D, pages[static_cast<std::size_t>(boundPage)]->texture);
    }
  }

  // Atlas pages fill with what every screen since the start has shown. When what this render drew
  // from them is spread over several pages but would fit well in one, and is less than a third of
  // what those pages hold, they are all freed (not more often than pages go idle): the next frame packs only what
  // it shows, in a page made as big as that needs (reserve()), so it draws in fewer calls from less
  // texture memory. Pictures with a texture of their own stay.
  void repackIfSpread() {
    // The atlas pages this render drew from, and their texels (a page not drawn from goes once idle).
    int atlases = 0;
    long long held = 0;
    for (const auto& p : pages) {
      if (p->texture == 0 || !p->atlas || p->lastUsed != renders) continue;
      ++atlases;
      held += static_cast<long long>(p->width) * p->height;
    }
    if (atlases < 2 || renders - lastRepack <= kIdleRenders) return;
    if (liveAtlasArea * 10 > static_cast<long long>(pageSide) * pageSide * 6) return;
    // Pages that what is shown fills well enough (a screen, and the page a popup over it added) stay.
    if (liveAtlasArea * 3 > held) return;
    lastRepack = renders;
    moved = true;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      if (pages[i]->texture != 0 && pages[i]->atlas) freePage(static_cast<int>(i));
    }
  }

  // Every atlas is full: draw what is batched, empty them all and start again.
  void reset() {
    flush();
    dropPages();
    moved = true;
    ++stats.resets;
    log("Renderer: texture atlases full, starting them again");
  }

  // Pictures --------------------------------------------------------------------------------------

  Slot* picture(std::uint32_t id) {
    if (inTexture(id)) return &pictureSlots[id];
    if (id >= pictures.count()) return nullptr;
    if (uniformPictures.size() <= id) {
      uniformPictures.resize(id + 1);
      uniformColours.resize(id + 1);
    }
    Image img;
    if (!uniformPictures[id]) {
      img = pictures.pixels(id);
      if (!img.whole()) return nullptr;
    }
    // A picture of one colour all over samples the same from a small block of that colour: it takes
    // the block's room and is drawn from the block's middle, pixel for pixel as the whole would be.
    if (uniformPictures[id] || uniform(img, &uniformColours[id])) {
      uniformPictures[id] = true;
      img.rows = nullptr;
      img.rgba.resize(std::size_t{kUniformInside} * kUniformInside * 4);
      for (std::size_t i = 0; i < img.rgba.size(); i += 4) std::memcpy(&img.rgba[i], uniformColours[id].data(), 4);
      img.width = img.height = kUniformInside;
    }
    // One texel of padding all round, a copy of the edge, so filtering at the border stays inside.
    const int w = img.width + 2, h = img.height + 2;
    int x = 0, y = 0;
    int page = takePlanned(plannedPictures, id, &x, &y);
    if (page < 0) page = place(w, h, &x, &y);
    if (page == kRestarted) {
      // The atlases started again with this frame's pictures, this one among them.
      page = takePlanned(plannedPictures, id, &x, &y);
      if (page < 0) page = place(w, h, &x, &y);
    }
    if (page < 0) {
      reset();
      page = place(w, h, &x, &y);
      if (page < 0) return nullptr;
    }
    bool opaque = false;
    if (!uploadPadded(page, x, y, img, &opaque)) {
      // Its room in the page stays taken until the atlases start again.
      log("Renderer: the pixels of picture \"%s\" could not be had as it was uploaded; it is not drawn",
          pictures.byId(id).name.c_str());
      return nullptr;
    }
    const Page& p = *pages[static_cast<std::size_t>(page)];
    if (pictureSlots.size() <= id) pictureSlots.resize(id + 1);
    Slot& slot = pictureSlots[id];
    slot.page = page;
    slot.opaque = opaque;
    slot.u0 = static_cast<float>(x + 1) / static_cast<float>(p.width);
    slot.row0 = y + 1;
    slot.row1 = y + 1 + img.height;
    slot.v0 = static_cast<float>(y + 1) / static_cast<float>(p.height);
    slot.u1 = static_cast<float>(x + 1 + img.width) / static_cast<float>(p.width);
    slot.v1 = static_cast<float>(y + 1 + img.height) / static_cast<float>(p.height);
    slot.area = w * h;
    // The texture holds it now; the decoded copy goes, and comes back from the file if the atlases
    // start again.
    return &slot;
  }

  // A picture's pixels a band of rows at a time: all its rows in one band where it holds them, in
  // place; where the platform keeps them (Image::rows), bands of up to kBandBytes copied into memory
  // of the band's own, so a big picture is never copied whole.
  class Bands {
   public:
    explicit Bands(const Image& img)
        : img_(img),
          stride_(static_cast<std::size_t>(img.width) * 4),
          rows_(img.rgba.empty() ? std::clamp(static_cast<int>(kBandBytes / stride_), 1, img.height) : img.height) {
      // Not filled (each band is copied over it): a vector's zero fill is a byte at a time at -Oz.
      if (img.rgba.empty()) band_.reset(new unsigned char[stride_ * static_cast<std::size_t>(rows_)]);
    }
    // Rows in a band.
    int rows() const { return rows_; }
    // Rows [first, first + count), count at most rows(), to read or change; nullptr when the
    // platform no longer has them.
    unsigned char* get(int first, int count) {
      if (!band_) return const_cast<unsigned char*>(img_.rgba.data()) + static_cast<std::size_t>(first) * stride_;
      return img_.rows(first, count, band_.get()) ? band_.get() : nullptr;
    }

   private:
    const Image& img_;
    std::size_t stride_;
    int rows_;
    std::unique_ptr<unsigned char[]> band_;
  };

  // Whether every pixel of a picture larger than the block it would take is the same, the colour then
  // in *colour. Its first row is looked at alone first: a picture that is not one colour mostly shows
  // it there, before a whole band of pixels kept elsewhere is copied. False when the pixels cannot be
  // had (the upload then says so).
  static bool uniform(const Image& img, std::array<unsigned char, 4>* colour) {
    if (static_cast<std::size_t>(img.width) * img.height <= static_cast<std::size_t>(kUniformInside) * kUniformInside) {
      return false;
    }
    Bands bands(img);
    std::uint64_t pair = 0;
    for (int first = 0, n = 1; first < img.height; first += n, n = std::min(bands.rows(), img.height - first)) {
      const unsigned char* px = bands.get(first, n);
      if (!px) return false;
      if (first == 0) {
        std::memcpy(colour->data(), px, 4);
        std::memcpy(&pair, px, 4);
        std::memcpy(reinterpret_cast<unsigned char*>(&pair) + 4, px, 4);
      }
      if (!allOf(px, static_cast<std::size_t>(img.width) * n, pair)) return false;
    }
    return true;
  }

  // Whether each of `count` pixels has the colour of which `pair` holds two.
  static bool allOf(const unsigned char* px, std::size_t count, std::uint64_t pair) {
    // Two pixels at a time (the 1280 x 768 veil is scanned whole).
    std::size_t i = 0;
    for (; i + 2 <= count; i += 2) {
      std::uint64_t two = 0;
      std::memcpy(&two, px + i * 4, 8);
      if (two != pair) return false;
    }
    return i == count || std::memcmp(px + i * 4, &pair, 4) == 0;
  }

  // Premultiplies `count` RGBA pixels where they lie; true when every one is opaque.
  static bool premultiply(unsigned char* px, std::size_t count) {
    bool opaque = true;
    for (std::size_t i = 0, n = count * 4; i < n; i += 4) {
      const unsigned a = px[i + 3];
      if (a == 255) continue;  // opaque: as it is (most texels of most pictures, every one of a JPEG's)
      opaque = false;
      px[i] = static_cast<unsigned char>((px[i] * a + 127) / 255);
      px[i + 1] = static_cast<unsigned char>((px[i + 1] * a + 127) / 255);
      px[i + 2] = static_cast<unsigned char>((px[i + 2] * a + 127) / 255);
    }
    return opaque;
  }

  // Uploads the picture with its padding at (x, y) a band of rows at a time, each premultiplied where
  // it lies (unless the picture is known to be opaque), then the four padding edges, kept as the bands
  // went by: no second copy of a big picture is made. *opaque: every texel is opaque. False when the
  // pixels kept elsewhere could not be had.
  bool uploadPadded(int page, int x, int y, Image& img, bool* opaque) {
    const int iw = img.width, ih = img.height;
    const std::size_t stride = static_cast<std::size_t>(iw) * 4;
    // The top and bottom rows with a corner texel at each end, then the left and right columns.
    const std::size_t across = stride + 8, down = static_cast<std::size_t>(ih) * 4;
    scratch.resize(2 * across + 2 * down);
    unsigned char* const top = scratch.data();
    unsigned char* const bottom = top + across;
    unsigned char* const left = bottom + across;
    unsigned char* const right = left + down;
    const auto edgeRow = [&](unsigned char* d, const unsigned char* row) {
      std::memcpy(d, row, 4);
      std::memcpy(d + 4, row, stride);
      std::memcpy(d + 4 + stride, row + stride - 4, 4);
    };
    Bands bands(img);
    bool allOpaque = true;
    for (int first = 0; first < ih; first += bands.rows()) {
      const int n = std::min(bands.rows(), ih - first);
      unsigned char* px = bands.get(first, n);
      if (!px) return false;
      if (!img.opaque) allOpaque = premultiply(px, static_cast<std::size_t>(iw) * n) && allOpaque;
      upload(page, x + 1, y + 1 + first, iw, n, px);
      for (int r = 0; r < n; ++r) {
        const unsigned char* row = px + static_cast<std::size_t>(r) * stride;
        std::memcpy(left + static_cast<std::size_t>(first + r) * 4, row, 4);
        std::memcpy(right + static_cast<std::size_t>(first + r) * 4, row + stride - 4, 4);
      }
      if (first == 0) edgeRow(top, px);
      if (first + n == ih) edgeRow(bottom, px + static_cast<std::size_t>(n - 1) * stride);
    }
    upload(page, x, y, iw + 2, 1, top);
    upload(page, x, y + ih + 1, iw + 2, 1, bottom);
    upload(page, x, y + 1, 1, ih, left);
    upload(page, x + iw + 1, y + 1, 1, ih, right);
    ++stats.uploads;
    *opaque = img.opaque || allOpaque;
    return true;
  }

  // Glyphs ----------------------------------------------------------------------------------------

  // A glyph's raster at a size, before it has a place: its cache key, scales, outline and bitmap boxes.
  struct GlyphShape {
    GlyphKey key;
    float sx = 0, sy = 0;
    int ox0 = 0, oy0 = 0, ox1 = 0, oy1 = 0;
    int ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
    int width() const { return ix1 - ix0; }
    int height() const { return iy1 - iy0; }
  };

  // The cache key of a glyph at a size: its font, its index and the size rounded to kGlyphSizeStep.
  static GlyphKey glyphKey(const Font& font, int index, float pixelsX, float pixelsY) {
    const int qx = std::max(1, static_cast<int>(std::lround(pixelsX / kGlyphSizeStep)));
    const int qy = std::max(1, static_cast<int>(std::lround(pixelsY / kGlyphSizeStep)));
    return GlyphKey{&font, index, qx, qy};
  }

  GlyphShape glyphShape(const Font& font, int index, float pixelsX, float pixelsY) const {
    GlyphShape shape;
    shape.key = glyphKey(font, index, pixelsX, pixelsY);
    const int qx = std::get<2>(shape.key), qy = std::get<3>(shape.key);
    shape.sx = font.scaleForSize(static_cast<float>(qx) * kGlyphSizeStep);
    shape.sy = font.scaleForSize(static_cast<float>(qy) * kGlyphSizeStep);
    if (font.glyphBox(index, shape.ox0, shape.oy0, shape.ox1, shape.oy1) && shape.ox1 > shape.ox0 &&
        shape.oy1 > shape.oy0) {
      stbtt_GetGlyphBitmapBox(&font.info(), index, shape.sx, shape.sy, &shape.ix0, &shape.iy0, &shape.ix1,
                              &shape.iy1);
    }
    return shape;
  }

  // Whether the glyph has a bitmap that an atlas page takes.
  bool inked(const GlyphShape& shape) const {
    const int bw = shape.width(), bh = shape.height();
    return bw > 0 && bh > 0 && bw <= pageSide - 4 && bh <= pageSide - 4;
  }

  // The room a glyph's bitmap takes in a page: the bitmap, a transparent texel all round that the quad
  // reaches to, and one more empty texel all round.
  static int glyphRoom(int bitmapSide) { return bitmapSide + 4; }

  // Where the bitmap lies against the outline box: what glyphCorners() needs, placed or not.
  static void outline(const GlyphShape& shape, GlyphSlot& g) {
    // Outline box in pixels, y up; the bitmap box (y down in stb_truetype) grown by the padding.
    const float X0 = static_cast<float>(shape.ox0) * shape.sx, X1 = static_cast<float>(shape.ox1) * shape.sx;
    const float Y0 = static_cast<float>(shape.oy0) * shape.sy, Y1 = static_cast<float>(shape.oy1) * shape.sy;
    const float left = static_cast<float>(shape.ix0 - 1), right = static_cast<float>(shape.ix1 + 1);
    const float top = static_cast<float>(1 - shape.iy0), bottom = static_cast<float>(-shape.iy1 - 1);
    g.s0 = (left - X0) / (X1 - X0);
    g.s1 = (right - X0) / (X1 - X0);
    g.t0 = (bottom - Y0) / (Y1 - Y0);
    g.t1 = (top - Y0) / (Y1 - Y0);
  }

  GlyphSlot* glyph(const Font& font, int index, float pixelsX, float pixelsY) {
    // A glyph drawn before is found by its key alone: its shape is worked out once.
    if (auto it = glyphs.find(glyphKey(font, index, pixelsX, pixelsY)); it != glyphs.end()) return &it->second;
    const GlyphShape shape = glyphShape(font, index, pixelsX, pixelsY);
    GlyphSlot g;
    if (!inked(shape)) return &glyphs.emplace(shape.key, g).first->second;
    const int bw = shape.width(), bh = shape.height();
    // The bitmap with one transparent texel all round, which the quad reaches to. Its place keeps one
    // more empty texel all round, so filtering at the quad's edge never reaches a neighbour's pixels.
    const int w = bw + 2, h = bh + 2;
    int x = 0, y = 0;
    int page = takePlanned(plannedGlyphs, shape.key, &x, &y);
    if (page < 0) page = place(glyphRoom(bw), glyphRoom(bh), &x, &y);
    if (page == kRestarted) {
      // The atlases started again with this frame's glyphs, this one among them.
      page = takePlanned(plannedGlyphs, shape.key, &x, &y);
      if (page < 0) page = place(glyphRoom(bw), glyphRoom(bh), &x, &y);
    }
    if (page < 0) {
      reset();
      page = place(glyphRoom(bw), glyphRoom(bh), &x, &y);
      if (page < 0) return nullptr;
    }
    ++x;
    ++y;
    std::vector<unsigned char> coverage(static_cast<std::size_t>(bw) * bh, 0);
    stbtt_MakeGlyphBitmap(&font.info(), coverage.data(), bw, bh, bw, shape.sx, shape.sy, index);
    scratch.assign(static_cast<std::size_t>(w) * h * 4, 0);
    for (int row = 0; row < bh; ++row) {
      for (int col = 0; col < bw; ++col) {
        const unsigned char c = coverage[static_cast<std::size_t>(row) * bw + col];
        unsigned char* d = &scratch[(static_cast<std::size_t>(row + 1) * w + col + 1) * 4];
        d[0] = d[1] = d[2] = d[3] = c;
      }
    }
    upload(page, x, y, w, h, scratch.data());
    ++stats.uploads;
    const Page& p = *pages[static_cast<std::size_t>(page)];
    g.empty = false;
    g.slot.page = page;
    g.slot.u0 = static_cast<float>(x) / static_cast<float>(p.width);
    g.slot.row0 = y;
    g.slot.row1 = y + h;
    g.slot.v0 = static_cast<float>(y) / static_cast<float>(p.height);
    g.slot.u1 = static_cast<float>(x + w) / static_cast<float>(p.width);
    g.slot.v1 = static_cast<float>(y + h) / static_cast<float>(p.height);
    g.slot.area = glyphRoom(bw) * glyphRoom(bh);
    outline(shape, g);
    return &glyphs.emplace(shape.key, g).first->second;
  }

  // Batching --------------------------------------------------------------------------------------

  void flush() {
    if (vertices.empty()) return;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STREAM_DRAW);
    glVertexAttribPointer(static_cast<GLuint>(aPos), 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(static_cast<GLuint>(aUv), 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, u)));
    glVertexAttribPointer(static_cast<GLuint>(aColor), 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, color)));
    const auto quads = static_cast<GLsizei>(vertices.size() / 4);
    if (clips.size() > 1) {
      // The same quads in every box: no pixel lies in two.
      for (const PixelBox& box : clips) {
        scissor(box);
        glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr);
        ++stats.drawCalls;
      }
    } else {
      glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr);
      ++stats.drawCalls;
    }
    vertices.clear();
  }

  void bind(int page) {
    if (page == boundPage) return;
    flush();
    glBindTexture(GL_TEXTURE_2D, pages[static_cast<std::size_t>(page)]->texture);
    pages[static_cast<std::size_t>(page)]->lastUsed = renders;
    boundPage = page;
  }

  void push(const Vec2 (&corners)[4], const float (&uv)[4][2], Color4 c, Blend blend) {
    if (vertices.size() >= static_cast<std::size_t>(kBatchQuads) * 4) flush();
    // Premultiplied: an additive quad keeps its colour and gives the destination full weight.
    const unsigned a = c.a;
    const std::uint8_t col[4] = {static_cast<std::uint8_t>((c.r * a + 127) / 255),
                                 static_cast<std::uint8_t>((c.g * a + 127) / 255),
                                 static_cast<std::uint8_t>((c.b * a + 127) / 255),
                                 static_cast<std::uint8_t>(blend == Blend::Additive ? 0 : a)};
    for (int i = 0; i < 4; ++i) {
      Vertex& v = vertices.emplace_back();
      v.x = corners[i].x;
      v.y = corners[i].y;
      v.u = uv[i][0];
      v.v = uv[i][1];
      std::memcpy(v.color, col, 4);
    }
    ++stats.quads;
  }

  // A page that has the white block, for flat colours: the bound one if it has it.
  int whitePage() {
    if (boundPage >= 0 && pages[static_cast<std::size_t>(boundPage)]->whiteU > 0) return boundPage;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      if (pages[i]->whiteU > 0) return static_cast<int>(i);
    }
    // Every page is a big picture's own: the white block needs a page, within the cap.
    if (alivePages() >= options.maxPages) reset();
    return newPage(pageSide, std::min(pageSide, firstPageHeight), true);
  }

  // An entry drawn in this render: its page stays, and its room counts as live.
  void use(Slot& s) {
    if (s.lastUsed == renders) return;
    s.lastUsed = renders;
    if (pages[static_cast<std::size_t>(s.page)]->atlas) liveAtlasArea += s.area;
  }

  void drawPicture(const DrawQuad& q) {
    Slot* s = picture(q.texture);
    if (!s) return;
    use(*s);
    bind(s->page);
    const float du = s->u1 - s->u0, dv = s->v1 - s->v0;
    const float u0 = s->u0 + q.u0 * du, u1 = s->u0 + q.u1 * du;
    const float v0 = s->v0 + q.v0 * dv, v1 = s->v0 + q.v1 * dv;
    // Corners run bottom-left, bottom-right, top-right, top-left; v = 0 is the picture's top row.
    const float uv[4][2] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
    push(q.corners, uv, q.color, q.blend);
  }

  // The corners a glyph's bitmap is drawn at: the quad covers the glyph's outline box, and the
  // bitmap reaches a little past it.
  static void glyphCorners(const DrawQuad& q, const GlyphSlot& g, Vec2 (&corners)[4]) {
    const Vec2 o = q.corners[0];
    const Vec2 ex = q.corners[1] - o, ey = q.corners[3] - o;
    auto at = [&](float s, float t) { return o + ex * s + ey * t; };
    corners[0] = at(g.s0, g.t0);
    corners[1] = at(g.s1, g.t0);
    corners[2] = at(g.s1, g.t1);
    corners[3] = at(g.s0, g.t1);
  }

  void drawGlyph(const DrawQuad& q, float scaleX, float scaleY) {
    if (!q.font || q.glyphSize <= 0) return;
    GlyphSlot* g = glyph(*q.font, q.glyph, q.glyphSize * scaleX, q.glyphSize * scaleY);
    if (!g || g->empty) return;
    Vec2 corners[4];
    glyphCorners(q, *g, corners);
    use(g->slot);
    bind(g->slot.page);
    const Slot& s = g->slot;
    const float uv[4][2] = {{s.u0, s.v1}, {s.u1, s.v1}, {s.u1, s.v0}, {s.u0, s.v0}};
    push(corners, uv, q.color, q.blend);
  }

  void drawSolid(const DrawQuad& q) {
    const int page = whitePage();
    bind(page);
    const Page& p = *pages[static_cast<std::size_t>(page)];
    const float uv[4][2] = {{p.whiteU, p.whiteV}, {p.whiteU, p.whiteV}, {p.whiteU, p.whiteV}, {p.whiteU, p.whiteV}};
    push(q.corners, uv, q.color, q.blend);
  }

  // Redrawing part of a picture ----------------------------------------------------------------

  // Where on the drawable a frame's design space lands: the viewport, in GL window pixels (origin
  // bottom-left), and design units to pixels.
  struct Placement {
    PixelBox viewport;
    float scaleX = 0, scaleY = 0;
  };

  static Placement placement(const DrawList& list, int drawableHeight, Rect frame) {
    Placement p;
    const int width = static_cast<int>(frame.size.width), height = static_cast<int>(frame.size.height);
    p.viewport.x0 = static_cast<int>(frame.origin.x);
    p.viewport.y0 = drawableHeight - static_cast<int>(frame.maxY());
    p.viewport.x1 = p.viewport.x0 + width;
    p.viewport.y1 = p.viewport.y0 + height;
    if (list.designSize.width > 0 && list.designSize.height > 0) {
      p.scaleX = static_cast<float>(width) / list.designSize.width;
      p.scaleY = static_cast<float>(height) / list.designSize.height;
    }
    return p;
  }

  // The box around four corners (design units) on the drawable: GL window pixels, not rounded.
  struct Span {
    float x0, y0, x1, y1;
  };
  static Span onPixels(const Vec2* corners, const Placement& at) {
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (int i = 1; i < 4; ++i) {
      x0 = std::min(x0, corners[i].x);
      x1 = std::max(x1, corners[i].x);
      y0 = std::min(y0, corners[i].y);
      y1 = std::max(y1, corners[i].y);
    }
    const auto left = static_cast<float>(at.viewport.x0), bottom = static_cast<float>(at.viewport.y0);
    return {left + x0 * at.scaleX, bottom + y0 * at.scaleY, left + x1 * at.scaleX, bottom + y1 * at.scaleY};
  }

  // Grows `box` by the pixels a quad can touch, as drawn (a glyph's bitmap reaches past its quad).
  // False when that cannot be known.
  bool addReach(const DrawQuad& q, const Placement& at, PixelBox& box) {
    if (q.color.a == 0) return true;  // never drawn
    Vec2 placed[4];
    const Vec2* corners = q.corners;
    if (q.kind == DrawQuad::Kind::Glyph) {
      if (!q.font || q.glyphSize <= 0) return true;
      // Only the bitmap's box counts, so nothing is placed in the atlases before the frame is drawn:
      // that of a glyph in the atlases already, else worked out.
      const float px = q.glyphSize * at.scaleX, py = q.glyphSize * at.scaleY;
      GlyphSlot g;
      if (const auto it = glyphs.find(glyphKey(*q.font, q.glyph, px, py)); it != glyphs.end()) {
        if (it->second.empty) return true;
        g = it->second;
      } else {
        const GlyphShape shape = glyphShape(*q.font, q.glyph, px, py);
        if (!inked(shape)) return true;
        outline(shape, g);
      }
      glyphCorners(q, g, placed);
      corners = placed;
    }
    const Span on = onPixels(corners, at);
    if (!std::isfinite(on.x0) || !std::isfinite(on.x1) || !std::isfinite(on.y0) || !std::isfinite(on.y1)) return false;
    // A pixel is drawn when its centre is inside; a margin of kReachMargin pixels covers the GL's own
    // rounding of the corners.
    const auto lo = [](float v) { return static_cast<int>(std::max(-1e6f, std::floor(v))) - kReachMargin; };
    const auto hi = [](float v) { return static_cast<int>(std::min(1e6f, std::ceil(v))) + kReachMargin; };
    box.x0 = std::min(box.x0, lo(on.x0));
    box.y0 = std::min(box.y0, lo(on.y0));
    box.x1 = std::max(box.x1, hi(on.x1));
    box.y1 = std::max(box.y1, hi(on.y1));
    return true;
  }

  // The boxes (within the viewport, none overlapping) holding every pixel where `list` and `before`,
  // drawn with the same placement, can differ: every pixel any quad outside their common beginning
  // and end touches, in either list. Outside them every pixel is covered by the same quads in the same
  // order, so it is the same. None when nothing that shows differs.
  std::vector<PixelBox> damage(const DrawList& list, const DrawList& before, const Placement& at) {
    const PixelBox whole = at.viewport;
    if (list.designSize != before.designSize || list.depthTest != before.depthTest || at.scaleX <= 0 ||
        at.scaleY <= 0) {
      return {whole};
    }
    const std::vector<DrawQuad>& a = list.quads;
    const std::vector<DrawQuad>& b = before.quads;
    const auto same = [](const DrawQuad& x, const DrawQuad& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && same(a[head], b[head])) ++head;
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && same(a[a.size() - 1 - tail], b[b.size() - 1 - tail])) {
      ++tail;
    }
    std::vector<PixelBox> boxes;
    // Lists of one length are compared quad by quad: a quad the same in both, at the same place in the
    // order, covers the same pixels in the same turn, which the quads that changed cover or not.
    const bool alike = a.size() == b.size();
    for (const std::vector<DrawQuad>* quads : {&a, &b}) {
      for (std::size_t i = head; i + tail < quads->size(); ++i) {
        if (alike && same(a[i], b[i])) continue;
        if (!addBox(boxes, (*quads)[i], at)) return {whole};
      }
    }
    fewest(boxes, at);
    return boxes;
  }

  // Adds to `boxes` (none overlapping) the pixels within the viewport that quad `q` can touch. False
  // when that cannot be known.
  bool addBox(std::vector<PixelBox>& boxes, const DrawQuad& q, const Placement& at) {
    PixelBox box{std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), std::numeric_limits<int>::min(),
                 std::numeric_limits<int>::min()};
    if (!addReach(q, at, box)) return false;
    box = common(box, at.viewport);
    if (!box.empty()) join(boxes, box, at.viewport.area() / kJoinSlackShare);
    return true;
  }

  // Joins boxes (none overlapping, within the viewport) until there are at most kMostBoxes.
  static void fewest(std::vector<PixelBox>& boxes, const Placement& at) {
    const long long slack = at.viewport.area() / kJoinSlackShare;
    while (boxes.size() > kMostBoxes) {
      // The two that cost the fewest pixels drawn again for nothing become one.
      std::size_t bi = 0, bj = 1;
      long long least = std::numeric_limits<long long>::max();
      for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
          const long long cost = around(boxes[i], boxes[j]).area() - boxes[i].area() - boxes[j].area();
          if (cost < least) {
            least = cost;
            bi = i;
            bj = j;
          }
        }
      }
      const PixelBox both = around(boxes[bi], boxes[bj]);
      boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(bj));
      boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(bi));
      join(boxes, both, slack);
    }
  }

  // Adds `box` to `boxes`, none of which overlap: joined into one with any it overlaps, or that
  // would take fewer than `slack` pixels more to draw as one, again with the box they make.
  static void join(std::vector<PixelBox>& boxes, PixelBox box, long long slack) {
    for (bool grown = true; grown;) {
      grown = false;
      for (std::size_t i = 0; i < boxes.size(); ++i) {
        const PixelBox both = around(boxes[i], box);
        if (overlap(boxes[i], box) || both.area() - boxes[i].area() - box.area() < slack) {
          box = both;
          boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(i));
          grown = true;
          break;
        }
      }
    }
    boxes.push_back(box);
  }

  // Draws into the frame (drawable pixels, origin top-left) of a drawable `drawableHeight` high,
  // after clearing the whole drawable to `band`. With `only` (boxes in GL window pixels, none
  // overlapping), nothing outside them is cleared or drawn: every quad is drawn, clipped to each.
  void render(const DrawList& list, int drawableWidth, int drawableHeight, Rect frame, Color4 band,
              const std::vector<PixelBox>* only = nullptr) {
    if (only && !only->empty()) {
      glEnable(GL_SCISSOR_TEST);
      scissor(only->front());
      clips = *only;
    }
    drawAll(list, drawableWidth, drawableHeight, frame, band);
    if (!clips.empty()) glDisable(GL_SCISSOR_TEST);
    clips.clear();
  }

  // Draws the list; should the atlases move their entries while it is drawn (a page grew, or the
  // pages were packed again), it is drawn again whole, clipped or not, so the picture is exactly
  // the one the entries give now, as a frame drawn afresh would be.
  void drawAll(const DrawList& list, int drawableWidth, int drawableHeight, Rect frame, Color4 band) {
    moved = false;
    drawOnce(list, drawableWidth, drawableHeight, frame, band);
    if (moved) drawAgain(list, drawableWidth, drawableHeight, frame, band);
    // Places kept for what did not come (a picture that could not be decoded) stay room unused.
    plannedPictures.clear();
    plannedGlyphs.clear();
  }

  void drawAgain(const DrawList& list, int drawableWidth, int drawableHeight, Rect frame, Color4 band) {
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    if (scissored) glDisable(GL_SCISSOR_TEST);
    std::vector<PixelBox> clipped;
    clipped.swap(clips);
    for (int pass = 0; moved && pass < 2; ++pass) {
      moved = false;
      const int uploads = stats.uploads;
      drawOnce(list, drawableWidth, drawableHeight, frame, band);
      stats.uploads += uploads;
    }
    clips.swap(clipped);
    if (scissored) glEnable(GL_SCISSOR_TEST);
  }

  // The alpha of a fade's black when the list ends in one: a flat black quad over exactly the design
  // space, as the engine puts over a scene between scenes. 0 otherwise, and under the depth test
  // (which keeps the black off whatever lies under it).
  static int veilAlpha(const DrawList& list) {
    if (list.quads.empty() || list.depthTest) return 0;
    const DrawQuad& q = list.quads.back();
    if (q.kind != DrawQuad::Kind::Solid || q.blend != Blend::Alpha || q.color.r != 0 || q.color.g != 0 ||
        q.color.b != 0) {
      return 0;
    }
    const float w = list.designSize.width, h = list.designSize.height;
    const bool whole = q.corners[0] == Vec2{0, 0} && q.corners[1] == Vec2{w, 0} && q.corners[2] == Vec2{w, h} &&
                       q.corners[3] == Vec2{0, h};
    return whole ? q.color.a : 0;
  }

  // The parts of `boxes` outside every one of `holes` (in each set none overlap).
  static std::vector<PixelBox> outside(std::vector<PixelBox> boxes, const std::vector<PixelBox>& holes) {
    for (const PixelBox& hole : holes) {
      std::vector<PixelBox> left;
      for (const PixelBox& b : boxes) {
        const PixelBox in = common(b, hole);
        if (in.empty()) {
          left.push_back(b);
          continue;
        }
        // Below and above the hole across the box, and beside it.
        const PixelBox parts[] = {{b.x0, b.y0, b.x1, in.y0}, {b.x0, in.y1, b.x1, b.y1}, {b.x0, in.y0, in.x0, in.y1},
                                  {in.x1, in.y0, b.x1, in.y1}};
        for (const PixelBox& part : parts) {
          if (!part.empty()) left.push_back(part);
        }
      }
      boxes.swap(left);
    }
    return boxes;
  }

  // The boxes (GL window pixels, none overlapping, within the viewport and the boxes drawn again)
  // that the list's additive quads can reach: the whole viewport when that cannot be known.
  std::vector<PixelBox> lightBoxes(const DrawList& list, const Placement& at) {
    std::vector<PixelBox> boxes;
    for (const DrawQuad& q : list.quads) {
      if (q.blend == Blend::Additive && !addBox(boxes, q, at)) {
        boxes = {at.viewport};
        break;
      }
    }
    fewest(boxes, at);
    if (clips.empty()) return boxes;
    std::vector<PixelBox> inside;
    for (const PixelBox& box : boxes) {
      for (const PixelBox& clip : clips) {
        if (const PixelBox both = common(box, clip); !both.empty()) inside.push_back(both);
      }
    }
    return inside;
  }

  // Whether quad `q`, drawn first at `at`, covers every pixel of `box` (GL window pixels) with its own:
  // a picture in the atlases already, opaque, at full opacity, upright and over all of the box, which
  // lies within the viewport (nothing is drawn outside it).
  bool hides(const DrawQuad& q, const Placement& at, const PixelBox& box) const {
    if (q.kind != DrawQuad::Kind::Picture || q.blend != Blend::Alpha || q.color.a != 255) return false;
    if (!inTexture(q.texture) || !pictureSlots[q.texture].opaque) return false;
    const Vec2* c = q.corners;
    if (c[0].y != c[1].y || c[2].y != c[3].y || c[0].x != c[3].x || c[1].x != c[2].x) return false;
    const PixelBox& v = at.viewport;
    if (box.x0 < v.x0 || box.y0 < v.y0 || box.x1 > v.x1 || box.y1 > v.y1) return false;
    // Every pixel whose centre is inside the quad is drawn.
    const Span on = onPixels(c, at);
    return on.x0 <= static_cast<float>(box.x0) && on.y0 <= static_cast<float>(box.y0) &&
           on.x1 >= static_cast<float>(box.x1) && on.y1 >= static_cast<float>(box.y1);
  }

  void drawOnce(const DrawList& list, int drawableWidth, int drawableHeight, Rect frame, Color4 band) {
    ++renders;
    liveAtlasArea = 0;
    const int resets = stats.resets;
    stats = {};
    stats.resets = resets;
    if (list.depthTest) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LESS);
      glDepthMask(GL_TRUE);
      glClearDepthf(1);
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    glDisable(GL_CULL_FACE);
    const Placement at = placement(list, drawableHeight, frame);
    const bool sized = list.designSize.width > 0 && list.designSize.height > 0 && at.scaleX > 0 && at.scaleY > 0;
    glViewport(at.viewport.x0, at.viewport.y0, at.viewport.x1 - at.viewport.x0, at.viewport.y1 - at.viewport.y0);
    if (!sized) {
      drawPass(list, at, drawableWidth, drawableHeight, band, 0);
      return;
    }
    drawing = &list;
    drawScaleX = at.scaleX;
    drawScaleY = at.scaleY;
    reserve(list, at.scaleX, at.scaleY);
    // A fade's black is not drawn over the frame: every other quad is drawn darkened by it instead (the
    // blend scales what each adds by the constant colour), which leaves the same picture for one pass
    // less over every pixel of the frame. Added light saturates at white before the black darkens it,
    // which a darkened sum would not: where an additive quad reaches, the scene is then drawn again as
    // it is, with the black over it.
    const int veil = veilAlpha(list);
    std::vector<PixelBox> lit = veil > 0 ? lightBoxes(list, at) : std::vector<PixelBox>{};
    if (lit.empty()) {
      drawPass(list, at, drawableWidth, drawableHeight, band, veil);
    } else {
      // The darkened scene around the light's boxes, then the scene with its black in them: each
      // pixel drawn once.
      std::vector<PixelBox> around =
          outside(clips.empty() ? std::vector<PixelBox>{{0, 0, drawableWidth, drawableHeight}} : clips, lit);
      around.swap(clips);
      glEnable(GL_SCISSOR_TEST);
      if (!clips.empty()) drawPass(list, at, drawableWidth, drawableHeight, band, veil);
      if (!moved) {
        clips = lit;
        drawPass(list, at, drawableWidth, drawableHeight, band, 0);
      }
      clips.swap(around);
      if (clips.empty()) glDisable(GL_SCISSOR_TEST);
    }
    drawing = nullptr;
    evictIdle();
    repackIfSpread();
    stats.pages = alivePages();
    for (const auto& p : pages) stats.textureBytes += static_cast<long long>(p->width) * p->height * 4;
  }

  // Clears the boxes drawn again (the whole drawable when it is drawn whole) and draws the list into
  // them; with `veil` (the alpha of the fade's black the list ends in), the black is left out and the
  // rest drawn darkened by it.
  void drawPass(const DrawList& list, const Placement& at, int drawableWidth, int drawableHeight, Color4 band,
                int veil) {
    const float keep = static_cast<float>(255 - veil) / 255.0f;
    const std::size_t drawn = list.quads.size() - (veil > 0 ? 1 : 0);
    const PixelBox whole{0, 0, drawableWidth, drawableHeight};
    const std::span<const PixelBox> cleared = clips.empty() ? std::span<const PixelBox>(&whole, 1) : std::span<const PixelBox>(clips);
    const bool sized = list.designSize.width > 0 && list.designSize.height > 0 && at.scaleX > 0 && at.scaleY > 0;
    // Nothing to clear where the first quad covers all that is drawn again with an opaque picture (a
    // screen's backdrop); the depth buffer only where a list tests against it: any other list never
    // reads it, and a window's depth buffer shares its words with the stencil, which a clear of depth
    // alone must keep.
    for (const PixelBox& box : cleared) {
      if (!list.depthTest && sized && drawn > 0 && hides(list.quads.front(), at, box)) continue;
      if (!clips.empty()) scissor(box);
      glClearColor(band.r / 255.0f, band.g / 255.0f, band.b / 255.0f, 1);
      glClear(list.depthTest ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
      if (veil > 0 && (band.r != 0 || band.g != 0 || band.b != 0)) {
        // Inside the frame the band shows darkened too, where nothing covers it.
        if (const PixelBox in = common(at.viewport, box); !in.empty()) {
          glEnable(GL_SCISSOR_TEST);
          scissor(in);
          glClearColor(keep * band.r / 255.0f, keep * band.g / 255.0f, keep * band.b / 255.0f, 1);
          glClear(GL_COLOR_BUFFER_BIT);
          if (clips.empty()) glDisable(GL_SCISSOR_TEST);
        }
      }
    }
    if (clips.size() == 1) scissor(clips.front());
    if (!sized) return;

    glUseProgram(program);
    glUniform2f(uScale, 2.0f / list.designSize.width, 2.0f / list.designSize.height);
    glUniform1i(uTexture, 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    if (veil > 0) {
      glBlendColor(keep, keep, keep, 1);
      glBlendFuncSeparate(GL_CONSTANT_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
      glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glEnableVertexAttribArray(static_cast<GLuint>(aPos));
    glEnableVertexAttribArray(static_cast<GLuint>(aUv));
    glEnableVertexAttribArray(static_cast<GLuint>(aColor));
    boundPage = -1;
    for (std::size_t i = 0; i < drawn; ++i) {
      const DrawQuad& q = list.quads[i];
      if (q.color.a == 0) continue;
      switch (q.kind) {
        case DrawQuad::Kind::Picture: drawPicture(q); break;
        case DrawQuad::Kind::Glyph: drawGlyph(q, at.scaleX, at.scaleY); break;
        case DrawQuad::Kind::Solid: drawSolid(q); break;
      }
    }
    flush();
  }

  // Keeping the picture --------------------------------------------------------------------------

  // Makes the kept picture's framebuffer the drawable's size and binds it, with a depth buffer once a
  // list asks for the depth test; false when the GL cannot.
  bool bindKept(int width, int height, bool depth) {
    if (width != keptPicture.width || height != keptPicture.height || (depth && !keptPicture.depth)) {
      keptValid = false;
      boundPage = -1;  // making its colour texture binds it in place of the batch's
    }
    return bindFramebuffer(keptPicture, width, height, depth);
  }

  // Copies the kept picture onto framebuffer `target`, texel for pixel.
  bool copyKept(GLuint target) {
#ifndef __EMSCRIPTEN__
    // An OpenGL ES 3 context copies framebuffer to framebuffer, without a draw.
    if (blitFramebuffers) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, keptPicture.framebuffer);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
      glDisable(GL_SCISSOR_TEST);
      const int w = keptPicture.width, h = keptPicture.height;
      glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      glBindFramebuffer(GL_FRAMEBUFFER, target);
      return true;
    }
#endif
    if (!copyProgram) {
      std::string error;
      copyProgram = linkProgram("copy", kCopyVertexShader, kCopyFragmentShader, {"aPos"}, &error);
      if (!copyProgram) {
        log("Renderer: cannot copy the kept picture (%s); frames are drawn whole", error.c_str());
        copyFailed = true;
        return false;
      }
      // The picture is always on texture unit 0; only the texel size changes with the drawable.
      glUseProgram(copyProgram);
      glUniform1i(glGetUniformLocation(copyProgram, "uPicture"), 0);
      copyTexel = glGetUniformLocation(copyProgram, "uTexel");
      const float corners[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
      glGenBuffers(1, &copyBuffer);
      glBindBuffer(GL_ARRAY_BUFFER, copyBuffer);
      glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, keptPicture.width, keptPicture.height);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glUseProgram(copyProgram);
    glUniform2f(copyTexel, 1.0f / static_cast<float>(keptPicture.width), 1.0f / static_cast<float>(keptPicture.height));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, keptPicture.colour);
    boundPage = -1;
    glBindBuffer(GL_ARRAY_BUFFER, copyBuffer);
    glDisableVertexAttribArray(static_cast<GLuint>(aUv));
    glDisableVertexAttribArray(static_cast<GLuint>(aColor));
    glEnableVertexAttribArray(static_cast<GLuint>(aPos));
    glVertexAttribPointer(static_cast<GLuint>(aPos), 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    return true;
  }

  bool renderKept(const DrawList& list, int width, int height, Rect frame, Color4 band) {
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    const auto target = static_cast<GLuint>(bound);
    const Placement at = placement(list, height, frame);
    const bool placedAlike =
        haveLast && width == lastWidth && height == lastHeight && frame == lastFrame && band == lastBand;
    const std::vector<PixelBox> changed = placedAlike ? damage(list, lastList, at) : std::vector<PixelBox>{at.viewport};
    // Drawing through the kept picture costs a copy of the whole drawable on top: a change over more
    // than half of it is drawn straight onto the target, and the kept picture is then out of date.
    long long area = 0;
    for (const PixelBox& box : changed) area += box.area();
    const bool small = area * 2 <= static_cast<long long>(width) * height;
    bool kept = false, inPart = false;
    if (small && !copyFailed && bindKept(width, height, list.depthTest)) {
      if (!keptValid || !placedAlike) {
        drawAll(list, width, height, frame, band);
      } else {
        inPart = true;
        if (!changed.empty()) render(list, width, height, frame, band, &changed);
      }
      kept = copyKept(target);
    }
    if (!kept) {
      glBindFramebuffer(GL_FRAMEBUFFER, target);
      drawAll(list, width, height, frame, band);
      inPart = false;
    }
    keptValid = kept;
    lastList.designSize = list.designSize;
    lastList.depthTest = list.depthTest;
    lastList.quads.assign(list.quads.begin(), list.quads.end());
    haveLast = true;
    lastFrame = frame;
    lastBand = band;
    lastWidth = width;
    lastHeight = height;
    return inPart;
  }
};

bool bindFramebuffer(Framebuffer& fb, int width, int height, bool depth) {
  if (!fb.framebuffer) {
    glGenFramebuffers(1, &fb.framebuffer);
    glGenTextures(1, &fb.colour);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, fb.framebuffer);
  const bool resized = width != fb.width || height != fb.height;
  if (!resized && (fb.depth || !depth)) return true;
  if (resized) {
    fb.width = width;
    fb.height = height;
    glBindTexture(GL_TEXTURE_2D, fb.colour);
    allocateTexture(width, height, GL_NEAREST);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fb.colour, 0);
  }
  if (depth || fb.depth) {
    if (!fb.depth) glGenRenderbuffers(1, &fb.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, fb.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, fb.depth);
  }
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
  fb.width = fb.height = 0;
  return false;
}

void deleteFramebuffer(Framebuffer& fb) {
  if (fb.framebuffer) glDeleteFramebuffers(1, &fb.framebuffer);
  if (fb.colour) glDeleteTextures(1, &fb.colour);
  if (fb.depth) glDeleteRenderbuffers(1, &fb.depth);
  fb = {};
}

GlesRenderer::GlesRenderer(Pictures& pictures, RendererOptions options)
    : impl_(std::make_unique<Impl>(pictures, options)) {}

GlesRenderer::~GlesRenderer() = default;

bool GlesRenderer::init(std::string* error) { return impl_->init(error); }


namespace {

// The part of the frame on the drawable: only that is drawn.
Rect onDrawable(Rect frame, int drawableWidth, int drawableHeight) {
  const float x0 = std::clamp(frame.minX(), 0.0f, static_cast<float>(drawableWidth));
  const float y0 = std::clamp(frame.minY(), 0.0f, static_cast<float>(drawableHeight));
  const float x1 = std::clamp(frame.maxX(), x0, static_cast<float>(drawableWidth));
  const float y1 = std::clamp(frame.maxY(), y0, static_cast<float>(drawableHeight));
  return {{x0, y0}, {x1 - x0, y1 - y0}};
}

Rect wholeDrawable(int drawableWidth, int drawableHeight) {
  return {{0, 0}, {static_cast<float>(drawableWidth), static_cast<float>(drawableHeight)}};
}

}  // namespace

void GlesRenderer::render(const DrawList& list, int drawableWidth, int drawableHeight) {
  render(list, drawableWidth, drawableHeight, wholeDrawable(drawableWidth, drawableHeight), {0, 0, 0, 255});
}

void GlesRenderer::render(const DrawList& list, int drawableWidth, int drawableHeight, Rect frame, Color4 band) {
  impl_->render(list, drawableWidth, drawableHeight, onDrawable(frame, drawableWidth, drawableHeight), band);
}

bool GlesRenderer::prepare(const DrawList& list, int drawableWidth, int drawableHeight) {
  return impl_->prepare(list, drawableHeight, wholeDrawable(drawableWidth, drawableHeight));
}

void GlesRenderer::render(const DrawList& list, int drawableWidth, int drawableHeight, const DrawList& before) {
  render(list, drawableWidth, drawableHeight, wholeDrawable(drawableWidth, drawableHeight), {0, 0, 0, 255}, before);
}

void GlesRenderer::render(const DrawList& list, int drawableWidth, int drawableHeight, Rect frame, Color4 band,
                          const DrawList& before) {
  const Rect placed = onDrawable(frame, drawableWidth, drawableHeight);
  const std::vector<PixelBox> changed = impl_->damage(list, before, Impl::placement(list, drawableHeight, placed));
  if (changed.empty()) {
    // Nothing that shows differs: the picture stands as it is, and nothing is drawn.
    const RenderStats last = impl_->stats;
    impl_->stats = {};
    impl_->stats.resets = last.resets;
    impl_->stats.pages = last.pages;
    impl_->stats.textureBytes = last.textureBytes;
    return;
  }
  impl_->render(list, drawableWidth, drawableHeight, placed, band, &changed);
}

bool GlesRenderer::renderKept(const DrawList& list, int drawableWidth, int drawableHeight, Rect frame, Color4 band) {
  return impl_->renderKept(list, drawableWidth, drawableHeight, onDrawable(frame, drawableWidth, drawableHeight), band);
}

const RenderStats& GlesRenderer::stats() const { return impl_->stats; }

Image GlesRenderer::readPixels(int width, int height) const {
  Image img;
  if (width <= 0 || height <= 0) return img;
  img.width = width;
  img.height = height;
  img.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  // GL rows run bottom to top.
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  std::vector<unsigned char> row(stride);
  for (int y = 0; y < height / 2; ++y) {
    unsigned char* a = &img.rgba[static_cast<std::size_t>(y) * stride];
    unsigned char* b = &img.rgba[static_cast<std::size_t>(height - 1 - y) * stride];
    std::memcpy(row.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, row.data(), stride);
  }
  return img;
}

}  // namespace hz
