// SPDX-License-Identifier: MIT
// Fuzz target: the door server's BOARDS file given any bytes: a list it accepts holds only
// boards it can serve (distinct tags, minutes and nodes in range, names and secrets without
// control characters), and a refusal names a line of the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/ascii_text.h"
#include "bbs/board_list.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ct;
  const std::string_view text = fuzz::AsText(data, size);
  const BoardListRead read = ParseBoardList(text);
  if (!read.list) {
    const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (read.line < 1 || read.line > lines) fuzz::Finding("a refusal naming no line of the file");
    if (read.error.empty()) fuzz::Finding("a refusal without a reason");
    return 0;
  }
  if (read.list->nodes < 1 || read.list->nodes > kMostNodes) fuzz::Finding("nodes out of range");
  for (std::size_t i = 0; i < read.list->boards.size(); ++i) {
    const BoardEntry& board = read.list->boards[i];
    if (!IsBoardTag(board.tag)) fuzz::Finding("a tag that is not 1-8 letters or digits");
    if (board.minutes < 1 || board.minutes > 1440) fuzz::Finding("minutes out of range");
    if (board.name.empty()) fuzz::Finding("a board without a name");
    for (const std::string* field : {&board.name, &board.secret}) {
      if (std::any_of(field->begin(), field->end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
        fuzz::Finding("a control character in a board's name or secret");
      }
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (UpperAscii(read.list->boards[j].tag) == UpperAscii(board.tag)) {
        fuzz::Finding("a tag given twice");
      }
    }
  }
  return 0;
}
