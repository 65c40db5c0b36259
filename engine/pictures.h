// Pictures by asset name. A picture's size comes from its file's header when it is first named; its
// pixels are decoded only when a renderer asks for them, and handed over to it: the renderer frees
// them once uploaded, and they are decoded afresh if it asks again. A missing or corrupt picture is
// logged once and stands in as an empty 0 x 0 picture, so the game goes on without it.
//
// A platform that decodes pictures its own way (the browser, with its own decoders off the main
// thread, as the files arrive) gives a source of decoded pixels by file name. A picture it gives
// pixels of the header's size for is not decoded here; any other is (a source that has none, or
// gives them once only, leaves the rest to the decoder here).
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
  // Pixels by the asset folder's file name ("Splash.jpg"), 8-bit RGBA, not premultiplied.
  using DecodedSource = std::function<std::optional<Image>(std::string_view file)>;
  void setDecodedSource(DecodedSource source) { decoded_ = std::move(source); }

 private:
  struct Entry {
    Picture picture;
    std::vector<unsigned char> file;  // the PNG as stored; empty for a bad picture
    bool broken = false;
  };
  const AssetStore& assets_;
  std::vector<Entry> entries_;
  std::map<std::string, std::uint32_t, std::less<>> byName_;
  DecodedSource decoded_;
};

}  // namespace hz
