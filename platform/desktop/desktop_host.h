// The desktop's host: web addresses open in the user's browser through xdg-open, started with the
// address as its one argument (fork and execvp, never a shell); calls meant for a phone's host app are
// logged, since a desktop has none of its ads or dialogs. The exit dialog a phone's back key asks for
// on the menu (showExitDialog) quits the game: a desktop window closes without asking, as with its
// close button.
//
//   backend.host = std::make_unique<hz::DesktopHost>();
//   // tests: DesktopHost({"/bin/sh", "-c", "...", "sh"}, DesktopHost::Wait::Yes) runs its own launcher
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/host.h"

namespace hz {

class DesktopHost final : public HostBackend {
 public:
  enum class Wait { No, Yes };
  // The launcher is a program and its first arguments; the address comes after them. With Wait::No the
  // launcher runs detached (no zombie is left); Wait::Yes waits for it to end.
  explicit DesktopHost(std::vector<std::string> launcher = {"xdg-open"}, Wait wait = Wait::No,
                       std::function<void()> quit = {});

  void openUrl(const std::string& url) override;
  void call(std::string_view method, const std::optional<std::string>& arg) override;

 private:
  std::vector<std::string> launcher_;
  Wait wait_;
  std::function<void()> quit_;
};

}  // namespace hz
