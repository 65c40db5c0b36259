#include "engine/pictures.h"

#include "engine/assets.h"

namespace hz {

const Picture& Pictures::get(std::string_view name) {
  if (auto it = byName_.find(name); it != byName_.end()) return entries_[it->second].picture;
  Entry e;
  e.image = loadImage(assets_, name);
  e.picture.id = static_cast<std::uint32_t>(entries_.size());
  e.picture.width = e.image.width;
  e.picture.height = e.image.height;
  e.picture.name = std::string(name);
  byName_.emplace(std::string(name), e.picture.id);
  entries_.push_back(std::move(e));
  return entries_.back().picture;
}

}  // namespace hz
