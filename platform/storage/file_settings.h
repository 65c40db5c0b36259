// FileSettingsStorage: the settings store's storage as one file, for the programs on a file system.
//
//   hz::Settings settings(std::make_unique<hz::FileSettingsStorage>(dir + "/settings.txt"));
//   settings.load();   // a link, FIFO, device or oversized file is one log line and the defaults
//   settings.flush();  // a temporary of its own, then renamed into place
//
// read() opens the file without following a link and without blocking, and takes it only if it is a
// regular file of at most kMaxSettingsBytes. write() creates a temporary file beside it under a name
// of its own ("settings.txt.tmp-<pid>-<n>"), exclusively and never through a link, writes and syncs
// it, renames it over the file and syncs the folder: the file always holds one whole save, whatever
// other writers of the same file do meanwhile. Making a storage removes the temporaries that a save
// killed part way left behind (those of processes that no longer run).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/settings.h"

namespace hz {

// Far beyond any real settings (a few hundred bytes); a larger file is refused unread.
inline constexpr std::size_t kMaxSettingsBytes = 256 * 1024;

class FileSettingsStorage : public SettingsStorage {
 public:
  explicit FileSettingsStorage(std::string path);

  // A missing file is nullopt; anything else that is not read also logs a line.
  std::optional<std::string> read() override;
  bool write(std::string_view content) override;
  std::string lastError() const override { return error_; }

  const std::string& path() const { return path_; }

  // The points of a save between which another writer or reader may run.
  enum class SaveStep { Created, Written, Synced, Renamed };
  // Called at each step of every write (tests interleave writers here).
  void setStepHook(std::function<void(SaveStep)> hook) { stepHook_ = std::move(hook); }

 private:
  void removeStaleTemporaries() const;
  void step(SaveStep s) const {
    if (stepHook_) stepHook_(s);
  }

  std::string path_;
  std::string error_;
  std::function<void(SaveStep)> stepHook_;
};

}  // namespace hz
