#include "engine/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace hz {
namespace {

TEST(JsonWriter, InsertsCommasAndNests) {
  JsonWriter w;
  w.beginObject()
      .key("ok").value(true)
      .key("t").value(1.5)
      .key("nodes").beginArray()
          .beginObject().key("name").value("a").key("tag").null().endObject()
          .beginObject().endObject()
          .beginArray().endArray()
          .value(3)
      .endArray()
      .key("raw").raw("{\"x\":[1,2]}")
      .key("empty").beginObject().endObject()
      .endObject();
  EXPECT_EQ(w.str(),
            R"({"ok":true,"t":1.5,"nodes":[{"name":"a","tag":null},{},[],3],"raw":{"x":[1,2]},"empty":{}})");
  w.clear();
  w.beginArray().value(false).value(std::string_view("s")).value(std::string("t")).endArray();
  EXPECT_EQ(w.str(), R"([false,"s","t"])");
  JsonWriter single;
  single.value(7);
  EXPECT_EQ(single.str(), "7");
}

TEST(JsonWriter, EscapesStrings) {
  struct Case {
    std::string in;
    const char* out;
  };
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"back\\slash", R"("back\\slash")"},
      {"line\nfeed\r\ttab", R"("line\nfeed\r\ttab")"},
      {"\b\f", R"("\b\f")"},
      {std::string("nul\0x", 5), R"("nul\u0000x")"},
      {"\x01\x1f\x7f", R"("\u0001\u001f\u007f")"},
      {"Who’s “out” – now — 🏏", "\"Who’s “out” – now — 🏏\""},
      {"/slash", R"("/slash")"},
  };
  for (const Case& c : cases) {
    JsonWriter w;
    w.value(c.in);
    EXPECT_EQ(w.str(), c.out);
    JsonWriter k;
    k.beginObject().key(c.in).value(1).endObject();
    EXPECT_EQ(k.str(), "{" + std::string(c.out) + ":1}");
  }
}

TEST(JsonWriter, NumbersAreShortestAndDeterministic) {
  struct Case {
    double in;
    const char* out;
  };
  const Case doubles[] = {
      {0, "0"},
      {1, "1"},
      {-3, "-3"},
      {1.5, "1.5"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {100, "100"},
      {123456789012, "123456789012"},
      {1e21, "1e+21"},
      {1.5e-7, "1.5e-07"},
      {-0.0, "-0"},
      {0.016666666666666666, "0.016666666666666666"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Case& c : doubles) {
    JsonWriter w;
    w.value(c.in);
    EXPECT_EQ(w.str(), c.out) << c.in;
    if (std::isfinite(c.in)) {
      EXPECT_EQ(std::stod(w.str()), c.in) << "reads back";
    }
  }
  struct FloatCase {
    float in;
    const char* out;
  };
  for (const FloatCase& c : {FloatCase{0.1f, "0.1"}, FloatCase{512.0f, "512"}, FloatCase{-2.75f, "-2.75"},
                             FloatCase{std::numeric_limits<float>::quiet_NaN(), "null"}}) {
    JsonWriter w;
    w.value(c.in);
    EXPECT_EQ(w.str(), c.out);
  }
  JsonWriter ints;
  ints.beginArray()
      .value(std::numeric_limits<std::int64_t>::min())
      .value(std::numeric_limits<std::int64_t>::max())
      .value(std::numeric_limits<std::uint64_t>::max())
      .value(-1)
      .value(4000000000u)
      .endArray();
  EXPECT_EQ(ints.str(),
            "[-9223372036854775808,9223372036854775807,18446744073709551615,-1,4000000000]");
}

TEST(SplitCommand, SplitsOnBlanksWithQuotedArguments) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"step 0.5", {"step", "0.5"}},
      {"  tap\t512   384  ", {"tap", "512", "384"}},
      {"tapnode \"Play button\"", {"tapnode", "Play button"}},
      {"find \"say \\\"hi\\\"\" x", {"find", "say \"hi\"", "x"}},
      {"find \"back\\\\slash\"", {"find", "back\\slash"}},
      {"find \"a\\b\"", {"find", "a\\b"}},
      {"find \"\"", {"find", ""}},
      {"find \"unclosed quote", {"find", "unclosed quote"}},
      {"mid\"quote stays", {"mid\"quote", "stays"}},
      {"key back\r\n", {"key", "back"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(splitCommand(c.line), c.args) << c.line;
  }
}

}  // namespace
}  // namespace hz
