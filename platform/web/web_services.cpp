/*
 * Passes the game's sound, host and settings requests to JavaScript functions with C linkage. The
 * C++ side turns string views and optionals into NUL-terminated strings and flags, and keeps no
 * record of what is playing. Settings travel as one text under a single key, and the strings
 * returned for them are freed here after being copied.
 */
#include "platform/web/web_services.h"

#include <cstdlib>

// Implemented in howzat_web.js. Strings are UTF-8 and NUL-terminated; returned strings are malloc'ed.
extern "C" {
void howzat_audio_play_music(const char* path, int loop);
void howzat_audio_stop_music();
void howzat_audio_music_volume(float v);
int howzat_audio_music_playing();
void howzat_audio_play_effect(unsigned id, const char* path, int loop, float pitch, float pan, float gain);
void howzat_audio_effect(unsigned id, int op);  // 0 pause, 1 resume, 2 stop
// Takes the same op codes as howzat_audio_effect, but no id.
void howzat_audio_all_effects(int op);
void howzat_audio_effects_volume(float v);
void howzat_host_open_url(const char* url);
void howzat_host_call(const char* method, const char* arg, int hasArg);
char* howzat_storage_read(const char* key);
char* howzat_storage_write(const char* key, const char* value);  // nullptr, or the error
}

namespace hz {

// Audio -------------------------------------------------------------------------------------------

WebAudio::WebAudio(std::string assetRoot) : root_(std::move(assetRoot)) {}

std::string WebAudio::path(std::string_view file) const {
  // Without a root the name stays relative; joining anyway would turn "a.mp3" into "/a.mp3". With
  // root "assets" it becomes "assets/a.mp3".
  if (root_.empty()) return std::string(file);
  return root_ + "/" + std::string(file);
}

// The joined path is a temporary that dies when this statement ends, so the pointer is valid only
// during the call.
void WebAudio::playMusic(std::string_view file, bool loop) { howzat_audio_play_music(path(file).c_str(), loop); }
void WebAudio::stopMusic() { howzat_audio_stop_music(); }
void WebAudio::setMusicVolume(float v) { howzat_audio_music_volume(v); }
bool WebAudio::isMusicPlaying() const { return howzat_audio_music_playing() != 0; }

void WebAudio::playEffect(unsigned id, std::string_view file, bool loop, float pitch, float pan, float gain) {
  howzat_audio_play_effect(id, path(file).c_str(), loop, pitch, pan, gain);
}
void WebAudio::pauseEffect(unsigned id) { howzat_audio_effect(id, 0); }
void WebAudio::resumeEffect(unsigned id) { howzat_audio_effect(id, 1); }
void WebAudio::stopEffect(unsigned id) { howzat_audio_effect(id, 2); }
void WebAudio::pauseAllEffects() { howzat_audio_all_effects(0); }
void WebAudio::resumeAllEffects() { howzat_audio_all_effects(1); }
void WebAudio::stopAllEffects() { howzat_audio_all_effects(2); }
void WebAudio::setEffectsVolume(float v) { howzat_audio_effects_volume(v); }

// Host --------------------------------------------------------------------------------------------

void WebHost::openUrl(const std::string& url) { howzat_host_open_url(url.c_str()); }

void WebHost::call(std::string_view method, const std::optional<std::string>& arg) {
  const std::string name(method);
  // The flag separates no argument ("", 0) from an empty one ("", 1).
  howzat_host_call(name.c_str(), arg ? arg->c_str() : "", arg.has_value());
}

// Settings ----------------------------------------------------------------------------------------

std::optional<std::string> LocalStorageSettings::read() {
  char* text = howzat_storage_read(key_.c_str());
  // Null means no text to return, which callers can tell from an empty string.
  if (!text) return std::nullopt;
  std::string content(text);
  std::free(text);
  return content;
}

bool LocalStorageSettings::write(std::string_view content) {
  // A view need not end in NUL, hence the copy; a NUL inside the content would cut the stored text
  // short.
  const std::string value(content);
  char* error = howzat_storage_write(key_.c_str(), value.c_str());
  if (!error) {
    // Drops the message of an earlier failure, so error_ describes the latest write only.
    error_.clear();
    return true;
  }
  error_ = error;
  std::free(error);
  return false;
}

}  // namespace hz
