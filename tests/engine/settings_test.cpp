/*
 * Checks how a settings store turns its values into text and back, and what it does when the text
 * or the storage fails. Values set on a store stay in memory until a flush serializes them to its
 * storage, and a load replaces them with what the storage holds. The tests keep a raw pointer to
 * an in-memory storage to look at the written text, or start a second store from a given text.
 * Text that is not complete and well formed is refused as a whole, with one log line and an empty
 * store.
 */
#include "engine/settings.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "fixtures/log_capture.h"

namespace hz {
namespace {

// Keys with the characters a naive format would trip on.
void fillSample(Settings& s) {
  s.setFloat("MusicVolume", 0.1f);
  // The extremes of the float range and a third, which has no short decimal form, show whether the
  // text keeps enough digits to restore the same value.
  s.setFloat("tiny", std::numeric_limits<float>::denorm_min());
  s.setFloat("big", std::numeric_limits<float>::max());
  s.setFloat("negative zero", -0.0f);
  s.setFloat("third", 1.0f / 3.0f);
  s.setBool("Sound", true);
  // The line break inside this key would split its entry if the reader went by lines alone; the
  // length written before each key tells where the key ends.
  s.setBool("key with spaces: and\nnewline", false);
  s.setBool("", true);
  // This key looks like the closing count line, so a reader that searched for that line instead of
  // parsing in order would stop early.
  s.setFloat("end 3", 2.5f);
  s.setFloat("\xE2\x80\x99quoted\xE2\x80\x99", -1e-7f);
}

std::string sampleText() {
  Settings s(std::make_unique<MemorySettingsStorage>());
  fillSample(s);
  return Settings::serialize(s.values());
}

TEST(Settings, RoundTripIsExact) {
  auto storage = std::make_unique<MemorySettingsStorage>();
  // The store takes ownership of the storage, so this pointer is valid only as long as the store
  // lives.
  auto* mem = storage.get();
  Settings a(std::move(storage));
  fillSample(a);
  ASSERT_TRUE(a.flush());
  EXPECT_EQ(a.flushCount(), 1);

  Settings b(std::make_unique<MemorySettingsStorage>(*mem->content()));
  test::LogCapture logs;
  b.load();
  EXPECT_TRUE(logs.lines.empty());
  ASSERT_EQ(b.values().size(), a.values().size());
  for (const auto& [key, value] : a.values()) {
    ASSERT_TRUE(b.values().count(key)) << key;
    const auto& other = b.values().find(key)->second;
    // The types must match before the values are compared, since std::get throws when asked for
    // the type a variant does not hold.
    ASSERT_EQ(value.index(), other.index()) << key;
    if (const auto* f = std::get_if<float>(&value)) {
      // Comparing bits rather than values catches a lost sign on negative zero, which compares
      // equal to plain zero.
      EXPECT_EQ(std::bit_cast<std::uint32_t>(*f), std::bit_cast<std::uint32_t>(std::get<float>(other)))
          << key;
    } else {
      EXPECT_EQ(std::get<bool>(value), std::get<bool>(other)) << key;
    }
  }
  EXPECT_EQ(b.getFloat("MusicVolume"), 0.1f);
  EXPECT_TRUE(b.getBool("Sound"));
}

TEST(Settings, GettersFallBackForMissingKeysAndOtherTypes) {
  Settings s(std::make_unique<MemorySettingsStorage>());
  s.setFloat("volume", 0.75f);
  s.setBool("sound", true);
  EXPECT_EQ(s.getFloat("missing", 0.5f), 0.5f);
  // A key that holds the other type is treated like a missing one: the caller's fallback comes
  // back, with no conversion.
  EXPECT_EQ(s.getFloat("sound", 0.25f), 0.25f);
  EXPECT_EQ(s.getBool("volume", false), false);
  EXPECT_EQ(s.getBool("missing"), false);
  EXPECT_EQ(s.getFloat("missing"), 0.0f);
  s.setBool("volume", true);  // A key changes type when set again
  EXPECT_TRUE(s.getBool("volume"));
  EXPECT_EQ(s.getFloat("volume", -1), -1);
  // Setting volume as a bool replaced its float instead of adding a second entry, so the two keys
  // remain two.
  EXPECT_EQ(s.values().size(), 2u);
}

TEST(Settings, NothingStoredIsAnEmptyStoreWithoutALogLine) {
  Settings s(std::make_unique<MemorySettingsStorage>());
  test::LogCapture logs;
  // Set but not flushed, so the load must drop it even though the storage has nothing to put in
  // its place.
  s.setFloat("stale", 1);
  s.load();
  EXPECT_TRUE(s.values().empty());
  EXPECT_TRUE(logs.lines.empty());
}

TEST(Settings, EveryTruncationIsOneLineAndAnEmptyStore) {
  const std::string text = sampleText();
  // The last cut removes only the final line break, and that too must be refused. Cut 0 is a
  // stored text of no length, which counts as damaged, unlike a storage that holds nothing.
  for (size_t cut = 0; cut < text.size(); ++cut) {
    Settings s(std::make_unique<MemorySettingsStorage>(text.substr(0, cut)));
    s.setBool("stale", true);
    test::LogCapture logs;
    s.load();
    EXPECT_TRUE(s.values().empty()) << cut;
    EXPECT_EQ(logs.lines.size(), 1u) << cut;
  }
}

// The header line is the application's: its store writes it, reads it back, and refuses a text under
// another application's header, as that application's store refuses this one.
TEST(Settings, TheHeaderLineIsTheApplicationsOwn) {
  auto storage = std::make_unique<MemorySettingsStorage>();
  auto* mem = storage.get();
  Settings mine(std::move(storage), "quiz-settings 3");
  mine.setBool("Sound", true);
  ASSERT_TRUE(mine.flush());
  ASSERT_TRUE(mem->content());
  // An entry is a type letter, the key's length, a colon, the key and its value, so Sound is
  // written as 5:Sound. The last line gives the number of entries.
  EXPECT_EQ(*mem->content(), "quiz-settings 3\nb 5:Sound true\nend 1\n");

  Settings again(std::make_unique<MemorySettingsStorage>(*mem->content()), "quiz-settings 3");
  again.load();
  EXPECT_TRUE(again.getBool("Sound"));

  struct Case {
    const char* header;
    std::string text;
  };
  // The header must match as a whole line: 30 begins with the expected 3 and is still refused, and
  // so is the right header without its line break.
  const Case refused[] = {
      {"settings 1", *mem->content()},
      {"quiz-settings 3", "settings 1\nend 0\n"},
      {"quiz-settings 3", "quiz-settings 30\nend 0\n"},
      {"quiz-settings 3", "quiz-settings 3"},
  };
  for (const Case& c : refused) {
    Settings other(std::make_unique<MemorySettingsStorage>(c.text), c.header);
    test::LogCapture logs;
    other.load();
    EXPECT_TRUE(other.values().empty()) << c.header << " / " << c.text;
    ASSERT_EQ(logs.lines.size(), 1u) << c.header << " / " << c.text;
    // The log line quotes the header that was expected, not the one found in the text.
    EXPECT_NE(logs.lines[0].find(std::string("no \"") + c.header + "\" header"), std::string::npos) << logs.lines[0];
  }
}

TEST(Settings, CorruptContentIsOneLineAndAnEmptyStore) {
  const std::string good = sampleText();
  const std::string cases[] = {
      "garbage",
      std::string(1000, '\0'),
      "settings 2\nend 0\n",
      "settings 1\nend 1\n",                      // count too high
      "settings 1\nf 1:a 1\nend 0\n",             // count too low
      "settings 1\nf 1:a 1\nf 1:a 2\nend 2\n",    // the same key twice
      "settings 1\nf 1:a one\nend 1\n",
      "settings 1\nf 1:a 1.5.2\nend 1\n",
      "settings 1\nb 1:a yes\nend 1\n",
      "settings 1\nx 1:a 1\nend 1\n",
      "settings 1\nf 9:a 1\nend 1\n",             // key length past the line
      "settings 1\nf 99999999999999999999999:a 1\nend 1\n",
      "settings 1\nf -1:a 1\nend 1\n",
      "settings 1\nf 1:a\nend 1\n",
      "settings 1\nend 0\nextra",
      "settings 1\nend 0",
      "settings 1\nend x\n",
      good + "f 1:z 1\n",
      good.substr(0, good.size() / 2) + good,
  };
  // The last two cases are built from a valid text, one with an entry after the closing line and
  // one with a second copy starting halfway through the first. Entries read before the fault must
  // not be left in the store.
  for (const std::string& text : cases) {
    Settings s(std::make_unique<MemorySettingsStorage>(text));
    test::LogCapture logs;
    s.load();
    EXPECT_TRUE(s.values().empty()) << text;
    ASSERT_EQ(logs.lines.size(), 1u) << text;
  }
}

TEST(Settings, FailedFlushIsFalseAndOneLine) {
  auto storage = std::make_unique<MemorySettingsStorage>("old");
  auto* mem = storage.get();
  Settings s(std::move(storage));
  s.setFloat("a", 1);
  mem->setFailWrites(true);
  test::LogCapture logs;
  EXPECT_FALSE(s.flush());
  EXPECT_EQ(logs.lines.size(), 1u);
  // A failed write leaves the earlier content in the storage, while the store keeps its values for
  // another try.
  EXPECT_EQ(mem->content(), "old");
  // The counter counts attempts, so the failed flush is included and the successful one makes it
  // 2.
  EXPECT_EQ(s.flushCount(), 1);
  mem->setFailWrites(false);
  EXPECT_TRUE(s.flush());
  EXPECT_EQ(s.flushCount(), 2);
  EXPECT_EQ(mem->content(), Settings::serialize(s.values()));
}

}  // namespace
}  // namespace hz
