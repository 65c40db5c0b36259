// Checks the committed asset folder: every file the manifest lists is there and decodes (PNG through
// stb_image, MP3 by walking its frame headers, particle descriptions by parsing the property list),
// the folder holds nothing the manifest does not list, and every file the game loads is present.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folder is fixed by a macro given at compile time, so these tests do not depend on the
// directory they are started from. Every asset read below goes through this path.
const fs::path kAssetDir = fs::path(HOWZAT_SOURCE_DIR) / "assets";

enum class Kind { Picture, Sound, Particles };

// width and height stay 0 for sounds and particle descriptions. kind has no default, so it must be
// set before an Entry is copied; LoadManifest sets it right after the unknown-kind check.
struct Entry {
  std::string name;
  Kind kind;
  int width = 0;
  int height = 0;
};

// Picks the kind from the ending alone, case-sensitively. The strict size comparison means a bare
// ".png" has no kind, and it keeps the subtraction from wrapping: "Title.png" has 9 characters, so
// the last 4 are compared from index 5.
std::optional<Kind> KindOf(const std::string& name) {
  auto ends = [&](const std::string& ext) {
    return name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0;
  };
  if (ends(".png") || ends(".jpg")) return Kind::Picture;
  if (ends(".mp3")) return Kind::Sound;
  if (ends(".plist")) return Kind::Particles;
  return std::nullopt;
}

// Manifest lines: "Name.png WxH" (or .jpg) for pictures, the bare name otherwise; '#' starts a comment line.
std::map<std::string, Entry> LoadManifest() {
  std::map<std::string, Entry> out;
  std::ifstream in(kAssetDir / "manifest.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Entry e;
    std::string size;
    // A bare name leaves size empty. That is fine for sounds and particles, which never look at
    // it, and is reported below for pictures.
    fields >> e.name >> size;
    auto kind = KindOf(e.name);
    if (!kind) {
      // Records the failure and goes on, so one bad line does not hide the others. An ASSERT could
      // not stand here, as it needs a function returning void.
      ADD_FAILURE() << "manifest line with an unknown kind of file: " << line;
      continue;
    }
    e.kind = *kind;
    if (e.kind == Kind::Picture) {
      char x = 0;
      std::istringstream dims(size);
      // "448x80" reads as 448, 'x', 80. Any other separator, a missing number, or a zero or
      // negative side is reported, but the entry is still stored, so the folder check does not
      // also call the file unlisted.
      if (!(dims >> e.width >> x >> e.height) || x != 'x' || e.width <= 0 || e.height <= 0) {
        ADD_FAILURE() << "picture without a WxH size in the manifest: " << line;
      }
    }
    // emplace keeps the first entry when a name comes twice and returns false in second, which is
    // what reveals the duplicate.
    EXPECT_TRUE(out.emplace(e.name, e).second) << "listed twice: " << e.name;
  }
  return out;
}

// Loads the manifest on the first call and keeps it for the whole run, so references and iterators
// into it stay valid. Failures found while loading are therefore charged to whichever test asks
// first.
const std::map<std::string, Entry>& Manifest() {
  static const std::map<std::string, Entry> m = LoadManifest();
  return m;
}

