#include "platform/desktop/desktop_host.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/log.h"

namespace hz {

DesktopHost::DesktopHost(std::vector<std::string> launcher, Wait wait, std::function<void()> quit)
    : launcher_(std::move(launcher)), wait_(wait), quit_(std::move(quit)) {}

void DesktopHost::openUrl(const std::string& url) {
  log("Host: openUrl %s", url.c_str());
  if (launcher_.empty()) return;
  // Everything execvp needs is made before fork: the child only calls async-signal-safe functions.
  std::vector<std::string> args = launcher_;
  args.push_back(url);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child < 0) {
    log("Host: cannot start %s: %s", launcher_[0].c_str(), std::strerror(errno));
    return;
  }
  if (child == 0) {
    if (wait_ == Wait::No) {
      // A grandchild runs the launcher, so this process can be reaped at once and none is left behind.
      const pid_t grandchild = fork();
      if (grandchild != 0) _exit(grandchild < 0 ? 127 : 0);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
    log("Host: cannot start %s", launcher_[0].c_str());
  }
}

void DesktopHost::call(std::string_view method, const std::optional<std::string>& arg) {
  if (arg) {
    log("Host: %.*s(%s)", static_cast<int>(method.size()), method.data(), arg->c_str());
  } else {
    log("Host: %.*s()", static_cast<int>(method.size()), method.data());
  }
  if (method == "showExitDialog" && quit_) quit_();
}

}  // namespace hz
