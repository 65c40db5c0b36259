// The two programs as a user meets them: --help, bad options and paths refused with the reason and a
// non-zero exit, the desktop game refusing to run without a display unless asked to draw offscreen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/log.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using testproc::Process;
using testproc::runProgram;
using ::testing::HasSubstr;

const char* const kHeadless = "app/howzat-headless";
const char* const kDesktop = "app/howzat";
const char* const kSoak = "tests/howzat-soak";

// Mesa keeps its one-time allocations to the end of the process; the leak check is not what these
// runs are about.
const testproc::EnvChanges kQuietDesktop = {{"ASAN_OPTIONS", "detect_leaks=0"}, {"SDL_AUDIODRIVER", "dummy"}};

class Programs : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dir = (fs::temp_directory_path() / "howzat-programs-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    tmp_ = dir;
    fs::create_directory(tmp_ / "folder");
    std::ofstream(tmp_ / "file.txt") << "step 1\n";
  }
  void TearDown() override { fs::remove_all(tmp_); }
  std::string at(const char* name) const { return (tmp_ / name).string(); }

  fs::path tmp_;
};

struct BadCase {
  std::vector<std::string> args;  // after the program
  std::string message;            // on stderr
};

TEST_F(Programs, HeadlessRefusesBadOptionsAndPathsWithTheReason) {
  const std::vector<BadCase> cases = {
      {{"--script", at("folder")}, "--script " + at("folder") + ": is a folder, not a file"},
      {{"--script", at("missing.txt")}, "--script " + at("missing.txt") + ": no such file"},
      {{"--assets", "no-such-folder"}, "--assets no-such-folder: no such folder"},
      {{"--assets", at("file.txt")}, "--assets " + at("file.txt") + ": is a file, not a folder"},
      {{"--settings", at("folder")}, "--settings " + at("folder") + ": is a folder, not a file"},
      {{"--settings", at("missing/settings.txt")},
       "--settings " + at("missing/settings.txt") + ": no such folder " + at("missing")},
      {{"--window", "0x0"}, "--window needs WxH with W and H whole numbers from 1 to 16384, for example 1136x640 (got 0x0)"},
      {{"--window", "99999x99999"}, "--window needs WxH with W and H whole numbers from 1 to 16384, for example 1136x640 (got 99999x99999)"},
      {{"--window", "1136"}, "--window needs WxH with W and H whole numbers from 1 to 16384, for example 1136x640 (got 1136)"},
      {{"--frame", "1136x640"}, "unknown option --frame"},
      {{"--seed", "-1"}, "--seed needs a number from 0 to 4294967295"},
      {{"--script"}, "--script needs a file"},
  };
  for (const BadCase& c : cases) {
    std::vector<std::string> args{kHeadless};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Process p = runProgram(args, "quit\n");
    EXPECT_EQ(p.exitCode, 2) << c.args[0];
    EXPECT_THAT(p.err, HasSubstr("howzat-headless: " + c.message)) << c.args[0];
    EXPECT_EQ(p.out, "") << "nothing on stdout but replies: " << c.args[0];
  }
}

// The soak program's numbers are checked as the game's programs check theirs: a value that is not
// a whole number in range, or none at all, is refused naming the option (a bad --per-seed of 0 or
// "1e6" once ran for ever or as 1).
TEST_F(Programs, SoakRefusesBadNumbersNamingTheOption) {
  const std::vector<BadCase> cases = {
      {{"--events", "ten"}, "--events needs a whole number from 1 to 1000000000000 (got ten)"},
      {{"--events", "-1"}, "--events needs a whole number from 1 to 1000000000000 (got -1)"},
      {{"--events", "0"}, "--events needs a whole number from 1 to 1000000000000 (got 0)"},
      {{"--events", "99999999999999999999999"},
       "--events needs a whole number from 1 to 1000000000000 (got 99999999999999999999999)"},
      {{"--per-seed", "1e6"}, "--per-seed needs a whole number from 1 to 1000000000000 (got 1e6)"},
      {{"--per-seed", "0"}, "--per-seed needs a whole number from 1 to 1000000000000 (got 0)"},
      {{"--first-seed", "4294967296"}, "--first-seed needs a whole number from 0 to 4294967295 (got 4294967296)"},
      {{"--first-seed", " 5"}, "--first-seed needs a whole number from 0 to 4294967295 (got  5)"},
      {{"--first-seed", "5x"}, "--first-seed needs a whole number from 0 to 4294967295 (got 5x)"},
      {{"--first-seed"}, "--first-seed needs a whole number from 0 to 4294967295"},
      {{"--event", "5"}, "unknown option --event"},
  };
  for (const BadCase& c : cases) {
    std::vector<std::string> args{kSoak};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Process p = runProgram(args);
    EXPECT_EQ(p.exitCode, 2) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "");
    EXPECT_EQ(p.err.substr(0, p.err.find('\n') + 1), "howzat-soak: " + c.message + "\n");
    EXPECT_THAT(p.err, HasSubstr("usage: howzat-soak [--events N] [--first-seed S] [--per-seed N]"));
    EXPECT_EQ(p.out, "") << "no soak ran: " << c.args[0];
  }

  const Process run = runProgram({kSoak, "--events", "30", "--first-seed", "4294967295", "--per-seed", "20"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, ::testing::StartsWith("soak: 30 events, "));
  EXPECT_THAT(run.out, HasSubstr(" 2 seeds, 0 failures"));
}

