// The browser's side of the engine's services, each a thin layer over functions of our JavaScript
// library (howzat_web.js, linked with --js-library):
//   WebAudio        sound on WebAudio: MP3s from the preloaded assets decoded by the browser, effects
//                   by id with loop, pitch (playback rate), pan and gain, music on its own gain
//   WebHost         web addresses in a new tab (noopener); host-app calls to the page's optional
//                   window.howzatHost.<method>(arg) hooks, the share through the Web Share API
//   LocalStorageSettings  the settings text under one localStorage key
//
//   config.audio = std::make_unique<hz::WebAudio>("assets");
//   config.host = std::make_unique<hz::WebHost>();
//   config.settings = std::make_unique<hz::LocalStorageSettings>("Game/settings.txt");
//
// Without WebAudio (or before the browser lets sound start) effects are dropped and the music state is
// still kept, as with NullAudio; a browser that refuses storage (private mode, full quota) fails the write with its reason.
#pragma once

#include <string>

#include "engine/audio.h"
#include "engine/host.h"
#include "engine/settings.h"

namespace hz {

class WebAudio final : public AudioBackend {
 public:
  explicit WebAudio(std::string assetRoot);

  void playMusic(std::string_view file, bool loop) override;
  void stopMusic() override;
  void setMusicVolume(float v) override;
  bool isMusicPlaying() const override;
  void playEffect(unsigned id, std::string_view file, bool loop, float pitch, float pan, float gain) override;
  void pauseEffect(unsigned id) override;
  void resumeEffect(unsigned id) override;
  void stopEffect(unsigned id) override;
  void pauseAllEffects() override;
  void resumeAllEffects() override;
  void stopAllEffects() override;
  void setEffectsVolume(float v) override;

 private:
  std::string path(std::string_view file) const;
  std::string root_;
};

class WebHost final : public HostBackend {
 public:
  void openUrl(const std::string& url) override;
  void call(std::string_view method, const std::optional<std::string>& arg) override;
};

class LocalStorageSettings final : public SettingsStorage {
 public:
  explicit LocalStorageSettings(std::string key) : key_(std::move(key)) {}
  std::optional<std::string> read() override;
  bool write(std::string_view content) override;
  std::string lastError() const override { return error_; }

 private:
  std::string key_;
  std::string error_;
};

}  // namespace hz
