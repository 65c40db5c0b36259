// Settings: a small store of floats and bools by key that survives restarts.
//
//   hz::Settings settings(std::move(storage));  // a SettingsStorage: memory here, a file or
//   settings.load();                            //   localStorage in the platform layer
//   settings.setFloat("MusicVolume", 0.5f);     // a corrupt text is one log line and an empty store
//   settings.flush();
//
// The stored text is
//   settings 1                  the header line: the application's own (AppDescription), or this
//   f 11:MusicVolume 0.5        one entry a line: type, key length, ':', key, ' ', value
//   b 6:Sound? true
//   end 2                       the number of entries, then a final newline
// Floats are written in their shortest exact form (std::to_chars), so they read back bit for bit. A file
// that is cut short anywhere lacks its "end" line (or its count or final newline no longer match), so it
// is refused whole rather than read in part.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace hz {

// The header line of a store whose application names none.
inline constexpr std::string_view kSettingsHeader = "settings 1";

class SettingsStorage {
 public:
  virtual ~SettingsStorage() = default;
  virtual std::optional<std::string> read() = 0;  // nullopt: nothing stored yet
  virtual bool write(std::string_view content) = 0;
  // Why the last write failed, for the log line.
  virtual std::string lastError() const { return {}; }
};

class MemorySettingsStorage : public SettingsStorage {
 public:
  MemorySettingsStorage() = default;
  explicit MemorySettingsStorage(std::string content) : content_(std::move(content)) {}

  std::optional<std::string> read() override { return content_; }
  bool write(std::string_view content) override;
  std::string lastError() const override { return failWrites_ ? "writes switched off" : ""; }

  const std::optional<std::string>& content() const { return content_; }
  void setContent(std::optional<std::string> content) { content_ = std::move(content); }
  // Makes every write fail, to stand in for a full disk.
  void setFailWrites(bool fail) { failWrites_ = fail; }
  int writeCount() const { return writes_; }

 private:
  std::optional<std::string> content_;
  bool failWrites_ = false;
  int writes_ = 0;
};

class Settings {
 public:
  using Value = std::variant<float, bool>;

  // `header` is the first line of the stored text (without its newline); a text with another is refused.
  explicit Settings(std::unique_ptr<SettingsStorage> storage, std::string header = std::string(kSettingsHeader));

  // Replaces the values with the stored ones; corrupt or truncated content is one log line and an
  // empty store.
  void load();

  // Setting a key replaces its value and its type.
  void setFloat(std::string_view key, float value);
  float getFloat(std::string_view key, float fallback = 0) const;  // fallback also for a bool key
  void setBool(std::string_view key, bool value);
  bool getBool(std::string_view key, bool fallback = false) const;  // fallback also for a float key

  // Writes every value; false and one log line on failure.
  bool flush();
  // How many times flush() was called, whatever its outcome.
  int flushCount() const { return flushes_; }

  const std::map<std::string, Value, std::less<>>& values() const { return values_; }
  SettingsStorage& storage() { return *storage_; }

  // The stored text form (see above); parse gives nullopt and *error for anything not exactly that.
  static std::string serialize(const std::map<std::string, Value, std::less<>>& values,
                               std::string_view header = kSettingsHeader);
  static std::optional<std::map<std::string, Value, std::less<>>> parse(std::string_view text, std::string* error,
                                                                        std::string_view header = kSettingsHeader);

 private:
  std::unique_ptr<SettingsStorage> storage_;
  std::string header_;
  std::map<std::string, Value, std::less<>> values_;
  int flushes_ = 0;
};

}  // namespace hz
