// The top-15 bulletins HIGH15.ANS and HIGH15.ASC, written at every orderly quit.
#include "records/bulletins.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "door/fault.h"
#include "door/output.h"
#include "game/money.h"
#include "platform/file_copy.h"
#include "records/record_text.h"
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
    "HIGH15.ANS",
    {"\x1b[40m\x1b[2J\x1b[17C\x1b[0;1;35mC h e r r y t u m b l e r   H i g h   S c o r e s",
     "\x1b[35C\x1b[37m( Top 15 )", "",
     "    \x1b[33mName\x1b[28CBank \x1b[6C               Last Played"},
    "\x1b[37m",
    "Creating and copying ANSI bulletin...",
    kAnsiLocation};

constexpr BulletinStyle kAscii{
    "HIGH15.ASC",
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

std::string BulletinText(const BulletinStyle& style) {
  std::string text;
  for (std::string_view heading : style.headings) {
    text += heading;
    text += kCrLf;
  }
  const std::size_t lines = std::min(kPlaces, scoreList.entries.size());
  for (std::size_t k = 1; k <= lines; ++k) {
    text += DataLine(k, scoreList.entries[k - 1], style);
    text += kCrLf;
  }
  return text;
}

// Closes the descriptor it holds.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

[[noreturn]] void FailWrite(const std::string& temp, int err, int location,
                            const std::string& path) {
  ::unlink(temp.c_str());
  RaiseErrnoFault(err, location, "cannot write " + path);
}

// The BBS shows the bulletin to other callers while this node writes it: the new text goes
// to a file of its own in the same directory and replaces the old one in a single rename,
// so a reader sees the old bulletin or the new one, never a part.
void ReplaceFile(const std::string& path, const std::string& bytes, int location) {
  const std::string temp = path + "." + std::to_string(::getpid()) + ".tmp";
  ::unlink(temp.c_str());  // left by a node that died with the same process id
  FdCloser file{::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)};
  if (file.fd < 0) RaiseErrnoFault(errno, location, "cannot create " + temp);
  std::size_t put = 0;
  while (put < bytes.size()) {
    const ssize_t w = ::write(file.fd, bytes.data() + put, bytes.size() - put);
    if (w < 0) {
      if (errno == EINTR) continue;
      FailWrite(temp, errno, location, path);
    }
    put += static_cast<std::size_t>(w);
  }
  if (::fsync(file.fd) != 0 && errno != EINVAL && errno != EROFS) {
    FailWrite(temp, errno, location, path);
  }
  const int fd = file.fd;
  file.fd = -1;
  if (::close(fd) != 0) FailWrite(temp, errno, location, path);
  if (std::rename(temp.c_str(), path.c_str()) != 0) FailWrite(temp, errno, location, path);
}

void WriteAndCopy(const BulletinStyle& style, const std::string& dataPath,
                  const std::string& copyTo) {
  const std::string path = dataPath + std::string(style.fileName);
  ReplaceFile(path, BulletinText(style), style.location);
  const std::string target = TrimBlanks(copyTo);
  if (target.empty()) return;
  DoorSendLocal(std::string(style.copyMessage) + std::string(kCrLf));
  // A copy that fails leaves the BBS's old bulletin in place; the game goes on regardless.
  (void)CopyFileNative(path, target);
}

}  // namespace

void WriteBulletins(GameState& game) {
  scoreList.bulletinMode = true;
  LoadScoreList(game, ListKind::HighScores);
  if (!scoreList.hasEntries) return;
  const std::string dataPath = TrimBlanks(game.setup.dataPath);
  WriteAndCopy(kAnsi, dataPath, game.setup.ansiBulletinCopyTo);
  WriteAndCopy(kAscii, dataPath, game.setup.asciiBulletinCopyTo);
}

}  // namespace ct
