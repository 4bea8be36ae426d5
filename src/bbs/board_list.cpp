// SPDX-License-Identifier: MIT
// The door server's BOARDS file: which boards may send callers, with their secrets and limits.
#include "bbs/board_list.h"

#include <algorithm>
#include <string>

#include "base/base.h"

namespace ct {

namespace {

// Turns the text of a board file into a list, or into the first bad line and its error.
// ParseBoardList walks the lines once; NextWord takes words off the front of a view, so
// ReadBoard's calls must stand in the order of the fields. FindBoard serves the parse as its check
// for repeated tags and callers as their lookup. Nothing is kept between calls.
constexpr std::size_t kLongestTag = 8;
constexpr int kMostMinutes = 1440;
// Four digits are enough for both limits in use, 1440 and 999, and too few to overflow an int in
// Count. So "0060" reads as 60, while "00060" is refused for its length.
constexpr std::size_t kMostNumberDigits = 4;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool IsAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The next blank-separated word of rest, taken off its front.
std::string_view NextWord(std::string_view& rest) {
  std::size_t start = 0;
  while (start < rest.size() && IsBlank(rest[start])) ++start;
  std::size_t end = start;
  while (end < rest.size() && !IsBlank(rest[end])) ++end;
  const std::string_view word = rest.substr(start, end - start);
  // The blank that ended the word stays at the front of rest and is skipped by the next call. Once
  // rest runs out, each further call returns an empty word, which is how ReadBoard notices missing
  // fields.
  rest.remove_prefix(end);
  return word;
}

// A whole number from 1 to most, written in plain digits; nothing otherwise.
std::optional<int> Count(std::string_view word, int most) {
  // Length and digits are checked before std::stoi, which would throw on a word without a number.
  // A sign is not a digit, so "+5" and "-5" are refused here.
  if (word.empty() || word.size() > kMostNumberDigits ||
      !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const int value = std::stoi(std::string(word));
  if (value < 1 || value > most) return std::nullopt;
  return value;
}

bool HasControlByte(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Without the cast, a platform with signed char would see bytes from 0x80 up as negative and
    // count them as control characters, refusing names with accented letters.
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7f;
  });
}

// Present means failure: ReadBoard returns nothing when the line is good, the reverse of Count.
struct LineError {
  std::string text;
};

// One `board` line after its keyword. The error says which field is wrong without quoting it:
// a line with its words out of order may hold the secret anywhere.
std::optional<LineError> ReadBoard(std::string_view rest, BoardEntry& board) {
  const std::string_view tag = NextWord(rest);
  const std::string_view secret = NextWord(rest);
  const std::string_view minutes = NextWord(rest);
  const std::string_view charset = NextWord(rest);
  // What is left after four words is the name, so it may hold blanks: "board AB1 - 60 utf-8 Night
  // Owl" gives AB1, no secret, 60 minutes, Utf8 and "Night Owl".
  const std::string name = TrimBlanks(rest);
  if (tag.empty() || secret.empty() || minutes.empty() || charset.empty() || name.empty()) {
    return LineError{"a board line is \"board TAG SECRET MINUTES CHARSET BBS NAME\""};
  }
  if (!IsBoardTag(tag)) {
    return LineError{"the tag (the second word) is not 1 to 8 letters or digits"};
  }
  // The entry is filled as the checks pass, so after an error it is half written and must be
  // dropped, as ParseBoardList does.
  board.tag = std::string(tag);
  if (HasControlByte(secret)) return LineError{"the secret holds a control character"};
  board.secret = secret == "-" ? std::string() : std::string(secret);
  const std::optional<int> limit = Count(minutes, kMostMinutes);
  if (!limit) {
    return LineError{"the minutes (the fourth word) are not a number from 1 to " +
                     std::to_string(kMostMinutes)};
  }
  board.minutes = *limit;
  const std::string set = UpperAscii(charset);
  if (set == "CP437") {
    board.charset = BoardCharset::Cp437;
  } else if (set == "UTF8" || set == "UTF-8") {
    board.charset = BoardCharset::Utf8;
  } else {
    return LineError{"the charset (the fifth word) is neither CP437 nor UTF8"};
  }
  // A tab separates the earlier words but is below 0x20, so one between two words of the name is
  // refused.
  if (HasControlByte(name)) return LineError{"the board's name holds a control character"};
  board.name = name;
  return std::nullopt;
}

}  // namespace

bool IsBoardTag(std::string_view tag) {
  return !tag.empty() && tag.size() <= kLongestTag && std::all_of(tag.begin(), tag.end(), IsAlnum);
}

const BoardEntry* FindBoard(const BoardList& list, std::string_view tag) {
  const std::string wanted = UpperAscii(tag);
  for (const BoardEntry& board : list.boards) {
    // The pointer goes into list.boards and dangles once that vector grows or the list is gone.
    if (UpperAscii(board.tag) == wanted) return &board;
  }
  return nullptr;
}

BoardListRead ParseBoardList(std::string_view text) {
  BoardList list;
  bool nodesGiven = false;
  int number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline gives npos: substr took all of it, and clearing the whole text
    // ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // The CR is no blank to NextWord; left on, "nodes 4\r" would fail the digit check.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view rest = line;
    const std::string_view keyword = NextWord(rest);
    // Skipped lines have already been counted, so error numbers match the file as an editor shows
    // it. A '#' counts only at the start of the first word.
    if (keyword.empty() || keyword.front() == '#') continue;
    const auto fail = [&](std::string error) {
      return BoardListRead{std::nullopt, number, std::move(error)};
    };
    const std::string key = UpperAscii(keyword);
    if (key == "NODES") {
      const std::string_view count = NextWord(rest);
      const std::optional<int> nodes = Count(count, kMostNodes);
      // Words after the number are an error too: "nodes 4 5" is refused.
      if (!nodes || !TrimBlanks(rest).empty()) {
        return fail("a nodes line is \"nodes N\" with N from 1 to " + std::to_string(kMostNodes));
      }
      if (nodesGiven) return fail("nodes is given a second time");
      nodesGiven = true;
      list.nodes = *nodes;
    } else if (key == "BOARD") {
      BoardEntry board;
      if (const std::optional<LineError> error = ReadBoard(rest, board)) return fail(error->text);
      if (FindBoard(list, board.tag) != nullptr) {
        return fail("the tag " + board.tag + " is given a second time");
      }
      list.boards.push_back(std::move(board));
    } else {
      return fail("\"" + std::string(keyword) + "\" is neither a nodes nor a board line");
    }
  }
  return BoardListRead{std::move(list), 0, {}};
}

}  // namespace ct
