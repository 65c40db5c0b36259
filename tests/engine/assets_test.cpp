#include "engine/assets.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fixtures/log_capture.h"
#include "fixtures/test_folder.h"

namespace hz {
namespace {

namespace fs = std::filesystem;

class AssetStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test::freshTestFolder("assets");
    fs::create_directories(root_ / "ui");
    write("Ball.png", "ball bytes");
    write("ui/Button.png", std::string("a\0b", 3));
  }
  void TearDown() override { fs::remove_all(root_); }
  void write(const std::string& name, const std::string& content) {
    std::ofstream(root_ / name, std::ios::binary) << content;
  }
  fs::path root_;
};

TEST_F(AssetStoreTest, ReadsFilesAndSubfolders) {
  AssetStore store(root_.string());
  test::LogCapture logs;
  auto ball = store.read("Ball.png");
  ASSERT_TRUE(ball);
  EXPECT_EQ(std::string(ball->begin(), ball->end()), "ball bytes");
  auto button = store.read("ui/Button.png");
  ASSERT_TRUE(button);
  EXPECT_EQ(std::string(button->begin(), button->end()), std::string("a\0b", 3));
  EXPECT_TRUE(store.exists("ui/Button.png"));
  EXPECT_EQ(store.pathOf("ui/Button.png"), (root_ / "ui/Button.png").string());
  EXPECT_TRUE(logs.lines.empty());
}

TEST_F(AssetStoreTest, RootWithTrailingSlashGivesTheSamePath) {
  AssetStore store(root_.string() + "/");
  EXPECT_EQ(store.pathOf("Ball.png"), (root_ / "Ball.png").string());
}

