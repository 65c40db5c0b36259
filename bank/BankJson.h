// The question bank as the game holds it, as one JSON object for tools:
//   {"levels":[[{"q":"…","a":["A","B","C","D"],"right":0},…],…]}
// with all 20 level slots in order (an empty slot is []). Texts are JSON-escaped; UTF-8 passes through.
#pragma once

#include <string>

std::string bankJson();
