// The settings file's I/O path: the input's first byte says what stands at the settings path (a
// regular file, a link to one, a FIFO, a link to /dev/zero, a folder, a file past the size limit),
// its second at which step of a save a second writer saves in full, and the rest is the file's
// content. Loading never blocks and takes the content only from a regular file within the limit;
// both saves succeed, the file is then a regular file holding one whole save, a link's target is
// untouched, and no temporary file is left.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log.h"
#include "engine/settings.h"
#include "platform/storage/file_settings.h"

namespace {

std::string dir;

std::vector<std::string> entries() {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  return names;
}

void clear() {
  for (const std::string& name : entries()) {
    const std::string path = dir + "/" + name;
    if (::unlink(path.c_str()) != 0) ::rmdir(path.c_str());
  }
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void put(const std::string& path, std::string_view content) {
  std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hz::setLogSink([](std::string_view) {});
  char pattern[] = "/tmp/howzat-fuzz-settings-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  dir = pattern;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int kind = data[0] % 6;
  const int at = data[1] % 5;  // 0: no second writer; else before that step's end (Created ... Renamed)
  const std::string_view content(reinterpret_cast<const char*>(data + 2), size - 2);
  clear();
  const std::string path = dir + "/settings.txt", target = dir + "/target.txt";
  switch (kind) {
    case 0: put(path, content); break;
    case 1:
      put(target, content);
      if (::symlink(target.c_str(), path.c_str()) != 0) std::abort();
      break;
    case 2:
      if (::mkfifo(path.c_str(), 0600) != 0) std::abort();
      break;
    case 3:
      if (::symlink("/dev/zero", path.c_str()) != 0) std::abort();
      break;
    case 4:
      if (::mkdir(path.c_str(), 0700) != 0) std::abort();
      break;
    case 5:
      put(path, content);
      if (::truncate(path.c_str(), static_cast<off_t>(hz::kMaxSettingsBytes + 1 + content.size())) != 0) std::abort();
      break;
  }

  auto storage = std::make_unique<hz::FileSettingsStorage>(path);
  hz::FileSettingsStorage* file = storage.get();
  hz::Settings settings(std::move(storage));
  settings.load();
  if (kind == 0) {
    std::string why;
    const auto parsed = hz::Settings::parse(content, &why);
    if (parsed ? *parsed != settings.values() : !settings.values().empty()) std::abort();
  } else if (!settings.values().empty()) {
    std::abort();
  }
  if (kind == 4) return 0;  // a folder cannot be replaced by a file

  settings.setFloat("fuzz", static_cast<float>(size));
  hz::FileSettingsStorage other(path);
  const std::string otherText = "settings 1\nb 5:other true\nend 1\n";
  bool otherSaved = at == 0;
  file->setStepHook([&](hz::FileSettingsStorage::SaveStep step) {
    if (at != 0 && static_cast<int>(step) == at - 1) otherSaved = other.write(otherText);
  });
  if (!settings.flush() || !otherSaved) std::abort();

  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) std::abort();
  const std::string text = slurp(path);
  if (text != hz::Settings::serialize(settings.values()) && text != otherText) std::abort();
  if (kind == 1 && slurp(target) != content) std::abort();
  for (const std::string& name : entries()) {
    if (name != "settings.txt" && name != "target.txt") std::abort();
  }
  return 0;
}
