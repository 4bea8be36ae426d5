// SPDX-License-Identifier: MIT
// SFDOORS.DAT as a line table.
#include "bbs/sfdoors_dat.h"

namespace ct {

namespace {

using namespace drop;
using S = BbsSaid;
using O = SfDoorsFields;

// Reads the 33 text lines of an SFDOORS.DAT into the session and builds them again at the end,
// with one table pairing a reader and a writer for each line. Lines without a session field of
// their own are held in SfDoorsFields so that they can go out again. Parsing first sets defaults
// from the context and then applies the lines, so a line's value replaces a default. A connect
// speed of 0 is held as "LOCAL", and the table's writer for that line is the matching
// out::ZeroWhenLocal.
void Speed(BbsSaid& s, O&, const std::string& text, int) {
  s.connectSpeedText = NumericValue(text) == 0 ? std::string("LOCAL") : text;
}

// Only turns the flags on: with text other than TRUE, in any case, both keep what start held. The
// text itself is kept for the write-back.
void Ansi(BbsSaid& s, O& o, const std::string& text, int) {
  o.sfAnsiText = text;
  if (UpperAscii(text) == "TRUE") {
    s.ansiDetected = -1;
    s.graphicsOn = -1;
  }
}

// Seconds since midnight shown as hours and minutes without leading zeros (34200: "9:30").
void LogonSeconds(BbsSaid& s, O& o, const std::string& text, int place) {
  o.sfNumber15 = ToInt32(NumericValue(text), place);
  const std::int32_t seconds = o.sfNumber15;
  // Minutes are not padded either: 32700 is 9 hours and 300 seconds, shown as "9:5".
  s.logonTimeText = std::to_string(seconds / 3600) + ":" + std::to_string(seconds % 3600 / 60);
}

// Like Ansi, it never clears: FALSE leaves the value start came with.
void ErrorCorrecting(BbsSaid& s, O&, const std::string& text, int) {
  if (UpperAscii(text) == "TRUE") s.errorCorrecting = 1;
}

// Tests for nonzero, so 1 and -1 both go out as TRUE.
std::string ErrorCorrectingOut(const S& s, const O&) {
  return s.errorCorrecting != 0 ? "TRUE" : "FALSE";
}

constexpr LineRule<O> kSfDoors[] = {
    {1, in::Int16<&S::userRecordNumber>, out::Number<&S::userRecordNumber>},
    {2, in::Text<&S::userName>, out::Text<&S::userName>},
    {3, in::Text<&S::password>, out::Text<&S::password>},
    {4, in::Text<&S::firstName>, out::Text<&S::firstName>},
    {5, Speed, out::ZeroWhenLocal<&S::connectSpeedText>},
    {6, in::Int16<&S::commPort>, out::Number<&S::commPort>},
    // Read as the time at start, written as the time left at the end.
    {7, in::Int16<&S::minutesLeftAtStart>, out::Number<&S::minutesLeft>},
    {8, in::Int32<&O::sfNumber8>, out::Number<&O::sfNumber8>},
    {9, in::Text<&O::sfText9>, out::Text<&O::sfText9>},
    {10, Ansi, out::Text<&O::sfAnsiText>},
    {11, in::Int32<&S::securityLevel>, out::Number<&S::securityLevel>},
    {12, in::Int32<&S::totalUploads>, out::Number<&S::totalUploads>},
    {13, in::Int32<&S::totalDownloads>, out::Number<&S::totalDownloads>},
    {14, in::Int16<&S::timeAllowed>, out::Number<&S::timeAllowed>},
    {15, LogonSeconds, out::Number<&O::sfNumber15>},
    {16, in::Int32<&O::sfNumber16>, out::Number<&O::sfNumber16>},
    {17, in::Text<&O::sfText17>, out::Text<&O::sfText17>},
    {18, in::Text<&O::sfText18>, out::Text<&O::sfText18>},
    {19, in::Text<&O::sfText19>, out::Text<&O::sfText19>},
    {20, in::Text<&O::sfText20>, out::Text<&O::sfText20>},
    {21, ErrorCorrecting, ErrorCorrectingOut},
    {22, in::Text<&O::sfText22>, out::Text<&O::sfText22>},
    {23, in::Text<&O::sfText23>, out::Text<&O::sfText23>},
    {24, in::Int16<&S::nodeNumber>, out::Number<&S::nodeNumber>},
    {25, in::Int32<&O::sfNumber25>, out::Number<&O::sfNumber25>},
    {26, in::Int32<&S::filesDownloadedToday>, out::Number<&S::filesDownloadedToday>},
    {27, in::Int32<&S::dailyDownloadKLimit>, out::Number<&S::dailyDownloadKLimit>},
    {28, in::Int32<&S::dailyDownloadK>, out::Number<&S::dailyDownloadK>},
    {29, in::Int32<&S::uploadKTotal>, out::Number<&S::uploadKTotal>},
    {30, in::Int32<&S::downloadKTotal>, out::Number<&S::downloadKTotal>},
    {31, in::Text<&S::homePhone>, out::Text<&S::homePhone>},
    {32, in::Text<&S::city>, out::Text<&S::city>},
    {33, in::TextIfPresent<&O::dorInfoText13>, out::Text<&O::dorInfoText13>},
};
// Adding a line means adding its row in number order and raising kSfDoorsLines, or the build stops
// here.
static_assert(NumberedInOrder(kSfDoors) && std::size(kSfDoors) == kSfDoorsLines);

}  // namespace

ParsedDrop ParseSfDoorsDat(std::string_view bytes, const DropContext& context, BbsSaid start) {
  return drop::Parse(std::move(start), O{}, [&](BbsSaid& s, O& o) {
    s.displayOn = -1;
    const std::string& today = context.dateText;  // mm-dd-yyyy
    // "03-15-1994" gives "03-15-" and "94", so "03-15-94". The size test keeps size() - 2 from
    // wrapping on a text shorter than two characters.
    s.lastCallDate = today.substr(0, 6) + today.substr(today.size() < 2 ? 0 : today.size() - 2);
    LogonTimeFromClock(s, context);
    s.timesOn = 1;
    // Has to come after the defaults above, which would otherwise overwrite what the file says.
    ApplyLines<O>(s, o, Lines(bytes, kSfDoorsLines, true), kSfDoors, place::kSfDoorsDat);
  });
}

std::string FormatSfDoorsDat(const DoorSession& fields) {
  const O& own = HeldOwn<O>(fields);
  // The optional line is the last one, so leaving it out is just a count of 32.
  const std::size_t count = own.dorInfoText13.empty() ? kSfDoorsLines - 1 : kSfDoorsLines;
  return FormatLines<O>(fields.bbs, own, kSfDoors, count);
}

}  // namespace ct
