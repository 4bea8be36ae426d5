// SPDX-License-Identifier: MIT
// The top-15 bulletins HIGH15.ANS and HIGH15.ASC, written at every orderly quit.
#include "records/bulletins.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include "base/base.h"
#include "bbs/bbs.h"
#include "door/door.h"
#include "platform/parts.h"
#include "records/score_list.h"

namespace ct {

namespace {

constexpr int kAnsiLocation = 2510;
constexpr int kAsciiLocation = 2520;

constexpr std::size_t kPlaces = 15;
constexpr std::size_t kAmountColumnWidth = 25;
constexpr std::string_view kCrLf = "\r\n";

// What differs between the two bulletins: the heading lines and the colour on places 1-9.
struct BulletinStyle {
  std::string_view fileName;
  std::string_view headings[4];
  std::string_view placeColour;
  std::string_view copyMessage;
  int location;
};

constexpr BulletinStyle kAnsi{
    kAnsiBulletinName,
    {"\x1b[40m\x1b[2J\x1b[17C\x1b[0;1;35mC h e r r y t u m b l e r   H i g h   S c o r e s",
     "\x1b[35C\x1b[37m( Top 15 )", "",
     "    \x1b[33mName\x1b[28CBank \x1b[6C               Last Played"},
    "\x1b[37m",
    "Creating and copying ANSI bulletin...",
    kAnsiLocation};

constexpr BulletinStyle kAscii{
    kAsciiBulletinName,
    {"                 C h e r r y t u m b l e r   H i g h   S c o r e s",
     "                                   ( Top 15 )", "",
     "    Name                            Bank                      Last Played"},
    "",
    "Creating and copying ASCII bulletin...",
    kAsciiLocation};

// Place, name, amount, gap and date; places 1-9 get one blank in front so that the periods
// line up with those of 10-15.
std::string DataLine(std::size_t place, const std::string& entry, const BulletinStyle& style) {
  std::string line;
  if (place <= 9) {
    line += ' ';
    line += style.placeColour;
  }
  line += std::to_string(place) + ". ";
  line += ScoreEntryName(entry);
  const std::string amount = "$" + FormatMoney(RoundMoney(ScoreEntryAmount(entry), 0));
  line += amount;
  line += std::string(1 + kAmountColumnWidth - std::min(amount.size(), kAmountColumnWidth), ' ');
  line += ScoreEntryDate(entry);
  return line;
}

std::string BulletinText(const BulletinStyle& style, const std::vector<std::string>& top) {
  std::string text;
  for (std::string_view heading : style.headings) {
    text += heading;
    text += kCrLf;
  }
  for (std::size_t k = 1; k <= top.size(); ++k) {
    text += DataLine(k, top[k - 1], style);
    text += kCrLf;
  }
  return text;
}

// The BBS shows the bulletin to other callers while this node writes it: the new text
// replaces the old one in a single rename, so a reader sees the old bulletin or the new one.
void ReplaceFile(const std::string& path, const std::string& bytes, int location) {
  if (const ReplaceFailure failed = ReplaceFileContents(path, bytes); failed.failed()) {
    RaiseFileFailure(failed, location);
  }
}

void WriteAndCopy(const BulletinStyle& style, const std::vector<std::string>& top,
                  const std::string& dataPath, const std::string& copyTo) {
  const std::string path = dataPath + std::string(style.fileName);
  ReplaceFile(path, BulletinText(style, top), style.location);
  const std::string target = TrimBlanks(copyTo);
  if (target.empty()) return;
  DoorSendLocal(std::string(style.copyMessage) + std::string(kCrLf));
  // A copy that fails leaves the BBS's old bulletin in place; the game goes on regardless.
  (void)CopyFileNative(path, target);
}

}  // namespace

void WriteBulletinFiles(const BulletinPlaces& places) {
  ScoreList& scoreList = Scores();
  scoreList.bulletinMode = true;
  ReadScoreList(places.playersPath, ListKind::HighScores);
  if (!scoreList.hasEntries) return;
  // Only the first places are shown, so only their records are read again for their text.
  const std::vector<std::string> top = ScoreListTexts(0, kPlaces);
  const std::string dataPath = TrimBlanks(places.dataPath);
  WriteAndCopy(kAnsi, top, dataPath, places.ansiCopyTo);
  WriteAndCopy(kAscii, top, dataPath, places.asciiCopyTo);
}

}  // namespace ct
