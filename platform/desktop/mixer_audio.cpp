/*
 * Plays one piece of music and up to 32 overlapping effects through SDL2_mixer. openMixerAudio()
 * brings up the device and gives back a MixerAudio, or a NullAudio when that fails, and
 * closeMixerAudio() undoes it. An effect goes from its cached chunk to a free channel, where its
 * id and gain are noted; later calls find the channel again by that id.
 */
#include "platform/desktop/mixer_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/log.h"

namespace hz {
namespace {

// Both the mixer's channel count and the length of owner_ and gain_, so a channel number below it
// indexes either vector.
constexpr int kChannels = 32;
bool g_mixerOpen = false;

}  // namespace

MixerAudio::MixerAudio(std::string assetRoot)
    : assets_(std::move(assetRoot)), owner_(kChannels, 0), gain_(kChannels, 1) {
  Mix_AllocateChannels(kChannels);
}

MixerAudio::~MixerAudio() {
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  if (music_) Mix_FreeMusic(music_);
  for (auto& [name, c] : chunks_) Mix_FreeChunk(c);
}

Mix_Chunk* MixerAudio::chunk(std::string_view file) {
  if (auto it = chunks_.find(file); it != chunks_.end()) return it->second;
  // A file that failed once is neither read nor logged again while this object lives.
  if (failed_.count(file)) return nullptr;
  std::string why;
  auto bytes = assets_.tryRead(file, &why);
  Mix_Chunk* c = nullptr;
  if (bytes) {
    // The chunk holds its own decoded samples, so the file's bytes may go when this function
    // returns; the final 1 has the mixer free the SDL_RWops.
    c = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1);
    if (!c) why = Mix_GetError();
  }
  if (!c) {
    log("Audio: cannot load sound effect %s: %s", AssetStore::printable(file).c_str(), why.c_str());
    failed_.emplace(std::string(file), true);
    return nullptr;
  }
  chunks_.emplace(std::string(file), c);
  return c;
}

int MixerAudio::volumeFor(float gain) const {
  const float v = std::clamp(gain, 0.0f, 1.0f) * std::clamp(effectsVolume_, 0.0f, 1.0f);
  return static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
}

void MixerAudio::playMusic(std::string_view file, bool loop) {
  // The old music goes first, since it streams from musicBytes_, which is replaced below. A file
  // that fails to load therefore leaves silence.
  Mix_HaltMusic();
  if (music_) {
    Mix_FreeMusic(music_);
    music_ = nullptr;
  }
  std::string why;
  auto bytes = assets_.tryRead(file, &why);
  if (bytes) {
    musicBytes_ = std::move(*bytes);
    music_ = Mix_LoadMUS_RW(SDL_RWFromConstMem(musicBytes_.data(), static_cast<int>(musicBytes_.size())), 1);
    if (!music_) why = Mix_GetError();
  }
  if (!music_) {
    log("Audio: cannot load music %s: %s", AssetStore::printable(file).c_str(), why.c_str());
    return;
  }
  Mix_VolumeMusic(static_cast<int>(std::lround(std::clamp(musicVolume_, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
  // Mix_PlayMusic counts plays, so 1 is once, while Mix_PlayChannel counts repeats, so there 0 is
  // once.
  if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0) {
    log("Audio: cannot play music %s: %s", AssetStore::printable(file).c_str(), Mix_GetError());
  }
}

void MixerAudio::stopMusic() { Mix_HaltMusic(); }

void MixerAudio::setMusicVolume(float v) {
  musicVolume_ = v;
  Mix_VolumeMusic(static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
}

// stopMusic() leaves music_ loaded, so the pointer alone does not tell whether it plays.
bool MixerAudio::isMusicPlaying() const { return music_ && Mix_PlayingMusic() != 0; }

void MixerAudio::playEffect(unsigned id, std::string_view file, bool loop, float /*pitch*/, float pan, float gain) {
  Mix_Chunk* c = chunk(file);
  if (!c) return;
  const int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
  if (channel < 0 || channel >= kChannels) return;  // every channel busy: this effect is dropped
  owner_[static_cast<std::size_t>(channel)] = id;
  // The gain is kept without the effects volume, so setEffectsVolume() can work out the channel's
  // level afresh.
  gain_[static_cast<std::size_t>(channel)] = gain;
  Mix_Volume(channel, volumeFor(gain));
  // Pan: the far side fades out linearly while the near side stays at full level.
  const float p = std::clamp(pan, -1.0f, 1.0f);
  // Pan 0.5 gives left 128 and right 255.
  const auto left = static_cast<Uint8>(std::lround(255 * (p > 0 ? 1 - p : 1)));
  const auto right = static_cast<Uint8>(std::lround(255 * (p < 0 ? 1 + p : 1)));
  Mix_SetPanning(channel, left, right);
}

int MixerAudio::channelOf(unsigned id) const {
  // 0 marks a channel without an owner, so it cannot serve as an id.
  if (id == 0) return -1;
  for (int c = 0; c < kChannels; ++c) {
    // owner_ keeps the id after an effect ends by itself, hence the Mix_Playing test; that also
    // holds for a paused channel, so resumeEffect() can find it.
    if (owner_[static_cast<std::size_t>(c)] == id && Mix_Playing(c)) return c;
  }
  return -1;
}

bool MixerAudio::isPaused(unsigned id) const {
  const int c = channelOf(id);
  return c >= 0 && Mix_Paused(c);
}

int MixerAudio::channelVolume(unsigned id) const {
  const int c = channelOf(id);
  return c >= 0 ? Mix_Volume(c, -1) : -1;
}

void MixerAudio::pauseEffect(unsigned id) {
  if (const int c = channelOf(id); c >= 0) Mix_Pause(c);
}

void MixerAudio::resumeEffect(unsigned id) {
  if (const int c = channelOf(id); c >= 0) Mix_Resume(c);
}

void MixerAudio::stopEffect(unsigned id) {
  if (const int c = channelOf(id); c >= 0) {
    Mix_HaltChannel(c);
    owner_[static_cast<std::size_t>(c)] = 0;
  }
}

void MixerAudio::pauseAllEffects() { Mix_Pause(-1); }
void MixerAudio::resumeAllEffects() { Mix_Resume(-1); }

void MixerAudio::stopAllEffects() {
  Mix_HaltChannel(-1);
  std::fill(owner_.begin(), owner_.end(), 0u);
}

void MixerAudio::setEffectsVolume(float v) {
  effectsVolume_ = v;
  for (int c = 0; c < kChannels; ++c) Mix_Volume(c, volumeFor(gain_[static_cast<std::size_t>(c)]));
}

std::unique_ptr<AudioBackend> openMixerAudio(std::string assetRoot) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log("Audio: no audio device (%s); playing without sound", SDL_GetError());
    return std::make_unique<NullAudio>();
  }
  Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    log("Audio: no audio device (%s); playing without sound", Mix_GetError());
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return std::make_unique<NullAudio>();
  }
  // Set only once everything is open, so closeMixerAudio() does nothing after a failed start or a
  // second call.
  g_mixerOpen = true;
  return std::make_unique<MixerAudio>(std::move(assetRoot));
}

void closeMixerAudio() {
  if (!g_mixerOpen) return;
  g_mixerOpen = false;
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace hz
