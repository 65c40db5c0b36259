// Screenshot comparison: a picture matches its reference when no more than a given share of its pixels
// differ by more than a per-channel threshold. On a mismatch the picture and a diff (differing pixels
// red over a dimmed copy of the reference) are written to the build folder for a look.
//
//   hz::test::ImageTolerance tol{.threshold = 24, .maxShare = 0.002};
//   EXPECT_TRUE(hz::test::matchesReference("test_play_scene", shot, tol));
//
// HOWZAT_UPDATE_REFERENCES=1 in the environment writes the picture as the new reference instead.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/image.h"

namespace hz::test {

struct ImageTolerance {
  int threshold = 24;       // largest difference of any channel that still counts as equal
  double maxShare = 0.002;  // largest share of pixels allowed to differ
};

struct ImageDifference {
  bool sameSize = false;
  long long differing = 0;  // pixels over the threshold
  double share = 1;         // differing / all pixels (1 when the sizes differ)
  int largest = 0;          // largest channel difference seen
};

ImageDifference compareImages(const Image& actual, const Image& expected, int threshold);
// Differing pixels in red over the expected picture at a third of its brightness.
Image diffImage(const Image& actual, const Image& expected, int threshold);

// The folder failures are written to: <build>/render-failures.
std::string failureDir();
// Compares with tests/render/reference/NAME.png; on failure writes NAME.png and NAME-diff.png into
// failureDir() and says where in the assertion message.
::testing::AssertionResult matchesReference(const std::string& name, const Image& actual, ImageTolerance tol);

}  // namespace hz::test
