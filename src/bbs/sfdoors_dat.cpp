// SFDOORS.DAT as a line table.
#include "bbs/sfdoors_dat.h"

namespace ct {

namespace {

using namespace drop;
using S = DoorSession;

// A speed of zero is kept as the word LOCAL, and the table pairs this reader with
// out::ZeroWhenLocal for the way back. Other texts are kept as they stand.
void Speed(S& s, const std::string& text, int) {
  s.connectSpeedText = NumericValue(text) == 0 ? std::string("LOCAL") : text;
}

void Ansi(S& s, const std::string& text, int) {
  s.sfAnsiText = text;
  if (UpperAscii(text) == "TRUE") {
    s.ansiDetected = -1;
    s.graphicsOn = -1;
  }
}

// Seconds since midnight shown as hours and minutes without leading zeros (34200: "9:30").
void LogonSeconds(S& s, const std::string& text, int place) {
  s.sfNumber15 = ToInt32(NumericValue(text), place);
  const std::int32_t seconds = s.sfNumber15;
  // 34200 gives 9 hours and a rest of 1800 seconds, which is 30 minutes. Minutes below ten stay
  // one digit: 32700 becomes 9:5.
  s.logonTimeText = std::to_string(seconds / 3600) + ":" + std::to_string(seconds % 3600 / 60);
}

// Can only switch the flag on; with any other text the value from start stays.
void ErrorCorrecting(S& s, const std::string& text, int) {
  if (UpperAscii(text) == "TRUE") s.errorCorrecting = 1;
}

// The word is built from the flag, so the spelling that was read is not preserved: true comes back
// as TRUE.
std::string ErrorCorrectingOut(const S& s) {
  return s.errorCorrecting != 0 ? "TRUE" : "FALSE";
}

constexpr LineRule kSfDoors[] = {
    {1, in::Int16<&S::userRecordNumber>, out::Number<&S::userRecordNumber>},
    {2, in::Text<&S::userName>, out::Text<&S::userName>},
    {3, in::Text<&S::password>, out::Text<&S::password>},
    {4, in::Text<&S::firstName>, out::Text<&S::firstName>},
    {5, Speed, out::ZeroWhenLocal<&S::connectSpeedText>},
    {6, in::Int16<&S::commPort>, out::Number<&S::commPort>},
    // Read as the time at start, written as the time left at the end.
    {7, in::Int16<&S::minutesLeftAtStart>, out::Number<&S::minutesLeft>},
    {8, in::Int32<&S::sfNumber8>, out::Number<&S::sfNumber8>},
    {9, in::Text<&S::sfText9>, out::Text<&S::sfText9>},
    {10, Ansi, out::Text<&S::sfAnsiText>},
    {11, in::Int32<&S::securityLevel>, out::Number<&S::securityLevel>},
    {12, in::Int32<&S::totalUploads>, out::Number<&S::totalUploads>},
    {13, in::Int32<&S::totalDownloads>, out::Number<&S::totalDownloads>},
    {14, in::Int16<&S::timeAllowed>, out::Number<&S::timeAllowed>},
    {15, LogonSeconds, out::Number<&S::sfNumber15>},
    {16, in::Int32<&S::sfNumber16>, out::Number<&S::sfNumber16>},
    {17, in::Text<&S::sfText17>, out::Text<&S::sfText17>},
    {18, in::Text<&S::sfText18>, out::Text<&S::sfText18>},
    {19, in::Text<&S::sfText19>, out::Text<&S::sfText19>},
    {20, in::Text<&S::sfText20>, out::Text<&S::sfText20>},
    {21, ErrorCorrecting, ErrorCorrectingOut},
    {22, in::Text<&S::sfText22>, out::Text<&S::sfText22>},
    {23, in::Text<&S::sfText23>, out::Text<&S::sfText23>},
    {24, in::Int16<&S::nodeNumber>, out::Number<&S::nodeNumber>},
    {25, in::Int32<&S::sfNumber25>, out::Number<&S::sfNumber25>},
    {26, in::Int32<&S::filesDownloadedToday>, out::Number<&S::filesDownloadedToday>},
    {27, in::Int32<&S::dailyDownloadKLimit>, out::Number<&S::dailyDownloadKLimit>},
    {28, in::Int32<&S::dailyDownloadK>, out::Number<&S::dailyDownloadK>},
    {29, in::Int32<&S::uploadKTotal>, out::Number<&S::uploadKTotal>},
    {30, in::Int32<&S::downloadKTotal>, out::Number<&S::downloadKTotal>},
    {31, in::Text<&S::homePhone>, out::Text<&S::homePhone>},
    {32, in::Text<&S::city>, out::Text<&S::city>},
    {33, in::TextIfPresent<&S::dorInfoText13>, out::Text<&S::dorInfoText13>},
};
// A skipped or swapped number, or a count that differs from kSfDoorsLines, stops the build;
// FormatSfDoorsDat relies on that count to leave out the last row.
static_assert(NumberedInOrder(kSfDoors) && std::size(kSfDoors) == kSfDoorsLines);

}  // namespace

ParsedDrop ParseSfDoorsDat(std::string_view bytes, const DropContext& context, DoorSession start) {
  return drop::Parse(std::move(start), [&](S& s) {
    // The values set here are in place before ApplyLines runs, so a line of the file that fills
    // the same field wins. No row sets the display flag, the last call date or the times on, so
    // those three stand.
    s.displayOn = -1;
    const std::string& today = context.dateText;  // mm-dd-yyyy
    // Keeps the month, the day and both dashes, then adds the last two digits of the year:
    // 03-15-1994 becomes 03-15-94. The size test keeps the unsigned subtraction from wrapping on a
    // text shorter than two characters.
    s.lastCallDate = today.substr(0, 6) + today.substr(today.size() < 2 ? 0 : today.size() - 2);
    LogonTimeFromClock(s, context);
    s.timesOn = 1;
    ApplyLines(s, Lines(bytes, kSfDoorsLines, true), kSfDoors, place::kSfDoorsDat);
  });
}

std::string FormatSfDoorsDat(const DoorSession& fields) {
  const std::size_t count = fields.dorInfoText13.empty() ? kSfDoorsLines - 1 : kSfDoorsLines;
  return FormatLines(fields, kSfDoors, count);
}

}  // namespace ct
