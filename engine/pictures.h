// Pictures by asset name. A picture's size comes from its file's header when it is first named; its
// pixels are decoded only when a renderer asks for them, and handed over to it: the renderer frees
// them once uploaded, and they are decoded afresh if it asks again. A missing or corrupt picture is
// logged once and stands in as an empty 0 x 0 picture, so the game goes on without it.
//
// A platform that decodes pictures its own way (the browser, with its own decoders off the main
// thread, as the files arrive) gives a source of decoded pixels by file name. A picture the source
// has decoded takes its size from it (the file is not read then, nor checked: the checks the decoder
// here needs wait until it decodes the file) and its pixels, once they fit that size; any other
// picture, or one asked for again after the source handed its pixels over, is read, inspected and
// decoded here.
//
//   const hz::Picture& p = engine.pictures().get("QuestionBox.png");   // size, no decoding
//   hz::Image img = engine.pictures().pixels(p.id);                     // renderer: pixels now
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/image.h"

namespace hz {

class AssetStore;

struct Picture {
  std::uint32_t id = 0;
  int width = 0, height = 0;
  std::string name;
};

class Pictures {
 public:
  explicit Pictures(const AssetStore& assets) : assets_(assets) {}
  const Picture& get(std::string_view name);
  const Picture& byId(std::uint32_t id) const { return entries_.at(id).picture; }
  // Decoded pixels, for a renderer to upload and free; empty for a missing or corrupt picture.
  Image pixels(std::uint32_t id);
  std::size_t count() const { return entries_.size(); }
  // Pictures by the asset folder's file name ("Splash.jpg"): the size of one it holds, and its
  // pixels (8-bit RGBA, not premultiplied; held, or given a band of rows at a time: engine/image.h),
  // which it may hand over only once.
  struct DecodedSource {
    std::function<std::optional<ImageSize>(std::string_view file)> size;
    std::function<std::optional<Image>(std::string_view file)> take;
  };
  void setDecodedSource(DecodedSource source) { decoded_ = std::move(source); }

 private:
  struct Entry {
    Picture picture;
    std::vector<unsigned char> file;  // the PNG as stored; empty for a bad picture, and until read for
                                      // one the source sized
    bool broken = false;
  };
  // The source's size of a picture it holds, if in range.
  std::optional<ImageSize> decodedSize(std::string_view file) const;

  const AssetStore& assets_;
  std::vector<Entry> entries_;
  std::map<std::string, std::uint32_t, std::less<>> byName_;
  DecodedSource decoded_;
};

}  // namespace hz
