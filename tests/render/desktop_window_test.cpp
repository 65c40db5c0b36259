// The desktop program in a real window, under a virtual X server (Xvfb, Mesa's software GL),
// playing a protocol script: a frame whose picture is the same as the one on screen is ticked but
// not drawn, a change is drawn in the very frame it happens (only where it changed, when the window
// keeps its picture), and --draw-every-frame draws them all.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/json.h"
#include "support/process.h"
#include "support/virtual_display.h"

namespace hz::test {
namespace {

using testjson::Json;

// Runs the desktop program on `script` (seed 1) with the `extra` options on a virtual display and returns
// its stdout lines; its stderr goes to `err` when given.
std::vector<std::string> runDesktop(const std::vector<std::string>& script, const std::vector<std::string>& extra,
                                    std::string* err = nullptr, const testproc::EnvChanges& env = {}) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("howzat-desktop-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  {
    std::ofstream out(dir / "script.txt");
    for (const std::string& line : script) out << line << '\n';
  }
  const testx::VirtualDisplay x;
  EXPECT_FALSE(x.display.empty()) << x.error;
  std::vector<std::string> args = {std::string(HOWZAT_BINARY_DIR) + "/app/howzat", "--assets", HOWZAT_TEST_ASSET_DIR,
                                   "--settings", (dir / "settings.txt").string(), "--seed", "1", "--script",
                                   (dir / "script.txt").string()};
  args.insert(args.end(), extra.begin(), extra.end());
  // Under the sanitizers the program's leak report is D-Bus's and X11's (SDL's window start-up), from
  // libraries unloaded before the report and so not to be suppressed by name: leak checking is off
  // for this one process, while every other test checks the engine's own memory in-process.
  testproc::EnvChanges changes = {{"DISPLAY", x.display.c_str()},
                                  {"ASAN_OPTIONS", "detect_leaks=0"},
                                  {"LIBGL_ALWAYS_SOFTWARE", "1"},
                                  {"SDL_AUDIODRIVER", "dummy"}};
  changes.insert(changes.end(), env.begin(), env.end());
  const testproc::Process p = testproc::runProgram(args, "", changes);
  EXPECT_EQ(p.exitCode, 0) << args[0] << " on " << x.display << ": " << p.err;
  if (err) *err = p.err;
  std::filesystem::remove_all(dir);
  std::vector<std::string> lines;
  std::istringstream out(p.out);
  for (std::string l; std::getline(out, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

struct Figures {
  long long drawn = -1, ticked = -1;
};

// The renderstats replies, in order.
std::vector<Figures> renderstats(const std::vector<std::string>& lines) {
  std::vector<Figures> out;
  for (const std::string& l : lines) {
    const Json j = Json::parse(l);
    EXPECT_TRUE(j["ok"].boolean()) << l;
    if (j["framesDrawn"].isNull()) continue;
    out.push_back({static_cast<long long>(j["framesDrawn"].num()), static_cast<long long>(j["framesTicked"].num())});
  }
  return out;
}

// The play screen while question 1 waits for its answer, then the pause button.
const std::vector<std::string> kScript = {
    "step 4", "tapnode playButton", "step 11",  // answering, the count at rest
    "renderstats",
    "frames 240",  // four seconds: two counts
    "renderstats",
    "tapnode pauseButton", "frames 1",  // the popup appears in the next frame
    "renderstats",
    "quit",
};

TEST(DesktopWindow, StillFramesAreSkippedAndAChangeIsDrawnInItsOwnFrame) {
  const std::vector<Figures> f = renderstats(runDesktop(kScript, {}));
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[1].ticked - f[0].ticked, 240);
  EXPECT_EQ(f[1].drawn - f[0].drawn, 2) << "two counts of the countdown, nothing else";
  EXPECT_EQ(f[2].ticked - f[1].ticked, 1);
  EXPECT_EQ(f[2].drawn - f[1].drawn, 1) << "the tap's frame is drawn";
  EXPECT_LT(f[0].drawn, f[0].ticked);
}

// Escape on the menu asks for the exit dialog, which on the desktop closes the window: the script's
// commands after it are not played, and the program ends as after its close button.
TEST(DesktopWindow, EscapeOnTheMenuQuits) {
  const std::vector<std::string> out =
      runDesktop({"wait scene MainScreen 20", "key back", "frames 5", "state", "frames 1"}, {});
  ASSERT_EQ(out.size(), 3u) << "the window closed in the frame after the key";
  EXPECT_NE(out[0].find(R"("ok":true)"), std::string::npos) << out[0];
  EXPECT_NE(out[1].find(R"("ok":true)"), std::string::npos) << out[1];
}

// A narrow window (portrait, 300 x 1200) still shows the frame between 1.6:1 and 16:9: bands above
// and below, the game's landscape layout inside.
TEST(DesktopWindow, APortraitWindowShowsTheLandscapeFrame) {
  std::string err;
  const std::vector<std::string> out = runDesktop({"frames 2", "log", "renderstats"}, {"--window", "300x1200"}, &err);
  ASSERT_EQ(out.size(), 3u) << err;
  EXPECT_NE(out[1].find(R"("text":"Landscape")"), std::string::npos) << out[1];
  EXPECT_NE(out[2].find(R"("framesTicked":2)"), std::string::npos) << out[2];
}

// The number before `what` in the --stats line, or -1.
long long statsFigure(const std::string& err, const std::string& what) {
  const std::size_t at = err.find(what);
  if (at == std::string::npos) return -1;
  std::size_t start = err.rfind(' ', at - 2);
  start = start == std::string::npos ? 0 : start + 1;
  return std::stoll(err.substr(start, at - start));
}

// Under Xvfb (GLX, whose windows do not promise to keep their picture across swaps) frames are drawn
// through a picture kept apart, most of them only where they changed (the offscreen render tests show
// such a frame equals one drawn whole); --draw-every-frame draws them all, each whole.
TEST(DesktopWindow, MostFramesAreDrawnOnlyWhereTheyChanged) {
  std::string err;
  const std::vector<Figures> f = renderstats(runDesktop(kScript, {"--stats"}, &err));
  ASSERT_EQ(f.size(), 3u);
  EXPECT_NE(err.find("into a picture kept apart and copied onto the window"), std::string::npos) << err;
  const long long inPart = statsFigure(err, " frames drawn only where they changed");
  EXPECT_GT(inPart * 2, f[2].drawn) << err;
  EXPECT_LT(inPart, f[2].drawn) << "the first frame is drawn whole: " << err;
}

// Made through EGL, the window keeps its picture across swaps, and every frame drawn after the first
// is drawn onto it only where it changed.
TEST(DesktopWindow, AWindowThatKeepsItsPictureIsDrawnOnlyWhereItChanged) {
  std::string err;
  const std::vector<Figures> f = renderstats(runDesktop(kScript, {"--stats"}, &err, {{"SDL_VIDEO_X11_FORCE_EGL", "1"}}));
  ASSERT_EQ(f.size(), 3u);
  EXPECT_NE(err.find("onto the window, which keeps its picture across swaps"), std::string::npos) << err;
  EXPECT_EQ(statsFigure(err, " frames drawn only where they changed"), f[2].drawn - 1) << err;
}

TEST(DesktopWindow, DrawEveryFrameDrawsThemAll) {
  std::string err;
  const std::vector<Figures> f = renderstats(runDesktop(kScript, {"--draw-every-frame", "--stats"}, &err));
  ASSERT_EQ(f.size(), 3u);
  for (const Figures& x : f) EXPECT_EQ(x.drawn, x.ticked);
  EXPECT_EQ(statsFigure(err, " frames drawn only where they changed"), 0) << err;
}

}  // namespace
}  // namespace hz::test
