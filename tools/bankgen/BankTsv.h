// Reader for bank/questions.tsv, the editable source of the question bank, and the C++ literal writer used
// to turn it into the constant table compiled into the game. Shared by the bankgen tool and the bank tests.
//
// File format (UTF-8, LF line ends):
//   - Lines that start with '#' and empty lines are skipped.
//   - Every other line is one question row of exactly eight fields separated by single TAB characters:
//       level  question  A  B  C  D  right  note
//     level is 0..14 and never decreases from one row to the next (rows are kept in load order);
//     right is the letter A, B, C or D; note says where the fact can be checked and is not loaded.
//   - Texts are taken byte for byte: nothing is trimmed, so a trailing blank before a TAB is part of the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bankgen {

inline constexpr int kLevels = 15;

struct Row {
  int level = 0;
  std::string question;
  std::string options[4];
  int right = 0;
  std::string note;
  int line = 0;  // line number in the source file, counted from 1
};

// Parses the whole file. On success returns true and fills rows; on the first bad line returns false and
// sets error to "<line>: <what is wrong>".
inline bool parseBank(std::string_view text, std::vector<Row>& rows, std::string& error) {
  rows.clear();
  int lineNo = 0;
  int lastLevel = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    auto fail = [&](const std::string& what) {
      error = std::to_string(lineNo) + ": " + what;
      return false;
    };
    if (line.empty() || line.front() == '#') continue;
    if (line.find('\r') != std::string_view::npos) return fail("carriage return in line (use LF line ends)");
    if (line.find('\0') != std::string_view::npos) return fail("NUL byte in line");

    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
      std::size_t tab = line.find('\t', start);
      if (tab == std::string_view::npos) {
        fields.push_back(line.substr(start));
        break;
      }
      fields.push_back(line.substr(start, tab - start));
      start = tab + 1;
    }
    if (fields.size() != 8) {
      return fail("expected 8 TAB-separated fields, found " + std::to_string(fields.size()));
    }

    Row row;
    row.line = lineNo;
    std::string_view level = fields[0];
    if (level.empty() || level.size() > 2 || level.find_first_not_of("0123456789") != std::string_view::npos) {
      return fail("level is not a number: \"" + std::string(level) + "\"");
    }
    row.level = std::stoi(std::string(level));
    if (row.level >= kLevels) return fail("level " + std::to_string(row.level) + " is not in 0..14");
    if (row.level < lastLevel) {
      return fail("level " + std::to_string(row.level) + " after level " + std::to_string(lastLevel) +
                  " (rows must be grouped by ascending level)");
    }
    lastLevel = row.level;

    row.question = std::string(fields[1]);
    for (int i = 0; i < 4; ++i) row.options[i] = std::string(fields[2 + i]);
    std::string_view right = fields[6];
    if (right.size() != 1 || right[0] < 'A' || right[0] > 'D') {
      return fail("right answer must be one of A, B, C, D, found \"" + std::string(right) + "\"");
    }
    row.right = right[0] - 'A';
    row.note = std::string(fields[7]);
    rows.push_back(std::move(row));
  }
  return true;
}

// A C++ string literal holding exactly the bytes of text: quote and backslash are escaped, printable ASCII is
// kept, every other byte becomes a three-digit octal escape (which cannot run into a following digit).
inline std::string cppLiteral(std::string_view text) {
  static const char digits[] = "01234567";
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      out += '\\';
      out += digits[(c >> 6) & 7];
      out += digits[(c >> 3) & 7];
      out += digits[c & 7];
    }
  }
  out += '"';
  return out;
}

// One table entry: {level, question, A, B, C, D, right},
inline std::string tableEntry(const Row& row) {
  std::string out = "{" + std::to_string(row.level) + ", " + cppLiteral(row.question);
  for (const std::string& option : row.options) out += ", " + cppLiteral(option);
  out += ", " + std::to_string(row.right) + "},";
  return out;
}

}  // namespace bankgen
