// Asset files by name under one asset root.
//
//   hz::AssetStore assets("/path/to/assets");
//   if (auto bytes = assets.read("Cricket.ttf")) { ... }
//   std::string why;
//   auto quiet = assets.tryRead("maybe.png", &why);  // no log line; the caller logs its own
//
// A name is a relative path with "/" between folders. A name that is empty, holds "..", a backslash or a
// NUL, or starts with "/" is refused: it could reach outside the root. So is a symbolic link in the
// folder that leads outside it, anything but a regular file, and a file larger than kMaxAssetBytes
// (measured before it is read). read(), pathOf() and exists() log one line for a refused name; read()
// also logs one line for a file that is missing, refused or unreadable.
// Loaders that report failures in their own words (pictures, fonts, particles) use tryRead().
//
// A name may be kept under another file name: the game asks for "Splash.png", the folder holds the
// JPEG it is as "Splash.jpg". setFiles() gives the table, once, before anything is loaded; every
// call then goes to that file, and log lines name the file.
//
//   static constexpr hz::AssetFile kFiles[] = {{"Splash.png", "Splash.jpg"}};
//   assets.setFiles(kFiles);
//   assets.read("Splash.png");   // the bytes of Splash.jpg
//
// Some platforms deliver the files in groups, one after another while the game runs (the browser
// downloads the menu's files during the splash, the play screen's during the menu). The platform
// gives a source of each group's progress; game code about to show a group's files waits until it
// has arrived. A group the source does not know, and every group where there is no source, has
// arrived from the start.
//
//   if (!hz::engine().assets().arrived("game")) { /* show progress("game"), look again next frame */ }
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hz {

// A name the game asks for and the file of the asset folder that holds it.
struct AssetFile {
  std::string_view name;
  std::string_view file;
};

// Far larger than any of the game's files (the largest, a font, is under 1 MB).
inline constexpr std::size_t kMaxAssetBytes = 64u << 20;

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

  // Names held by other files, a table that outlives the store; a file name that is not safe is
  // refused when used.
  void setFiles(std::span<const AssetFile> files) { files_ = files; }
  // The file that holds a name: the one it is mapped to, or the name itself.
  std::string_view fileOf(std::string_view name) const;

  // The file's path under the root; nullopt (and a log line) for a refused name.
  std::optional<std::string> pathOf(std::string_view name) const;
  // The whole file; nullopt and one log line when refused, missing or unreadable.
  std::optional<std::vector<unsigned char>> read(std::string_view name) const;
  // As read(), but silent: the reason goes to *error (if given).
  std::optional<std::vector<unsigned char>> tryRead(std::string_view name, std::string* error) const;
  // Whether a regular file of that name exists. A refused name logs and gives false.
  bool exists(std::string_view name) const;

  // The part (0 to 1) of a group of files that has arrived (a NaN from the source counts as 0).
  double progress(std::string_view group) const;
  bool arrived(std::string_view group) const { return progress(group) >= 1; }
  using ProgressSource = std::function<double(std::string_view group)>;
  void setProgressSource(ProgressSource source) { progress_ = std::move(source); }

 private:
  // Why the file at the path is outside the root once links are followed, or an empty string.
  std::string outsideRoot(const std::string& path) const;

  std::string root_;
  std::span<const AssetFile> files_;
  ProgressSource progress_;
};

}  // namespace hz
