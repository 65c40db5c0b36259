// Sound on SDL2_mixer: music streamed from its file, effects decoded once and played on mixer
// channels, each play keyed by the id the engine gave it.
//
//   std::unique_ptr<hz::AudioBackend> audio = hz::openMixerAudio(assetRoot);  // NullAudio without a device
//   config.audio = std::move(audio);
//
// An id whose channel has since been taken by another effect, or that finished, is ignored. Pitch is
// played as 1.0; pan -1 (left) to 1 (right) and gain 0 to 1 are applied per channel, the effects
// volume on top of every channel's gain.
#pragma once

#include <SDL_mixer.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets.h"
#include "engine/audio.h"

namespace hz {

class MixerAudio final : public AudioBackend {
 public:
  // Expects the mixer to be open (Mix_OpenAudio).
  explicit MixerAudio(std::string assetRoot);
  ~MixerAudio() override;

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

  // The mixer channel an id plays on, or -1 when it no longer plays (finished, stopped or replaced).
  int channelOf(unsigned id) const;
  bool isPaused(unsigned id) const;
  // The volume (0 to 128) the mixer uses for the id's channel, -1 without one.
  int channelVolume(unsigned id) const;

 private:
  Mix_Chunk* chunk(std::string_view file);
  int volumeFor(float gain) const;

  AssetStore assets_;
  std::map<std::string, Mix_Chunk*, std::less<>> chunks_;
  std::map<std::string, bool, std::less<>> failed_;
  // Per channel: the id playing there (0 = none) and its gain.
  std::vector<unsigned> owner_;
  std::vector<float> gain_;
  float effectsVolume_ = 1;
  float musicVolume_ = 1;
  Mix_Music* music_ = nullptr;
  std::vector<unsigned char> musicBytes_;  // the stream reads from here while it plays
};

// Opens SDL's audio subsystem and the mixer; without a device, one log line and a NullAudio.
std::unique_ptr<AudioBackend> openMixerAudio(std::string assetRoot);
// Closes what openMixerAudio() opened; call after the backend it gave is gone.
void closeMixerAudio();

}  // namespace hz