TEST_F(Programs, HeadlessRunsWithPathsThatAreThereOrCanBeMade) {
  // An empty asset folder is a damaged install: the game starts, says what it misses in its log and
  // plays on.
  const Process p = runProgram({kHeadless, "--assets", at("folder"), "--settings", at("new-settings.txt")},
                               "step 2\nquit\n");
  EXPECT_EQ(p.exitCode, 0) << p.err;
  EXPECT_EQ(p.out, "{\"ok\":true,\"t\":2,\"frames\":120}\n{\"ok\":true}\n");

  const Process script = runProgram({kHeadless, "--script", at("file.txt")});
  EXPECT_EQ(script.exitCode, 0) << script.err;
  EXPECT_EQ(script.out, "{\"ok\":true,\"t\":1,\"frames\":60}\n");
}

TEST_F(Programs, HelpPrintsTheUsageOnStdout) {
  const Process h = runProgram({kHeadless, "--help"});
  EXPECT_EQ(h.exitCode, 0);
  EXPECT_THAT(h.out, HasSubstr("usage: howzat-headless [--render [--draw-every-frame]] [--seed N] [--window WxH]"));
  EXPECT_THAT(h.out, HasSubstr("docs/protocol.md"));
  EXPECT_EQ(h.err, "");

  const Process d = runProgram({kDesktop, "--help"});
  EXPECT_EQ(d.exitCode, 0);
  EXPECT_THAT(d.out, HasSubstr("usage: howzat [--assets DIR] [--window WxH]"));
  EXPECT_THAT(d.out, HasSubstr("--offscreen"));
  EXPECT_EQ(d.err, "");
}