// A file that cannot be opened gives an empty vector, just as an empty file does, so callers test
// for emptiness. Binary mode keeps the bytes unchanged on every platform.
std::vector<unsigned char> ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// rgba holds four bytes per pixel, row after row without gaps, whatever the file stored.
// channelsInFile is the count before that expansion, so it must not be used to index rgba.
struct Picture {
  int width = 0, height = 0, channelsInFile = 0;
  std::vector<unsigned char> rgba;
  // Callers must keep x and y inside the picture. In one 448 wide, the point (224, 40) is pixel 40
  // * 448 + 224 = 18144, so its alpha is byte 72579. The cast makes the arithmetic run in size_t.
  unsigned char Alpha(int x, int y) const { return rgba[(static_cast<size_t>(y) * width + x) * 4 + 3]; }
  unsigned char Red(int x, int y) const { return rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Returns nothing when the file is missing, empty or not decodable. The header is read first for
// the size and the file's own channel count, then the pixels are decoded.
std::optional<Picture> Decode(const std::string& name) {
  auto bytes = ReadFile(kAssetDir / name);
  if (bytes.empty()) return std::nullopt;
  Picture p;
  int len = static_cast<int>(bytes.size());
  if (!stbi_info_from_memory(bytes.data(), len, &p.width, &p.height, &p.channelsInFile)) return std::nullopt;
  int w = 0, h = 0, c = 0;
  // The last argument asks for four channels in every case. A picture without alpha gets 255
  // there, which is why the JPEG backgrounds can be tested for opacity like the others.
  unsigned char* px = stbi_load_from_memory(bytes.data(), len, &w, &h, &c, 4);
  if (px == nullptr) return std::nullopt;
  // The pixels are copied before the free, because stb_image owns px and the Picture must outlive
  // it.
  p.rgba.assign(px, px + static_cast<size_t>(w) * h * 4);
  stbi_image_free(px);
  return p;
}

TEST(AssetManifest, ListsExactlyTheFilesOfTheFolder) {
  // Stops here on an empty manifest, since the first loop would otherwise pass without checking
  // anything.
  ASSERT_FALSE(Manifest().empty()) << "no manifest at " << (kAssetDir / "manifest.txt");
  for (const auto& [name, e] : Manifest()) {
    // Names must be plain file names: the loop below lists only the top level of the folder. A
    // subfolder would show up there as an unlisted entry.
    EXPECT_EQ(name.find_first_of("/\\"), std::string::npos) << name;
    EXPECT_TRUE(fs::is_regular_file(kAssetDir / name)) << "listed but missing: " << name;
  }
  for (const auto& f : fs::directory_iterator(kAssetDir)) {
    std::string name = f.path().filename().string();
    if (name == "manifest.txt") continue;
    EXPECT_TRUE(Manifest().count(name)) << "in assets/ but not in the manifest: " << name;
  }
}

// Every file the game loads, by the name of the file (the backdrops, which the game calls
// "Splash.png", "QZM_Bg.png" and "QZM_Bg_Main.png", are the JPEG files core/AppDelegate.cpp names).
TEST(AssetManifest, HoldsEveryFileTheGameLoads) {
  const std::vector<std::string> names = {
      // Backgrounds and the popup frame.
      "Splash.jpg", "QZM_Bg.jpg", "QZM_Bg_Main.jpg", "Shape_BG_Black.png", "CommonPopup.png",
      // Play screen.
      "QuestionBox.png", "Answer_1.png", "Answer_2.png", "Answer_3.png", "Answer_4.png", "RupeesBox.png",
      "LifeLine_1.png", "LifeLine_2.png", "LifeLine_3.png", "LifeLine_4.png", "HomeButton.png", "Pause.png",
      "RupeesList.png", "TimerBack.png", "TimerFrame_1.png", "TimerFrame_2.png", "Audiance_Meter.png",
      "Audiance_MeterChannel.png", "PhonePopup.png", "PhoneAFriendCharacter.png", "PhoneReceiver.png",
      // Popups.
      "AreUASureText.png", "LifeLineText.png", "GamePaused.png", "CorrectAnswerText.png", "WrongAnswer.png",
      "PopupYes.png", "Popup_No.png", "Continueous.png", "NextQuestion.png", "NextQuestion2.png", "Quit.png",
      "Quit2.png", "Home.png", "Retry.png",
      // Menu and helpers.
      "Title.png", "Play.png", "Share.png", "SoundOn.png", "SoundOff.png", "PrivacyPolicy.png", "MoreApps.png",
      "A1_More_1.png", "A1_More_2.png", "A1_More_3.png",
      // Sounds.
      "CricketMusic.mp3", "EntryMusic.mp3", "AfterQuestionMusic.mp3", "ReadyGo.mp3", "AnswerClickSound.mp3",
      "LockMusic.mp3", "WrongAnswerMusic.mp3", "ClappingSound.mp3", "AudiancePollSound.mp3",
      "PhoneAFriendRingTone.mp3", "TapSound.mp3", "ButtonSound.mp3", "A1ToolParticle.mp3", "ParticleSound.mp3",
      "MainPanel.mp3", "Delete.mp3", "FillSound.mp3", "PlaySound.mp3",
      // Particle descriptions.
      "20Rsparticle.plist", "500Rsparticle.plist", "PhoneWaveParticle.plist", "ToolCompletionParticle.plist",
      "Tool_Completion_Particle.plist"};
  // Only the manifest is consulted. That a listed file is really on disk is the business of the
  // test above, so the two together cover presence.
  for (const auto& n : names) {
    EXPECT_TRUE(Manifest().count(n)) << "the game loads " << n << " but the manifest lacks it";
  }
}

// A file holds the type its name ends in: a .png is PNG, a .jpg JPEG, an .mp3 an MP3 stream (after an
// ID3 tag or from its first frame), a .plist an XML property list.
TEST(AssetFiles, EachHoldsTheTypeItsNameSays) {
  // The head is a list of int because bytes such as 0x89 do not fit a signed char; the unsigned
  // bytes of b are promoted and compare correctly. The size check keeps b[i++] in range for short
  // files.
  auto starts = [](const std::vector<unsigned char>& b, std::initializer_list<int> head) {
    if (b.size() < head.size()) return false;
    size_t i = 0;
    for (int c : head) {
      if (b[i++] != c) return false;
    }
    return true;
  };
  int files = 0;
  for (const auto& [name, e] : Manifest()) {
    ++files;
    const auto b = ReadFile(kAssetDir / name);
    // rfind always finds a dot here, because LoadManifest stores only names whose ending KindOf
    // knows.
    const std::string ext = name.substr(name.rfind('.'));
    bool ok = false;
    if (ext == ".png") ok = starts(b, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'});
    if (ext == ".jpg") ok = starts(b, {0xff, 0xd8, 0xff});
    // Without a tag, the stream must open with eleven set bits: 0xff, then a byte whose top three
    // bits are set. For example, 0xfb & 0xe0 is 0xe0.
    if (ext == ".mp3") ok = starts(b, {'I', 'D', '3'}) || (b.size() > 1 && b[0] == 0xff && (b[1] & 0xe0) == 0xe0);
    if (ext == ".plist") ok = starts(b, {'<', '?', 'x', 'm', 'l'});
    EXPECT_TRUE(ok) << name << " does not hold what its name says";
  }
  // A lower bound on the count, so a manifest that lost much of its content cannot pass by having
  // little to check.
  EXPECT_GT(files, 60);
}

TEST(AssetPictures, DecodeWithAlphaAtTheirManifestSize) {
  int pictures = 0;
  for (const auto& [name, e] : Manifest()) {
    if (e.kind != Kind::Picture) continue;
    ++pictures;
    auto p = Decode(name);
    // Must be an ASSERT, as p is dereferenced on the next lines.
    ASSERT_TRUE(p) << name << ": " << stbi_failure_reason();
    EXPECT_EQ(p->width, e.width) << name;
    EXPECT_EQ(p->height, e.height) << name;
    // Only a full-screen background may come without an alpha channel: it ships as an opaque JPEG.
    // Every other picture keeps one, so its transparent edges stay transparent.
    if (p->channelsInFile != 4) {
      // The JPEG is recognised by its first bytes, not by its name, so a renamed PNG gains
      // nothing. With the size limit, a 1024 x 768 JPEG passes while an opaque 844 x 96 one does
      // not.
      const auto bytes = ReadFile(kAssetDir / name);
      const bool jpeg = bytes.size() > 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
      EXPECT_TRUE(jpeg && p->width >= 1024 && p->height >= 768) << name << " has no alpha channel";
    }
  }
  EXPECT_GT(pictures, 0);
}

// Sizes that the layouts fix exactly: a child placed at the picture's centre by a fixed offset, or a
// full-screen picture.
TEST(AssetPictures, LayoutAnchoredSizes) {
  // why is printed with a failure, so whoever resizes a picture learns which layout number depends
  // on it.
  struct Case {
    const char* name;
    int width, height;
    const char* why;
  };
  // The sizes follow from the layout numbers: 448 / 2 = 224, 310 / 2 = 155 and 78 / 2 = 39, 844 /
  // 2 = 422 and 96 / 2 = 48. Under the 0.8 scale, a width of 1280 covers 1024. Changing a size
  // here means changing the offset in the layout too.
  const Case cases[] = {
      {"Answer_1.png", 448, 80, "option label centred at x 224 of the box"},
      {"Answer_4.png", 448, 80, "option label centred at x 224 of the box"},
      {"RupeesBox.png", 310, 78, "popup prize label at (155, 39), the box's centre"},
      {"QZM_Bg.jpg", 1024, 768, "full-screen background"},
      {"QZM_Bg_Main.jpg", 1024, 768, "full-screen background"},
      {"Splash.jpg", 1280, 768, "covers the whole screen under the splash layer's 0.8 x scale"},
      {"Shape_BG_Black.png", 1280, 768, "dims the whole screen under the play layer's 0.8 x scale"},
      {"RupeesList.png", 260, 860,
       "the opened ladder ends at the screen's right edge and bottom, its rungs at y 41 + 50 i inside it"},
      {"QuestionBox.png", 844, 96, "the question's centred text lands at (422, 48), the box's centre"},
  };
  // Compares the manifest's figures without decoding anything. DecodeWithAlphaAtTheirManifestSize
  // ties those figures to the real pixels.
  for (const auto& c : cases) {
    auto it = Manifest().find(c.name);
    ASSERT_NE(it, Manifest().end()) << c.name;
    EXPECT_EQ(it->second.width, c.width) << c.name << ": " << c.why;
    EXPECT_EQ(it->second.height, c.height) << c.name << ": " << c.why;
  }
}

// Pictures that replace one another on the same sprite (blinks, toggles, frame animations) keep the
// sprite's size, and so its hit area.
TEST(AssetPictures, AlternatingFramesShareOneSize) {
  const std::vector<std::vector<const char*>> groups = {
      {"NextQuestion.png", "NextQuestion2.png"}, {"Quit.png", "Quit2.png"},
      {"TimerFrame_1.png", "TimerFrame_2.png"},  {"SoundOn.png", "SoundOff.png"},
      {"A1_More_1.png", "A1_More_2.png", "A1_More_3.png"},
      {"Answer_1.png", "Answer_2.png", "Answer_3.png", "Answer_4.png"},
      {"LifeLine_1.png", "LifeLine_2.png", "LifeLine_3.png", "LifeLine_4.png"}};
  for (const auto& g : groups) {
    // The first name of each group sets the size for the rest. at() throws for a name missing from
    // the manifest, which googletest reports as a failure of this test.
    const Entry& first = Manifest().at(g.front());
    for (const char* n : g) {
      const Entry& e = Manifest().at(n);
      EXPECT_EQ(e.width, first.width) << n << " vs " << g.front();
      EXPECT_EQ(e.height, first.height) << n << " vs " << g.front();
    }
  }
}

// Alpha at chosen points (fractions of the size): opaque backgrounds, the translucent dim, a timer
// frame that leaves the count beneath it visible, answer boxes with pointed (transparent) corners.
TEST(AssetPictures, AlphaWhereTheLayoutsNeedIt) {
  // Points are fractions, so the table still holds when a picture is redrawn at another size. Both
  // alpha bounds are inclusive.
  struct Case {
    const char* name;
    double fx, fy;
    int minAlpha, maxAlpha;
  };
  // 255 to 255 demands full opacity and 0 to 0 full transparency. 130 to 150 is a veil of roughly
  // 51 to 59 percent.
  const Case cases[] = {
      {"QZM_Bg.jpg", 0.0, 0.0, 255, 255},       {"QZM_Bg.jpg", 0.5, 0.5, 255, 255},
      {"QZM_Bg_Main.jpg", 0.99, 0.99, 255, 255}, {"Splash.jpg", 0.5, 0.5, 255, 255},
      {"Shape_BG_Black.png", 0.0, 0.0, 130, 150}, {"Shape_BG_Black.png", 0.7, 0.4, 130, 150},
      {"TimerFrame_1.png", 0.5, 0.5, 0, 0},      {"TimerFrame_2.png", 0.5, 0.5, 0, 0},
      {"TimerBack.png", 0.5, 0.5, 255, 255},     {"Answer_2.png", 0.0, 0.0, 0, 0},
      {"Answer_2.png", 0.5, 0.5, 255, 255},      {"CommonPopup.png", 0.5, 0.5, 255, 255},
      {"QuestionBox.png", 0.5, 0.5, 255, 255},   {"ParticleRing.png", 0.5, 0.5, 0, 10},
  };
  for (const auto& c : cases) {
    auto p = Decode(c.name);
    ASSERT_TRUE(p) << c.name;
    // Turns the fraction into a pixel: 0.99 of 1024 gives x 1013. The min keeps a fraction of 1.0
    // on the last pixel instead of one past it.
    int x = std::min(p->width - 1, static_cast<int>(c.fx * p->width));
    int y = std::min(p->height - 1, static_cast<int>(c.fy * p->height));
    // Held as an int so that a failure prints a number, not a character.
    int a = p->Alpha(x, y);
    EXPECT_GE(a, c.minAlpha) << c.name << " at (" << x << ", " << y << ")";
    EXPECT_LE(a, c.maxAlpha) << c.name << " at (" << x << ", " << y << ")";
  }
  // The alpha range alone would accept a veil of any colour, so the colour is sampled separately.
  auto dim = Decode("Shape_BG_Black.png");
  ASSERT_TRUE(dim);
  EXPECT_EQ(dim->Red(10, 10), 0) << "the dim is black";
}

// ------------------------------------------------------------------------------------------ MP3

struct Mp3Scan {
  // An empty error means the walk met nothing wrong. On an early return, frames counts the frames
  // passed so far and seconds stays 0. Empty input yields no error and 0 frames, so callers must
  // also check the length or the frame count.
  int frames = 0;
  int sampleRate = 0;
  double seconds = 0;
  std::string error;
};

// Walks MPEG audio frames from the start (after an optional ID3v2 tag) to the end of the file (an
// ID3v1 tag may follow). Every frame must be MPEG-1 or MPEG-2 Layer III with one sample rate.
Mp3Scan ScanMp3(const std::vector<unsigned char>& b) {
  // Bit rates in kbit/s by the header's four-bit index; the second table serves both MPEG-2 and
  // MPEG-2.5. The zeros at both ends are never used, because indexes 0 and 15 are refused before
  // the lookup.
  static const int kBitrateV1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  static const int kBitrateV2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
  static const int kRateV1[3] = {44100, 48000, 32000};
  Mp3Scan s;
  size_t pos = 0;
  if (b.size() >= 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3') {
    // The tag's length is stored in four bytes of seven bits each and leaves out its own 10-byte
    // header. Bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257, so the first frame is looked for at 267.
    pos = 10 + ((size_t(b[6] & 0x7f) << 21) | (size_t(b[7] & 0x7f) << 14) | (size_t(b[8] & 0x7f) << 7) |
                size_t(b[9] & 0x7f));
  }
  size_t end = b.size();
  // The closing tag is 128 bytes long and starts with "TAG". Leaving it in would make the walk
  // stop at it for lack of a frame sync.
  if (end >= 128 && b[end - 128] == 'T' && b[end - 127] == 'A' && b[end - 126] == 'G') end -= 128;
  long samples = 0;
  // Guarantees the header bytes can be read. If the opening tag claims more than the file holds,
  // pos starts beyond end, the loop is skipped and the final comparison reports it.
  while (pos + 4 <= end) {
    if (b[pos] != 0xFF || (b[pos + 1] & 0xE0) != 0xE0) {
      s.error = "no frame sync at byte " + std::to_string(pos);
      return s;
    }
    int version = (b[pos + 1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    int layer = (b[pos + 1] >> 1) & 3;    // 1: Layer III
    int bitrateIdx = b[pos + 2] >> 4;
    int rateIdx = (b[pos + 2] >> 2) & 3;
    int padding = (b[pos + 2] >> 1) & 1;
    // Refuses reserved values and other layers, and also index 0, whose frames do not state a bit
    // rate to compute a length from. Refusing rateIdx 3 keeps the lookup in kRateV1 within its
    // three entries.
    if (version == 1 || layer != 1 || bitrateIdx == 0 || bitrateIdx == 15 || rateIdx == 3) {
      s.error = "bad frame header at byte " + std::to_string(pos);
      return s;
    }
    bool v1 = version == 3;
    // The lower versions use a half or a quarter of the MPEG-1 rate: index 0 gives 44100, 22050 or
    // 11025.
    int rate = kRateV1[rateIdx] / (v1 ? 1 : version == 2 ? 2 : 4);
    int kbps = (v1 ? kBitrateV1 : kBitrateV2)[bitrateIdx];
    int perFrame = v1 ? 1152 : 576;
    // 144 and 72 are the samples per frame divided by 8 bits. At 128 kbit/s and 44100 Hz this is
    // 18432000 / 44100 = 417 bytes, or 418 with padding, which is added after the division. The
    // smallest accepted header still gives 24 bytes, so the walk always advances.
    size_t len = size_t((v1 ? 144 : 72) * kbps * 1000 / rate + padding);
    if (s.sampleRate != 0 && rate != s.sampleRate) {
      s.error = "sample rate changes at byte " + std::to_string(pos);
      return s;
    }
    s.sampleRate = rate;
    // The last frame must fit as a whole, which is how a file cut short is noticed.
    if (pos + len > end) {
      s.error = "truncated frame at byte " + std::to_string(pos);
      return s;
    }
    pos += len;
    ++s.frames;
    // Samples are counted per channel, so stereo does not double the length.
    samples += perFrame;
  }
  // Catches one to three leftover bytes, too few for another header, as well as an opening tag
  // that overran the file.
  if (pos != end) s.error = "trailing bytes after the last frame";
  // No frame means a rate of 0, hence the guard. 100 MPEG-1 frames at 44100 Hz give 115200 /
  // 44100, about 2.6 seconds.
  if (s.sampleRate) s.seconds = double(samples) / s.sampleRate;
  return s;
}

TEST(AssetSounds, AreWholeLayerThreeStreamsOfTheRightLength) {
  struct Case {
    const char* name;
    double minSeconds, maxSeconds;
  };
  // Lengths include the encoder's few tens of milliseconds of lead-in and padding.
  const Case cases[] = {
      {"CricketMusic.mp3", 20.0, 40.5},        {"ClappingSound.mp3", 3.0, 4.2},
      {"EntryMusic.mp3", 1.5, 6.0},            {"AfterQuestionMusic.mp3", 4.0, 20.0},
      {"PhoneAFriendRingTone.mp3", 1.5, 6.0}, {"AudiancePollSound.mp3", 2.0, 8.0},
      {"LockMusic.mp3", 1.0, 5.0},             {"WrongAnswerMusic.mp3", 1.0, 5.0},
      {"TapSound.mp3", 0.03, 0.6},             {"ButtonSound.mp3", 0.03, 0.6},
      {"ReadyGo.mp3", 0.2, 2.0},               {"AnswerClickSound.mp3", 0.1, 2.0},
      {"A1ToolParticle.mp3", 0.3, 3.0},        {"ParticleSound.mp3", 0.3, 3.0},
      {"MainPanel.mp3", 0.1, 2.0},             {"Delete.mp3", 0.1, 2.0},
      {"FillSound.mp3", 0.1, 2.0},             {"PlaySound.mp3", 0.1, 2.0},
  };
  // Remembers the sounds with a length of their own, so the second loop takes only the rest.
  std::set<std::string> checked;
  for (const auto& c : cases) {
    checked.insert(c.name);
    auto bytes = ReadFile(kAssetDir / c.name);
    ASSERT_FALSE(bytes.empty()) << c.name;
    Mp3Scan s = ScanMp3(bytes);
    EXPECT_EQ(s.error, "") << c.name;
    EXPECT_GE(s.seconds, c.minSeconds) << c.name;
    EXPECT_LE(s.seconds, c.maxSeconds) << c.name;
  }
  // Any further sound in the manifest must at least be a whole stream.
  for (const auto& [name, e] : Manifest()) {
    if (e.kind != Kind::Sound || checked.count(name)) continue;
    Mp3Scan s = ScanMp3(ReadFile(kAssetDir / name));
    EXPECT_EQ(s.error, "") << name;
    // Needed beside the error check, because a missing file reads as empty and scans without an
    // error, but with 0 frames.
    EXPECT_GT(s.frames, 10) << name;
  }
}

TEST(AssetSounds, ScannerRejectsBrokenStreams) {
  auto good = ReadFile(kAssetDir / "TapSound.mp3");
  ASSERT_GT(good.size(), 200u);
  // Proves the untouched file scans clean, so the errors below can come only from the changes made
  // to it.
  ASSERT_EQ(ScanMp3(good).error, "");
  auto truncated = good;
  // Seven bytes are fewer than the shortest frame, so part of the last frame remains and no longer
  // fits.
  truncated.resize(good.size() - 7);
  EXPECT_NE(ScanMp3(truncated).error, "");
  auto layerTwo = good;
  // Replaces the two layer bits with binary 10, turning 0xfb into 0xfd. This needs a file that
  // starts directly with a frame: after an ID3 tag, byte 1 would be 'D' (0x44), which the edit
  // leaves unchanged.
  layerTwo[1] = static_cast<unsigned char>((layerTwo[1] & ~0x06) | 0x04);  // Layer II header bits
  EXPECT_NE(ScanMp3(layerTwo).error, "");
  std::vector<unsigned char> text = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'm', 'p', '3'};
  EXPECT_NE(ScanMp3(text).error, "");
}

// ------------------------------------------------------------------------------------- particles

struct Plist {
  // Each key read has an entry in values, but true and false leave none in text. When a key
  // repeats, the later one replaces the earlier.
  std::map<std::string, std::string> values;  // key -> element name ("real", "string", "true", ...)
  std::map<std::string, std::string> text;    // key -> element text
  std::string error;
};

// A strict reader of the flat dictionaries the particle descriptions use.
Plist ParsePlist(const std::string& s) {
  Plist p;
  // Returns a copy of p with the reason set, so whatever was read before the fault is still in it.
  // Callers must look at error first.
  auto fail = [&p](std::string why) {
    p.error = std::move(why);
    return p;
  };
  // The tag is sought without its closing bracket, so attributes such as a version are accepted,
  // and the XML header before it is skipped unread.
  size_t at = s.find("<plist");
  if (at == std::string::npos) return fail("no <plist>");
  at = s.find("<dict>", at);
  if (at == std::string::npos) return fail("no <dict>");
  // The first closing tag ends the dictionary, which suits flat ones only. A nested dictionary is
  // refused below, as its key has no value of a known type.
  size_t close = s.find("</dict>", at);
  if (close == std::string::npos || s.find("</plist>", close) == std::string::npos) {
    return fail("unterminated <dict> or <plist>");
  }
  at += 6;
  auto skipSpace = [&](size_t i) {
    while (i < close && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return i;
  };
  // Each turn reads one key and its value and leaves at just behind them. The loop ends when only
  // white space is left before close.
  while ((at = skipSpace(at)) < close) {
    if (s.compare(at, 5, "<key>") != 0) return fail("expected <key> at " + std::to_string(at));
    size_t keyEnd = s.find("</key>", at);
    // The comparison with close refuses an end tag found only beyond the dictionary; the value's
    // end is checked in the same way.
    if (keyEnd == std::string::npos || keyEnd > close) return fail("unterminated <key>");
    std::string key = s.substr(at + 5, keyEnd - at - 5);
    at = skipSpace(keyEnd + 6);
    if (s.compare(at, 7, "<true/>") == 0 || s.compare(at, 8, "<false/>") == 0) {
      bool t = s.compare(at, 7, "<true/>") == 0;
      p.values[key] = t ? "true" : "false";
      at += t ? 7 : 8;
      continue;
    }
    std::string tag;
    // Only the exact opening tag matches, so an element of another type or one with attributes
    // leaves tag empty and is refused.
    for (const char* t : {"real", "integer", "string"}) {
      if (s.compare(at, std::string(t).size() + 2, "<" + std::string(t) + ">") == 0) tag = t;
    }
    if (tag.empty()) return fail("key " + key + " has no value");
    size_t vStart = at + tag.size() + 2;
    size_t vEnd = s.find("</" + tag + ">", vStart);
    if (vEnd == std::string::npos || vEnd > close) return fail("unterminated value of " + key);
    p.values[key] = tag;
    p.text[key] = s.substr(vStart, vEnd - vStart);
    // The 3 covers "</" and ">". For "<real>1.5</real>" at 0, the value runs from 6 to 9 and at
    // becomes 9 + 4 + 3 = 16, the element's full length.
    at = vEnd + tag.size() + 3;
  }
  return p;
}

TEST(AssetParticles, DescriptionsAreCompleteAndNameTheirTexture) {
  const std::vector<std::string> numberKeys = {
      "maxParticles", "duration", "particleLifespan", "particleLifespanVariance", "angle", "angleVariance",
      "speed", "speedVariance", "gravityx", "gravityy", "radialAcceleration", "tangentialAcceleration",
      "sourcePositionVariancex", "sourcePositionVariancey", "startParticleSize", "startParticleSizeVariance",
      "finishParticleSize", "rotationStart", "rotationEnd", "startColorRed", "startColorGreen",
      "startColorBlue", "startColorAlpha", "finishColorRed", "finishColorGreen", "finishColorBlue",
      "finishColorAlpha", "startColorVarianceRed", "startColorVarianceGreen", "startColorVarianceBlue",
      "startColorVarianceAlpha", "finishColorVarianceRed", "finishColorVarianceGreen",
      "finishColorVarianceBlue", "finishColorVarianceAlpha"};
  struct Case {
    const char* name;
    bool forever;
  };
  const Case cases[] = {{"20Rsparticle.plist", false},
                        {"500Rsparticle.plist", false},
                        {"PhoneWaveParticle.plist", true},
                        {"ToolCompletionParticle.plist", false},
                        {"Tool_Completion_Particle.plist", false}};
  for (const auto& c : cases) {
    auto bytes = ReadFile(kAssetDir / c.name);
    ASSERT_FALSE(bytes.empty()) << c.name;
    Plist p = ParsePlist(std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(p.error, "") << c.name;
    for (const auto& k : numberKeys) {
      auto it = p.values.find(k);
      if (it == p.values.end()) {
        ADD_FAILURE() << c.name << " lacks " << k;
        // Goes on to the next key, so one run names all the missing ones.
        continue;
      }
      EXPECT_TRUE(it->second == "real" || it->second == "integer") << c.name << ": " << k;
      // stod throws on text that does not start with a number. A key holding true or false has no
      // text, so the lookup yields an empty string and is reported here too.
      EXPECT_NO_THROW((void)std::stod(p.text[k])) << c.name << ": " << k;
    }
    // A missing key gives an empty string and fails here, so the reference taken next always names
    // text that was read from the file. Later lookups may insert into the map without invalidating
    // it.
    ASSERT_EQ(p.values["textureFileName"], "string") << c.name;
    const std::string& texture = p.text["textureFileName"];
    auto tex = Manifest().find(texture);
    ASSERT_NE(tex, Manifest().end()) << c.name << " names " << texture;
    EXPECT_EQ(tex->second.kind, Kind::Picture) << c.name;
    EXPECT_TRUE(p.values["blendAdditive"] == "true" || p.values["blendAdditive"] == "false") << c.name;
    EXPECT_GT(std::stod(p.text["maxParticles"]), 0) << c.name;
    EXPECT_GT(std::stod(p.text["particleLifespan"]), 0) << c.name;
    // An endless effect must say exactly -1, which a double holds without rounding. The others
    // must end by themselves in under ten seconds.
    double duration = std::stod(p.text["duration"]);
    if (c.forever) {
      EXPECT_EQ(duration, -1.0) << c.name;
    } else {
      EXPECT_GT(duration, 0.0) << c.name;
      EXPECT_LT(duration, 10.0) << c.name;
    }
  }
}

TEST(AssetParticles, ReaderRejectsMalformedDescriptions) {
  const char* bad[] = {
      "<dict><key>a</key><real>1</real></dict>",                         // no plist
      "<plist><key>a</key><real>1</real></plist>",                       // no dict
      "<plist><dict><key>a</key></dict></plist>",                        // key without value
      "<plist><dict><key>a</key><real>1</dict></plist>",                 // unterminated value
      "<plist><dict><real>1</real></dict></plist>",                      // value without key
      "<plist><dict><key>a</key><real>1</real>",                         // unterminated dict
  };
  // Each text breaks a different rule of the reader, so dropping one of its checks tends to show
  // up here.
  for (const char* s : bad) EXPECT_NE(ParsePlist(s).error, "") << s;
  // The counterpart: spaces between elements and a boolean beside a string must be accepted, so
  // the reader cannot pass by refusing everything.
  Plist ok = ParsePlist("<plist><dict> <key>a</key> <true/> <key>b</key><string>x.png</string></dict></plist>");
  EXPECT_EQ(ok.error, "");
  EXPECT_EQ(ok.values["a"], "true");
  EXPECT_EQ(ok.text["b"], "x.png");
}

}  // namespace
