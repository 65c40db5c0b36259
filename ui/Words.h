// The game's words for what it shows only as pictures (headings, buttons, lifeline icons), the one
// table the keys' controls and the browser's accessible mirror name them from, and the lines a screen
// reader is told as a game goes on.
//
//   pictureWords("WrongAnswer.png");   // "Wrong Answer!"
//   optionWords(0, "10");              // "A: 10"
//   announce("Time Over");
#pragma once

#include <string>
#include <string_view>

// The words a picture shows; "" for a picture with none (a backdrop, a frame).
std::string_view pictureWords(std::string_view picture);

// The prize as said and as the mirror names it: "Prize: 9,999".
std::string prizeWords(std::string_view amount);
// An option as the mirror names it: "A: 10".
std::string optionWords(int option, std::string_view text);

// Said politely to a screen reader (the engine's announcements).
void announce(std::string text);
