// Node directories, drop files, record-file checks and the door on a pty with a scripted
// caller, for the end-to-end tests.
#include "e2e/bbs_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "support/fixed_text.h"

namespace ct::test {

namespace {

// What one side of a pty writes reaches the other a moment later (the kernel passes it on
// from a work queue): this long without a byte, everything written has come.
constexpr int kSettleMs = 10;

// The monotonic clock, so that a change of the system's time neither shortens nor stretches a
// timeout.
std::int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Reads errno, so it must be called right after the call that failed, before another one changes
// it.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The last line gets its CR LF too, as SplitCrLf demands when the file is read back.
std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

std::tm LocalNow() {
  const time_t t = time(nullptr);
  std::tm lt{};
  localtime_r(&t, &lt);
  return lt;
}

std::string HhMmNow() {
  const std::tm lt = LocalNow();
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", lt.tm_hour, lt.tm_min);
  return buf;
}

// ---- drop files as BBS software writes them, in the form the door writes them back ----

// Every line is as the door writes it back (trimmed, dates in the door's form), so that the
// write-back differs only in the lines the door computes.
std::vector<std::string> DoorSysLines(const std::string& name, int port, int minutes) {
  return {"COM" + std::to_string(port) + ":",
          "19200",
          "8",
          "1",
          "38400",
          "Y",
          "N",
          "Y",
          "N",
          name,
          "Springfield, IL",
          "217-555-1212",
          "217-555-3434",
          "SECRET",
          "110",
          "42",
          "03-15-94",
          "3600",
          std::to_string(minutes),
          "GR",
          "24",
          "N",
          "1,2,3",
          "2",
          "12/31/99",
          "17",
          "Z",
          "12",
          "34",
          "150",
          "1024",
          "07/04/70",
          "C:\\PCB\\MAIN",
          "C:\\PCB\\GEN",
          "Jane Sysop",
          "Johnny",
          "02:00",
          "Y",
          "Y",
          "N",
          "7",
          "5",
          "03/10/94",
          "14:20",
          "09:05",
          "10",
          "2",
          "500",
          "700",
          "Likes cherries",
          "3",
          "9"};
}

std::vector<std::string> UserInfoLines(const std::string& name, int minutes) {
  return {name,
          "14400",
          "8",
          "Y",
          "Y",
          "14:22 02/22/91",
          "14:28 02/22/91",
          std::to_string(minutes),
          "N",
          "0",
          "2",
          "NEWUSER",
          "60",
          "1",
          "THEBOSS",
          "N",
          "4",
          "120",
          "02/20/91"};
}

// 764, the same time as the 12:44 in the lines below. The two must change together, since the
// minutes used are checked against this figure.
constexpr int kCallInfoLogonMinute = 12 * 60 + 44;

std::vector<std::string> CallInfoLines(const std::string& name, int port, int minutes) {
  return {name,
          "0",  // 2400 bps
          "Bakersfield, CA",
          "1000",
          std::to_string(minutes),
          "COLOR",
          "WCATIS#1",
          "8",
          "7",
          "12:44",
          "12:44 05/08/89",
          "ABCDEFGHIJKLMNOYZ",
          "2",
          "100",
          "15",
          "10",
          "555-555-5555",
          "05/08/89 12:44",
          "NOVICE",
          "All",
          "04/24/89",
          "190",
          "23",
          "808",
          "4",
          "2",
          "8",
          "REMOTE",
          "COM" + std::to_string(port),
          "06/26/58",
          "38400",
          "FALSE",
          "MNP/ARQ",
          "05/08/89 13:44",
          "4",
          "0"};
}

std::vector<std::string> DorInfoLines(const Caller& c) {
  return {"CHERRY BBS",
          "JANE",
          "SYSOP",
          "COM" + std::to_string(c.port),
          "19200 BAUD,N,8,1",
          "0",
          c.first,
          c.last,
          "SPRINGFIELD, IL",
          "1",
          " 110",
          " " + std::to_string(c.minutes),
          "-1"};
}

std::vector<std::string> SfDoorsLines(const Caller& c) {
  return {"17",
          c.Name(),
          "SECRET",
          c.first,
          "2400",
          std::to_string(c.port),
          std::to_string(c.minutes),
          "12345",
          "C:\\SF\\",
          "true",
          "110",
          "12",
          "34",
          "60",
          "34200",
          "0",
          "FALSE",
          "FALSE",
          "FALSE",
          "0",
          "TRUE",
          "0",
          "0",
          "3",
          "0",
          "2",
          "1000",
          "150",
          "500",
          "700",
          "217-555-1212",
          "SPRINGFIELD, IL",
          "X"};
}

std::vector<std::string> TriBbsLines(const Caller& c) {
  return {"5",
          c.Name(),
          "SECRET",
          "110",
          "N",
          "Y",
          std::to_string(c.minutes),
          "217-555-1212",
          "Springfield, IL",
          "07/04/70",
          "2",
          std::to_string(c.port),
          "19200",
          "38400",
          "Z",
          "Y",
          "Cherry BBS",
          "Jane Sysop"};
}

// The logon is now, so that the caller's two limits are what is left.
std::string GtUserLine(const Caller& c) {
  // All is in one line parted by blanks, and the port is not in it, so MakeNodeDir names the port
  // in the configuration.
  return "z " + c.first + " " + c.last + " SY 19200,2400 ANSI 03/15/94 60 " +
         std::to_string(c.minutes) + " " + HhMmNow();
}

const std::string kPcboardFixtures = std::string(CHERRY_FIXTURES) + "/pcboard/";

// PCBOARD.DAT of the fixture with line 29 naming the USERS file.
std::string PcboardDat(const fs::path& users) {
  std::vector<std::string> lines;
  std::istringstream in(ReadBytes(kPcboardFixtures + "PCBOARD.DAT"));
  for (std::string line; std::getline(in, line);) {
    // getline stops at the LF and leaves the CR, which CrLf would otherwise double.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  lines.at(28) = users.string();
  return CrLf(lines);
}

// Works on copies in the node's directory, so a visit changes these and the fixtures stay as the
// reference for DropFileProblems.
void StagePcboard(NodeDir& n) {
  const fs::path users = n.dir / "USERS";
  WriteBytes(users, ReadBytes(kPcboardFixtures + "USERS"));
  WriteBytes(n.dir / "PCBOARD.DAT", PcboardDat(users));
  WriteBytes(n.dir / "PCBOARD.SYS", ReadBytes(kPcboardFixtures + "pcboard-128.sys"));
  // The files are copied as they are, so name and minutes are the fixture's, whatever Caller says.
  // StageDrop sets the caller's figures first and these replace them, so this must run after that.
  n.drop.ledgerName = "JOHN Q PUBLIC";
  n.drop.minutesAtStart = 45;
  n.drop.untouched[n.dir / "PCBOARD.DAT"] = ReadBytes(n.dir / "PCBOARD.DAT");
}

// Writes the drop file and notes in n.drop what the check after the visit needs: the original
// bytes, the lines the door may change and the files it must leave alone.
void StageDrop(NodeDir& n, DropKind kind, const Caller& c) {
  StagedDrop& d = n.drop;
  d.kind = kind;
  d.ledgerName = c.Name();
  d.minutesAtStart = c.minutes;
  std::string bytes;
  switch (kind) {
    case DropKind::DoorSys:
      d.path = n.dir / "DOOR.SYS";
      bytes = CrLf(DoorSysLines(c.Name(), c.port, c.minutes));
      d.minutesLine = 19;
      break;
    case DropKind::UserInfoDat: {
      // The DOOR.SYS beside it has the name in capitals; USERINFO.DAT's spelling wins.
      const fs::path doorSys = n.dir / "DOOR.SYS";
      std::string upper = c.Name();
      // The cast keeps a character above 0x7F from reaching toupper as a negative number, which is
      // undefined.
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      // 60 minutes here whatever the caller has, so that with another figure in USERINFO.DAT a
      // door reading the wrong file shows itself.
      WriteBytes(doorSys, CrLf(DoorSysLines(upper, c.port, 60)));
      d.untouched[doorSys] = ReadBytes(doorSys);
      d.path = n.dir / "USERINFO.DAT";
      bytes = CrLf(UserInfoLines(c.Name(), c.minutes));
      d.minutesLine = 8;
      break;
    }
    case DropKind::PcboardSys:
      StagePcboard(n);
      d.path = n.dir / "PCBOARD.SYS";
      // StagePcboard has already written the file. Its bytes are read back for the record, and the
      // common write below puts down the same ones.
      bytes = ReadBytes(d.path);
      break;
    case DropKind::UsersSys:
      // PCBOARD.DAT, PCBOARD.SYS and USERS are staged here too, and DropFileProblems checks them
      // along with USERS.SYS.
      StagePcboard(n);
      d.path = n.dir / "USERS.SYS";
      bytes = ReadBytes(kPcboardFixtures + "users-258-1499.sys");
      break;
    case DropKind::CallInfoBbs:
      d.path = n.dir / "CALLINFO.BBS";
      bytes = CrLf(CallInfoLines(c.Name(), c.port, c.minutes));
      d.minutesLine = 5;
      d.minutesUsedLine = 9;
      d.logonMinute = kCallInfoLogonMinute;
      break;
    case DropKind::DorInfoDef:
      d.path = n.dir / "DORINFO1.DEF";
      bytes = CrLf(DorInfoLines(c));
      d.minutesLine = 12;
      d.minutesPrefix = " ";
      break;
    case DropKind::SfDoorsDat:
      d.path = n.dir / "SFDOORS.DAT";
      bytes = CrLf(SfDoorsLines(c));
      d.minutesLine = 7;
      break;
    case DropKind::GtUserBbs:
      d.path = n.dir / "GTUSER.BBS";
      bytes = CrLf({GtUserLine(c)});
      // DropFileProblems then demands the file byte for byte as it was.
      d.writtenBack = false;
      break;
    case DropKind::TriBbsSys:
      d.path = n.dir / "TRIBBS.SYS";
      bytes = CrLf(TriBbsLines(c));
      d.minutesLine = 7;
      break;
  }
  WriteBytes(d.path, bytes);
  d.original = bytes;
}

bool AllDigits(std::string_view s) {
  // Empty text is refused explicitly, as all_of is true for an empty range.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A money field: optional minus, digits, blanks to the end.
bool MoneyField(std::string_view f) {
  // Blanks may only follow the number. "-250" with blanks after it passes as 250; an all-blank
  // field, a lone minus and a leading blank are refused.
  const std::size_t end = f.find_last_not_of(' ');
  if (end == std::string_view::npos) return false;
  std::string_view number = f.substr(0, end + 1);
  if (!number.empty() && number[0] == '-') number.remove_prefix(1);
  return AllDigits(number);
}

bool DateField(std::string_view f) {
  // The length is tested first, so the fixed positions after it exist. Only the form is checked:
  // 99-99-9999 would pass.
  return f.size() == 10 && AllDigits(f.substr(0, 2)) && f[2] == '-' && AllDigits(f.substr(3, 2)) &&
         f[5] == '-' && AllDigits(f.substr(6, 4));
}

bool PrintableField(std::string_view f) {
  // Compared as unsigned, so characters from 0x80 up pass; as a signed char they would count as
  // below 0x20.
  return std::all_of(f.begin(), f.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != 0x7F; });
}

double Number(std::string_view f) {
  // strtod needs a terminated string and a view has none, hence the copy. It stops at the blanks
  // after the number and gives 0 when there is no number.
  return std::strtod(std::string(f).c_str(), nullptr);
}

std::string Field(const std::string& record, std::size_t at, std::size_t width) {
  return record.substr(at, width);
}

std::string Plain(double value) {
  char buf[64];
  // Whole digits without an exponent: one million is written as 1000000, the form AllDigits
  // accepts.
  std::snprintf(buf, sizeof buf, "%.0f", value);
  return buf;
}

// Leaves both ends open in the test: the master plays the modem or console, the slave is the
// terminal the door gets.
void OpenPty(PtySide& side) {
  // O_NOCTTY keeps the test from taking the pty as its own terminal, and O_CLOEXEC keeps this end
  // out of the door, where an open copy would hide a hang-up.
  side.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (side.master < 0 || grantpt(side.master) != 0 || unlockpt(side.master) != 0) {
    Fail("posix_openpt");
  }
  side.slavePath = ptsname(side.master);
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  ioctl(side.master, TIOCSWINSZ, &ws);
  // Held open for the whole visit: with no slave open, reading the master fails, and the terminal
  // settings could not be read after the door has ended.
  side.slave = open(side.slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (side.slave < 0) Fail("open pty slave");
  // Without this Drain would block once the data ran out, and WriteAll on a full pty.
  fcntl(side.master, F_SETFL, fcntl(side.master, F_GETFL) | O_NONBLOCK);
}

// Looks at one row at a time, so a text that wraps to the next row is not found.
bool ScreenHas(const ScreenModel& screen, const std::string& text) {
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    if (screen.RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

std::string Dump(const ScreenModel& screen) {
  std::string dump;
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    std::string line = screen.RowText(row);
    for (char& c : line) {
      const auto u = static_cast<unsigned char>(c);
      // Box drawing and control characters become dots, so that the dump can be read in a test
      // log.
      if (u < 32 || u > 126) c = '.';
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    dump += line + "\n";
  }
  return dump;
}

// Reads what a master has; true when there was something.
bool Drain(PtySide& side) {
  // HangUp sets the master to -1, and the pump may still come here afterwards.
  if (side.master < 0) return false;
  bool got = false;
  char buf[8192];
  for (;;) {
    const ssize_t r = read(side.master, buf, sizeof buf);
    if (r > 0) {
      // Every byte is kept twice: raw in output, which Pump uses to find the new part, and
      // interpreted on the screen.
      side.output.append(buf, static_cast<std::size_t>(r));
      side.screen.Feed(std::string_view(buf, static_cast<std::size_t>(r)));
      got = true;
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    // Nothing left for now, end of file and a dead line all end here; the caller only learns
    // whether something was read.
    return got;
  }
}

// whileFull waits a little for room; false: nobody will make room any more.
void WriteAll(PtySide& side, std::string_view bytes, const std::function<bool()>& whileFull) {
  while (!bytes.empty() && side.master >= 0) {
    const ssize_t n = write(side.master, bytes.data(), bytes.size());
    if (n > 0) {
      // A pty may take only part of the bytes, so the rest goes round again.
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Only a full pty is worth waiting for. After any other error the rest is dropped.
    if (n < 0 && errno != EAGAIN) return;
    if (!whileFull()) return;
  }
}

}  // namespace

// ---- node directories ------------------------------------------------------------------

const char* DropKindName(DropKind kind) {
  switch (kind) {
    case DropKind::DoorSys:
      return "DoorSys";
    case DropKind::UserInfoDat:
      return "UserInfoDat";
    case DropKind::PcboardSys:
      return "PcboardSys";
    case DropKind::UsersSys:
      return "UsersSys";
    case DropKind::CallInfoBbs:
      return "CallInfoBbs";
    case DropKind::DorInfoDef:
      return "DorInfoDef";
    case DropKind::SfDoorsDat:
      return "SfDoorsDat";
    case DropKind::GtUserBbs:
      return "GtUserBbs";
    case DropKind::TriBbsSys:
      return "TriBbsSys";
  }
  // Reached only by a value outside the enumeration; with no default in the switch a compiler can
  // warn about a new kind left out.
  return "?";
}

fs::path FreshTempDir(const std::string& stem) {
  static std::random_device rd;
  // The process number and a random number keep parallel and repeated runs out of each other's
  // directories.
  const fs::path dir = fs::temp_directory_path() /
                       (stem + "-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
  fs::create_directories(dir);
  return dir;
}

// A file that cannot be opened gives an empty string, the same as an empty file, so callers that
// care must check that it exists.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool SplitCrLf(const std::string& text, std::vector<std::string>& lines) {
  lines.clear();
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find("\r\n", pos);
    // Text after the last CR LF makes the whole split fail: "a\r\nb" gives false, with only "a" in
    // lines. Empty text is true with no lines.
    if (end == std::string::npos) return false;
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return true;
}

NodeDir MakeNodeDir(const fs::path& dir, const fs::path& data, DropKind kind,
                    const Caller& caller) {
  NodeDir n;
  n.dir = dir;
  n.data = data;
  n.bulletins = dir / "bulletins";
  fs::create_directories(n.dir);
  fs::create_directories(n.data);
  fs::create_directories(n.bulletins);
  // The data directory is glued to the file names as it stands: it ends in a separator.
  WriteBytes(n.dir / "SETUP.DAT", CrLf({data.string() + "/", "", n.bulletins.string() + "/",
                                        n.bulletins.string() + "/", ""}));
  // Must come before the configuration, whose first line is the path StageDrop chooses.
  StageDrop(n, kind, caller);
  n.config = n.dir / "door.cfg";
  std::vector<std::string> config = {n.drop.path.string(), "Cherry BBS", "Jane", "Sysop"};
  // GTUSER.BBS does not name the port, so these runs get it in the configuration.
  if (kind == DropKind::GtUserBbs) {
    config.push_back(std::to_string(caller.port));
    config.push_back("2");
  }
  WriteBytes(n.config, CrLf(config));
  return n;
}

// ---- the drop file after a visit ----------------------------------------------------------

namespace {

// The minutes of the day noted around a visit. The door reads its clock at some moment between
// them, so its figures are checked against a range.
struct MinuteSpan {
  int before, after;
  // Carries across midnight: from 1438 to 2 is 4 minutes.
  int Elapsed() const { return (after - before + 1440) % 1440; }
  // Minutes left as the door counts them: the start's figure less the minutes in the door.
  bool Left(long value, int atStart) const {
    // With 60 at the start and 2 minutes elapsed, 58 to 60 pass. The lower end stops at 0, as the
    // door's figure does.
    return value <= atStart && value >= std::max(0, atStart - Elapsed());
  }
  // Minutes since the logon, at some moment of the visit.
  bool Used(long value, int logonMinute) const {
    // With a logon at 764 and a visit from 770 to 772, the minutes used may be 6 to 8.
    const int first = (before - logonMinute + 1440) % 1440;
    return value >= first && value <= first + Elapsed();
  }
};

bool ParseLong(const std::string& text, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  // The number must reach the end of the text, so "12x" fails. strtol skips blanks in front, so a
  // leading blank passes here; a required one is checked by the caller.
  return *end == '\0';
}

// Compares the file line by line with what was staged. The computed lines must lie in the visit's
// range, every other line must be unchanged; an empty result means no problem.
std::string TextWriteBackProblems(const StagedDrop& d, const MinuteSpan& span) {
  std::vector<std::string> want, got;
  SplitCrLf(d.original, want);
  const std::string now = ReadBytes(d.path);
  if (!SplitCrLf(now, got)) return d.path.filename().string() + ": a line without CR LF\n";
  // Equal counts are needed before the loop, which uses one index for both lists.
  if (got.size() != want.size()) {
    return d.path.filename().string() + ": " + std::to_string(got.size()) + " lines, not " +
           std::to_string(want.size()) + "\n";
  }
  std::string problems;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const int line = static_cast<int>(i) + 1;
    const std::string where = d.path.filename().string() + " line " + std::to_string(line);
    long value = 0;
    if (line == d.minutesLine) {
      const std::string& text = got[i];
      const bool prefixed = text.compare(0, d.minutesPrefix.size(), d.minutesPrefix) == 0;
      // The prefix test has to come first, because substr throws when the line is shorter than the
      // prefix. With an empty prefix it holds for any line.
      if (!prefixed || !ParseLong(text.substr(d.minutesPrefix.size()), value) ||
          !span.Left(value, d.minutesAtStart)) {
        problems += where + ": minutes left \"" + text + "\" after " +
                    std::to_string(span.Elapsed()) + " minute(s) of " +
                    std::to_string(d.minutesAtStart) + "\n";
      }
    } else if (line == d.minutesUsedLine) {
      if (!ParseLong(got[i], value) || !span.Used(value, d.logonMinute)) {
        problems += where + ": minutes used \"" + got[i] + "\"\n";
      }
    } else if (got[i] != want[i]) {
      problems += where + ": \"" + got[i] + "\", was \"" + want[i] + "\"\n";
    }
  }
  return problems;
}

// Low byte first, and signed: FF FF is -1. The casts keep a low byte above 0x7F from spilling its
// sign into the high one.
std::int16_t I16(const std::string& b, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(b[at]) |
                                   (static_cast<unsigned char>(b[at + 1]) << 8));
}

// Takes the record by value and returns the changed copy, so the staged original stays as it was.
std::string PutU16(std::string b, std::size_t at, unsigned value) {
  b[at] = static_cast<char>(value & 0xFF);
  b[at + 1] = static_cast<char>((value >> 8) & 0xFF);
  return b;
}

// Bytes that differ outside the allowed spans [from, to).
std::string ChangedBytes(const std::string& name, const std::string& was, const std::string& now,
                         std::initializer_list<std::pair<std::size_t, std::size_t>> allowed) {
  // With different sizes the offsets no longer match and the loop would read past the shorter
  // text, so only the sizes are reported.
  if (was.size() != now.size()) {
    return name + ": " + std::to_string(now.size()) + " bytes, was " + std::to_string(was.size()) +
           "\n";
  }
  std::string problems;
  for (std::size_t i = 0; i < was.size(); ++i) {
    // The end of a span is not in it: {54, 56} frees bytes 54 and 55, one 16-bit number.
    const bool free = std::any_of(allowed.begin(), allowed.end(),
                                  [i](const auto& s) { return i >= s.first && i < s.second; });
    if (!free && was[i] != now[i]) {
      problems += name + ": byte " + std::to_string(i) + " changed\n";
    }
  }
  return problems;
}

// PCBOARD.SYS: minutes used at 54 and minutes left at 109, every other byte as read.
std::string PcboardSysProblems(const NodeDir& n, const MinuteSpan& span) {
  // The reference is the fixture and not n.drop.original, because a USERS.SYS run is checked here
  // too and its original is another file.
  const std::string was = ReadBytes(kPcboardFixtures + "pcboard-128.sys");
  const std::string now = ReadBytes(n.dir / "PCBOARD.SYS");
  std::string problems = ChangedBytes("PCBOARD.SYS", was, now, {{54, 56}, {109, 111}});
  // The size has been reported already, and the offsets read below might lie past the end of a
  // shorter file.
  if (now.size() != was.size()) return problems;
  if (!span.Left(I16(now, 109), n.drop.minutesAtStart)) {
    problems += "PCBOARD.SYS: minutes left " + std::to_string(I16(now, 109)) + "\n";
  }
  // The logon minute is the number at 52 of the file as it was before the visit.
  if (!span.Used(I16(now, 54), I16(was, 52))) {
    problems += "PCBOARD.SYS: minutes used " + std::to_string(I16(now, 54)) + "\n";
  }
  return problems;
}

}  // namespace

// Called after the door has ended, with the minute of the day from before its start and after its
// end. Gives one line for each problem and an empty string when there is none.
std::string DropFileProblems(const NodeDir& n, int minuteBefore, int minuteAfter) {
  const MinuteSpan span{minuteBefore, minuteAfter};
  const StagedDrop& d = n.drop;
  std::string problems;
  for (const auto& [path, bytes] : d.untouched) {
    if (ReadBytes(path) != bytes) problems += path.filename().string() + ": changed\n";
  }
  const std::string users = ReadBytes(n.dir / "USERS");
  const std::string fixtureUsers = ReadBytes(kPcboardFixtures + "USERS");
  switch (d.kind) {
    case DropKind::PcboardSys:
      problems += PcboardSysProblems(n, span);
      // The caller's USERS record gets the figures it already held: no byte changes.
      if (users != fixtureUsers) problems += "USERS: changed\n";
      return problems;
    case DropKind::UsersSys: {
      problems += PcboardSysProblems(n, span);
      // Record 2 takes the comment USERS.SYS carries.
      std::string wantUsers = fixtureUsers;
      // The second record starts at byte 400, and its 30-character comment 123 bytes into it.
      wantUsers.replace(400 + 123, 30, Padded("Plays daily", 30));
      if (users != wantUsers) problems += "USERS: not as USERS.SYS left the caller\n";
      // Bytes 222 and 223 are set to 35429 in the expected copy, so the day number is required.
      // Bytes 39 and 134 to 139 are only let through the comparison and are checked one by one
      // below.
      const std::string now = ReadBytes(d.path);
      // The updated mark, the time of the call and the expiry's day number (31 Dec 1996).
      problems +=
          ChangedBytes("USERS.SYS", PutU16(d.original, 222, 35429), now, {{39, 40}, {134, 140}});
      // ChangedBytes has reported a wrong size by now; the fixed offsets need the full length.
      if (now.size() == d.original.size()) {
        if (now[39] != 1) problems += "USERS.SYS: no updated mark\n";
        const std::string hhmm = now.substr(134, 5);
        const int minute =
            std::atoi(hhmm.substr(0, 2).c_str()) * 60 + std::atoi(hhmm.substr(3, 2).c_str());
        // Minutes from the start of the visit, across midnight if need be: start 1438 and 00:01
        // give 3. A time before the start wraps to a large number and fails.
        const int sinceStart = (minute - minuteBefore + 1440) % 1440;
        if (now[134 + 5] != ' ' || hhmm[2] != ':' || sinceStart > span.Elapsed()) {
          problems += "USERS.SYS: time of call \"" + now.substr(134, 6) + "\"\n";
        }
      }
      return problems;
    }
    default:
      break;
  }
  if (!d.writtenBack) {
    if (ReadBytes(d.path) != d.original) problems += d.path.filename().string() + ": changed\n";
    return problems;
  }
  return problems + TextWriteBackProblems(d, span);
}

// ---- record files ----------------------------------------------------------------------

double PlayerRow::Bank() const {
  // The fields are kept as text, blanks and all, so that a test can compare the exact bytes; the
  // number is made only on request.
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
  // 30 + 25 + 25 + 25 + 10 = 115 bytes, at the same offsets at which ReadPlayers cuts the record
  // apart.
  return Padded(name, 30) + Padded(Plain(winnings), 25) + Padded(Plain(losses), 25) +
         Padded(Plain(bank), 25) + Padded(date, 10);
}

std::vector<PlayerRow> ReadPlayers(const fs::path& file) {
  const std::string bytes = ReadBytes(file);
  std::vector<PlayerRow> rows;
  // Takes whole records only. A broken one at the end is left out here and reported by
  // RecordFileProblems.
  for (std::size_t at = 0; at + kPlayerSize <= bytes.size(); at += kPlayerSize) {
    const std::string r = bytes.substr(at, kPlayerSize);
    rows.push_back(
        {Field(r, 0, 30), Field(r, 30, 25), Field(r, 55, 25), Field(r, 80, 25), Field(r, 105, 10)});
  }
  return rows;
}

// Gives the amount of the first record, or nothing when the record is short, has another number or
// does not unscramble to a sign and digits.
std::optional<double> ReadJackpot(const fs::path& file) {
  const std::string bytes = ReadBytes(file);
  if (bytes.size() < kJackpotSize || bytes.substr(0, 3) != "1  ") return std::nullopt;
  // Scrambled characters are never blanks; the padding after them is.
  const std::string stored = bytes.substr(3, 30);
  const std::size_t length = stored.find(' ');
  // With no blank in the field, length is npos and all 30 characters are taken.
  std::string text = stored.substr(0, length);
  if (stored.find_first_not_of(' ', text.size()) != std::string::npos) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // XOR undoes itself, so applying the key again gives the plain text; the key starts over when
    // the text is longer.
    text[i] = static_cast<char>(text[i] ^ kJackpotKey[i % kJackpotKey.size()]);
  }
  // The first character is a blank or a minus and digits must follow: " 5000" gives 5000, while a
  // lone sign is refused.
  if (text.size() < 2 || (text[0] != ' ' && text[0] != '-') || !AllDigits(text.substr(1))) {
    return std::nullopt;
  }
  return Number(text);
}

std::string RecordFileProblems(const fs::path& file) {
  // A visit need not create every record file, so an absent one is no problem.
  if (!fs::exists(file)) return "";
  const std::string name = file.filename().string();
  const std::string bytes = ReadBytes(file);
  // Any name but the first two is taken as a winner file, so callers must pass only files of these
  // kinds.
  const std::size_t size = name == "PLAYERS.DAT"   ? kPlayerSize
                           : name == "JACKPOT.DAT" ? kJackpotSize
                                                   : kWinnerSize;
  std::string problems;
  if (bytes.size() % size != 0) {
    problems += name + ": " + std::to_string(bytes.size()) + " bytes, not a whole number of " +
                std::to_string(size) + "-byte records\n";
  }
  // Goes through the whole records even when the size is wrong, so that both kinds of problem are
  // reported. n counts from 1 for the message.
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
      // ReadJackpot knows only the first record, so later ones are checked by size alone.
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
  // Month, day and four-digit year, the form DateField checks. tm_mon counts from 0 and tm_year
  // from 1900.
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", lt.tm_mon + 1, lt.tm_mday, lt.tm_year + 1900);
  return buf;
}

// 0 to 1439, the range MinuteSpan's wrap at 1440 relies on.
int MinuteOfDay() {
  const std::tm lt = LocalNow();
  return lt.tm_hour * 60 + lt.tm_min;
}

// Commas and blanks are skipped and any other character ends the number: "1,250" gives 1250.
// Blanks between digits are skipped as well, so the width must cover one amount only. Nothing is
// returned when there are no digits, which keeps that apart from 0.
std::optional<double> ScreenMoney(const ScreenModel& screen, int row, int col, int width) {
  std::string digits;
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

// ---- the running door ------------------------------------------------------------------

BbsNode::BbsNode(const NodeOptions& options) : options_(options) {
  OpenPty(caller_);
  // Taken before the door can touch the terminal, so that a test can see whether it restored the
  // settings.
  tcgetattr(caller_.slave, &startTermios_);
  // On a UART line the door opens the caller's pty as a port and needs another terminal for the
  // sysop. A FOSSIL run has the caller's pty as its own terminal and gets a second one only on
  // request.
  const bool sysopPty = options.line == LineKind::Uart || options.localTerminal;
  if (sysopPty) {
    OpenPty(local_);
    tcgetattr(local_.slave, &localStartTermios_);
  }
  errorPath_ = options.node.dir / "door-stderr.txt";

  std::vector<std::string> argStrings{CHERRY_BINARY, options.node.config.string()};
  if (options.line == LineKind::Fossil) argStrings.push_back("/FD");
  // Built from nothing instead of inherited, so the settings of whoever runs the tests do not
  // reach the door.
  std::map<std::string, std::string> env{{"PATH", "/usr/local/bin:/usr/bin:/bin"},
                                         {"TERM", "xterm"},
                                         {"LC_ALL", "C"},
                                         {"SHELL", "/bin/sh"},
                                         {"HOME", fs::temp_directory_path()}};
  // The node offers its screen to monitors in a directory of the test's own, never on the
  // list a real sysop's monitor shows.
  env["CHERRY_MONITOR_DIR"] = (options.node.dir / "monitor").string();
  if (options.line == LineKind::Uart) env["CHERRY_COM1"] = caller_.slavePath;
  if (options.line == LineKind::Fossil && options.localTerminal) {
    env["CHERRY_LOCAL_TTY"] = local_.slavePath;
  }
  // Applied last, so a test can replace any of the values above.
  for (const auto& [k, v] : options.env) env[k] = v;
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  std::vector<char*> argv, envp;
  // argv and envp point into these strings, so neither list may grow or change from here until
  // execve.
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  // All text is made before the fork. The child then gets by with system calls and needs no heap,
  // whose lock another thread might have held at the fork.
  const std::string dir = options.node.dir.string();
  const std::string errPath = errorPath_.string();
  const std::string linePath = caller_.slavePath;
  const std::string sysopPath = local_.slavePath;

  pid_ = fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) {
    // A blocked signal stays blocked and an ignored one ignored across execve, so both are reset
    // or the door would inherit the test runner's state.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    // A new session has no controlling terminal, which is what lets the child take one below.
    setsid();
    if (options.line == LineKind::Uart) {
      // The sysop's console is the door's terminal; the door opens the port itself.
      const int fd = open(sysopPath.c_str(), O_RDWR);
      // The child reports a failed start by its exit code: 126 no terminal, 125 no directory, 127
      // no program.
      if (fd < 0) _exit(126);
      ioctl(fd, TIOCSCTTY, 0);
      dup2(fd, 0);
      dup2(fd, 1);
      dup2(fd, 2);
    } else {
      // As controlling terminal, the line also sends the door SIGHUP when the master is closed;
      // otherwise the loss shows only when the line is used.
      const int flags = options.lineIsControllingTerminal ? O_RDWR : O_RDWR | O_NOCTTY;
      const int fd = open(linePath.c_str(), flags);
      if (fd < 0) _exit(126);
      if (options.lineIsControllingTerminal) ioctl(fd, TIOCSCTTY, 0);
      // Error text goes to a file, where it cannot mix with the caller's screen; ErrorOutput reads
      // it.
      const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 0);
      dup2(fd, 1);
      if (err >= 0) dup2(err, 2);
    }
    if (options.fileSizeLimit) {
      // As the BBS left it: the door itself must turn SIGXFSZ into a failed write.
      signal(SIGXFSZ, options.bbsIgnoresFileSizeSignal ? SIG_IGN : SIG_DFL);
      // Soft and hard limit are equal, so an ordinary process cannot raise the limit again. It
      // holds across execve.
      const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (chdir(dir.c_str()) != 0) _exit(125);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // Lets poll wake when the door ends. Where the kernel does not offer it this is -1, and Pump
  // polls in short turns instead.
  pidFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  lastOutputMs_ = NowMs();
}

BbsNode::~BbsNode() {
  // Done first, so that the door is no longer held at a system call when it is killed.
  ReleaseWrites();
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    int ws = 0;
    // Collects the killed door, which would otherwise stay as a zombie until the tests end.
    waitpid(pid_, &ws, 0);
  }
  for (int fd : {caller_.master, caller_.slave, local_.master, local_.slave, pidFd_}) {
    if (fd >= 0) close(fd);
  }
}

void BbsNode::AnswerProbes(std::string_view bytes) {
  static constexpr std::string_view kProbe = "\x1b[6n";
  // A probe may be split between two reads, so the end of the last one is put in front: ESC [ and
  // then 6n are found as one.
  std::string seen = probeTail_ + std::string(bytes);
  for (std::size_t at = seen.find(kProbe); at != std::string::npos;
       at = seen.find(kProbe, at + kProbe.size())) {
    ++probesAnswered_;
    // Tries again at once instead of pumping, because this runs inside Pump.
    WriteAll(caller_, "\x1b[1;1R", [] { return true; });
  }
  // Three bytes are one less than the probe, so a split one is completed and a whole one is not
  // counted twice.
  probeTail_ = seen.size() > 3 ? seen.substr(seen.size() - 3) : seen;
}

void BbsNode::Reap() {
  // Once collected, the process number may belong to another process, so it must not be waited for
  // again.
  if (exited_) return;
  int ws = 0;
  if (waitpid(pid_, &ws, WNOHANG) == pid_) {
    exited_ = true;
    waitStatus_ = ws;
  }
}

// One turn of the node's work: waits for output or the door's end, reads both ptys, answers probes
// and collects the door. True only when bytes came, so false can mean a timeout or an exit.
bool BbsNode::Pump(int timeoutMs) {
  pollfd p[3];
  nfds_t n = 0;
  if (caller_.master >= 0) p[n++] = {caller_.master, POLLIN, 0};
  if (local_.master >= 0) p[n++] = {local_.master, POLLIN, 0};
  if (pidFd_ >= 0 && !exited_) p[n++] = {pidFd_, POLLIN, 0};
  // Without the descriptor an exit does not wake poll, so the wait is cut to 20 ms to notice it
  // soon.
  const int wait = pidFd_ < 0 && !exited_ ? std::min(timeoutMs, 20) : timeoutMs;
  if (n == 0 || poll(p, n, wait) <= 0) {
    Reap();
    return false;
  }
  const std::size_t before = caller_.output.size();
  bool got = false;
  if (Drain(caller_)) got = true;
  // Only the caller's side counts here, so a redrawn sysop screen does not disturb QuietForMs.
  if (caller_.output.size() > before) lastOutputMs_ = NowMs();
  if (options_.answerProbe && caller_.output.size() > before) {
    AnswerProbes(std::string_view(caller_.output).substr(before));
  }
  if (Drain(local_)) got = true;
  Reap();
  return got;
}

void BbsNode::Send(std::string_view bytes) {
  // Once the door has gone nobody reads the line: what does not fit is dropped.
  WriteAll(caller_, bytes, [this] {
    pollfd p{caller_.master, POLLOUT, 0};
    poll(&p, 1, 5);
    // Reading goes on while the line is full: the door may itself be stuck writing, and neither
    // side would then move.
    Pump(0);
    return !exited_;
  });
}

void BbsNode::SendLocal(std::string_view bytes) {
  WriteAll(local_, bytes, [this] {
    Pump(5);
    return !exited_;
  });
}

bool BbsNode::WaitFor(const std::function<bool()>& done, int timeoutMs) {
  const std::int64_t end = NowMs() + timeoutMs;
  for (;;) {
    // Asked before the time is looked at, so a timeout of 0 still gives one test.
    if (done()) return true;
    const std::int64_t left = end - NowMs();
    if (left <= 0) return false;
    if (Pump(static_cast<int>(std::min<std::int64_t>(left, 100)))) continue;
    if (exited_) {
      // The door's last output may still be in the pty, so it is read to the end before the final
      // test.
      while (Pump(0)) {
      }
      return done();
    }
  }
}

bool BbsNode::WaitForText(const std::string& text, int timeoutMs) {
  return WaitFor([&] { return CallerShows(text); }, timeoutMs);
}

// The quiet is counted from the call, so it takes at least quietMs even on a silent line. Unlike
// QuietForMs, output on the sysop's pty starts it again.
bool BbsNode::WaitForQuiet(int quietMs, int timeoutMs) {
  const std::int64_t end = NowMs() + timeoutMs;
  std::int64_t last = NowMs();
  for (;;) {
    const std::int64_t now = NowMs();
    if (now - last >= quietMs) return true;
    // A door that has ended will write no more, which counts as quiet; running out of time does
    // not.
    if (now >= end || exited_) return exited_;
    if (Pump(static_cast<int>(std::min(last + quietMs - now, end - now)))) last = NowMs();
  }
}

bool BbsNode::WaitForPrompt(const std::string& text, int timeoutMs) {
  // The text may appear before the door has finished drawing, so a key is sent only after the
  // quiet. Each wait has the full timeout, so both together can take twice that.
  return WaitForText(text, timeoutMs) && WaitForQuiet(kQuietMs, timeoutMs);
}

std::int64_t BbsNode::QuietForMs() const {
  return NowMs() - lastOutputMs_;
}

bool BbsNode::CallerShows(const std::string& text) const {
  return ScreenHas(caller_.screen, text);
}

bool BbsNode::LocalShows(const std::string& text) const {
  return ScreenHas(local_.screen, text);
}

std::string BbsNode::CallerDump() const {
  return Dump(caller_.screen);
}

std::string BbsNode::LocalDump() const {
  return Dump(local_.screen);
}

// Attaches to the door as a tracer and stops it. ptrace ties this to the calling thread, so
// WriteUntil and ReleaseWrites must run on the same one.
bool BbsNode::HoldWrites() {
  Pump(0);
  if (exited_ || ptrace(PTRACE_SEIZE, pid_, nullptr, PTRACE_O_TRACESYSGOOD) != 0) return false;
  // Set as soon as the attach succeeds, so that ReleaseWrites detaches even if stopping the door
  // fails.
  traced_ = true;
  int ws = 0;
  // Stopped where it is (its wait for a key, mostly), to be led from syscall to syscall.
  return ptrace(PTRACE_INTERRUPT, pid_, nullptr, nullptr) == 0 &&
         waitpid(pid_, &ws, __WALL) == pid_ && WIFSTOPPED(ws);
}

// Lets the door run from write to write and returns true with it stopped just before one, when
// done holds for the output so far. That write has not happened yet. With most at 0 only the first
// write is looked at. False also covers a door that ended or was not held.
bool BbsNode::WriteUntil(const std::function<bool()>& done, int most) {
  if (!traced_) return false;
  for (int writes = 0; writes <= most;) {
    int signal = 0;
    for (;;) {
      // Runs the door to its next stop and hands it the signal kept from the last one, if there
      // was one.
      if (ptrace(PTRACE_SYSCALL, pid_, nullptr, reinterpret_cast<void*>(signal)) != 0) return false;
      int ws = 0;
      if (waitpid(pid_, &ws, __WALL) != pid_) return false;
      if (WIFEXITED(ws) || WIFSIGNALED(ws)) {
        exited_ = true;
        traced_ = false;
        waitStatus_ = ws;
        return false;
      }
      signal = 0;
      // PTRACE_O_TRACESYSGOOD adds 0x80 to the stop of a system call, which tells it from a real
      // SIGTRAP.
      if (WSTOPSIG(ws) != (SIGTRAP | 0x80)) {
        // A signal for the door is passed on; the stops of the tracing itself are not.
        if (ws >> 16 == 0 && WSTOPSIG(ws) != SIGTRAP) signal = WSTOPSIG(ws);
        continue;
      }
      __ptrace_syscall_info info{};
      ptrace(PTRACE_GET_SYSCALL_INFO, pid_, reinterpret_cast<void*>(sizeof info), &info);
      // A system call stops twice, on entry and on return; only the entry comes before the bytes
      // are written.
      if (info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == SYS_write) break;
    }
    // Held before a write: what the earlier ones wrote reaches this end a moment later.
    while (Pump(kSettleMs)) {
    }
    if (done()) return true;
    ++writes;
  }
  return false;
}

void BbsNode::ReleaseWrites() {
  if (!traced_) return;
  // Detaching also lets the stopped door run on.
  ptrace(PTRACE_DETACH, pid_, nullptr, nullptr);
  traced_ = false;
}

void BbsNode::HangUp() {
  // Closing the master is the hang-up: the door's end of the pty goes dead, as a line does when
  // the carrier drops.
  if (caller_.master >= 0) close(caller_.master);
  // Pump, Drain and WriteAll leave out a master of -1, so the node can still be pumped until the
  // door ends.
  caller_.master = -1;
  ReleaseWrites();  // a door held before a write goes on, into the dead line
}

void BbsNode::Kill(int sig) {
  // Not after the door was collected, as the number might by then name another process.
  if (pid_ > 0 && !exited_) kill(pid_, sig);
}

// Returns the raw wait status, for ExitCode to decode, or nothing if the door still runs at the
// end of the time. It pumps meanwhile, so a door with much to write is not stuck on a full pty.
std::optional<int> BbsNode::WaitExit(int timeoutMs) {
  const std::int64_t end = NowMs() + timeoutMs;
  for (;;) {
    Reap();
    if (exited_) {
      while (Pump(0)) {
      }
      return waitStatus_;
    }
    const std::int64_t left = end - NowMs();
    if (left <= 0) return std::nullopt;
    Pump(static_cast<int>(std::min<std::int64_t>(left, 50)));
  }
}

termios BbsNode::CallerTermios() const {
  termios t{};
  // Asks the slave the test holds open, so the settings can still be read after the door has gone.
  tcgetattr(caller_.slave, &t);
  return t;
}

termios BbsNode::LocalTermios() const {
  termios t{};
  tcgetattr(local_.slave, &t);
  return t;
}

std::string BbsNode::ErrorOutput() const {
  // Empty for a UART run, where error text goes to the sysop's terminal and no file is made.
  return ReadBytes(errorPath_);
}

int ExitCode(int waitStatus) {
  // -1 stands for a door ended by a signal and cannot be mistaken for an exit code, which is 0 to
  // 255.
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
}

// ---- the scripted caller ---------------------------------------------------------------

namespace {

constexpr const char* kGraphicsQuestion = "Does your system support ANSI graphics?";
constexpr const char* kPressEnter = "Press (ENTER) to Continue";
constexpr const char* kMenuTitle = "M a i n  M e n u";
constexpr const char* kBetPrompt = "Place Your Bet:";

// The turn shown on the machine screen: "n of m".
int ShownTurn(const ScreenModel& screen) {
  const std::string text = screen.Text(20, 24, 8);
  // atoi stops at the first character that is no digit, so "3 of 10" gives 3. With no number in
  // place it gives 0, which no turn awaited by the script equals.
  return std::atoi(text.c_str());
}

bool Step(bool ok, const std::string& what, BbsNode& node, std::string& why) {
  // The screen is dumped only on failure, and ok is passed through, so callers can test and report
  // in one condition.
  if (!ok) why = "no " + what + " on the caller's screen:\n" + node.CallerDump();
  return ok;
}

}  // namespace

// Takes a fresh visit from the title to the main menu. The graphics question may or may not be
// asked, so it waits for that or the title prompt and answers only what it sees.
bool ReachMenu(BbsNode& node, std::string& why) {
  const bool asked = node.WaitFor(
      [&] { return node.CallerShows(kGraphicsQuestion) || node.CallerShows(kPressEnter); },
      kStepMs);
  if (!Step(asked, "title or graphics question", node, why)) return false;
  if (node.CallerShows(kGraphicsQuestion)) {
    if (!Step(node.WaitForQuiet(), "quiet at the graphics question", node, why)) return false;
    node.Send("Y");
  }
  if (!Step(node.WaitForPrompt(kPressEnter, kStepMs), "title prompt", node, why)) return false;
  node.Send("\r");
  return Step(node.WaitForPrompt(kMenuTitle, kStepMs), "main menu", node, why);
}

// Starts at the main menu and ends with the door gone. On failure why has the reason, and
// result.pulls the number of pulls completed.
bool PlayAndQuit(BbsNode& node, int pulls, int bet, VisitResult& result, std::string& why) {
  node.Send("P");
  if (!Step(node.WaitForPrompt(kBetPrompt, kStepMs), "bet prompt", node, why)) return false;
  for (int pull = 1; pull <= pulls; ++pull) {
    node.Send(std::to_string(bet) + "\r");
    // The next turn's number proves that the pull was played out; the bet prompt alone could still
    // be the old one.
    const bool next =
        node.WaitFor([&] { return ShownTurn(node.caller().screen) == pull + 1; }, kStepMs);
    if (!Step(next, "turn " + std::to_string(pull + 1), node, why)) return false;
    if (!Step(node.WaitForQuiet(), "quiet after the pull", node, why)) return false;
    result.pulls = pull;
  }
  // A reference to the live screen, so the amounts are read before Q is sent and the exit box is
  // drawn.
  const ScreenModel& s = node.caller().screen;
  result.jackpot = ScreenMoney(s, 4, 40);
  result.bank = ScreenMoney(s, 20, 56);
  result.winnings = ScreenMoney(s, 21, 25);
  result.losses = ScreenMoney(s, 22, 25);
  node.Send("Q\r");
  if (!Step(node.WaitForPrompt("Thank you for playing!", kStepMs), "exit box", node, why)) {
    return false;
  }
  node.Send("\r");
  const std::optional<int> status = node.WaitExit(kStepMs);
  // Only the fact that the door ended is checked here; how it ended is not reported.
  if (!status) {
    why = "the door did not end after the exit box:\n" + node.CallerDump();
    return false;
  }
  return true;
}

// Does at most one action and returns after a short pump instead of waiting for a screen, so that
// one loop can drive several visits in turn. True once the door has ended.
bool ScriptedVisit::Step() {
  // The condition is never met, so this only reads output for about 2 ms.
  node_.WaitFor([] { return false; }, 2);
  if (node_.Exited()) {
    stage_ = Stage::Done;
    return true;
  }
  // The door waits for a key once it has been quiet a moment.
  const bool waiting = node_.QuietForMs() >= kQuietMs;
  const auto on = [&](const char* text) { return waiting && node_.CallerShows(text); };
  const ScreenModel& s = node_.caller().screen;
  switch (stage_) {
    case Stage::Title:
      // With both texts on the screen the Enter prompt wins, so the question is not answered a
      // second time.
      if (on(kGraphicsQuestion) && !node_.CallerShows(kPressEnter)) {
        node_.Send("Y");
      } else if (on(kPressEnter)) {
        node_.Send("\r");
        stage_ = Stage::Menu;
      }
      break;
    case Stage::Menu:
      if (on(kMenuTitle)) {
        node_.Send("P");
        stage_ = Stage::Game;
      }
      break;
    case Stage::Game:
      // Tested without waiting for quiet: the refusal is wiped after three seconds and must not be
      // missed.
      if (node_.CallerShows("once a day")) {
        refused_ = true;
        stage_ = Stage::Refused;
      } else if (on(kBetPrompt) && ShownTurn(s) == result_.pulls + 1) {
        if (result_.pulls < pulls_) {
          // The count goes up with the bet, so the condition above fails until the next turn is
          // shown: after the first bet pulls is 1 and turn 2 is awaited. This keeps one prompt
          // from getting two bets.
          node_.Send(std::to_string(bet_) + "\r");
          ++result_.pulls;
        } else {
          // Read before Q, while the machine screen still shows the amounts.
          result_.jackpot = ScreenMoney(s, 4, 40);
          result_.bank = ScreenMoney(s, 20, 56);
          result_.winnings = ScreenMoney(s, 21, 25);
          result_.losses = ScreenMoney(s, 22, 25);
          node_.Send("Q\r");
          stage_ = Stage::Quitting;
        }
      }
      break;
    case Stage::Refused:  // the refusal is wiped after its three seconds; the menu reads again
      if (waiting && !node_.CallerShows("once a day")) {
        node_.Send("Q");
        stage_ = Stage::Quitting;
      }
      break;
    case Stage::Quitting:
      if (on("Thank you for playing!")) {
        node_.Send("\r");
        stage_ = Stage::ExitBox;
      }
      break;
    // Nothing more to type: the test at the top of the function notices the door's end and
    // finishes the visit.
    case Stage::ExitBox:
    case Stage::Done:
      break;
  }
  return false;
}

// The whole visit with bets of 100: title, menu, the high scores if listing is set, then the pulls
// and the exit. Stops at the first screen that does not come, with why filled in.
bool StandardVisit(BbsNode& node, int pulls, bool listing, VisitResult& result, std::string& why) {
  if (!ReachMenu(node, why)) return false;
  if (listing) {
    node.Send("H");
    if (!Step(node.WaitForPrompt("H i g h   S c o r e s", kStepMs), "high scores", node, why) ||
        !Step(node.WaitForPrompt(kPressEnter, kStepMs), "listing prompt", node, why)) {
      return false;
    }
    // Leaves the listing. The menu must be back before PlayAndQuit, whose first key is a menu
    // choice.
    node.Send("\r");
    if (!Step(node.WaitForPrompt(kMenuTitle, kStepMs), "menu after the listing", node, why)) {
      return false;
    }
  }
  return PlayAndQuit(node, pulls, 100, result, why);
}

}  // namespace ct::test
