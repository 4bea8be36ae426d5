// SPDX-License-Identifier: MIT
// The door server's BOARDS file: which boards may send callers, with their secrets and limits.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ct {

enum class BoardCharset { Cp437, Utf8 };

// One `board TAG SECRET MINUTES CHARSET BBS NAME...` line.
struct BoardEntry {
  std::string tag;     // 1-8 letters or digits, as the file writes it
  std::string secret;  // empty when the file gives "-": the board sends none
  int minutes = 0;     // each visit's time limit, 1-1440
  BoardCharset charset = BoardCharset::Cp437;
  std::string name;  // the board's name as the goodbye shows it
};

inline constexpr int kDefaultNodes = 32;
inline constexpr int kMostNodes = 999;

struct BoardList {
  int nodes = kDefaultNodes;
  std::vector<BoardEntry> boards;
};

// A BOARDS file read: the list, or the first bad line (1-based) and what is wrong with it.
// The error never quotes a secret.
struct BoardListRead {
  std::optional<BoardList> list;
  int line = 0;
  std::string error;
};

// `#` starts a comment line; blank lines are skipped; lines may end in CR LF. Keywords and
// charsets are read in any case; a tag given twice (in any case) is an error.
BoardListRead ParseBoardList(std::string_view text);

// The board whose tag is tag, compared without regard to case; nullptr when none is.
const BoardEntry* FindBoard(const BoardList& list, std::string_view tag);

// True when tag is 1-8 ASCII letters or digits.
bool IsBoardTag(std::string_view tag);

}  // namespace ct
