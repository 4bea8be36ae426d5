// SPDX-License-Identifier: MIT
// Record files, their soundness, and the dates and amounts the door shows.
#include "e2e/record_checks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "support/fixed_text.h"

namespace ct::test {

namespace {

// The empty check matters because std::all_of is true for an empty range; with it, a lone "-" or
// an empty date part fails.
bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A money field: optional minus, digits, blanks to the end.
bool MoneyField(std::string_view f) {
  // Only trailing blanks are trimmed, so "-50   " passes as "50" after its minus is dropped, while
  // "   50" fails on its leading blank and an all-blank field fails here.
  const std::size_t end = f.find_last_not_of(' ');
  if (end == std::string_view::npos) return false;
  std::string_view number = f.substr(0, end + 1);
  if (!number.empty() && number[0] == '-') number.remove_prefix(1);
  return AllDigits(number);
}

// Checks the shape, not the calendar: "99-99-0000" passes. The length test comes first so that the
// fixed positions after it exist.
bool DateField(std::string_view f) {
  return f.size() == 10 && AllDigits(f.substr(0, 2)) && f[2] == '-' && AllDigits(f.substr(3, 2)) &&
         f[5] == '-' && AllDigits(f.substr(6, 4));
}

// The cast lets bytes from 0x80 up pass; where char is signed they would otherwise compare as
// negative and fail.
bool PrintableField(std::string_view f) {
  return std::all_of(f.begin(), f.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != 0x7F; });
}

// Copied into a string because strtod needs a terminating NUL, which a view does not promise.
// Parsing stops at the blank padding, and text without a number gives 0.
double Number(std::string_view f) {
  return std::strtod(std::string(f).c_str(), nullptr);
}

std::string Field(const std::string& record, std::size_t at, std::size_t width) {
  return record.substr(at, width);
}

// "%.0f" writes no exponent and no decimals, so 1015000 becomes "1015000", digits that MoneyField
// accepts.
std::string Plain(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", value);
  return buf;
}

}  // namespace

std::tm LocalNow() {
  const time_t t = time(nullptr);
  std::tm lt{};
  localtime_r(&t, &lt);
  return lt;
}

// ---- record files ----------------------------------------------------------------------

double PlayerRow::Bank() const {
  return Number(bank);
}
double PlayerRow::Winnings() const {
  return Number(winnings);
}
double PlayerRow::Losses() const {
  return Number(losses);
}

std::string PlayerBytes(const std::string& name, double winnings, double losses, double bank,
                        const std::string& date) {
  // The widths add up to 30 + 3 * 25 + 10 = 115, kPlayerSize, and must stay in step with the
  // offsets in ReadPlayers and RecordFileProblems.
  return Padded(name, 30) + Padded(Plain(winnings), 25) + Padded(Plain(losses), 25) +
         Padded(Plain(bank), 25) + Padded(date, 10);
}

std::vector<PlayerRow> ReadPlayers(const fs::path& file) {
  const std::string bytes = ReadBytes(file);
  std::vector<PlayerRow> rows;
  // A partial record at the end is skipped: 120 bytes give one row.
  for (std::size_t at = 0; at + kPlayerSize <= bytes.size(); at += kPlayerSize) {
    const std::string r = bytes.substr(at, kPlayerSize);
    rows.push_back(
        {Field(r, 0, 30), Field(r, 30, 25), Field(r, 55, 25), Field(r, 80, 25), Field(r, 105, 10)});
  }
  return rows;
}

