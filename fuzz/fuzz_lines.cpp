// Long protocol lines through the headless driver's reader: the input is a recipe (a count in its first
// three bytes, then a pattern) for a line of the pattern repeated up to 4 MiB, more than libFuzzer
// would ever write itself, followed by a short command. A line past the length limit is refused with
// the limit and its true length, one of more words than the limit with the limit, and either way the
// driver answers the next command; memory stays bounded by the limit (-rss_limit_mb in common.sh).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/application.h"
#include "engine/automation.h"
#include "engine/engine.h"
#include "engine/json.h"
#include "engine/log.h"
#include "platform/headless/headless.h"
#include "tests/support/json.h"
#include "tests/support/utf8.h"

namespace {

class EmptyApp : public hz::Application {
 public:
  bool finishedLaunching() override {
    hz::Scene* scene = hz::Scene::create();
    scene->addChild(hz::Layer::create());
    hz::engine().runWithScene(scene);
    return true;
  }
  void enteredBackground() override {}
  void enteringForeground() override {}
};

std::unique_ptr<hz::Headless> driver;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hz::setLogSink([](std::string_view) {});
  hz::HeadlessOptions opt;
  opt.assets = HOWZAT_FUZZ_ASSET_DIR;
  driver = std::make_unique<hz::Headless>(opt, std::make_unique<EmptyApp>());
  driver->launch();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::size_t count = (std::size_t(data[0]) << 16 | std::size_t(data[1]) << 8 | data[2]) + 1;
  std::string_view pattern(reinterpret_cast<const char*>(data + 3), size - 3);
  if (const std::size_t nl = pattern.find('\n'); nl != std::string_view::npos) pattern = pattern.substr(0, nl);
  if (pattern.empty()) return 0;
  const std::size_t copies = std::min(count, (std::size_t(4) << 20) / pattern.size());
  // The line's first word is no command, so whatever the pattern holds nothing runs frames.
  std::string line = "zz";
  line.reserve(line.size() + copies * pattern.size());
  for (std::size_t i = 0; i < copies; ++i) line += pattern;

  std::istringstream in(line + "\nframes 0\n");
  std::ostringstream out;
  driver->run(in, out);
  const std::string replies = out.str();
  if (driver->quitRequested()) std::abort();
  // The last reply is the frames command's; before it, at most the long line's.
  const std::size_t last = replies.rfind('\n', replies.size() - 2);
  const std::string first = last == std::string::npos ? std::string() : replies.substr(0, last);
  const std::string next = replies.substr(last == std::string::npos ? 0 : last + 1);
  if (next.find("\"ok\":true") == std::string::npos) std::abort();
  if (!testutf8::valid(replies)) std::abort();
  if (line.size() > hz::Automation::kMaxLineBytes) {
    const std::string expected = hz::Automation::lineTooLong(line.size());
    if (first != expected) std::abort();
  } else {
    const testjson::Json j = testjson::Json::parse(first);
    if (j["ok"].type() != testjson::Json::Type::Bool || j["ok"].boolean()) std::abort();
    std::size_t words = 0;
    hz::splitCommand(line, hz::Automation::kMaxWords, &words);
    const std::string& error = j["error"].str();
    const bool refused = error == "a command has at most 64 words (got " + std::to_string(words) + ")";
    if ((words > hz::Automation::kMaxWords) != refused) std::abort();
    if (!refused && !error.starts_with("unknown command: ")) std::abort();
  }
  return 0;
}
