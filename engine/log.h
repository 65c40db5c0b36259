// Log: printf-style lines at two levels through one replaceable sink.
//
//   hz::log("Could not load picture \"%s\": %s", name, why);   // a warning: something failed
//   hz::debugLog("Generate Right Answer::%d", index);           // for the developer and the tests
//   hz::setLogSink([](std::string_view line) { captured.emplace_back(line); });   // every line
//   hz::setLogSink([](hz::LogLevel level, std::string_view line) { ... });
//
// Every sink receives every line, without a trailing newline. A sink a player can see (the terminal of
// the desktop game, the browser's console) shows debug lines only where showsDebugLines() is true, which
// is not in a release build: a debug line may give an answer away. The automation protocol's log keeps
// them all. The default sink writes to stderr. Logging is main-thread only, like the rest of the engine.
#pragma once

#include <functional>
#include <string_view>

namespace hz {

enum class LogLevel { Debug, Warning };

using LogSink = std::function<void(LogLevel level, std::string_view line)>;

// Replaces the sink; an empty function restores the stderr sink. Returns the previous sink (the
// stderr sink as a function when it was the default), which a new sink may pass lines on to.
LogSink setLogSink(LogSink sink);
// A sink for the text alone, whatever its level.
LogSink setLogSink(std::function<void(std::string_view line)> sink);
// Whether the sink is the default stderr one, as setLogSink returned it.
bool isDefaultLogSink(const LogSink& sink);

// Whether a sink a player looks at shows debug lines: only in a build with assertions on.
constexpr bool showsDebugLines() {
#ifdef NDEBUG
  return false;
#else
  return true;
#endif
}

// The stderr sink: warnings, and debug lines where showsDebugLines() (or always, if `everything`).
void writeToStderr(LogLevel level, std::string_view line, bool everything = false);

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void debugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace hz
