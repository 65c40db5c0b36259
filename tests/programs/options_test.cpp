// The one set of command-line options: each program takes the options it lists and refuses the rest,
// and the values are parsed the same way for both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runner/options.h"

namespace hz {
namespace {

// Puts the program's name in front, as argv[0] is in a real command line. The vector is taken by
// value, so the caller's list stays as it was. It has no null pointer after the last argument,
// unlike main's argv, so the count alone marks the end.
bool parse(const Program& program, std::vector<const char*> args, ProgramOptions* out, std::string* error) {
  args.insert(args.begin(), program.name);
  return parseProgramArgs(program, static_cast<int>(args.size()), const_cast<char**>(args.data()), out, error);
}

TEST(ProgramOptions, EachProgramParsesItsOptions) {
  ProgramOptions h;
  std::string error;
  ASSERT_TRUE(parse(kHeadlessProgram, {"--seed", "9", "--window", "1920x1080", "--script", "s.txt", "--echo-log",
                                       "--render", "--draw-every-frame"},
                    &h, &error))
      << error;
  EXPECT_EQ(h.seed, 9u);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(h.window, (Size{1920, 1080}));
  EXPECT_EQ(h.script, "s.txt");
  EXPECT_TRUE(h.scriptNamed);
  // --draw-every-frame is accepted here because --render comes with it; the test below has it
  // refused alone.
  EXPECT_TRUE(h.echoLog && h.render && h.drawEveryFrame);

  // A fresh struct, so no value parsed for the headless program can satisfy the desktop checks.
  ProgramOptions d;
  ASSERT_TRUE(parse(kDesktopProgram, {"--assets", "/a", "--window", "800x600", "--frames", "5", "--stats",
                                      "--settings", "/s.txt", "--seed", "3", "--draw-every-frame"},
                    &d, &error))
      << error;
  EXPECT_EQ(d.assets, "/a");
  EXPECT_TRUE(d.assetsNamed && d.settingsNamed);
  EXPECT_EQ(d.window, (Size{800, 600}));
  EXPECT_EQ(d.frames, 5);
  EXPECT_TRUE(d.stats && d.drawEveryFrame);
  EXPECT_EQ(d.settingsFile, "/s.txt");
  EXPECT_EQ(d.seed, 3u);
}

TEST(ProgramOptions, BadValuesAndOtherProgramsOptionsAreRefusedWithTheReason) {
  struct Case {
    const Program& program;
    std::vector<const char*> args;
    std::string error;
  };
  // A missing value and a value out of range give different messages: --seed alone only asks for a
  // number, while -1 and 4294967296 (2^32, one past the largest allowed) also get the range.
  // --frames 5 and --render are well formed but belong to the other program, so they are unknown
  // options.
  const Case cases[] = {
      {kHeadlessProgram, {"--seed"}, "--seed needs a number"},
      {kHeadlessProgram, {"--seed", "-1"}, "--seed needs a number from 0 to 4294967295"},
      {kHeadlessProgram, {"--seed", "4294967296"}, "--seed needs a number from 0 to 4294967295"},
      {kHeadlessProgram, {"--window", "100"},
       "--window needs WxH with W and H whole numbers from 1 to 16384, for example 1136x640 (got 100)"},
      {kHeadlessProgram, {"--what"}, "unknown option --what"},
      {kHeadlessProgram, {"--frames", "5"}, "unknown option --frames"},
      {kHeadlessProgram, {"--draw-every-frame"}, "--draw-every-frame needs --render"},
      {kDesktopProgram, {"--render"}, "unknown option --render"},
      {kDesktopProgram, {"--frames", "-1"}, "--frames needs a whole number from 0 to 1000000000 (got -1)"},
      {kDesktopProgram, {"--frames"}, "--frames needs a number"},
      {kDesktopProgram, {"--script"}, "--script needs a file"},
      {kDesktopProgram, {"--fullscreen"}, "unknown option --fullscreen"},
  };
  for (const Case& c : cases) {
    ProgramOptions o;
    std::string error;
    // args[0] still names the option in the failure text, as parse adds the program's name to its
    // own copy.
    EXPECT_FALSE(parse(c.program, c.args, &o, &error)) << c.args[0];
    // The whole message is compared, and it carries no program name in front.
    EXPECT_EQ(error, c.error) << c.program.name << " " << c.args[0];
  }
}

}  // namespace
}  // namespace hz
