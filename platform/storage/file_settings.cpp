#include "platform/storage/file_settings.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "engine/log.h"

namespace hz {

namespace {

std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Numbers the saves of this process, so two storages of one file in one process never share a name.
std::atomic<unsigned> saveNumber{0};

struct Place {
  std::string folder;  // "." for a bare name
  std::string name;
};

Place split(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// The process that wrote a temporary named "<name>.tmp-<pid>-<n>", or 0 for another name.
pid_t writerOf(std::string_view entry, std::string_view prefix) {
  if (!entry.starts_with(prefix)) return 0;
  const std::string_view rest = entry.substr(prefix.size());
  long pid = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
  if (ec != std::errc() || pid <= 0 || end == rest.data() + rest.size() || *end != '-') return 0;
  return static_cast<pid_t>(pid);
}

}  // namespace

FileSettingsStorage::FileSettingsStorage(std::string path) : path_(std::move(path)) { removeStaleTemporaries(); }

void FileSettingsStorage::removeStaleTemporaries() const {
  const Place place = split(path_);
  const std::string prefix = place.name + ".tmp-";
  // The one fixed temporary name of earlier builds.
  const std::string oldTemp = place.name + ".tmp";
  DIR* dir = ::opendir(place.folder.c_str());
  if (!dir) return;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view entry = e->d_name;
    const pid_t writer = writerOf(entry, prefix);
    const bool stale = entry == oldTemp || (writer > 0 && ::kill(writer, 0) != 0 && errno == ESRCH);
    // unlink removes a link itself, never what it points to.
    if (stale && ::unlinkat(::dirfd(dir), e->d_name, 0) == 0) {
      log("Settings: removed \"%s/%s\", left by a save that did not finish", place.folder.c_str(), e->d_name);
    }
  }
  ::closedir(dir);
}

std::optional<std::string> FileSettingsStorage::read() {
  // No link is followed, and a FIFO opens without waiting for a writer (and is then refused).
  const int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) {
      log("Could not read settings \"%s\": a symbolic link, not a regular file; using the defaults", path_.c_str());
    } else if (errno != ENOENT) {
      log("Could not read settings \"%s\": %s", path_.c_str(), std::strerror(errno));
    }
    return std::nullopt;
  }
  auto refuse = [&](const std::string& why) -> std::optional<std::string> {
    log("Could not read settings \"%s\": %s; using the defaults", path_.c_str(), why.c_str());
    ::close(fd);
    return std::nullopt;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return refuse(errnoText("fstat failed"));
  if (!S_ISREG(st.st_mode)) return refuse(kindOf(st.st_mode));
  const std::string tooLarge = "larger than " + std::to_string(kMaxSettingsBytes) + " bytes";
  if (static_cast<unsigned long long>(st.st_size) > kMaxSettingsBytes) return refuse(tooLarge);
  std::string content;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refuse(std::strerror(errno));
    if (n == 0) break;
    content.append(chunk, static_cast<size_t>(n));
    // It may grow after the size was taken.
    if (content.size() > kMaxSettingsBytes) return refuse(tooLarge);
  }
  ::close(fd);
  return content;
}

bool FileSettingsStorage::write(std::string_view content) {
  // A name of this save's own, made here and now: O_EXCL fails on anything already there, a link
  // included, so the content never goes through a planted link nor into another save's file.
  std::string tempPath;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tempPath = path_ + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(saveNumber++);
    fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error_ = errnoText("cannot create a temporary file");
    return false;
  }
  const char* temp = tempPath.c_str();
  step(SaveStep::Created);
  auto abandon = [&](const char* what) {
    error_ = errnoText(what);
    ::close(fd);
    ::unlink(temp);
    return false;
  };
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return abandon("write failed");
    done += static_cast<size_t>(n);
  }
  step(SaveStep::Written);
  if (::fsync(fd) != 0) return abandon("fsync failed");
  if (::close(fd) != 0) {
    error_ = errnoText("close failed");
    ::unlink(temp);
    return false;
  }
  step(SaveStep::Synced);
  // rename replaces whatever the name holds, a link included, and follows nothing.
  if (::rename(temp, path_.c_str()) != 0) {
    error_ = errnoText("rename failed");
    ::unlink(temp);
    return false;
  }
  // The rename is only durable once the folder's entry is on disk too.
  const int dirFd = ::open(split(path_).folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  step(SaveStep::Renamed);
  error_.clear();
  return true;
}

}  // namespace hz