TEST_F(Programs, DesktopRefusesBadOptionsAndPathsWithTheReason) {
  const std::vector<BadCase> cases = {
      {{"--assets", "no-such-folder"}, "--assets no-such-folder: no such folder"},
      {{"--settings", at("folder")}, "--settings " + at("folder") + ": is a folder, not a file"},
      {{"--window", "0x0"}, "--window needs WxH with W and H whole numbers from 1 to 16384, for example 1136x640 (got 0x0)"},
      {{"--frames", "-5"}, "--frames needs a whole number from 0 to 1000000000 (got -5)"},
      {{"--frame", "640x480"}, "unknown option --frame"},
  };
  for (const BadCase& c : cases) {
    std::vector<std::string> args{kDesktop, "--offscreen", "--frames", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Process p = runProgram(args, "", kQuietDesktop);
    EXPECT_EQ(p.exitCode, 2) << c.args[0];
    EXPECT_THAT(p.err, HasSubstr("howzat: " + c.message)) << c.args[0];
  }
}

TEST_F(Programs, DesktopWithoutADisplayRefusesUnlessOffscreenIsAsked) {
  testproc::EnvChanges noDisplay = kQuietDesktop;
  noDisplay.insert(noDisplay.end(), {{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}, {"SDL_VIDEODRIVER", nullptr}});
  const std::string settings = at("settings.txt");

  const Process refused = runProgram({kDesktop, "--frames", "3", "--settings", settings}, "", noDisplay);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_THAT(refused.err, HasSubstr("howzat: no display: DISPLAY and WAYLAND_DISPLAY are unset"));
  EXPECT_THAT(refused.err, HasSubstr("--offscreen"));

  const Process offscreen =
      runProgram({kDesktop, "--offscreen", "--frames", "3", "--settings", settings, "--stats"}, "", noDisplay);
  EXPECT_EQ(offscreen.exitCode, 0) << offscreen.err;
  EXPECT_THAT(offscreen.err, HasSubstr("howzat: 3 frames ticked, "));
  EXPECT_THAT(offscreen.err, ::testing::Not(HasSubstr("no display")));
}

// --echo-log writes the game's log lines to stderr as they come, and stdout still holds only replies.
TEST_F(Programs, EchoLogWritesTheLogToStderr) {
  const Process p = runProgram({kHeadless, "--echo-log"}, "step 0.1\nquit\n");
  EXPECT_EQ(p.exitCode, 0) << p.err;
  EXPECT_THAT(p.err, HasSubstr("Landscape\n"));
  EXPECT_EQ(p.out, "{\"ok\":true,\"t\":0.1,\"frames\":6}\n{\"ok\":true}\n");
  const Process quiet = runProgram({kHeadless}, "step 0.1\nquit\n");
  EXPECT_THAT(quiet.err, ::testing::Not(HasSubstr("Landscape")));
}

// The desktop game echoes its log too, with a script (through the protocol's log) and without one
// (which has no protocol's log to go through); without the option its debug lines stay where a
// player cannot see them (release builds).
TEST_F(Programs, DesktopEchoLogWritesTheLogToStderrWithOrWithoutAScript) {
  std::ofstream(at("steps.txt")) << "step 0.1\nquit\n";
  const std::string settings = at("settings.txt");
  struct Case {
    std::vector<std::string> args;
    bool echoed;
  };
  const Case cases[] = {
      {{"--frames", "3", "--echo-log"}, true},
      {{"--script", at("steps.txt"), "--echo-log"}, true},
      {{"--frames", "3"}, hz::showsDebugLines()},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{kDesktop, "--offscreen", "--settings", settings};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Process p = runProgram(args, "", kQuietDesktop);
    EXPECT_EQ(p.exitCode, 0) << c.args[0] << ": " << p.err;
    EXPECT_EQ(p.err.find("Landscape\n") != std::string::npos, c.echoed) << c.args[0] << c.args.back() << ": " << p.err;
  }
}

// A reply that cannot be written (a full disk) is an error: exit 1 and why, not a silent 0.
TEST_F(Programs, RepliesLostToAFullDiskExitWithAnError) {
  const std::string headless = std::string(HOWZAT_BINARY_DIR) + "/" + kHeadless;
  const Process p = runProgram({"/bin/sh", "-c", "exec \"$0\" --script \"$1\" >/dev/full", headless, at("file.txt")});
  EXPECT_EQ(p.exitCode, 1) << p.err;
  EXPECT_THAT(p.err, HasSubstr("howzat-headless: a reply could not be written to stdout (No space left on device)"));
}

// A named pipe as the script: every command written into it is run (the checks do not open it, and
// the driver opens it once). A hang ends at the timeout, with its exit code.
TEST_F(Programs, AScriptOnANamedPipeRunsEveryCommand) {
  const std::string fifo = at("commands.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string headless = std::string(HOWZAT_BINARY_DIR) + "/" + kHeadless;
  const Process p = runProgram({"/bin/sh", "-c",
                                "printf 'step 1\\nstep 1\\nquit\\n' >\"$1\" & exec timeout 60 \"$0\" --script \"$1\"",
                                headless, fifo});
  EXPECT_EQ(p.exitCode, 0) << p.err;
  EXPECT_EQ(p.out, "{\"ok\":true,\"t\":1,\"frames\":60}\n{\"ok\":true,\"t\":2,\"frames\":60}\n{\"ok\":true}\n");
}

// A window of any shape shows the frame between 1.6:1 and 16:9 with bands: a portrait window gets
// bands above and below, and the game keeps its landscape layout inside.
TEST_F(Programs, APortraitWindowKeepsTheLandscapeFrameBetweenBands) {
  const std::string shot = at("portrait.png");
  const Process p = runProgram({kHeadless, "--render", "--window", "640x1136"},
                               "frames 1\nstate\nscreenshot " + shot + "\nquit\n", kQuietDesktop);
  EXPECT_EQ(p.exitCode, 0) << p.err;
  EXPECT_THAT(p.out, HasSubstr("\"width\":640,\"height\":1136"));
  const Process log = runProgram({kHeadless, "--window", "300x1200"}, "log\nquit\n");
  EXPECT_THAT(log.out, HasSubstr("\"text\":\"Landscape\""));
  EXPECT_THAT(log.out, ::testing::Not(HasSubstr("Portrait")));
}

// web/serve.py: a port in use is one line naming it and what to do, not a traceback; --host serves on
// the address given, and 0.0.0.0 also prints the addresses a phone on the network can open.
TEST_F(Programs, TheWebServerTakesAHostAndSaysWhenItsPortIsTaken) {
  std::ofstream(tmp_ / "index.html") << "<!doctype html>";
  const std::string serve = std::string(HOWZAT_SOURCE_DIR) + "/web/serve.py";
  const int taken = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(taken, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(taken, 1), 0);
  socklen_t size = sizeof a;
  ASSERT_EQ(getsockname(taken, reinterpret_cast<sockaddr*>(&a), &size), 0);
  const std::string port = std::to_string(ntohs(a.sin_port));
  const Process busy = runProgram({"/usr/bin/python3", serve, "--port", port, "--dir", tmp_.string()});
  close(taken);
  EXPECT_EQ(busy.exitCode, 1);
  EXPECT_EQ(busy.err, "serve.py: cannot serve on 127.0.0.1 port " + port +
                          ": Address already in use; give another with --port N (make web WEB_PORT=N)\n");

  // Serving: its first line, and it is still serving when it is stopped after that line (ended by
  // SIGTERM, not on its own). The line is waited for as long as a loaded machine may take.
  const auto firstLineWhileServing = [&](const char* host) {
    return runProgram({"/bin/bash", "-c",
                       "coproc S { exec \"$@\"; }; IFS= read -r -t 120 line <&\"${S[0]}\"; got=$?; "
                       "kill \"$S_PID\"; wait \"$S_PID\"; ended=$?; printf '%s\\n' \"$line\"; "
                       "[ $got -eq 0 ] && [ $ended -eq 143 ]",
                       "bash", "/usr/bin/python3", serve, "--host", host, "--port", "0", "--dir", tmp_.string()});
  };
  const Process loopback = firstLineWhileServing("127.0.0.1");
  EXPECT_EQ(loopback.exitCode, 0) << loopback.err;
  EXPECT_THAT(loopback.out, ::testing::StartsWith("Howzat: http://127.0.0.1:"));
  const Process everywhere = firstLineWhileServing("0.0.0.0");
  EXPECT_EQ(everywhere.exitCode, 0) << everywhere.err;
  EXPECT_THAT(everywhere.out, HasSubstr("(and on this machine's network: "));
}

// The headless example of a document: the first `printf '…' | …/howzat-headless` line, and the lines
// of the code block that follows it (its output), or of the same block after the command.
struct Example {
  std::string input, output;
};

Example exampleIn(const std::string& document) {
  std::ifstream in(std::string(HOWZAT_SOURCE_DIR) + "/" + document);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  Example e;
  std::size_t i = 0;
  for (; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    const std::size_t open = l.find("printf '");
    if (open == std::string::npos || l.find("| build/default/app/howzat-headless") == std::string::npos) continue;
    const std::string quoted = l.substr(open + 8, l.find('\'', open + 8) - open - 8);
    for (std::size_t k = 0; k < quoted.size(); ++k) {
      if (quoted.compare(k, 2, "\\n") == 0) {
        e.input += '\n';
        ++k;
      } else {
        e.input += quoted[k];
      }
    }
    break;
  }
  // The output follows the command in its block, or, when the block ends with the command, is the
  // next block.
  ++i;
  if (i < lines.size() && lines[i] == "```") {
    while (++i < lines.size() && lines[i] != "```") {}
    ++i;
  }
  for (; i < lines.size() && lines[i] != "```"; ++i) e.output += lines[i] + "\n";
  return e;
}

TEST_F(Programs, TheHeadlessExamplesOfTheReadmeAndTheProtocolPageRunAsWritten) {
  for (const char* document : {"README.md", "docs/protocol.md"}) {
    const Example e = exampleIn(document);
    ASSERT_FALSE(e.input.empty()) << document;
    ASSERT_FALSE(e.output.empty()) << document;
    const Process p = runProgram({kHeadless}, e.input);
    EXPECT_EQ(p.exitCode, 0) << document;
    EXPECT_EQ(p.out, e.output) << document;
  }
}

}  // namespace
