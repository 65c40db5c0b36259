// A game drawn offscreen for tests: a scene built by the test, run by the headless platform with the
// GLES2 renderer on SDL's offscreen driver, in a 1024 x 768 design space. Pictures the test paints
// itself go into a fresh asset folder beside the build's fonts, so the pixels under test are known.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/node.h"
#include "platform/headless/headless.h"
#include "platform/offscreen/offscreen.h"

namespace hz::test {

struct Rgba {
  int r = 0, g = 0, b = 0, a = 255;
};

// An image of one colour.
Image solidImage(int w, int h, Rgba c);
// An image of one colour but for its top-left pixel, so that a renderer keeps it whole, as it would a
// real picture of its size, where the tests are about the room pictures take.
Image nearlySolidImage(int w, int h, Rgba c);

class RenderTest : public ::testing::Test {
 protected:
  RenderTest();
  ~RenderTest() override;

  // Writes a picture into the test's asset folder.
  void addPicture(const std::string& name, const Image& img);
  // Starts the platform on the test's assets (or another folder) with a scene whose one layer
  // `build` fills, and the offscreen renderer.
  void start(std::function<void(Layer*)> build, Size frame = {1136, 640}, RendererOptions options = {},
             std::string assets = {});
  Headless& platform() { return *platform_; }
  OffscreenRenderer& renderer() { return *renderer_; }
  Engine& eng() { return platform_->engine(); }
  std::string command(const std::string& line) { return platform_->command(line); }
  Image capture() { return renderer_->capture(); }

  // The pixel under a design point on an image of the current frame size.
  static Rgba at(const Image& img, int x, int y);
  Rgba atDesign(const Image& img, Vec2 design) const;

  const std::string& assetDir() const { return assetDir_; }
  bool logged(std::string_view needle);

 private:
  std::string assetDir_;
  std::vector<std::string> log_;
  LogSink previousSink_;
  std::unique_ptr<Headless> platform_;
  std::unique_ptr<OffscreenRenderer> renderer_;
};

// Colours within `tol` per channel.
::testing::AssertionResult near(Rgba actual, Rgba expected, int tol = 3);

}  // namespace hz::test
