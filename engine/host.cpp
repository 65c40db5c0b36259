/*
 * Checks and forwards requests to the backend, which gets each one before record() logs it, if
 * recording is on.
 */
#include "engine/host.h"

#include "engine/log.h"

namespace hz {

// A null backend becomes a NullHost, so later calls need no null check.
Host::Host(std::unique_ptr<HostBackend> backend, std::function<double()> clock)
    : backend_(backend ? std::move(backend) : std::make_unique<NullHost>()), clock_(std::move(clock)) {}

bool Host::isWebAddress(std::string_view url) {
  std::string_view rest;
  if (url.starts_with("https://")) {
    rest = url.substr(8);
  } else if (url.starts_with("http://")) {
    rest = url.substr(7);
  } else {
    return false;
  }
  if (rest.empty() || rest.front() == '/' || rest.size() > 2048) return false;
  for (unsigned char c : rest) {
    // Unsigned bytes let UTF-8 (0x80 and up) pass; as negative chars they would fail the 0x20
    // test.
    if (c <= 0x20 || c == 0x7f || c == '\\' || c == '"' || c == '\'' || c == '<' || c == '>' || c == '`') {
      return false;
    }
  }
  return true;
}

bool Host::openUrl(std::string_view url) {
  if (!isWebAddress(url)) {
    // The precision bounds the read, since a string_view need not end in a null.
    log("Refused to open \"%.*s\": not an http(s) address", static_cast<int>(std::min<std::size_t>(url.size(), 200)),
        url.data());
    return false;
  }
  std::string u(url);
  backend_->openUrl(u);
  HostCall c;
  c.call = "openUrl";
  c.url = u;
  record(std::move(c));
  return true;
}

void Host::call(std::string_view method, std::optional<std::string> arg) {
  // Must precede the move of `arg` below.
  backend_->call(method, arg);
  HostCall c;
  c.call = std::string(method);
  c.arg = std::move(arg);
  record(std::move(c));
}

void Host::record(HostCall c) {
  if (!recording_) return;
  // When full, the oldest entry goes, shifting all the others.
  if (calls_.size() >= 100000) calls_.erase(calls_.begin());
  c.t = clock_ ? clock_() : 0;
  calls_.push_back(std::move(c));
}

std::vector<HostCall> Host::takeCalls() {
  std::vector<HostCall> out;
  out.swap(calls_);
  return out;
}

}  // namespace hz
