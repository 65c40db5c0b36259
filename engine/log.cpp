/*
 * Formats printf-style messages into one complete string and hands it to a single process-wide
 * sink, or to stderr while that sink is empty. The two public logging calls differ only in the
 * level they pass on. Replacing the sink returns the old one, with the empty default turned into a
 * callable function so that a new sink can chain to it.
 */
#include "engine/log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace hz {
namespace {

LogSink& sink() {
  static LogSink s;
  return s;
}

void deliver(LogLevel level, const char* format, va_list args) {
  va_list copy;
  // vsnprintf uses up its va_list, so the measuring pass gets a copy and args stays fresh for the
  // writing pass.
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string line;
  if (n > 0) {
    line.resize(static_cast<size_t>(n));
    std::vsnprintf(line.data(), line.size() + 1, format, args);
  }
  if (sink()) {
    sink()(level, line);
  } else {
    writeToStderr(level, line);
  }
}

// The default: stderr, where a player may look.
void playerStderr(LogLevel level, std::string_view line) { writeToStderr(level, line); }

}  // namespace

LogSink setLogSink(LogSink next) {
  LogSink previous = std::move(sink());
  sink() = std::move(next);
  // The default is a sink like any other to whoever passes lines on to it.
  return previous ? previous : LogSink(playerStderr);
}

bool isDefaultLogSink(const LogSink& s) {
  // target gives null unless the stored callable is exactly this function pointer type, so a
  // lambda that calls playerStderr does not count as the default.
  const auto* target = s.target<void (*)(LogLevel, std::string_view)>();
  return target && *target == playerStderr;
}

LogSink setLogSink(std::function<void(std::string_view line)> next) {
  // Wrapping an empty function would make a non-empty sink that throws on its first line, so empty
  // is passed on as empty.
  if (!next) return setLogSink(LogSink());
  return setLogSink([text = std::move(next)](LogLevel, std::string_view line) { text(line); });
}

void writeToStderr(LogLevel level, std::string_view line, bool everything) {
  if (level == LogLevel::Debug && !everything && !showsDebugLines()) return;
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  deliver(LogLevel::Warning, format, args);
  va_end(args);
}

void debugLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  deliver(LogLevel::Debug, format, args);
  va_end(args);
}

}  // namespace hz
