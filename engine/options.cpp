/*
 * Checks command-line values before a program acts on them, giving either true or false with a
 * finished message in *error. Sizes are split and parsed as text, while paths are checked against
 * the file system in order: empty name, existence, kind, then an actual attempt to open. File
 * system queries take an error_code, so a failed query becomes a message and not an exception.
 */
#include "engine/options.h"

#include <charconv>
#include <filesystem>
#include <fstream>

namespace hz {
namespace {

namespace fs = std::filesystem;

// from_chars stops at the first character it can't use, so p must reach the end: "12a" fails, as
// do " 12" and "+12". A number too big for int fails through ec, and "-5" parses but falls below
// the minimum.
bool parseSide(std::string_view s, int* out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return !s.empty() && ec == std::errc() && p == s.data() + s.size() && *out >= kMinWindowSide &&
         *out <= kMaxWindowSide;
}

// The option and the path as the user gave them, for the start of a message.
std::string named(std::string_view option, const std::string& path) {
  return std::string(option) + " " + path + ": ";
}

// Whether the path names something that exists; *error is set when it does not.
bool exists(std::string_view option, const std::string& path, const char* what, fs::file_status* status,
            std::string* error) {
  std::error_code ec;
  *status = fs::status(path, ec);
  if (path.empty()) {
    *error = std::string(option) + " needs " + what + ", not an empty name";
    return false;
  }
  if (!fs::exists(*status)) {
    *error = named(option, path) + "no such " + what;
    return false;
  }
  return true;
}

}  // namespace

bool parseSizeOption(std::string_view option, std::string_view text, Size* out, std::string* error) {
  const std::size_t x = text.find('x');
  int w = 0, h = 0;
  // Splits at the first x, so "1x2x3" leaves "2x3" as the height and is refused. *out is written
  // only after both sides pass.
  if (x == std::string_view::npos || !parseSide(text.substr(0, x), &w) || !parseSide(text.substr(x + 1), &h)) {
    *error = std::string(option) + " needs WxH with W and H whole numbers from " + std::to_string(kMinWindowSide) +
             " to " + std::to_string(kMaxWindowSide) + ", for example 1136x640 (got " + std::string(text) + ")";
    return false;
  }
  *out = {static_cast<float>(w), static_cast<float>(h)};
  return true;
}

bool checkReadableFileOption(std::string_view option, const std::string& path, std::string* error) {
  fs::file_status status;
  if (!exists(option, path, "file", &status, error)) return false;
  if (fs::is_directory(status)) {
    *error = named(option, path) + "is a folder, not a file";
    return false;
  }
  // The status doesn't tell whether this process may read the file, so it is opened and closed
  // again at once.
  if (!std::ifstream(path)) {
    *error = named(option, path) + "cannot be read";
    return false;
  }
  return true;
}

bool checkFolderOption(std::string_view option, const std::string& path, std::string* error) {
  fs::file_status status;
  if (!exists(option, path, "folder", &status, error)) return false;
  if (!fs::is_directory(status)) {
    *error = named(option, path) + "is a file, not a folder";
    return false;
  }
  std::error_code ec;
  // Constructing the iterator opens the folder, which is the read test; no entry is looked at.
  if (fs::directory_iterator(path, ec); ec) {
    *error = named(option, path) + "cannot be read";
    return false;
  }
  return true;
}

bool checkWritableFileOption(std::string_view option, const std::string& path, std::string* error) {
  if (path.empty()) {
    *error = std::string(option) + " needs a file, not an empty name";
    return false;
  }
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (fs::is_directory(status)) {
    *error = named(option, path) + "is a folder, not a file";
    return false;
  }
  if (fs::exists(status)) {
    // Opening with in and out together neither creates nor truncates, so the check leaves existing
    // contents alone.
    if (!std::fstream(path, std::ios::in | std::ios::out)) {
      *error = named(option, path) + "cannot be read and written";
      return false;
    }
    return true;
  }
  // A file still to be made: its folder must exist.
  fs::path folder = fs::path(path).parent_path();
  // A bare name such as "settings.json" has an empty parent path, which means the current folder.
  if (folder.empty()) folder = ".";
  if (!fs::is_directory(fs::status(folder, ec))) {
    *error = named(option, path) + "no such folder " + folder.string();
    return false;
  }
  return true;
}

}  // namespace hz
