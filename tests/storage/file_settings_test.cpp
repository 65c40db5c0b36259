// The settings file: saves that never go through a link nor share a temporary, reads that take only a
// regular file of a sane size, and the clean-up of temporaries a killed save left.
#include "platform/storage/file_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/fixtures/log_capture.h"
#include "engine/fixtures/test_folder.h"

namespace hz {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string savedText(float volume) {
  Settings s(std::make_unique<MemorySettingsStorage>());
  s.setFloat("volume", volume);
  return Settings::serialize(s.values());
}

class FileSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::freshTestFolder("settings");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

TEST_F(FileSettingsTest, MissingFileIsNothingStored) {
  FileSettingsStorage storage((dir_ / "settings.txt").string());
  test::LogCapture logs;
  EXPECT_EQ(storage.read(), std::nullopt);
  EXPECT_TRUE(logs.lines.empty());
}

TEST_F(FileSettingsTest, WritesReplaceTheFileAndLeaveNoTemporaryFiles) {
  const std::string path = (dir_ / "settings.txt").string();
  {
    Settings s(std::make_unique<FileSettingsStorage>(path));
    s.setFloat("volume", 0.3f);
    ASSERT_TRUE(s.flush());
  }
  {
    std::ofstream(dir_ / "unrelated.txt") << "keep me";
  }
  EXPECT_EQ(entries(), (std::vector<std::string>{"settings.txt", "unrelated.txt"}));
  Settings s(std::make_unique<FileSettingsStorage>(path));
  s.load();
  EXPECT_EQ(s.getFloat("volume"), 0.3f);
  s.setBool("sound", false);
  // Each flush renames a complete new file into place: the path never holds a part of one.
  for (int i = 0; i < 5; ++i) {
    s.setFloat("counter", static_cast<float>(i));
    ASSERT_TRUE(s.flush());
    std::ifstream in(path, std::ios::binary);
    const std::string onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(onDisk, Settings::serialize(s.values()));
  }
  EXPECT_EQ(entries(), (std::vector<std::string>{"settings.txt", "unrelated.txt"}));
  Settings again(std::make_unique<FileSettingsStorage>(path));
  again.load();
  EXPECT_EQ(again.values(), s.values());
}

TEST_F(FileSettingsTest, AFailedWriteKeepsTheOldFileAndCleansUp) {
  // The target is a folder, so the final rename fails after the new file was written in full.
  const fs::path target = dir_ / "settings.txt";
  fs::create_directories(target);
  std::ofstream(target / "inside") << "old";
  FileSettingsStorage storage(target.string());
  EXPECT_FALSE(storage.write("settings 1\nend 0\n"));
  EXPECT_FALSE(storage.lastError().empty());
  EXPECT_EQ(entries(), (std::vector<std::string>{"settings.txt"}));
  EXPECT_TRUE(fs::exists(target / "inside"));

  // A folder that does not exist: nothing is created anywhere.
  FileSettingsStorage nowhere((dir_ / "no" / "such" / "settings.txt").string());
  EXPECT_FALSE(nowhere.write("x"));
  EXPECT_FALSE(fs::exists(dir_ / "no"));

  Settings s(std::make_unique<FileSettingsStorage>((dir_ / "no" / "settings.txt").string()));
  test::LogCapture logs;
  EXPECT_FALSE(s.flush());
  ASSERT_EQ(logs.lines.size(), 1u);
  EXPECT_NE(logs.lines[0].find("Could not save settings"), std::string::npos);
}

TEST_F(FileSettingsTest, ASaveNeverWritesThroughAPlantedLink) {
  // A link where a temporary used to be made, and a link in place of the file itself: the file they
  // point to keeps its content, and the settings end up in a regular file of their own.
  struct Case {
    const char* name;
    const char* linkName;
  };
  for (const Case& c : {Case{"link at the old temporary name", "settings.txt.tmp"},
                        Case{"link in place of the file", "settings.txt"}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const fs::path victim = dir_ / "victim.txt";
    std::ofstream(victim) << "precious";
    const fs::path path = dir_ / "settings.txt";
    Settings s(std::make_unique<FileSettingsStorage>(path.string()));
    // Planted once the program runs, so the start's clean-up does not take it away first.
    fs::create_symlink(victim, dir_ / c.linkName);
    s.load();
    s.setFloat("volume", 0.25f);
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(slurp(victim), "precious");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    EXPECT_EQ(slurp(path), savedText(0.25f));
  }
}

TEST_F(FileSettingsTest, OnlyARegularFileOfASaneSizeIsRead) {
  // Each of these is refused with one line naming the file and why, without blocking, and the
  // defaults are used; the next save puts a regular file in its place and leaves any link's target be.
  const fs::path path = dir_ / "settings.txt";
  const fs::path fifo = dir_ / "fifo";
  const fs::path regular = dir_ / "regular.txt";
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* why;
  };
  const Case cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "a FIFO"},
      {"a link to a FIFO",
       [&] {
         ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
         fs::create_symlink(fifo, path);
       },
       "symbolic link"},
      {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", path); }, "symbolic link"},
      {"a link to a regular file",
       [&] {
         std::ofstream(regular) << savedText(0.5f);
         fs::create_symlink(regular, path);
       },
       "symbolic link"},
      {"a folder", [&] { fs::create_directories(path); }, "a folder"},
      {"a file past the size limit, sparse",
       [&] {
         { std::ofstream(path) << savedText(0.5f); }
         fs::resize_file(path, 3ull << 30);
       },
       "larger than 262144 bytes"},
      {"a file one byte past the size limit",
       [&] {
         std::string text = savedText(0.5f);
         text.resize(kMaxSettingsBytes + 1, ' ');
         std::ofstream(path) << text;
       },
       "larger than 262144 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    c.make();
    {
      Settings s(std::make_unique<FileSettingsStorage>(path.string()));
      test::LogCapture logs;
      s.load();
      EXPECT_TRUE(s.values().empty());
      ASSERT_EQ(logs.lines.size(), 1u);
      EXPECT_NE(logs.lines[0].find(path.string()), std::string::npos) << logs.lines[0];
      EXPECT_NE(logs.lines[0].find(c.why), std::string::npos) << logs.lines[0];
      EXPECT_NE(logs.lines[0].find("using the defaults"), std::string::npos) << logs.lines[0];
      if (fs::is_directory(fs::symlink_status(path))) continue;
      s.setFloat("volume", 0.75f);
      ASSERT_TRUE(s.flush());
    }
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    Settings again(std::make_unique<FileSettingsStorage>(path.string()));
    again.load();
    EXPECT_EQ(again.getFloat("volume"), 0.75f);
    if (fs::exists(regular)) {
      EXPECT_EQ(slurp(regular), savedText(0.5f));
    }
    if (fs::exists(fs::symlink_status(fifo))) {
      EXPECT_TRUE(fs::is_fifo(fifo));
    }
  }
  // The limit is far above a real file: one with a hundred long keys reads back.
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  Settings big(std::make_unique<FileSettingsStorage>(path.string()));
  for (int i = 0; i < 100; ++i) big.setFloat("a key as long as any the game will ever use " + std::to_string(i), 1.0f);
  ASSERT_TRUE(big.flush());
  Settings back(std::make_unique<FileSettingsStorage>(path.string()));
  back.load();
  EXPECT_EQ(back.values(), big.values());
}

TEST_F(FileSettingsTest, TwoWritersInterleavedAtEveryStepBothSaveWhole) {
  // Writer B saves in full at each step of writer A's save, and a reader looks at every step of both:
  // both saves succeed, the reader only ever sees a whole save, the last rename wins and no
  // temporary is left.
  using Step = FileSettingsStorage::SaveStep;
  const fs::path path = dir_ / "settings.txt";
  const std::string old = savedText(1.0f), fromA = savedText(2.0f), fromB = savedText(3.0f);
  for (const Step at : {Step::Created, Step::Written, Step::Synced, Step::Renamed}) {
    SCOPED_TRACE(static_cast<int>(at));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(path) << old;
    FileSettingsStorage a(path.string()), b(path.string()), reader(path.string());
    std::vector<std::string> seen;
    auto look = [&] { seen.push_back(reader.read().value_or("(nothing)")); };
    bool bSaved = false;
    b.setStepHook([&](Step) { look(); });
    a.setStepHook([&](Step s) {
      look();
      if (s == at) {
        bSaved = b.write(fromB);
        EXPECT_EQ(b.lastError(), "");
      }
    });
    ASSERT_TRUE(a.write(fromA)) << a.lastError();
    EXPECT_TRUE(bSaved);
    for (const std::string& text : seen) {
      EXPECT_TRUE(text == old || text == fromA || text == fromB) << "a reader saw:\n" << text;
    }
    EXPECT_EQ(slurp(path), at == Step::Renamed ? fromB : fromA);
    EXPECT_EQ(entries(), (std::vector<std::string>{"settings.txt"}));
  }
}

TEST_F(FileSettingsTest, ManyStoragesOfOneFileEachSave) {
  // Forty instances saving in turn, each with its save cut in two by the next one's: none fails.
  const fs::path path = dir_ / "settings.txt";
  std::vector<std::unique_ptr<FileSettingsStorage>> stores;
  for (int i = 0; i < 40; ++i) stores.push_back(std::make_unique<FileSettingsStorage>(path.string()));
  int failed = 0;
  std::function<void(size_t)> saveFrom = [&](size_t i) {
    if (i == stores.size()) return;
    stores[i]->setStepHook([&, i, started = false](FileSettingsStorage::SaveStep s) mutable {
      if (s == FileSettingsStorage::SaveStep::Written && !started) {
        started = true;
        saveFrom(i + 1);
      }
    });
    if (!stores[i]->write(savedText(static_cast<float>(i)))) ++failed;
  };
  saveFrom(0);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(slurp(path), savedText(0.0f));
  EXPECT_EQ(entries(), (std::vector<std::string>{"settings.txt"}));
}

TEST_F(FileSettingsTest, TemporariesOfSavesThatDidNotFinishAreRemovedAtStart) {
  // The pid of a process that has ended, for a temporary its killed save left.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string dead = "settings.txt.tmp-" + std::to_string(child) + "-7";
  const std::string live = "settings.txt.tmp-" + std::to_string(::getpid()) + "-999999";
  for (const std::string& name : {dead, live, std::string("settings.txt.tmp"), std::string("settings.txt.tmp-notes"),
                                  std::string("other.txt.tmp-1-1")}) {
    std::ofstream(dir_ / name) << "part of a save";
  }
  std::ofstream(dir_ / "settings.txt") << savedText(0.5f);
  test::LogCapture logs;
  FileSettingsStorage storage((dir_ / "settings.txt").string());
  std::vector<std::string> expected{"other.txt.tmp-1-1", "settings.txt", "settings.txt.tmp-notes", live};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(), expected);
  EXPECT_EQ(logs.lines.size(), 2u);
  EXPECT_EQ(storage.read(), savedText(0.5f));
}

}  // namespace
}  // namespace hz
