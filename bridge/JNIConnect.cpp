#include "bridge/JNIConnect.h"

#include "bridge/host_call.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace hz::bridge {

void hostCall(const char* method, std::optional<std::string> arg) {
  if (!Engine::exists()) {
    log("Host call %s dropped: the engine has not been made yet", method);
    return;
  }
  engine().host().call(method, std::move(arg));
}

}  // namespace hz::bridge

void JNIConnect::showMoreAppBtn() { hz::bridge::hostCall("showMoreAppBtn"); }

void JNIConnect::hideMoreAppBtn() {}

void JNIConnect::showPromotionDialog() { hz::bridge::hostCall("showPromotionDialog"); }

void JNIConnect::showCustomAds() { hz::bridge::hostCall("showCustomAds"); }

void JNIConnect::showExitDialog() { hz::bridge::hostCall("showExitDialog"); }
