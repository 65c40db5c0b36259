#include "engine/assets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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

std::string AssetStore::outsideRoot(const std::string& path) const {
  // A symbolic link inside the folder may point anywhere: the file it leads to must be inside too.
  // Where no part of the name under the root is a link the file is inside, which a look at each part
  // tells without resolving the whole path (that is a lookup of every folder from the top, and was
  // most of a picture's cost at the browser's start).
  const std::size_t start = root_.empty() ? 0 : root_.size() + (root_.back() == '/' ? 0 : 1);
  bool linked = false;
  for (std::size_t end = path.find('/', start);; end = path.find('/', end + 1)) {
    struct stat st {};
    if (::lstat(path.substr(0, end).c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISLNK(st.st_mode)) {
      linked = true;
      break;
    }
    if (end == std::string::npos) break;
  }
  if (!linked) return {};
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) {
    return std::strerror(errno);
  }
  const std::string file = real;
  std::free(real);
  char* realRoot = ::realpath(root_.empty() ? "." : root_.c_str(), nullptr);
  if (!realRoot) {
    return std::string("the asset folder: ") + std::strerror(errno);
  }
  std::string root = realRoot;
  std::free(realRoot);
  if (root.back() != '/') {
    root += '/';
  }
  if (!file.starts_with(root)) {
    return "a link to a file outside the asset folder";
  }
  return {};
}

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
  if (std::string why = outsideRoot(path); !why.empty()) {
    return fail(why);
  }
  // Opened without waiting (a FIFO would block) and measured before anything is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return fail(std::strerror(errno));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    return fail(std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode)) {
    return fail("not a regular file");
  }
  if (static_cast<unsigned long long>(st.st_size) > kMaxAssetBytes) {
    return fail("file too large (" + std::to_string(st.st_size) + " bytes, at most " + std::to_string(kMaxAssetBytes) +
                ")");
  }
  std::vector<unsigned char> bytes;
  bytes.reserve(static_cast<size_t>(st.st_size));
  unsigned char chunk[16384];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return fail(std::string("read error: ") + std::strerror(errno));
    }
    if (n == 0) {
      break;
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
    if (bytes.size() > kMaxAssetBytes) {  // it grew after it was measured
      return fail("file too large (more than " + std::to_string(kMaxAssetBytes) + " bytes)");
    }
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
  return ::stat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode) && outsideRoot(*path).empty();
}

}  // namespace hz
