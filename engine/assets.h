// Asset files by name under one asset root.
//
//   hz::AssetStore assets("/path/to/assets");
//   if (auto bytes = assets.read("Cricket.ttf")) { ... }
//   std::string why;
//   auto quiet = assets.tryRead("maybe.png", &why);  // no log line; the caller logs its own
//
// A name is a relative path with "/" between folders. A name that is empty, holds "..", a backslash or a
// NUL, or starts with "/" is refused: it could reach outside the root. read(), pathOf() and exists() log
// one line for a refused name; read() also logs one line for a file that is missing or unreadable.
// Loaders that report failures in their own words (pictures, fonts, particles) use tryRead().
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hz {

class AssetStore {
 public:
  explicit AssetStore(std::string root);

  const std::string& root() const { return root_; }

  // Whether the name stays inside the root (see above). Never logs.
  static bool isSafeName(std::string_view name);
  // Why a name is refused, or an empty string when it is safe.
  static std::string refusal(std::string_view name);
  // The name as it goes into a log line (a NUL shows as "\\0" instead of cutting the line short).
  static std::string printable(std::string_view name);

  // The file's path under the root; nullopt (and a log line) for a refused name.
  std::optional<std::string> pathOf(std::string_view name) const;
  // The whole file; nullopt and one log line when refused, missing or unreadable.
  std::optional<std::vector<unsigned char>> read(std::string_view name) const;
  // As read(), but silent: the reason goes to *error (if given).
  std::optional<std::vector<unsigned char>> tryRead(std::string_view name, std::string* error) const;
  // Whether a regular file of that name exists. A refused name logs and gives false.
  bool exists(std::string_view name) const;

 private:
  std::string root_;
};

}  // namespace hz
