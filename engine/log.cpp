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

void writeToStderr(std::string_view line) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

}  // namespace

LogSink setLogSink(LogSink next) {
  LogSink previous = std::move(sink());
  sink() = std::move(next);
  // The default is a sink like any other to whoever passes lines on to it.
  return previous ? previous : LogSink(writeToStderr);
}

void log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string line;
  if (n > 0) {
    line.resize(static_cast<size_t>(n));
    std::vsnprintf(line.data(), line.size() + 1, format, args);
  }
  va_end(args);
  if (sink()) {
    sink()(line);
  } else {
    writeToStderr(line);
  }
}

}  // namespace hz
