// Pictures by asset name, decoded once and kept by id. A missing or corrupt picture is logged once
// and stands in as an empty 0 x 0 picture, so the game goes on without it.
//
//   const hz::Picture& p = engine.pictures().get("QuestionBox.png");
//   sprite size = {p.width, p.height}; renderer uploads engine.pictures().image(p.id)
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
  // Decoded pixels, for a renderer; empty for a missing picture.
  const Image& image(std::uint32_t id) const { return entries_.at(id).image; }
  // Lets a renderer free the CPU copy once it has uploaded it.
  void dropPixels(std::uint32_t id) { entries_.at(id).image.rgba = {}; }
  std::size_t count() const { return entries_.size(); }

 private:
  struct Entry {
    Picture picture;
    Image image;
  };
  const AssetStore& assets_;
  std::vector<Entry> entries_;
  std::map<std::string, std::uint32_t, std::less<>> byName_;
};

}  // namespace hz
