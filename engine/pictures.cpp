#include "engine/pictures.h"

#include "engine/assets.h"
#include "engine/log.h"

namespace hz {
namespace {

// Names the file that failed, which for a mapped name is not the name itself.
void logBad(std::string_view file, const std::string& why) {
  log("Could not load picture \"%s\": %s", AssetStore::printable(file).c_str(), why.c_str());
}

}  // namespace

const Picture& Pictures::get(std::string_view name) {
  if (auto it = byName_.find(name); it != byName_.end()) return entries_[it->second].picture;
  Entry e;
  e.picture.id = static_cast<std::uint32_t>(entries_.size());
  e.picture.name = std::string(name);
  std::string why;
  if (auto bytes = assets_.tryRead(name, &why)) {
    std::optional<ImageSize> size = decodedSize(assets_.fileOf(name));
    if (!size) size = inspectPng(*bytes, &why);
    if (size) {
      e.picture.width = size->width;
      e.picture.height = size->height;
      e.file = std::move(*bytes);
    }
  }
  if (e.file.empty()) {
    e.broken = true;
    logBad(assets_.fileOf(name), why);
  }
  byName_.emplace(std::string(name), e.picture.id);
  entries_.push_back(std::move(e));
  return entries_.back().picture;
}

std::optional<ImageSize> Pictures::decodedSize(std::string_view file) const {
  if (!decoded_.size) return std::nullopt;
  const std::optional<ImageSize> size = decoded_.size(file);
  if (!size || size->width <= 0 || size->height <= 0 || size->width > kMaxImageSide ||
      size->height > kMaxImageSide) {
    return std::nullopt;
  }
  return size;
}

Image Pictures::pixels(std::uint32_t id) {
  Entry& e = entries_.at(id);
  if (e.broken) return {};
  if (decoded_.take) {
    if (std::optional<Image> given = decoded_.take(assets_.fileOf(e.picture.name));
        given && given->width == e.picture.width && given->height == e.picture.height &&
        given->rgba.size() == static_cast<std::size_t>(given->width) * given->height * 4) {
      return std::move(*given);
    }
  }
  std::string why;
  auto decoded = decodePng(e.file, &why);
  if (!decoded) {
    // The header was fine but the data is not: from now on the picture draws as nothing.
    e.broken = true;
    e.file.clear();
    logBad(assets_.fileOf(e.picture.name), why);
    return {};
  }
  if (decoded->width != e.picture.width || decoded->height != e.picture.height) {
    log("Picture \"%s\": its header says %dx%d but it decodes to %dx%d; drawn at the decoded size",
        AssetStore::printable(e.picture.name).c_str(), e.picture.width, e.picture.height, decoded->width,
        decoded->height);
    e.picture.width = decoded->width;
    e.picture.height = decoded->height;
  }
  return std::move(*decoded);
}

}  // namespace hz
