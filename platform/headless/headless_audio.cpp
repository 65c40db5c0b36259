#include "platform/headless/headless_audio.h"

#include "engine/log.h"

namespace hz {

bool HeadlessAudio::looksLikeMp3(const std::vector<unsigned char>& b) {
  if (b.size() >= 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3') return true;
  // Frame sync (11 bits), MPEG version not reserved, layer not reserved, bitrate not "bad".
  return b.size() >= 4 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0 && (b[1] & 0x18) != 0x08 && (b[1] & 0x06) != 0 &&
         (b[2] & 0xF0) != 0xF0;
}

bool HeadlessAudio::usable(std::string_view file) {
  if (auto it = checked_.find(file); it != checked_.end()) return it->second;
  std::string why;
  auto bytes = assets_.tryRead(file, &why);
  bool ok = bytes.has_value();
  if (ok && !looksLikeMp3(*bytes)) {
    ok = false;
    why = "not an MP3 stream";
  }
  if (!ok) log("Could not load sound \"%s\": %s", AssetStore::printable(file).c_str(), why.c_str());
  checked_.emplace(std::string(file), ok);
  return ok;
}

}  // namespace hz