std::optional<double> ReadJackpot(const fs::path& file) {
  const std::string bytes = ReadBytes(file);
  if (bytes.size() < kJackpotSize || bytes.substr(0, 3) != "1  ") return std::nullopt;
  // Scrambled characters are never blanks; the padding after them is.
  const std::string stored = bytes.substr(3, 30);
  // Without a blank, find gives npos and substr takes all 30 characters; the padding check below
  // then starts at the end and finds nothing.
  const std::size_t length = stored.find(' ');
  std::string text = stored.substr(0, length);
  if (stored.find_first_not_of(' ', text.size()) != std::string::npos) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // XOR undoes itself, so applying the repeating key again restores the text; with five key
    // characters, index 5 uses the first one again.
    text[i] = static_cast<char>(text[i] ^ kJackpotKey[i % kJackpotKey.size()]);
  }
  // The first character is the sign place, a blank or a minus, and at least one digit must follow:
  // " 5000" reads as 5000, "5000" is rejected.
  if (text.size() < 2 || (text[0] != ' ' && text[0] != '-') || !AllDigits(text.substr(1))) {
    return std::nullopt;
  }
  return Number(text);
}

std::string RecordFileProblems(const fs::path& file) {
  if (!fs::exists(file)) return "";
  const std::string name = file.filename().string();
  const std::string bytes = ReadBytes(file);
  // Any name other than these two is checked as a winner file.
  const std::size_t size = name == "PLAYERS.DAT"   ? kPlayerSize
                           : name == "JACKPOT.DAT" ? kJackpotSize
                                                   : kWinnerSize;
  std::string problems;
  if (bytes.size() % size != 0) {
    problems += name + ": " + std::to_string(bytes.size()) + " bytes, not a whole number of " +
                std::to_string(size) + "-byte records\n";
  }
  // n counts records from 1 for the messages; leftover bytes were reported above and are not
  // checked as a record.
  for (std::size_t at = 0, n = 1; at + size <= bytes.size(); at += size, ++n) {
    const std::string r = bytes.substr(at, size);
    std::string bad;
    if (name == "PLAYERS.DAT") {
      if (!PrintableField(Field(r, 0, 30))) bad += " name";
      if (!MoneyField(Field(r, 30, 25))) bad += " winnings";
      if (!MoneyField(Field(r, 55, 25))) bad += " losses";
      if (!MoneyField(Field(r, 80, 25))) bad += " bank";
      if (!DateField(Field(r, 105, 10))) bad += " date";
    } else if (name == "JACKPOT.DAT") {
      // Only record 1 is checked, by ReadJackpot reading the file again; later records count only
      // towards the file size.
      if (n == 1 && !ReadJackpot(file)) bad += " amount";
    } else {
      if (!PrintableField(Field(r, 0, 30))) bad += " name";
      if (!MoneyField(Field(r, 30, 25))) bad += " amount";
      if (!DateField(Field(r, 55, 10))) bad += " date";
    }
    if (!bad.empty()) problems += name + " record " + std::to_string(n) + ":" + bad + "\n";
  }
  return problems;
}

std::string DataDirProblems(const fs::path& data) {
  std::string problems;
  for (const char* name : {"PLAYERS.DAT", "JACKPOT.DAT", "HIGHROLL.DAT", "BROKEBNK.DAT"}) {
    problems += RecordFileProblems(data / name);
  }
  return problems;
}

std::string TodayText() {
  const std::tm lt = LocalNow();
  char buf[48];
  // tm_mon counts from 0 and tm_year from 1900, hence the additions.
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", lt.tm_mon + 1, lt.tm_mday, lt.tm_year + 1900);
  return buf;
}

int MinuteOfDay() {
  const std::tm lt = LocalNow();
  return lt.tm_hour * 60 + lt.tm_min;
}

std::optional<double> ScreenMoney(const ScreenModel& screen, int row, int col, int width) {
  std::string digits;
  // Commas and blanks are skipped even between digits, and any other character ends the scan:
  // "1,015,000 x" gives 1015000, but "$500" gives nothing because it stops before a digit.
  for (char c : screen.Text(row, col, width)) {
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c != ',' && c != ' ') {
      break;
    }
  }
  if (digits.empty()) return std::nullopt;
  return Number(digits);
}

}  // namespace ct::test
