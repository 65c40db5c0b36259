// Log levels: every sink gets every line with its level; where a player looks (stderr, the default
// sink) a release build shows no debug lines, since they may give an answer away.
#include "engine/log.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace hz {
namespace {

TEST(Log, EverySinkGetsEveryLineWithItsLevel) {
  std::vector<std::pair<LogLevel, std::string>> leveled;
  LogSink previous = setLogSink([&](LogLevel level, std::string_view line) { leveled.emplace_back(level, line); });
  debugLog("Generate Right Answer::%d", 2);
  log("Could not load picture \"%s\": %s", "A.png", "missing");
  std::vector<std::string> text;
  setLogSink([&](std::string_view line) { text.emplace_back(line); });
  debugLog("%d= %f", 1, 0.25);
  log("warning");
  setLogSink(std::move(previous));
  EXPECT_EQ(leveled, (std::vector<std::pair<LogLevel, std::string>>{
                         {LogLevel::Debug, "Generate Right Answer::2"},
                         {LogLevel::Warning, "Could not load picture \"A.png\": missing"}}));
  EXPECT_EQ(text, (std::vector<std::string>{"1= 0.250000", "warning"}));
}

TEST(Log, TheStderrSinkShowsDebugLinesOnlyOutsideARelease) {
  LogSink previous = setLogSink(LogSink());
  ::testing::internal::CaptureStderr();
  debugLog("Generate Right Answer::%d", 3);
  log("Audio: no audio device (%s); playing without sound", "none");
  writeToStderr(LogLevel::Debug, "asked for", /*everything=*/true);
  const std::string out = ::testing::internal::GetCapturedStderr();
  setLogSink(std::move(previous));
  EXPECT_EQ(out.find("Generate Right Answer::3") != std::string::npos, showsDebugLines()) << out;
  EXPECT_NE(out.find("Audio: no audio device (none); playing without sound\n"), std::string::npos) << out;
  EXPECT_NE(out.find("asked for\n"), std::string::npos) << out;
#ifdef NDEBUG
  EXPECT_FALSE(showsDebugLines());
#endif
}

}  // namespace
}  // namespace hz
