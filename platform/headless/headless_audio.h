// Audio for the headless platform: plays nothing, but opens each sound file once the way a real
// backend would, so a missing or damaged sound is one log line naming it, as on a device.
#pragma once

#include <map>
#include <string>

#include "engine/assets.h"
#include "engine/audio.h"

namespace hz {

class HeadlessAudio final : public AudioBackend {
 public:
  explicit HeadlessAudio(std::string assetRoot) : assets_(std::move(assetRoot)) {}

  void playMusic(std::string_view file, bool) override { musicPlaying_ = usable(file); }
  void stopMusic() override { musicPlaying_ = false; }
  void setMusicVolume(float) override {}
  bool isMusicPlaying() const override { return musicPlaying_; }
  void playEffect(unsigned, std::string_view file, bool, float, float, float) override { usable(file); }
  void pauseEffect(unsigned) override {}
  void resumeEffect(unsigned) override {}
  void stopEffect(unsigned) override {}
  void pauseAllEffects() override {}
  void resumeAllEffects() override {}
  void stopAllEffects() override {}
  void setEffectsVolume(float) override {}

  // Whether the file holds an MP3 stream (an ID3 tag or an MPEG audio frame header at its start).
  static bool looksLikeMp3(const std::vector<unsigned char>& bytes);

 private:
  bool usable(std::string_view file);

  AssetStore assets_;
  std::map<std::string, bool, std::less<>> checked_;
  bool musicPlaying_ = false;
};

}  // namespace hz
