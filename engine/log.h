// Debug log: printf-style lines through one replaceable sink.
//
//   hz::log("Generate Right Answer::%d", index);
//   hz::setLogSink([](std::string_view line) { captured.emplace_back(line); });
//
// The default sink writes each line to stderr. A sink receives the line without a trailing newline.
// Logging is main-thread only, like the rest of the engine.
#pragma once

#include <functional>
#include <string_view>

namespace hz {

using LogSink = std::function<void(std::string_view line)>;

// Replaces the sink; an empty function restores the stderr sink. Returns the previous sink (the
// stderr sink as a function when it was the default), which a new sink may pass lines on to.
LogSink setLogSink(LogSink sink);

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace hz
