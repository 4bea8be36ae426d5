// SPDX-License-Identifier: MIT
// Fuzz target: the ANSI screen interpreter given any bytes, whole and in two pieces.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "platform/screen_model.h"

namespace {

bool SameScreen(const ct::ScreenModel& a, const ct::ScreenModel& b) {
  if (a.CursorRow() != b.CursorRow() || a.CursorCol() != b.CursorCol()) return false;
  if (a.Attr() != b.Attr() || a.CursorVisible() != b.CursorVisible()) return false;
  if (a.ScrollTop() != b.ScrollTop() || a.ScrollBottom() != b.ScrollBottom()) return false;
  if (a.BellCount() != b.BellCount()) return false;
  for (int row = 1; row <= ct::ScreenModel::kRows; ++row) {
    for (int col = 1; col <= ct::ScreenModel::kCols; ++col) {
      const ct::Cell x = a.At(row, col), y = b.At(row, col);
      if (x.ch != y.ch || x.attr != y.attr) return false;
    }
  }
  return true;
}

bool CursorInside(const ct::ScreenModel& s) {
  return s.CursorRow() >= 1 && s.CursorRow() <= ct::ScreenModel::kRows && s.CursorCol() >= 1 &&
         s.CursorCol() <= ct::ScreenModel::kCols;
}

}  // namespace

// The input: one byte choosing where the bytes are cut in two, then the bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view bytes = ct::fuzz::AsText(data + 1, size - 1);
  const std::size_t cut = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);

  ct::ScreenModel whole;
  whole.Feed(bytes);
  ct::ScreenModel pieces;
  pieces.Feed(bytes.substr(0, cut));
  pieces.Feed(bytes.substr(cut));
  if (!CursorInside(whole)) {
    ct::fuzz::Finding("the cursor left the screen: " + std::to_string(whole.CursorRow()) + "," +
                      std::to_string(whole.CursorCol()));
  }
  // A sequence split across two writes draws what it draws in one.
  if (!SameScreen(whole, pieces)) {
    ct::fuzz::Finding("fed in two pieces (cut at " + std::to_string(cut) +
                      ") the screen differs from fed whole");
  }
  for (int row = 1; row <= ct::ScreenModel::kRows; ++row) (void)whole.RowText(row);
  return 0;
}
