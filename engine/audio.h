// Audio: background music and sound effects with ids.
//
//   auto& audio = engine.audio();
//   audio.playMusic("CricketMusic.mp3", true);
//   unsigned id = audio.playEffect("PhoneAFriendRingTone.mp3", true);   // loop
//   audio.pauseEffect(id); audio.resumeEffect(id); audio.stopEffect(id);
//   audio.setEffectsVolume(0);    // sound off
//
// Ids are never 0; an unknown or finished id is harmless. Backends implement AudioBackend; the engine
// wraps the backend in AudioFront, which can record every call with its time for tools and tests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hz {

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void playMusic(std::string_view file, bool loop) = 0;
  virtual void stopMusic() = 0;
  virtual void setMusicVolume(float v) = 0;
  virtual bool isMusicPlaying() const = 0;
  virtual void playEffect(unsigned id, std::string_view file, bool loop, float pitch, float pan, float gain) = 0;
  virtual void pauseEffect(unsigned id) = 0;
  virtual void resumeEffect(unsigned id) = 0;
  virtual void stopEffect(unsigned id) = 0;
  virtual void pauseAllEffects() = 0;
  virtual void resumeAllEffects() = 0;
  virtual void stopAllEffects() = 0;
  virtual void setEffectsVolume(float v) = 0;
};

// Plays nothing, remembers the music state; the fallback when no audio device can be opened.
class NullAudio final : public AudioBackend {
 public:
  void playMusic(std::string_view, bool) override { playing_ = true; }
  void stopMusic() override { playing_ = false; }
  void setMusicVolume(float) override {}
  bool isMusicPlaying() const override { return playing_; }
  void playEffect(unsigned, std::string_view, bool, float, float, float) override {}
  void pauseEffect(unsigned) override {}
  void resumeEffect(unsigned) override {}
  void stopEffect(unsigned) override {}
  void pauseAllEffects() override {}
  void resumeAllEffects() override {}
  void stopAllEffects() override {}
  void setEffectsVolume(float) override {}

 private:
  bool playing_ = false;
};

struct AudioEvent {
  double t = 0;
  std::string op;  // "playEffect", "stopEffect", "musicVolume", …
  std::string file;
  bool loop = false;
  float pitch = 1, pan = 0, gain = 1, value = 0;
  unsigned id = 0;
};

class AudioFront {
 public:
  AudioFront(std::unique_ptr<AudioBackend> backend, std::function<double()> clock);

  void playMusic(std::string_view file, bool loop = false);
  void stopMusic();
  void setMusicVolume(float v);
  float musicVolume() const { return musicVolume_; }
  bool isMusicPlaying() const { return backend_->isMusicPlaying(); }
  unsigned playEffect(std::string_view file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                      float gain = 1.0f);
  void pauseEffect(unsigned id);
  void resumeEffect(unsigned id);
  void stopEffect(unsigned id);
  void pauseAllEffects();
  void resumeAllEffects();
  void stopAllEffects();
  void setEffectsVolume(float v);
  float effectsVolume() const { return effectsVolume_; }

  void setRecording(bool on) { recording_ = on; }
  // Recorded events since the last call.
  std::vector<AudioEvent> takeEvents();
  AudioBackend& backend() { return *backend_; }

 private:
  void record(AudioEvent e);

  std::unique_ptr<AudioBackend> backend_;
  std::function<double()> clock_;
  float musicVolume_ = 1, effectsVolume_ = 1;
  unsigned nextId_ = 1;
  bool recording_ = false;
  std::vector<AudioEvent> events_;
};

}  // namespace hz
