#include "platform/gles2/presenter.h"

#include <GLES2/gl2.h>

namespace hz {

Presenter::Presenter(Pictures& pictures, Surface surface, RendererOptions options)
    : pictures_(pictures), surface_(surface), options_(options) {}

Presenter::~Presenter() = default;

bool Presenter::init(std::string* error) {
  // A renderer of a lost context holds names of that context; deleting them only raises errors, which
  // are cleared before the new one checks its own set-up. (A first renderer has none to clear: each
  // read of the error waits for the GPU to catch up, which a start-up can do without.)
  if (renderer_) {
    renderer_.reset();
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  auto renderer = std::make_unique<GlesRenderer>(pictures_, options_);
  if (!renderer->init(error)) return false;
  renderer_ = std::move(renderer);
  return true;
}

void Presenter::draw(const DrawList& list, const Redraw& redraw, Size drawable, Rect frame, Color4 band) {
  const int width = static_cast<int>(drawable.width), height = static_cast<int>(drawable.height);
  if (const DrawList* before = surface_ == Surface::KeepsPicture ? redraw.onScreen() : nullptr) {
    renderer_->render(list, width, height, frame, band, *before);
    ++drawnInPart_;
  } else if (surface_ == Surface::KeepsPicture || redraw.always()) {
    renderer_->render(list, width, height, frame, band);
  } else if (renderer_->renderKept(list, width, height, frame, band)) {
    ++drawnInPart_;
  }
}

void Presenter::draw(const DrawList& list, const Redraw& redraw, Size drawable) {
  draw(list, redraw, drawable, {{0, 0}, drawable}, {0, 0, 0, 255});
}

}  // namespace hz
