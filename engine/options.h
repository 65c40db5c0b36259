// The values of the programs' command-line options, parsed and checked the same way by every program:
// a size given as WxH, and paths that must name a readable file, a readable folder, or a file to keep
// settings in. Each check gives false and a message that names the option, what it needs and what it got.
//
//   hz::Size window;
//   std::string why;
//   if (!hz::parseSizeOption("--window", "99999x1", &window, &why)) fail(why);
//   // why: "--window needs WxH with W and H whole numbers from 1 to 16384, for example 1136x640 (got 99999x1)"
//   if (!hz::checkFolderOption("--assets", dir, &why)) fail(why);  // "--assets no-such: no such folder"
#pragma once

#include <string>
#include <string_view>

#include "engine/geometry.h"

namespace hz {

inline constexpr int kMinWindowSide = 1;
inline constexpr int kMaxWindowSide = 16384;

// "WxH", each side a whole number from kMinWindowSide to kMaxWindowSide.
bool parseSizeOption(std::string_view option, std::string_view text, Size* out, std::string* error);

// An existing file that can be read (not a folder).
bool checkReadableFileOption(std::string_view option, const std::string& path, std::string* error);
// An existing folder that can be read.
bool checkFolderOption(std::string_view option, const std::string& path, std::string* error);
// A file that can be read and written, or one still to be made in a folder that exists.
bool checkWritableFileOption(std::string_view option, const std::string& path, std::string* error);

}  // namespace hz
