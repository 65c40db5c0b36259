#include "engine/audio.h"

namespace hz {
namespace {
// A recording nobody reads must not grow without bound.
constexpr std::size_t kMaxEvents = 100000;

AudioEvent event(const char* op, unsigned id = 0, float value = 0) {
  AudioEvent e;
  e.op = op;
  e.id = id;
  e.value = value;
  return e;
}
}  // namespace

AudioFront::AudioFront(std::unique_ptr<AudioBackend> backend, std::function<double()> clock)
    : backend_(backend ? std::move(backend) : std::make_unique<NullAudio>()), clock_(std::move(clock)) {}

void AudioFront::record(AudioEvent e) {
  if (!recording_) return;
  if (events_.size() >= kMaxEvents) events_.erase(events_.begin());
  e.t = clock_ ? clock_() : 0;
  events_.push_back(std::move(e));
}

std::vector<AudioEvent> AudioFront::takeEvents() {
  std::vector<AudioEvent> out;
  out.swap(events_);
  return out;
}

void AudioFront::playMusic(std::string_view file, bool loop) {
  backend_->playMusic(file, loop);
  AudioEvent e = event("playMusic");
  e.file = std::string(file);
  e.loop = loop;
  record(std::move(e));
}

void AudioFront::stopMusic() {
  backend_->stopMusic();
  record(event("stopMusic"));
}

void AudioFront::setMusicVolume(float v) {
  musicVolume_ = v;
  backend_->setMusicVolume(v);
  record(event("musicVolume", 0, v));
}

unsigned AudioFront::playEffect(std::string_view file, bool loop, float pitch, float pan, float gain) {
  const unsigned id = nextId_++;
  if (nextId_ == 0) nextId_ = 1;
  backend_->playEffect(id, file, loop, pitch, pan, gain);
  AudioEvent e = event("playEffect", id);
  e.file = std::string(file);
  e.loop = loop;
  e.pitch = pitch;
  e.pan = pan;
  e.gain = gain;
  record(std::move(e));
  return id;
}

void AudioFront::pauseEffect(unsigned id) {
  backend_->pauseEffect(id);
  record(event("pauseEffect", id));
}

void AudioFront::resumeEffect(unsigned id) {
  backend_->resumeEffect(id);
  record(event("resumeEffect", id));
}

void AudioFront::stopEffect(unsigned id) {
  backend_->stopEffect(id);
  record(event("stopEffect", id));
}

void AudioFront::pauseAllEffects() {
  backend_->pauseAllEffects();
  record(event("pauseAllEffects"));
}

void AudioFront::resumeAllEffects() {
  backend_->resumeAllEffects();
  record(event("resumeAllEffects"));
}

void AudioFront::stopAllEffects() {
  backend_->stopAllEffects();
  record(event("stopAllEffects"));
}

void AudioFront::setEffectsVolume(float v) {
  effectsVolume_ = v;
  backend_->setEffectsVolume(v);
  record(event("effectsVolume", 0, v));
}

}  // namespace hz
