// howzat-bench-wonscript: plays the seeded won game (fifteen right answers) on the headless platform
// and writes the protocol commands it sent, so `howzat-headless --seed N --script FILE` replays the same
// game as a whole process. The script ends by asking for the grand-prize message and quitting.
//
//   howzat-bench-wonscript [--seed N] OUT
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bank/QuestionBank.h"
#include "core/AppDelegate.h"
#include "core/GameState.h"
#include "engine/engine.h"
#include "play/Playarea.h"
#include "platform/headless/headless.h"

#ifndef HOWZAT_DEFAULT_ASSETS
#define HOWZAT_DEFAULT_ASSETS "assets"
#endif

int main(int argc, char** argv) {
  hz::HeadlessOptions options;
  options.assets = HOWZAT_DEFAULT_ASSETS;
  std::string outPath;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seed" && i + 1 < argc) {
      options.seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else {
      outPath = a;
    }
  }
  if (outPath.empty()) {
    std::fprintf(stderr, "usage: howzat-bench-wonscript [--seed N] OUT\n");
    return 2;
  }
  hz::Headless platform(options, createApplication());
  platform.launch();
  std::string script, failed;
  auto send = [&](const std::string& line) {
    script += line + "\n";
    const std::string reply = platform.command(line);
    if (reply.find("\"ok\":true") == std::string::npos && failed.empty()) failed = line + " -> " + reply;
    return reply;
  };
  auto screen = [&]() -> Playarea* {
    hz::Scene* s = platform.engine().runningScene();
    return s && s->childCount() > 0 ? dynamic_cast<Playarea*>(s->children()[0]) : nullptr;
  };
  send("frames 60");
  send("step 2.6");
  send("tapnode playButton");
  int waited = 0;
  while (!screen() && waited < 180) {
    ++waited;
    platform.command("frames 1");
  }
  script += "frames " + std::to_string(waited) + "\n";
  for (int q = 1; q <= 15 && failed.empty(); ++q) {
    Playarea* s = screen();
    if (!s || CurrentQuestion != q) {
      failed = "not on question " + std::to_string(q);
      break;
    }
    send("step 8.5");  // the question is revealed and the answers can be tapped
    const int right = RightAnswerIndex[static_cast<std::size_t>(q - 1)][static_cast<std::size_t>(s->questionIndex)];
    send("tapnode answerBoxes[" + std::to_string(right) + "]");
    send("tapnode yesButton");
    send("step 4.3");  // the verdict, then the right-answer popup
    if (q < 15) {
      send("tapnode nextButton");
      send("step 0.3");
    }
  }
  const std::string grand = send("find messageLabel");
  send("quit");
  if (failed.empty() && grand.find("You won") == std::string::npos) failed = "no grand prize: " + grand;
  if (!failed.empty()) {
    std::fprintf(stderr, "howzat-bench-wonscript: %s\n", failed.c_str());
    return 1;
  }
  std::ofstream out(outPath);
  out << script;
  if (!out) {
    std::fprintf(stderr, "howzat-bench-wonscript: cannot write %s\n", outPath.c_str());
    return 1;
  }
  std::printf("won game: %.3f s of game time\n", platform.engine().time());
  return 0;
}
