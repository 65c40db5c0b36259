// The host around the game: web addresses and calls to the host app (ads, dialogs, share sheet).
//
//   engine.host().openUrl("https://example.org/privacy");   // only http:// and https:// pass
//   engine.host().call("showInterstitialAd");
//
// Backends implement HostBackend (the desktop logs, the web page forwards to page hooks, the
// headless driver records). Host can record every request with its time for tools and tests.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hz {

class HostBackend {
 public:
  virtual ~HostBackend() = default;
  // Receives only addresses that passed the check; must not go through a shell.
  virtual void openUrl(const std::string& url) = 0;
  virtual void call(std::string_view method, const std::optional<std::string>& arg) = 0;
};

class NullHost final : public HostBackend {
 public:
  void openUrl(const std::string&) override {}
  void call(std::string_view, const std::optional<std::string>&) override {}
};

struct HostCall {
  double t = 0;
  std::string call;  // the method name, or "openUrl"
  std::optional<std::string> arg;
  std::string url;
};

class Host {
 public:
  Host(std::unique_ptr<HostBackend> backend, std::function<double()> clock);

  // Whether the address is http:// or https:// with a host part and no control characters or blanks.
  static bool isWebAddress(std::string_view url);
  // Passes the address on if it is a web address; otherwise logs and returns false.
  bool openUrl(std::string_view url);
  void call(std::string_view method, std::optional<std::string> arg = std::nullopt);

  void setRecording(bool on) { recording_ = on; }
  std::vector<HostCall> takeCalls();
  HostBackend& backend() { return *backend_; }

 private:
  void record(HostCall c);
  std::unique_ptr<HostBackend> backend_;
  std::function<double()> clock_;
  bool recording_ = false;
  std::vector<HostCall> calls_;
};

}  // namespace hz