TEST_F(AssetStoreTest, RefusesNamesThatCouldLeaveTheRoot) {
  struct Case {
    std::string name;
    const char* reason;
  };
  const Case cases[] = {
      {"../Ball.png", "outside the asset root"},
      {"ui/../../etc/passwd", "outside the asset root"},
      {"..", "outside the asset root"},
      {"/etc/passwd", "outside the asset root"},
      {"ui\\Button.png", "backslash"},
      {"", "empty"},
      {std::string("Ball.png\0.txt", 13), "NUL"},
  };
  AssetStore store(root_.string());
  for (const Case& c : cases) {
    SCOPED_TRACE(AssetStore::printable(c.name));
    EXPECT_FALSE(AssetStore::isSafeName(c.name));
    test::LogCapture logs;
    EXPECT_FALSE(store.read(c.name));
    ASSERT_EQ(logs.lines.size(), 1u);
    EXPECT_NE(logs.lines[0].find("Refused asset name \"" + AssetStore::printable(c.name) + "\""),
              std::string::npos)
        << logs.lines[0];
    EXPECT_NE(logs.lines[0].find(c.reason), std::string::npos) << logs.lines[0];

    logs.lines.clear();
    EXPECT_FALSE(store.pathOf(c.name));
    EXPECT_FALSE(store.exists(c.name));
    EXPECT_EQ(logs.lines.size(), 2u);

    logs.lines.clear();
    std::string why;
    EXPECT_FALSE(store.tryRead(c.name, &why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_TRUE(logs.lines.empty());
  }
}

TEST_F(AssetStoreTest, SafeNames) {
  for (const char* name : {"Ball.png", "ui/Button.png", ".hidden", "a.b.c", "deep/er/file"}) {
    EXPECT_TRUE(AssetStore::isSafeName(name)) << name;
  }
}

TEST_F(AssetStoreTest, MissingFileOrFolderIsOneLineNamingIt) {
  AssetStore store(root_.string());
  for (const char* name : {"Missing.png", "ui"}) {
    SCOPED_TRACE(name);
    test::LogCapture logs;
    EXPECT_FALSE(store.read(name));
    EXPECT_FALSE(store.exists(name));
    ASSERT_EQ(logs.lines.size(), 1u);
    EXPECT_NE(logs.lines[0].find(std::string("\"") + name + "\""), std::string::npos) << logs.lines[0];
  }
}

TEST_F(AssetStoreTest, TryReadIsSilentAndSaysWhy) {
  AssetStore store(root_.string());
  test::LogCapture logs;
  std::string why;
  EXPECT_FALSE(store.tryRead("Missing.png", &why));
  EXPECT_FALSE(why.empty());
  EXPECT_TRUE(store.tryRead("Ball.png", nullptr));
  EXPECT_TRUE(logs.lines.empty());
}

// A name kept under another file name: every call goes to that file, and a log line names the file.
TEST_F(AssetStoreTest, AMappedNameIsTheFileThatHoldsIt) {
  write("Field.jpg", "jpeg bytes");
  AssetStore store(root_.string());
  static constexpr AssetFile kFiles[] = {{"Field.png", "Field.jpg"}, {"Gone.png", "Gone.jpg"}};
  store.setFiles(kFiles);
  test::LogCapture logs;
  auto field = store.read("Field.png");
  ASSERT_TRUE(field);
  EXPECT_EQ(std::string(field->begin(), field->end()), "jpeg bytes");
  EXPECT_TRUE(store.tryRead("Field.png", nullptr));
  EXPECT_TRUE(store.exists("Field.png"));
  EXPECT_EQ(store.pathOf("Field.png"), (root_ / "Field.jpg").string());
  EXPECT_EQ(store.fileOf("Ball.png"), "Ball.png");
  EXPECT_TRUE(store.read("Ball.png"));
  EXPECT_TRUE(logs.lines.empty());

  EXPECT_FALSE(store.read("Gone.png"));
  EXPECT_FALSE(store.exists("Gone.png"));
  ASSERT_EQ(logs.lines.size(), 1u);
  EXPECT_NE(logs.lines[0].find("\"Gone.jpg\""), std::string::npos) << logs.lines[0];
}

TEST_F(AssetStoreTest, AMapToAFileThatCouldLeaveTheRootIsRefused) {
  AssetStore store(root_.string());
  static constexpr AssetFile kFiles[] = {{"Ball.png", "../Ball.png"}};
  store.setFiles(kFiles);
  test::LogCapture logs;
  EXPECT_FALSE(store.pathOf("Ball.png"));
  EXPECT_FALSE(store.read("Ball.png"));
  std::string why;
  EXPECT_FALSE(store.tryRead("Ball.png", &why));
  EXPECT_NE(why.find("outside the asset root"), std::string::npos) << why;
  ASSERT_EQ(logs.lines.size(), 2u);
  for (const std::string& line : logs.lines) {
    EXPECT_NE(line.find("Refused asset name \"../Ball.png\""), std::string::npos) << line;
  }
}

TEST_F(AssetStoreTest, RefusesWhatIsNotAPlainFileInsideTheFolder) {
  // A link out of the folder (to a file standing in for /etc/passwd), a link to a device, a FIFO (which
  // would block an open) and a sparse file far past the size limit are each refused, with the reason,
  // before any byte is read; links that stay inside the folder are fine.
  const fs::path outside = root_.parent_path() / (root_.filename().string() + "_outside.txt");
  std::ofstream(outside) << "root:x:0:0";
  fs::create_symlink(outside, root_ / "Outside.png");
  fs::create_symlink("../" + outside.filename().string(), root_ / "Relative.png");
  fs::create_symlink("/dev/zero", root_ / "Zero.png");
  ASSERT_EQ(::mkfifo((root_ / "Fifo.png").c_str(), 0600), 0);
  { std::ofstream(root_ / "Huge.png") << "x"; }
  fs::resize_file(root_ / "Huge.png", 3ull << 30);
  fs::create_symlink("Ball.png", root_ / "Inside.png");
  fs::create_symlink(root_ / "ui" / "Button.png", root_ / "ui" / "Absolute.png");
  // Folders linked: one out of the folder, one to a folder inside it.
  const fs::path away = root_.parent_path() / (root_.filename().string() + "_away");
  fs::create_directories(away);
  std::ofstream(away / "Secret.png") << "root:x:0:0";
  fs::create_symlink(away, root_ / "Away");
  fs::create_symlink("ui", root_ / "Same");
  AssetStore store(root_.string());
  const std::pair<const char*, const char*> refused[] = {
      {"Outside.png", "a link to a file outside the asset folder"},
      {"Relative.png", "a link to a file outside the asset folder"},
      {"Zero.png", "a link to a file outside the asset folder"},
      {"Away/Secret.png", "a link to a file outside the asset folder"},
      {"Fifo.png", "not a regular file"},
      {"Huge.png", "file too large (3221225472 bytes, at most 67108864)"},
  };
  for (const auto& [name, why] : refused) {
    SCOPED_TRACE(name);
    test::LogCapture logs;
    EXPECT_FALSE(store.read(name));
    ASSERT_EQ(logs.lines.size(), 1u);
    EXPECT_NE(logs.lines[0].find(why), std::string::npos) << logs.lines[0];
    EXPECT_NE(logs.lines[0].find(name), std::string::npos) << logs.lines[0];
  }
  EXPECT_FALSE(store.exists("Outside.png"));
  for (const char* name : {"Inside.png", "ui/Absolute.png", "Same/Button.png"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(store.read(name));
    EXPECT_TRUE(store.exists(name));
  }
  fs::remove(outside);
  fs::remove_all(away);
}

}  // namespace
}  // namespace hz
