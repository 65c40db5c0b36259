// The programs' command-line options: one table of every option, one parser and one set of checks for
// every program, each program taking the options it lists (in the order its usage shows them).
//
//   hz::ProgramOptions options;
//   options.assets = HOWZAT_DEFAULT_ASSETS;
//   std::ifstream script;
//   int exitCode = 0;
//   if (!hz::prepareProgram(hz::kHeadlessProgram, argc, argv, &options, &script, &exitCode)) return exitCode;
//
// prepareProgram prints the usage on stdout after --help (exit 0), and after a bad option or path one
// line on stderr naming the option, what it needs and what it got, then the usage (exit 2). Paths named
// on the command line must be usable; the defaults are not checked, so that a damaged install still
// starts and logs what it misses. The script is opened once, after its checks, so a named pipe keeps
// every command written into it.
//
//   hz::Size window;
//   std::string why;
//   if (!hz::parseSizeOption("--window", "99999x1", &window, &why)) fail(why);
//   // why: "--window needs WxH with W and H whole numbers from 1 to 16384, for example 1136x640 (got 99999x1)"
//   if (!hz::checkFolderOption("--assets", dir, &why)) fail(why);  // "--assets no-such: no such folder"
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/geometry.h"

namespace hz {

inline constexpr int kMinWindowSide = 1;
inline constexpr int kMaxWindowSide = 16384;
inline constexpr long long kMaxProgramFrames = 1000000000;

enum class Option { Render, DrawEveryFrame, Assets, Seed, Window, Script, Settings, Frames, Stats, Offscreen, EchoLog, Help };

struct ProgramOptions {
  std::string assets;                 // the asset folder
  Size window{1136, 640};             // the window, or the frame of a program without one
  std::string settingsFile;           // empty: the program's default place
  std::string script;                 // empty: none (the headless driver reads stdin)
  std::optional<std::uint32_t> seed;  // seeded random numbers; none: the program's default
  long long frames = 0;               // quit after this many frames (0: run until closed)
  bool render = false;                // also draw the frames offscreen
  bool drawEveryFrame = false;        // draw and present still frames too (for comparison)
  bool stats = false;                 // print timing and draw-call figures to stderr at the end
  bool offscreen = false;             // draw into SDL's offscreen driver: no window, no display needed
  bool echoLog = false;               // also write log lines to stderr
  bool help = false;                  // print the usage and exit
  // The paths named on the command line, which are the ones checked.
  bool assetsNamed = false, settingsNamed = false, scriptNamed = false;
};

// A program: its name (the start of its messages), the options it takes, and the help texts that are
// its own.
struct Program {
  const char* name;
  std::vector<Option> options;
  const char* settingsDefault;  // where the settings are kept without --settings
  const char* seedDefault;      // where the random numbers come from without --seed
  const char* scriptHelp;       // what --script FILE does
  const char* footer;           // the usage's last lines
};

extern const Program kHeadlessProgram;
extern const Program kDesktopProgram;

// Only the form of the values is checked here, and that each option is one the program takes.
bool parseProgramArgs(const Program& program, int argc, char** argv, ProgramOptions* out, std::string* error);
void printProgramUsage(const Program& program, std::FILE* to);
// Parses, prints the usage or the error, checks the named paths and opens the script. True when the
// program should run; otherwise *exitCode is what it returns.
bool prepareProgram(const Program& program, int argc, char** argv, ProgramOptions* options, std::ifstream* script,
                    int* exitCode);

// "WxH", each side a whole number from kMinWindowSide to kMaxWindowSide.
bool parseSizeOption(std::string_view option, std::string_view text, Size* out, std::string* error);

// An existing file (or named pipe) that may be read: not a folder. The file is not opened, so a pipe
// loses nothing.
bool checkReadableFileOption(std::string_view option, const std::string& path, std::string* error);
// An existing folder that can be read.
bool checkFolderOption(std::string_view option, const std::string& path, std::string* error);
// A file that can be read and written, or one still to be made in a folder that exists.
bool checkWritableFileOption(std::string_view option, const std::string& path, std::string* error);

}  // namespace hz
