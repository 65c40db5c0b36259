#include "engine/plist.h"

#include <gtest/gtest.h>

namespace hz {
namespace {

const char* const kGood = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<!-- written by hand -->
<plist version="1.0">
<dict>
	<key>maxParticles</key>
	<integer>120</integer>
	<key>angle</key>   <real> 90.5 </real>
	<key>gravityy</key><real>-671.05</real>
	<key>tiny</key><real>1e-3</real>
	<key>plus</key><integer>+7</integer>
	<key>textureFileName</key>
	<string>Note &amp; &lt;coin&gt; &quot;1&quot; &apos;2&apos; &#8217; &#x2014;</string>
	<key>emptyString</key><string/>
	<key>blendAdditive</key><true/>
	<key>flag</key><false></false>
	<key>skipped array</key>
	<array><dict><key>inner</key><array><integer>1</integer></array></dict><string>x</string></array>
	<key>skipped data</key><data>
		SGVsbG8=
	</data>
	<key>skipped date</key><date>2014-01-01T00:00:00Z</date>
	<key>empty array</key><array/>
	<!-- a comment between entries -->
	<key>last</key><integer>-3</integer>
</dict>
</plist>
)";

TEST(Plist, ReadsEveryValueKind) {
  std::string why;
  auto dict = parsePlist(kGood, &why);
  ASSERT_TRUE(dict) << why;
  EXPECT_EQ(std::get<std::int64_t>(dict->values.at("maxParticles")), 120);
  EXPECT_EQ(std::get<double>(dict->values.at("angle")), 90.5);
  EXPECT_EQ(std::get<double>(dict->values.at("gravityy")), -671.05);
  EXPECT_EQ(std::get<double>(dict->values.at("tiny")), 1e-3);
  EXPECT_EQ(std::get<std::int64_t>(dict->values.at("plus")), 7);
  EXPECT_EQ(dict->string("textureFileName"), "Note & <coin> \"1\" '2' \u2019 \u2014");
  EXPECT_EQ(dict->string("emptyString", "fallback"), "");
  EXPECT_EQ(std::get<bool>(dict->values.at("blendAdditive")), true);
  EXPECT_EQ(std::get<bool>(dict->values.at("flag")), false);
  EXPECT_EQ(std::get<std::int64_t>(dict->values.at("last")), -3);
  // Values of other kinds are left out, with everything nested in them.
  for (const char* key : {"skipped array", "skipped data", "skipped date", "empty array", "inner"}) {
    EXPECT_FALSE(dict->has(key)) << key;
  }
  EXPECT_EQ(dict->values.size(), 10u);
}

TEST(Plist, AccessorsConvertAndFallBack) {
  auto dict = parsePlist(kGood, nullptr);
  ASSERT_TRUE(dict);
  EXPECT_EQ(dict->number("maxParticles", 0), 120.0);  // integer as number
  EXPECT_EQ(dict->number("angle", 0), 90.5);
  EXPECT_EQ(dict->number("textureFileName", 4), 4);   // wrong kind
  EXPECT_EQ(dict->number("missing", -1), -1);
  EXPECT_EQ(dict->string("angle", "fb"), "fb");
  EXPECT_EQ(dict->string("missing"), "");
  EXPECT_TRUE(dict->boolean("blendAdditive", false));
  EXPECT_FALSE(dict->boolean("flag", true));
  EXPECT_TRUE(dict->boolean("maxParticles", false));  // integer non-zero
  EXPECT_TRUE(dict->boolean("angle", true));          // a real is no bool
  EXPECT_FALSE(dict->boolean("missing", false));
  PlistDict zero;
  zero.values["z"] = std::int64_t{0};
  EXPECT_FALSE(zero.boolean("z", true));
}

TEST(Plist, MinimalShapes) {
  struct Case {
    const char* xml;
    size_t entries;
  };
  const Case cases[] = {
      {"<plist><dict/></plist>", 0},
      {"<plist version=\"1.0\"><dict></dict></plist>", 0},
      {"\xEF\xBB\xBF<plist><dict><key>a</key><real>1</real></dict></plist>", 1},
      {"  \n<plist>\n<dict>\n<key/>\n<string>no name</string></dict></plist>\n\n", 1},
      {"<plist><dict><key>a</key><real>1</real><key>a</key><real>2</real></dict></plist>", 1},
      {"<!DOCTYPE plist [ <!ENTITY x \"a>b\"> ]><plist><dict></dict></plist>", 0},
      {"<plist><dict><key>k</key><string><![CDATA[<raw> & ]]></string></dict></plist>", 1},
  };
  for (const Case& c : cases) {
    std::string why;
    auto dict = parsePlist(c.xml, &why);
    ASSERT_TRUE(dict) << c.xml << ": " << why;
    EXPECT_EQ(dict->values.size(), c.entries) << c.xml;
  }
  EXPECT_EQ(parsePlist(cases[4].xml, nullptr)->number("a", 0), 2);
  EXPECT_EQ(parsePlist(cases[6].xml, nullptr)->string("k"), "<raw> & ");
}

TEST(Plist, MalformedInputIsRefusedWithAMessage) {
  const char* const cases[] = {
      "",
      "   ",
      "not xml",
      "<dict></dict>",
      "<plist></plist>",
      "<plist><array></array></plist>",
      "<plist><dict>",
      "<plist><dict></dict>",
      "<plist><dict></dict></plist> trailing",
      "<plist><dict><key>a</key></dict></plist>",
      "<plist><dict><key>a</key><key>b</key><real>1</real></dict></plist>",
      "<plist><dict><key>a</key><real>abc</real></dict></plist>",
      "<plist><dict><key>a</key><real>1.5x</real></dict></plist>",
      "<plist><dict><key>a</key><real></real></dict></plist>",
      "<plist><dict><key>a</key><real>inf</real></dict></plist>",
      "<plist><dict><key>a</key><real>nan</real></dict></plist>",
      "<plist><dict><key>a</key><integer>1.5</integer></dict></plist>",
      "<plist><dict><key>a</key><integer>99999999999999999999</integer></dict></plist>",
      "<plist><dict><key>a</key><integer/></dict></plist>",
      "<plist><dict><key>a</key><string>x</real></dict></plist>",
      "<plist><dict><key>a</key><string>a &bogus; b</string></dict></plist>",
      "<plist><dict><key>a</key><string>a & b</string></dict></plist>",
      "<plist><dict><key>a</key><string>&#0;</string></dict></plist>",
      "<plist><dict><key>a</key><string>&#xD800;</string></dict></plist>",
      "<plist><dict><key>a</key><string>&#x110000;</string></dict></plist>",
      "<plist><dict><key>a</key><array><dict></array></dict></plist>",
      "<plist><dict><key>a</key><array>",
      "<plist><dict><string>no key</string></dict></plist>",
      "<plist><dict><key>a</key><true/><real>1</real></dict></plist>",
      "<plist><dict><key>a</key><true></false></dict></plist>",
      "<plist><dict><!-- never closed </dict></plist>",
      "<?xml never closed <plist><dict></dict></plist>",
      "<!DOCTYPE plist [ <plist><dict></dict></plist>",
      "<plist><dict><key>a</key><string>x</string></dict></plist/>",
      "<plist><dict><key>a</key><string attr=\"unclosed></string></dict></plist>",
      "<plist><dict><key>a</key><>",
      "<plist><dict></key></dict></plist>",
  };
  for (const char* xml : cases) {
    std::string why;
    EXPECT_FALSE(parsePlist(xml, &why)) << xml;
    EXPECT_FALSE(why.empty()) << xml;
  }
}

TEST(Plist, ErrorNamesTheLine) {
  std::string why;
  EXPECT_FALSE(parsePlist("<plist>\n<dict>\n<key>speed</key>\n<real>fast</real>\n</dict></plist>", &why));
  EXPECT_NE(why.find("line 4"), std::string::npos) << why;
  EXPECT_NE(why.find("speed"), std::string::npos) << why;
}

TEST(Plist, EveryTruncationIsRefused) {
  const std::string good = kGood;
  const size_t end = good.rfind("</plist>") + std::string("</plist>").size();
  for (size_t cut = 0; cut < end; ++cut) {
    std::string why;
    EXPECT_FALSE(parsePlist(std::string_view(good).substr(0, cut), &why)) << cut;
  }
  EXPECT_TRUE(parsePlist(std::string_view(good).substr(0, end), nullptr));
}

TEST(Plist, DeepAndLargeInputStaysIterative) {
  const size_t depth = 200000;
  std::string open, close;
  for (size_t i = 0; i < depth; ++i) {
    open += "<array>";
    close += "</array>";
  }
  const std::string head = "<plist><dict><key>deep</key>";
  const std::string tail = "<key>after</key><integer>5</integer></dict></plist>";
  auto balanced = parsePlist(head + open + close + tail, nullptr);
  ASSERT_TRUE(balanced);
  EXPECT_EQ(balanced->number("after", 0), 5);
  EXPECT_FALSE(balanced->has("deep"));
  std::string why;
  EXPECT_FALSE(parsePlist(head + open + tail, &why));
  EXPECT_FALSE(why.empty());
  // Many entries, many comments, many entities.
  std::string big = "<plist><dict>";
  for (int i = 0; i < 20000; ++i) {
    big += "<!-- c --><key>k" + std::to_string(i) + "</key><string>&amp;&#65;</string>";
  }
  big += "</dict></plist>";
  auto many = parsePlist(big, &why);
  ASSERT_TRUE(many) << why;
  EXPECT_EQ(many->values.size(), 20000u);
  EXPECT_EQ(many->string("k19999"), "&A");
  // A long run of '&' and '<' that never forms anything.
  EXPECT_FALSE(parsePlist("<plist><dict><key>" + std::string(100000, '&'), nullptr));
  EXPECT_FALSE(parsePlist("<plist><dict><key>a</key>" + std::string(100000, '<'), nullptr));
}

// Byte flips in a valid file must give a dictionary or an error, never a crash (ASan build).
TEST(Plist, DamagedFilesNeverCrash) {
  const std::string good = kGood;
  std::uint32_t state = 7;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  const char alphabet[] = "<>/&;\"'![]-?x0 \n";
  for (int round = 0; round < 3000; ++round) {
    std::string s = good;
    const int flips = 1 + static_cast<int>(next() % 4);
    for (int k = 0; k < flips; ++k) {
      s[next() % s.size()] = alphabet[next() % (sizeof alphabet - 1)];
    }
    std::string why;
    if (!parsePlist(s, &why)) {
      EXPECT_FALSE(why.empty());
    }
  }
}

}  // namespace
}  // namespace hz
