/*
 * Turns two pictures into a pass or a failure with evidence on disk. matchesReference drives the
 * rest: it loads the stored PNG through readPng, lets compareImages count the pixels over the
 * threshold, and passes when their share is within the tolerance. Otherwise it writes the actual
 * picture and, if there was a reference to compare with, the output of diffImage. compareImages
 * and diffImage both judge a pixel with channelDiff, so with the same threshold they agree on
 * which pixels differ.
 */
#include "render/screenshot_compare.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/offscreen/offscreen.h"

namespace hz::test {
namespace {

// Takes the largest of the four channel differences, not their sum, so a change in alpha alone
// counts as much as one in colour.
int channelDiff(const unsigned char* a, const unsigned char* b) {
  int d = 0;
  for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(static_cast<int>(a[c]) - static_cast<int>(b[c])));
  return d;
}

bool readPng(const std::string& path, Image* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto img = decodePng(bytes, error);
  if (!img) return false;
  *out = std::move(*img);
  return true;
}

}  // namespace

ImageDifference compareImages(const Image& actual, const Image& expected, int threshold) {
  ImageDifference d;
  d.sameSize = actual.width == expected.width && actual.height == expected.height && !actual.empty();
  // The early return leaves share at its default of 1 and the counts at 0. Two empty pictures also
  // end here, which keeps the division by n away from them.
  if (!d.sameSize) return d;
  const std::size_t n = static_cast<std::size_t>(actual.width) * actual.height;
  for (std::size_t i = 0; i < n; ++i) {
    const int diff = channelDiff(&actual.rgba[i * 4], &expected.rgba[i * 4]);
    d.largest = std::max(d.largest, diff);
    if (diff > threshold) ++d.differing;
  }
  d.share = static_cast<double>(d.differing) / static_cast<double>(n);
  return d;
}

Image diffImage(const Image& actual, const Image& expected, int threshold) {
  Image out;
  out.width = std::max(actual.width, expected.width);
  out.height = std::max(actual.height, expected.height);
  // The zero fill matters: differing pixels set only red and alpha below and rely on green and
  // blue being 0 already.
  out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      unsigned char* o = &out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4];
      const bool inA = x < actual.width && y < actual.height;
      const bool inE = x < expected.width && y < expected.height;
      const unsigned char* a = inA ? &actual.rgba[(static_cast<std::size_t>(y) * actual.width + x) * 4] : nullptr;
      const unsigned char* e = inE ? &expected.rgba[(static_cast<std::size_t>(y) * expected.width + x) * 4] : nullptr;
      o[3] = 255;
      // A pixel that only one picture covers counts as differing. The null checks must come first,
      // as channelDiff reads both pointers.
      if (!a || !e || channelDiff(a, e) > threshold) {
        o[0] = 255;
      } else {
        o[0] = static_cast<unsigned char>(e[0] / 3);
        o[1] = static_cast<unsigned char>(e[1] / 3);
        o[2] = static_cast<unsigned char>(e[2] / 3);
      }
    }
  }
  return out;
}

std::string failureDir() { return std::string(HOWZAT_BINARY_DIR) + "/render-failures"; }

::testing::AssertionResult matchesReference(const std::string& name, const Image& actual, ImageTolerance tol) {
  const std::string reference = std::string(HOWZAT_SOURCE_DIR) + "/tests/render/reference/" + name + ".png";
  std::string error;
  // Only the exact value "1" updates; the picture is then written without any comparison.
  if (const char* update = std::getenv("HOWZAT_UPDATE_REFERENCES"); update && std::string(update) == "1") {
    if (!writePng(reference, actual, &error)) return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess() << "wrote " << reference;
  }
  Image expected;
  const bool haveReference = readPng(reference, &expected, &error);
  ImageDifference d;
  if (haveReference) {
    d = compareImages(actual, expected, tol.threshold);
    // A share equal to maxShare still passes, so a maxShare of 0 accepts a picture with no
    // differing pixels.
    if (d.sameSize && d.share <= tol.maxShare) return ::testing::AssertionSuccess();
  }
  std::filesystem::create_directories(failureDir());
  const std::string shot = failureDir() + "/" + name + ".png";
  const std::string diff = failureDir() + "/" + name + "-diff.png";
  // Errors from writing the evidence are dropped so that the message stays about the mismatch.
  std::string ignored;
  writePng(shot, actual, &ignored);
  auto failure = ::testing::AssertionFailure();
  // Without a loaded reference there is nothing to diff against, so this returns before the diff
  // is written.
  if (!haveReference) return failure << error << "; the picture is in " << shot;
  writePng(diff, diffImage(actual, expected, tol.threshold), &ignored);
  if (!d.sameSize) {
    failure << name << " is " << actual.width << "x" << actual.height << ", its reference " << expected.width
            << "x" << expected.height;
  } else {
    failure << name << ": " << d.differing << " pixels (" << d.share * 100 << "%) differ by more than "
            << tol.threshold << " (largest " << d.largest << "), allowed " << tol.maxShare * 100 << "%";
  }
  return failure << "; see " << shot << " and " << diff;
}

}  // namespace hz::test
