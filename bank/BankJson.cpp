/*
 * Turns the question bank's parallel sequences into JSON without line breaks, appended piece by
 * piece to one string. bankJson walks the levels and rows and writes the punctuation, while
 * appendJsonString quotes and escapes each text. The global sequences are read at call time, so
 * setQuestionAnswer has to run first; until then the result is twenty empty lists.
 */
#include "bank/BankJson.h"

#include <algorithm>
#include <cstddef>

#include "bank/QuestionBank.h"

namespace {

void appendJsonString(std::string& out, const std::string& text) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  for (char ch : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative, pass the test for values
    // below 0x20 and be escaped; as unsigned it is 195 and goes through unchanged.
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          // Byte 0x1f ends in the digits 1f: 0x1f >> 4 picks '1' and 0x1f & 0xf picks 'f'.
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xf];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

}  // namespace

std::string bankJson() {
  std::string out = "{\"levels\":[";
  for (std::size_t level = 0; level < Question.size(); ++level) {
    if (level > 0) out += ',';
    out += '[';
    // A level whose sequences differ in length breaks the bank's invariant; only the rows that are complete
    // in all six sequences are listed, so the reader never indexes past an end.
    std::size_t rows = std::min({Question[level].size(), QuestionAnswerA[level].size(),
                                 QuestionAnswerB[level].size(), QuestionAnswerC[level].size(),
                                 QuestionAnswerD[level].size(), RightAnswerIndex[level].size()});
    for (std::size_t i = 0; i < rows; ++i) {
      if (i > 0) out += ',';
      out += "{\"q\":";
      appendJsonString(out, Question[level][i]);
      out += ",\"a\":[";
      appendJsonString(out, QuestionAnswerA[level][i]);
      out += ',';
      appendJsonString(out, QuestionAnswerB[level][i]);
      out += ',';
      appendJsonString(out, QuestionAnswerC[level][i]);
      out += ',';
      appendJsonString(out, QuestionAnswerD[level][i]);
      out += "],\"right\":";
      out += std::to_string(RightAnswerIndex[level][i]);
      out += '}';
    }
    out += ']';
  }
  out += "]}";
  return out;
}
