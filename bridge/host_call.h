// The one way the bridge's game-facing functions reach the host front.
#pragma once

#include <optional>
#include <string>

namespace hz::bridge {

// engine().host().call(method, arg), or a log line when no engine has been made yet.
void hostCall(const char* method, std::optional<std::string> arg = std::nullopt);

}  // namespace hz::bridge
