#include "engine/assets.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/log.h"

namespace hz {
namespace {

std::string joined(const std::string& root, std::string_view name) {
  if (root.empty()) {
    return std::string(name);
  }
  std::string path = root;
  if (path.back() != '/') {
    path += '/';
  }
  path += name;
  return path;
}

}  // namespace

AssetStore::AssetStore(std::string root) : root_(std::move(root)) {}

double AssetStore::progress(std::string_view group) const {
  if (!progress_) return 1;
  const double part = progress_(group);
  return part >= 1 ? 1 : part > 0 ? part : 0;
}

std::string AssetStore::printable(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '\0') {
      out += "\\0";
    } else {
      out += c;
    }
  }
  return out;
}

std::string_view AssetStore::fileOf(std::string_view name) const {
  for (const AssetFile& f : files_) {
    if (f.name == name) return f.file;
  }
  return name;
}

std::string AssetStore::refusal(std::string_view name) {
  if (name.empty()) {
    return "empty name";
  }
  if (name.find('\0') != std::string_view::npos) {
    return "name holds a NUL byte";
  }
  if (name.find('\\') != std::string_view::npos) {
    return "backslash in name";
  }
  if (name.front() == '/' || name.find("..") != std::string_view::npos) {
    return "outside the asset root";
  }
  return {};
}

bool AssetStore::isSafeName(std::string_view name) { return refusal(name).empty(); }

std::optional<std::string> AssetStore::pathOf(std::string_view name) const {
  if (const std::string why = refusal(fileOf(name)); !why.empty()) {
    log("Refused asset name \"%s\": %s", printable(fileOf(name)).c_str(), why.c_str());
    return std::nullopt;
  }
  return joined(root_, fileOf(name));
}

std::optional<std::vector<unsigned char>> AssetStore::tryRead(std::string_view name,
                                                              std::string* error) const {
  auto fail = [&](std::string why) -> std::optional<std::vector<unsigned char>> {
    if (error) {
      *error = std::move(why);
    }
    return std::nullopt;
  };
  if (std::string why = refusal(fileOf(name)); !why.empty()) {
    return fail("refused name: " + why);
  }
  const std::string path = joined(root_, fileOf(name));
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    return fail(std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode)) {
    return fail("not a regular file");
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    return fail(std::strerror(errno));
  }
  std::vector<unsigned char> bytes;
  bytes.reserve(static_cast<size_t>(st.st_size));
  unsigned char chunk[16384];
  for (;;) {
    const size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
    bytes.insert(bytes.end(), chunk, chunk + n);
    if (n < sizeof chunk) {
      break;
    }
  }
  if (std::ferror(file.get())) {
    return fail("read error");
  }
  return bytes;
}

std::optional<std::vector<unsigned char>> AssetStore::read(std::string_view name) const {
  if (const std::string why = refusal(fileOf(name)); !why.empty()) {
    log("Refused asset name \"%s\": %s", printable(fileOf(name)).c_str(), why.c_str());
    return std::nullopt;
  }
  std::string why;
  auto bytes = tryRead(name, &why);
  if (!bytes) {
    log("Could not read asset \"%s\": %s", printable(fileOf(name)).c_str(), why.c_str());
  }
  return bytes;
}

bool AssetStore::exists(std::string_view name) const {
  const auto path = pathOf(name);
  if (!path) {
    return false;
  }
  struct stat st {};
  return ::stat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace hz
