// Runs one of the built programs as a child process, for tests of what a user sees: its exit code and
// what it writes to stdout and stderr.
//
//   Process p = runProgram({"app/howzat-headless", "--window", "0x0"});   // path under the build folder
//   runProgram({"/usr/bin/xvfb-run", ...});                                // or an absolute one
//   EXPECT_EQ(p.exitCode, 2);
//   EXPECT_THAT(p.err, HasSubstr("from 1 to 16384"));
//   runProgram({"app/howzat-headless"}, "step 1\nquit\n", {{"SDL_VIDEODRIVER", nullptr}});  // env: unset
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace testproc {

struct Process {
  int exitCode = -1;  // 128 + N when killed by signal N
  std::string out, err;
};

// Changes to the environment: a null value removes the variable.
using EnvChanges = std::vector<std::pair<std::string, const char*>>;

inline Process runProgram(std::vector<std::string> args, const std::string& input = "", const EnvChanges& env = {}) {
  // A child that exits before reading all its input must not end the test with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  if (!args[0].starts_with('/')) args[0] = std::string(HOWZAT_BINARY_DIR) + "/" + args[0];
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool changed = false;
    for (const auto& [name, value] : env) changed = changed || entry.rfind(name + "=", 0) == 0;
    if (!changed) envStrings.push_back(entry);
  }
  for (const auto& [name, value] : env) {
    if (value) envStrings.push_back(name + "=" + value);
  }
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  int in[2], out[2], err[2];
  Process p;
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return p;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (spawned != 0) {
    p.err = std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned);
    close(in[1]);
    close(out[0]);
    close(err[0]);
    return p;
  }

  // Feeds stdin and drains both outputs together, so that neither side blocks on a full pipe.
  std::size_t written = 0;
  int inFd = in[1];
  if (input.empty()) {
    close(inFd);
    inFd = -1;
  }
  bool outOpen = true, errOpen = true;
  char buf[65536];
  while (outOpen || errOpen) {
    pollfd fds[3];
    nfds_t n = 0;
    if (outOpen) fds[n++] = {out[0], POLLIN, 0};
    if (errOpen) fds[n++] = {err[0], POLLIN, 0};
    if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
    if (poll(fds, n, -1) < 0) break;
    for (nfds_t i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == inFd) {
        const ssize_t w = write(inFd, input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        if (w < 0 || written == input.size()) {
          close(inFd);
          inFd = -1;
        }
        continue;
      }
      const ssize_t r = read(fds[i].fd, buf, sizeof buf);
      const bool isOut = fds[i].fd == out[0];
      if (r <= 0) {
        (isOut ? outOpen : errOpen) = false;
      } else {
        (isOut ? p.out : p.err).append(buf, static_cast<std::size_t>(r));
      }
    }
  }
  if (inFd >= 0) close(inFd);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  p.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return p;
}

}  // namespace testproc
