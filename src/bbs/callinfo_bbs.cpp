// SPDX-License-Identifier: MIT
// CALLINFO.BBS as a line table.
#include "bbs/callinfo_bbs.h"

namespace ct {

namespace {

using namespace drop;
using S = BbsSaid;
using O = CallInfoFields;

// The rate codes of line 2 (any other text is kept as the BBS wrote it), both ways.
struct RateCode {
  const char* code;
  const char* speed;
};
// Codes do not rise with speed, so the pairs are searched by text and not by position. Both ways
// fall back to the text itself: "38400" is in neither column and passes through unchanged.
constexpr RateCode kRateCodes[] = {
    {"0", "2400"}, {"1", "300"}, {"2", "1200"}, {"3", "9600"}, {"4", "19200"}, {"5", "LOCAL"},
};

void Rate(BbsSaid& s, O&, const std::string& text, int) {
  s.connectSpeedText = text;
  for (const RateCode& rate : kRateCodes) {
    // The comparison uses the file's own text, not the field being changed, so a replaced speed
    // cannot match a second code. "3" becomes "9600"; "5" becomes "LOCAL", which then sets local
    // mode below.
    if (text == rate.code) s.connectSpeedText = rate.speed;
  }
  if (s.connectSpeedText == "LOCAL") s.localMode = 1;
}

std::string RateOut(const S& s, const O&) {
  for (const RateCode& rate : kRateCodes) {
    if (s.connectSpeedText == rate.speed) return rate.code;
  }
  return s.connectSpeedText;
}

void Graphics(BbsSaid& s, O& o, const std::string& text, int) {
  o.graphicsText = text;
  // The match is exact, case included: "COLOR" gives -1, the session's value for on, and other
  // text gives 0. The write-back uses the kept text, not this flag.
  s.graphicsOn = text == "COLOR" ? std::int16_t{-1} : 0;
}

// "03/15/94 14:20": the date part with dashes.
void LastCall(BbsSaid& s, O& o, const std::string& text, int) {
  o.lastCallText = text;
  // Without a blank, find returns npos and the whole text is taken as the date.
  const std::string_view datePart = std::string_view(text).substr(0, text.find(' '));
  if (auto date = ShortDateText(datePart)) {
    s.lastCallDate = *date;
    return;
  }
  // When ShortDateText gives no date, the first eight characters serve as they are: "03/15/94
  // 14:20" becomes "03-15-94". Shorter text is taken whole.
  std::string date = text.substr(0, 8);
  for (char& c : date) {
    if (c == '/') c = '-';
  }
  s.lastCallDate = date;
}

void Locality(BbsSaid& s, O& o, const std::string& text, int) {
  o.callInfoText28 = text;
  if (UpperAscii(text) == "LOCAL") {
    s.connectSpeedText = "LOCAL";
    s.localMode = 1;
  }
}

// "COM2" as the format has it, or the bare number WWIV writes ("1").
void Port(BbsSaid& s, O&, const std::string& text, int place) {
  s.commPortText = text;
  // At most two digits keeps the bare number within 99, far inside 16 bits. "1" is converted
  // directly; "COM2" and "100" go through PortNumberOf.
  const bool bare = !text.empty() && text.size() <= 2 &&
                    text.find_first_not_of("0123456789") == std::string::npos;
  s.commPort = bare ? ToInt16(NumericValue(text), place) : PortNumberOf(text, place);
  if (PortOutOfRange(s.commPort)) {
    s.commPort = 0;
    s.localMode = 1;
    s.connectSpeedText = "LOCAL";
  }
}

// Lines 31 to 36 came later to the format; an older BBS leaves them out, so the node is 1
// until line 35 says otherwise.
void BirthDateAndDefaultNode(BbsSaid& s, O&, const std::string& text, int) {
  s.birthDate = text;
  s.nodeNumber = 1;
}

void Connect(BbsSaid& s, O& o, const std::string& text, int) {
  // An empty line leaves both fields as they were. The error-correcting flag is likewise only
  // raised, when "MNP" stands anywhere in the text.
  if (text.empty()) return;
  o.connectText = text;
  if (text.find("MNP") != std::string::npos) s.errorCorrecting = -1;
}

void Node(BbsSaid& s, O&, const std::string& text, int place) {
  if (text.empty()) return;
  s.nodeNumber = ToInt16(NumericValue(text), place);
  if (s.nodeNumber < 1) s.nodeNumber = 1;
}

// Each row holds a line number, its reader and its writer. Row order matters where readers share a
// field: 30 sets the default node before 35 replaces it, and 28 and 29 may override the speed from
// 2.
constexpr LineRule<O> kCallInfo[] = {
    {1, in::Text<&S::userName>, out::Text<&S::userName>},
    {2, Rate, RateOut},
    {3, in::Text<&S::city>, out::Text<&S::city>},
    {4, in::Int32<&S::securityLevel>, out::Number<&S::securityLevel>},
    // Read as the time at start, written as the time left at the end.
    {5, in::Int16<&S::minutesLeftAtStart>, out::Number<&S::minutesLeft>},
    {6, Graphics, out::Text<&O::graphicsText>},
    {7, in::Text<&S::password>, out::Text<&S::password>},
    {8, in::RecordNumber, out::Number<&S::userRecordNumber>},
    {9, in::Int16<&S::minutesUsed>, out::Number<&S::minutesUsed>},
    {10, in::Text<&O::callInfoText10>, out::Text<&O::callInfoText10>},
    {11, in::LogonStamp, out::Text<&O::logonStampText>},
    {12, in::Text<&O::conferencesText>, out::Text<&O::conferencesText>},
    {13, in::Int32<&S::filesDownloadedToday>, out::Number<&S::filesDownloadedToday>},
    {14, in::Int32<&S::dailyDownloadKLimit>, out::Number<&S::dailyDownloadKLimit>},
    {15, in::Int32<&S::dailyDownloadK>, out::Number<&S::dailyDownloadK>},
    {16, in::Int32<&O::callInfoNumber16>, out::Number<&O::callInfoNumber16>},
    {17, in::Text<&S::homePhone>, out::Text<&S::homePhone>},
    {18, LastCall, out::Text<&O::lastCallText>},
    {19, in::Text<&S::expertModeText>, out::Text<&S::expertModeText>},
    {20, in::Text<&S::defaultProtocol>, out::Text<&S::defaultProtocol>},
    {21, in::Text<&S::lastScanDate>, out::Text<&S::lastScanDate>},
    {22, in::Int16<&S::timesOn>, out::Number<&S::timesOn>},
    {23, in::Int16<&S::pageLength>, out::Number<&S::pageLength>},
    {24, in::Text<&O::callInfoText24>, out::Text<&O::callInfoText24>},
    {25, in::Int32<&S::totalUploads>, out::Number<&S::totalUploads>},
    {26, in::Int32<&S::totalDownloads>, out::Number<&S::totalDownloads>},
    {27, in::Text<&O::callInfoText27>, out::Text<&O::callInfoText27>},
    {28, Locality, out::Text<&O::callInfoText28>},
    {29, Port, out::Text<&S::commPortText>},
    {30, BirthDateAndDefaultNode, out::Text<&S::birthDate>},
    {31, in::TextIfPresent<&S::portSpeedText>, out::Text<&S::portSpeedText>},
    {32, in::TextIfPresent<&O::callInfoText32>, out::Text<&O::callInfoText32>},
    {33, Connect, out::Text<&O::connectText>},
    {34, in::TextIfPresent<&O::callInfoText34>, out::Text<&O::callInfoText34>},
    {35, Node, out::Number<&S::nodeNumber>},
    {36, in::TextIfPresent<&O::callInfoText36>, out::Text<&O::callInfoText36>},
};
// The parse asks for kCallInfoLines lines while the write-back counts the table's rows, so a row
// added without changing the constant must stop the build.
static_assert(NumberedInOrder(kCallInfo) && std::size(kCallInfo) == kCallInfoLines);

}  // namespace

ParsedDrop ParseCallInfoBbs(std::string_view bytes, BbsSaid start) {
  return drop::Parse(std::move(start), O{}, [&](BbsSaid& s, O& o) {
    ApplyLines<O>(s, o, Lines(bytes, kCallInfoLines, true), kCallInfo, place::kCallInfoBbs);
    // No row of the table fills displayOn, so it is switched on here whatever start held.
    s.displayOn = -1;
  });
}

std::string FormatCallInfoBbs(const DoorSession& fields) {
  // The count is that of the whole table, not of the lines read, so a short file goes back with
  // the later lines added.
  return FormatLines<O>(fields.bbs, HeldOwn<O>(fields), kCallInfo, std::size(kCallInfo));
}

}  // namespace ct
