// The desktop program's keys in a real window: a virtual X server (Xvfb), the program playing the
// protocol's commands from a pipe (so the test reads where the game stands), and real key presses
// sent to its window through the X server's XTest extension, as a keyboard's would arrive. A question
// is answered and its lock popup confirmed by keys, and the right-answer popup's Next Question is
// taken by Enter.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/json.h"
#include "support/virtual_display.h"

extern char** environ;

namespace {

using testjson::Json;

// The few calls of libX11 and libXtst the test needs, looked up at run time (the libraries' runtime
// packages are enough: no headers).
struct XKeys {
  using Display = void;
  using Window = unsigned long;
  void* x11 = nullptr;
  void* xtst = nullptr;
  Display* (*openDisplay)(const char*) = nullptr;
  int (*closeDisplay)(Display*) = nullptr;
  Window (*rootWindow)(Display*) = nullptr;
  int (*queryTree)(Display*, Window, Window*, Window*, Window**, unsigned*) = nullptr;
  int (*fetchName)(Display*, Window, char**) = nullptr;
  int (*xfree)(void*) = nullptr;
  int (*setInputFocus)(Display*, Window, int, unsigned long) = nullptr;
  unsigned long (*stringToKeysym)(const char*) = nullptr;
  unsigned char (*keysymToKeycode)(Display*, unsigned long) = nullptr;
  int (*sync)(Display*, int) = nullptr;
  int (*fakeKey)(Display*, unsigned, int, unsigned long) = nullptr;
  Display* display = nullptr;
  Window window = 0;

  bool load() {
    x11 = dlopen("libX11.so.6", RTLD_NOW);
    xtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (!x11 || !xtst) return false;
    auto get = [](void* lib, const char* name, auto& fn) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
      return fn != nullptr;
    };
    return get(x11, "XOpenDisplay", openDisplay) && get(x11, "XCloseDisplay", closeDisplay) &&
           get(x11, "XDefaultRootWindow", rootWindow) && get(x11, "XQueryTree", queryTree) &&
           get(x11, "XFetchName", fetchName) && get(x11, "XFree", xfree) &&
           get(x11, "XSetInputFocus", setInputFocus) && get(x11, "XStringToKeysym", stringToKeysym) &&
           get(x11, "XKeysymToKeycode", keysymToKeycode) && get(x11, "XSync", sync) &&
           get(xtst, "XTestFakeKeyEvent", fakeKey);
  }
  ~XKeys() {
    if (display) closeDisplay(display);
  }

  // The window titled `title` among the top-level ones, with the keyboard's focus given to it.
  bool focus(const char* title) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!queryTree(display, rootWindow(display), &root, &parent, &children, &n)) return false;
    for (unsigned i = 0; i < n && !window; ++i) {
      char* name = nullptr;
      if (fetchName(display, children[i], &name) && name) {
        if (std::strcmp(name, title) == 0) window = children[i];
        xfree(name);
      }
    }
    if (children) xfree(children);
    if (!window) return false;
    setInputFocus(display, window, 1 /* RevertToPointerRoot */, 0 /* CurrentTime */);
    sync(display, 0);
    return true;
  }

  // A key pressed and released (`shift` held round it), by its X keysym name ("c", "Return", "Tab").
  void press(const char* keysym, bool shift = false) {
    const unsigned code = keysymToKeycode(display, stringToKeysym(keysym));
    const unsigned shiftCode = keysymToKeycode(display, stringToKeysym("Shift_L"));
    if (shift) fakeKey(display, shiftCode, 1, 0);
    fakeKey(display, code, 1, 0);
    fakeKey(display, code, 0, 0);
    if (shift) fakeKey(display, shiftCode, 0, 0);
    sync(display, 0);
  }
};

// A child process by its arguments and extra environment; its stdout through a pipe.
struct Child {
  pid_t pid = -1;
  int out = -1;
  std::string buffered;

  bool start(std::vector<std::string> args, const std::vector<std::string>& env, bool captureOut) {
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
    envStrings.insert(envStrings.end(), env.begin(), env.end());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (captureOut) {
      if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
      posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    } else {
      posix_spawn_file_actions_adddup2(&actions, devnull, 1);
    }
    posix_spawn_file_actions_adddup2(&actions, devnull, 2);
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(devnull);
    if (captureOut) {
      close(pipeFds[1]);
      out = pipeFds[0];
    }
    return rc == 0;
  }

  // The next line of stdout, or "" after `seconds` without one.
  std::string line(double seconds = 60) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
      if (const std::size_t nl = buffered.find('\n'); nl != std::string::npos) {
        std::string l = buffered.substr(0, nl);
        buffered.erase(0, nl + 1);
        return l;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      pollfd p{out, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      char buf[4096];
      const ssize_t n = read(out, buf, sizeof buf);
      if (n <= 0) return {};
      buffered.append(buf, static_cast<std::size_t>(n));
    }
  }

  void stop() {
    testx::stopChild(pid);
    if (out >= 0) close(out);
    out = -1;
  }
  ~Child() { stop(); }
};

class DesktopKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(keys.load()) << "libX11 and libXtst are needed (scripts/apt-packages.txt)";
    dir = std::filesystem::temp_directory_path() / ("howzat-keys-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    ASSERT_FALSE(server.display.empty()) << server.error;
    display = server.display;
    for (int i = 0; i < 600 && !keys.display; ++i) {
      keys.display = keys.openDisplay(display.c_str());
      if (!keys.display) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_NE(keys.display, nullptr) << "cannot open the display " << display;

    script = (dir / "commands").string();
    ASSERT_EQ(mkfifo(script.c_str(), 0600), 0);
    // Under the sanitizers the leak report would be SDL's and X11's start-up (see the window test).
    ASSERT_TRUE(game.start({std::string(HOWZAT_BINARY_DIR) + "/app/howzat", "--assets", HOWZAT_TEST_ASSET_DIR,
                            "--settings", (dir / "settings.txt").string(), "--seed", "1", "--script", script},
                           {"DISPLAY=" + display, "ASAN_OPTIONS=detect_leaks=0", "LIBGL_ALWAYS_SOFTWARE=1",
                            "SDL_AUDIODRIVER=dummy"},
                           true));
    commands = open(script.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(commands, 0);
  }

  void TearDown() override {
    if (commands >= 0) {
      const char quit[] = "quit\n";
      [[maybe_unused]] const ssize_t n = write(commands, quit, sizeof quit - 1);
      close(commands);
    }
    game.stop();
    // Xlib ends the process when its server goes away under an open display.
    if (keys.display) keys.closeDisplay(keys.display);
    keys.display = nullptr;
    std::filesystem::remove_all(dir);
  }

  Json cmd(const std::string& line) {
    const std::string text = line + "\n";
    EXPECT_EQ(write(commands, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    const std::string reply = game.line();
    EXPECT_FALSE(reply.empty()) << "no reply to " << line;
    Json j = Json::parse(reply);
    EXPECT_TRUE(j["ok"].boolean()) << line << " -> " << reply;
    return j;
  }
  // A real key reaches the window through the X server, in the server's time, while the game runs
  // its frames as fast as it can: after a press the game runs a frame at a time, a little apart in
  // real time, until its state shows the key (`took`), for at most a minute of real time. The state
  // then.
  Json untilKeyTaken(const std::function<bool(const Json&)>& took, const std::string& what) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    Json state;
    do {
      cmd("frames 1");
      state = cmd("state");
      if (took(state)) return state;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    ADD_FAILURE() << "the game did not take the key: " << what;
    return state;
  }
  Json afterKey(const char* keysym, const std::function<bool(const Json&)>& took) {
    keys.press(keysym);
    return untilKeyTaken(took, keysym);
  }
  static std::function<bool(const Json&)> phaseIs(const std::string& phase) {
    return [phase](const Json& s) { return s["game"]["phase"].str() == phase; };
  }

  XKeys keys;
  testx::VirtualDisplay server;
  Child game;
  std::filesystem::path dir;
  std::string display, script;
  int commands = -1;
};

TEST_F(DesktopKeys, AQuestionIsAnsweredAndItsPopupConfirmedByKeys) {
  cmd("wait shown playButton 30");
  cmd("step 0.5");
  ASSERT_TRUE(keys.focus("Howzat")) << "no window titled Howzat on " << display;
  // The menu: Tab finds Play, Enter takes it.
  EXPECT_EQ(afterKey("Tab", [](const Json& s) { return !s["focus"].str().empty(); })["focus"].str(), "playButton");
  afterKey("Return", [](const Json& s) { return s["scene"].str() != "MainScreen"; });
  cmd("wait phase answering 30");
  const Json game = cmd("state")["game"];
  const Json bank = cmd("bank");
  const int right = bank["levels"][game["CurrentQuestion"].integer() - 1][game["questionIndex"].integer()]["right"].integer();
  ASSERT_GE(right, 0);
  ASSERT_LE(right, 3);

  // The answer by its letter, the lock popup's Yes by Y.
  const std::string letter(1, static_cast<char>('a' + right));
  const Json asked = afterKey(letter.c_str(), phaseIs("locking"));
  EXPECT_EQ(asked["game"]["phase"].str(), "locking");
  EXPECT_EQ(asked["game"]["chosenOption"].integer(), right);
  EXPECT_EQ(asked["focus"].str(), "ConfirmationPopup/yesButton");
  // Yes taken: the popup takes no more taps as it leaves, and has the answer judged 0.2 s later.
  afterKey("y", [](const Json& s) { return !s["game"]["controls"]["ConfirmationPopup/yesButton"].boolean(); });
  cmd("step 0.3");
  EXPECT_EQ(cmd("state")["game"]["phase"].str(), "verdict");
  cmd("wait phase popup 10");
  EXPECT_EQ(cmd("state")["game"]["CurrentQuestion"].integer(), 2);

  // The right-answer popup took the focus to Next Question; Enter takes it to the second question.
  EXPECT_EQ(cmd("state")["focus"].str(), "RightAnswerPopup/nextButton");
  afterKey("Return", phaseIs("revealing"));
  cmd("wait phase answering 30");

  // Escape under the lock popup closes it and the question goes on; Escape again leaves for the menu.
  const Json second = afterKey("1", phaseIs("locking"));
  EXPECT_EQ(second["game"]["phase"].str(), "locking");
  EXPECT_EQ(afterKey("Escape", phaseIs("answering"))["game"]["phase"].str(), "answering");
  afterKey("Escape", phaseIs("leaving"));
  cmd("wait scene MainScreen 5");
}

}  // namespace
