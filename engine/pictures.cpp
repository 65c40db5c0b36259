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
  // The source's size needs no file: it is read only if it must be decoded here.
  std::optional<ImageSize> size = decodedSize(assets_.fileOf(name));
  if (!size) {
    if (auto bytes = assets_.tryRead(name, &why)) {
      size = inspectPng(*bytes, &why);
      if (size) e.file = std::move(*bytes);
    }
  }
  if (size) {
    e.picture.width = size->width;
    e.picture.height = size->height;
  } else {
    e.broken = true;
    logBad(assets_.fileOf(name), why);
  }
  byName_.emplace(std::string(name), e.picture.id);
  entries_.push_back(std::move(e));
  return entries_.back().picture;
}

std::optional<ImageSize> Pictures::decodedSize(std::string_view file) const {
  // A name the asset store refuses is refused here too, whatever the source holds.
  if (!decoded_.size || !AssetStore::isSafeName(file)) return std::nullopt;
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
        given && given->width == e.picture.width && given->height == e.picture.height && given->whole()) {
      return std::move(*given);
    }
  }
  std::string why;
  bool read = !e.file.empty();
  if (!read) {
    // Sized by the source, which has no pixels for it now: the file is read and decoded here.
    if (auto bytes = assets_.tryRead(e.picture.name, &why)) {
      e.file = std::move(*bytes);
      read = true;
    }
  }
  std::optional<Image> decoded = read ? decodePng(e.file, &why) : std::nullopt;
  if (!decoded) {
    // The header was fine but the data is not (or the file, sized by the source, cannot be read):
    // from now on the picture draws as nothing.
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
