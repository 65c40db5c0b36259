// A virtual X server (Xvfb) of the test's own, for the tests that open a real window. Xvfb picks a
// free display itself and says which once it takes connections (-displayfd), so servers started at
// once — by tests run side by side, by another build's tests, by another user — never meet on one
// display, and no test guesses when the server is ready.
//
//   testx::VirtualDisplay x;                       // started, or x.display is empty
//   ASSERT_FALSE(x.display.empty()) << x.error;
//   runProgram({...}, "", {{"DISPLAY", x.display.c_str()}});
//   // the server stops with the object
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace testx {

// Stops a child the test started (SIGTERM) and reaps it; `pid` becomes -1. Nothing for -1.
inline void stopChild(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  pid = -1;
}

class VirtualDisplay {
 public:
  // `seconds` bounds the wait for the server to start; it only stops a stuck test.
  explicit VirtualDisplay(const std::string& screen = "1280x720x24", double seconds = 120) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
      error = "no pipe for Xvfb";
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
    posix_spawn_file_actions_adddup2(&actions, devnull, 0);
    posix_spawn_file_actions_adddup2(&actions, devnull, 1);
    posix_spawn_file_actions_adddup2(&actions, devnull, 2);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    std::vector<std::string> args = {"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(devnull);
    close(ready[1]);
    if (rc != 0) {
      pid_ = -1;
      close(ready[0]);
      error = "cannot start /usr/bin/Xvfb (the xvfb package)";
      return;
    }
    // The display's number, then a newline, once the server takes connections.
    std::string number;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (number.empty() || number.back() != '\n') {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
      pollfd p{ready[0], POLLIN, 0};
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
      char c = 0;
      if (read(ready[0], &c, 1) != 1) break;
      number += c;
    }
    close(ready[0]);
    if (number.size() < 2 || number.back() != '\n') {
      error = "Xvfb did not say which display it took (" + std::to_string(seconds) + " s)";
      stop();
      return;
    }
    number.pop_back();
    display = ":" + number;
  }
  ~VirtualDisplay() { stop(); }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  std::string display;  // ":N", empty when the server did not start
  std::string error;    // why not

 private:
  void stop() { stopChild(pid_); }
  pid_t pid_ = -1;
};

}  // namespace testx
