#include "platform/runner/options.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace hz {
namespace {

namespace fs = std::filesystem;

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
  if (::access(path.c_str(), R_OK) != 0) {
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
    if (!std::fstream(path, std::ios::in | std::ios::out)) {
      *error = named(option, path) + "cannot be read and written";
      return false;
    }
    return true;
  }
  // A file still to be made: its folder must exist.
  fs::path folder = fs::path(path).parent_path();
  if (folder.empty()) folder = ".";
  if (!fs::is_directory(fs::status(folder, ec))) {
    *error = named(option, path) + "no such folder " + folder.string();
    return false;
  }
  return true;
}

}  // namespace hz

// The table ---------------------------------------------------------------------------------------

namespace hz {
namespace {

struct OptionEntry {
  Option option;
  const char* flag;
  const char* value;  // the value's name in the usage ("DIR"); null for a flag without one
  const char* needs;  // what a missing value is called ("a folder")
};

constexpr OptionEntry kOptions[] = {
    {Option::Render, "--render", nullptr, nullptr},
    {Option::DrawEveryFrame, "--draw-every-frame", nullptr, nullptr},
    {Option::Assets, "--assets", "DIR", "a folder"},
    {Option::Seed, "--seed", "N", "a number"},
    {Option::Window, "--window", "WxH", "WxH"},
    {Option::Script, "--script", "FILE", "a file"},
    {Option::Settings, "--settings", "FILE", "a file"},
    {Option::Frames, "--frames", "N", "a number"},
    {Option::Stats, "--stats", nullptr, nullptr},
    {Option::Offscreen, "--offscreen", nullptr, nullptr},
    {Option::EchoLog, "--echo-log", nullptr, nullptr},
    {Option::Help, "--help", nullptr, nullptr},
};

const OptionEntry& entryOf(Option o) {
  return *std::find_if(std::begin(kOptions), std::end(kOptions), [o](const OptionEntry& s) { return s.option == o; });
}

bool takes(const Program& program, Option o) {
  return std::find(program.options.begin(), program.options.end(), o) != program.options.end();
}

bool parseWhole(std::string_view s, long long* out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return !s.empty() && ec == std::errc() && p == s.data() + s.size() && *out >= 0;
}

// The help line of one option, for this program.
std::string helpLine(const Program& program, Option o) {
  switch (o) {
    case Option::Render:
      return "also draw the frames offscreen (each only when its picture changed);\n"
             "adds screenshot FILE and renderstats";
    case Option::DrawEveryFrame:
      return "draw and present every frame, also those whose picture did not\n"
             "change (for comparison)";
    case Option::Assets:
      return "the asset folder (default: the build's assets)";
    case Option::Seed:
      return std::string("seed the game's random numbers with N, 0 to 4294967295\n(default: ") + program.seedDefault + ")";
    case Option::Window:
      return "window size in pixels, W and H from " + std::to_string(kMinWindowSide) + " to " +
             std::to_string(kMaxWindowSide) + " (default 1136x640)";
    case Option::Script:
      return program.scriptHelp;
    case Option::Settings:
      return std::string("keep the settings in FILE, made when missing\n(default: ") + program.settingsDefault + ")";
    case Option::Frames:
      return "quit after N frames, 0 to " + std::to_string(kMaxProgramFrames) +
             ", each run at the display's rate (default 0: run until closed, asleep while the game does not change)";
    case Option::Stats:
      return "print frame, draw-call and memory figures to stderr at the end";
    case Option::Offscreen:
      return "draw offscreen, without a window or a display";
    case Option::EchoLog:
      return "write the debug log to stderr too, not only to the protocol's log";
    case Option::Help:
      return "print this and exit";
  }
  return {};
}

}  // namespace

const Program kHeadlessProgram{
    "howzat-headless",
    {Option::Render, Option::DrawEveryFrame, Option::Seed, Option::Window, Option::Script, Option::Assets,
     Option::Settings, Option::EchoLog, Option::Help},
    "in memory",
    "1",
    "read the commands from FILE instead of stdin",
    "One command a line in, one JSON line out; the commands are in docs/protocol.md.\n",
};

const Program kDesktopProgram{
    "howzat",
    {Option::Assets, Option::Window, Option::Settings, Option::Frames, Option::Stats, Option::Offscreen,
     Option::DrawEveryFrame, Option::Script, Option::Seed, Option::EchoLog, Option::Help},
    "settings.txt in the user's data folder",
    "the system's random numbers",
    "play the automation protocol's commands from FILE in the window\n"
    "(replies on stdout; frames of exactly 1/60 s, not paced by the clock)",
    "",
};

void printProgramUsage(const Program& program, std::FILE* to) {
  std::string usage = std::string("usage: ") + program.name;
  for (Option o : program.options) {
    const OptionEntry& s = entryOf(o);
    // --draw-every-frame goes with --render where the program draws only on request.
    if (o == Option::Render && takes(program, Option::DrawEveryFrame)) {
      usage += " [--render [--draw-every-frame]]";
      continue;
    }
    if (o == Option::DrawEveryFrame && takes(program, Option::Render)) continue;
    usage += std::string(" [") + s.flag + (s.value ? std::string(" ") + s.value : std::string()) + "]";
  }
  usage += "\n";
  for (Option o : program.options) {
    const OptionEntry& s = entryOf(o);
    std::string left = std::string("  ") + s.flag + (s.value ? std::string(" ") + s.value : std::string());
    // Help texts run on under the first line's indent.
    std::string help;
    for (char c : helpLine(program, o)) help += c == '\n' ? std::string("\n") + std::string(19, ' ') : std::string(1, c);
    left += left.size() < 19 ? std::string(19 - left.size(), ' ') : std::string("  ");
    usage += left + help + "\n";
  }
  usage += program.footer;
  std::fputs(usage.c_str(), to);
}

bool parseProgramArgs(const Program& program, int argc, char** argv, ProgramOptions* out, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    const auto* found = std::find_if(std::begin(kOptions), std::end(kOptions), [&](const OptionEntry& s) {
      return a == s.flag || (s.option == Option::Help && a == "-h");
    });
    if (found == std::end(kOptions) || !takes(program, found->option)) {
      *error = "unknown option " + std::string(a);
      return false;
    }
    std::string_view v;
    if (found->value) {
      if (i + 1 >= argc) {
        *error = std::string(a) + " needs " + found->needs;
        return false;
      }
      v = argv[++i];
    }
    switch (found->option) {
      case Option::Render: out->render = true; break;
      case Option::DrawEveryFrame: out->drawEveryFrame = true; break;
      case Option::Stats: out->stats = true; break;
      case Option::Offscreen: out->offscreen = true; break;
      case Option::EchoLog: out->echoLog = true; break;
      case Option::Help: out->help = true; break;
      case Option::Assets:
        out->assets = std::string(v);
        out->assetsNamed = true;
        break;
      case Option::Settings:
        out->settingsFile = std::string(v);
        out->settingsNamed = true;
        break;
      case Option::Script:
        out->script = std::string(v);
        out->scriptNamed = true;
        break;
      case Option::Window:
        if (!parseSizeOption(a, v, &out->window, error)) return false;
        break;
      case Option::Seed: {
        long long n = 0;
        if (!parseWhole(v, &n) || n > 4294967295LL) {
          *error = "--seed needs a number from 0 to 4294967295";
          return false;
        }
        out->seed = static_cast<std::uint32_t>(n);
        break;
      }
      case Option::Frames:
        if (!parseWhole(v, &out->frames) || out->frames > kMaxProgramFrames) {
          *error = "--frames needs a whole number from 0 to " + std::to_string(kMaxProgramFrames) + " (got " +
                   std::string(v) + ")";
          return false;
        }
        break;
    }
  }
  if (out->drawEveryFrame && takes(program, Option::Render) && !out->render) {
    *error = "--draw-every-frame needs --render";
    return false;
  }
  return true;
}

bool prepareProgram(const Program& program, int argc, char** argv, ProgramOptions* options, std::ifstream* script,
                    int* exitCode) {
  std::string error;
  if (!parseProgramArgs(program, argc, argv, options, &error)) {
    std::fprintf(stderr, "%s: %s\n", program.name, error.c_str());
    printProgramUsage(program, stderr);
    *exitCode = 2;
    return false;
  }
  if (options->help) {
    printProgramUsage(program, stdout);
    *exitCode = 0;
    return false;
  }
  bool ok = true;
  if (options->scriptNamed) ok = checkReadableFileOption("--script", options->script, &error);
  if (ok && options->assetsNamed) ok = checkFolderOption("--assets", options->assets, &error);
  if (ok && options->settingsNamed) ok = checkWritableFileOption("--settings", options->settingsFile, &error);
  if (ok && options->scriptNamed) {
    script->open(options->script);
    if (!*script) {
      error = "--script " + options->script + ": cannot be read";
      ok = false;
    }
  }
  if (!ok) {
    std::fprintf(stderr, "%s: %s\n", program.name, error.c_str());
    *exitCode = 2;
    return false;
  }
  return true;
}

}  // namespace hz
