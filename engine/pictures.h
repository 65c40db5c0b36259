// Pictures by asset name. A picture's size comes from its file's header when it is first named; its
// pixels are decoded only when a renderer asks for them, and a renderer may drop them again once
// uploaded (they are decoded afresh if it asks again). A missing or corrupt picture is logged once
// and stands in as an empty 0 x 0 picture, so the game goes on without it.
//
//   const hz::Picture& p = engine.pictures().get("QuestionBox.png");   // size, no decoding
//   const hz::Image& img = engine.pictures().image(p.id);               // renderer: pixels now
//   engine.pictures().dropPixels(p.id);                                 // after the upload
#pragma once

#include <cstdint>
#include <map>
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
  // Decoded pixels, for a renderer; empty for a missing or corrupt picture.
  const Image& image(std::uint32_t id);
  // Lets a renderer free the decoded copy once it has uploaded it.
  void dropPixels(std::uint32_t id) { entries_.at(id).image = Image{}; }
  std::size_t count() const { return entries_.size(); }

 private:
  struct Entry {
    Picture picture;
    std::vector<unsigned char> file;  // the PNG as stored; empty for a bad picture
    Image image;
    bool broken = false;
  };
  const AssetStore& assets_;
  std::vector<Entry> entries_;
  std::map<std::string, std::uint32_t, std::less<>> byName_;
};

}  // namespace hz
