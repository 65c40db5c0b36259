/*
 * Supplies the text that stands in for pictures, prizes and options, and hands announcements to
 * the engine's controls. Picture names are looked up in a constant table, while the prize and
 * option lines are built fresh from their arguments, so no state is kept between calls.
 */
#include "ui/Words.h"

#include "engine/engine.h"

namespace {

struct PictureWords {
  std::string_view picture;
  std::string_view words;
};

// The lookup compares whole file names exactly, so odd spellings such as "Continueous.png" must
// stay equal to the name asked for. Both columns view string literals, which keeps a returned view
// valid for the whole run.
constexpr PictureWords kPictureWords[] = {
    {"Title.png", "Howzat!"},
    {"Play.png", "Play"},
    {"Share.png", "Share"},
    {"SoundOn.png", "Sound on"},
    {"SoundOff.png", "Sound off"},
    {"MoreApps.png", "More apps"},
    {"PrivacyPolicy.png", "Privacy Policy"},
    {"HomeButton.png", "Home"},
    {"Pause.png", "Pause"},
    {"RupeesBox.png", "Prize ladder"},
    {"LifeLine_1.png", "Question swap"},
    {"LifeLine_2.png", "Audience poll"},
    {"LifeLine_3.png", "Phone a friend"},
    {"LifeLine_4.png", "50:50"},
    {"AreUASureText.png", "Are you sure?"},
    {"LifeLineText.png", "Use this lifeline?"},
    {"GamePaused.png", "Game Paused"},
    {"CorrectAnswerText.png", "Correct Answer!"},
    {"WrongAnswer.png", "Wrong Answer!"},
    {"PopupYes.png", "Yes"},
    {"Popup_No.png", "No"},
    {"Continueous.png", "Continue"},
    {"NextQuestion.png", "Next Question"},
    {"NextQuestion2.png", "Next Question"},
    {"Quit.png", "Quit"},
    {"Quit2.png", "Quit"},
    {"Home.png", "Home"},
    {"Retry.png", "Retry"},
};

}  // namespace

std::string_view pictureWords(std::string_view picture) {
  for (const PictureWords& p : kPictureWords) {
    if (p.picture == picture) return p.words;
  }
  return {};
}

std::string prizeWords(std::string_view amount) { return "Prize: " + std::string(amount); }

std::string optionWords(int option, std::string_view text) {
  // Options count from 0, so 2 gives 'C'; only 0 to 25 give a letter.
  const char letter = static_cast<char>('A' + option);
  return std::string(1, letter) + ": " + std::string(text);
}

void announce(std::string text) { hz::engine().controls().announce(std::move(text)); }
