// SPDX-License-Identifier: MIT
// Node directories and the drop files BBS software writes, and the drop file after a visit.
#include "e2e/drop_staging.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "e2e/record_checks.h"
#include "support/fixed_text.h"

namespace ct::test {

namespace {

// Ends every line with CR LF, the last one too, so SplitCrLf gives the same list back. An empty
// string becomes a bare CR LF, and an empty list gives no bytes at all.
std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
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
  // The position in the list is the line number in the file. StageDrop sets minutesLine to 19
  // because the minutes are the 19th item, so adding or removing an item above them means changing
  // that figure too.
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

// Must agree with the "12:44" items in CallInfoLines: 12 * 60 + 44 = 764, the minute of the day
// from which MinuteSpan::Used counts.
constexpr int kCallInfoLogonMinute = 12 * 60 + 44;

// The minutes are item 5. Item 9, the "7", is only a starting value: the check expects the door to
// replace it with the minutes since the 12:44 logon.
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

// The minutes, item 12, carry a leading space. StageDrop records the same space as minutesPrefix,
// and the check rejects a written-back line that lacks it.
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
  // All the fields share one line, parted by spaces. The port is not among them, so MakeNodeDir
  // puts it in door.cfg for this kind.
  return "z " + c.first + " " + c.last + " SY 19200,2400 ANSI 03/15/94 60 " +
         std::to_string(c.minutes) + " " + HhMmNow();
}

const std::string kPcboardFixtures = std::string(CHERRY_FIXTURES) + "/pcboard/";

// PCBOARD.DAT of the fixture with line 29 naming the USERS file.
std::string PcboardDat(const fs::path& users) {
  std::vector<std::string> lines;
  std::istringstream in(ReadBytes(kPcboardFixtures + "PCBOARD.DAT"));
  for (std::string line; std::getline(in, line);) {
    // getline stops at the LF and leaves the CR on the line. Without this step CrLf would end the
    // lines in CR CR LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  lines.at(28) = users.string();
  return CrLf(lines);
}

// Shared by the two PCBoard kinds. It replaces the name and minutes StageDrop took from the Caller
// with those that go with the fixture files, so it has to run after those assignments. The Caller
// has no effect on these kinds.
void StagePcboard(NodeDir& n) {
  const fs::path users = n.dir / "USERS";
  // The node gets its own copy of USERS, and PCBOARD.DAT is pointed at that copy. DropFileProblems
  // later compares the copy with the fixture.
  WriteBytes(users, ReadBytes(kPcboardFixtures + "USERS"));
  WriteBytes(n.dir / "PCBOARD.DAT", PcboardDat(users));
  WriteBytes(n.dir / "PCBOARD.SYS", ReadBytes(kPcboardFixtures + "pcboard-128.sys"));
  n.drop.ledgerName = "JOHN Q PUBLIC";
  n.drop.minutesAtStart = 45;
  // USERS and PCBOARD.SYS are left out of untouched because DropFileProblems checks them by rules
  // of their own.
  n.drop.untouched[n.dir / "PCBOARD.DAT"] = ReadBytes(n.dir / "PCBOARD.DAT");
}

// Each case sets the path, the bytes and the lines the door may rewrite; the write at the end is
// common to all. n.dir must exist already. A line number left at 0 means the format has no such
// line.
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
      // toupper is undefined for negative values other than EOF, so a char above 127 goes through
      // unsigned char first.
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      // The 60 minutes differ on purpose from the caller's usual 45. A door that took its time
      // from this file would write back 59 after one minute, which is above 45 and gets reported.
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
      // StagePcboard has just written this file. Reading it back fills original, and the common
      // write below puts the same bytes in place again.
      bytes = ReadBytes(d.path);
      break;
    case DropKind::UsersSys:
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
      d.writtenBack = false;
      break;
    case DropKind::TriBbsSys:
      d.path = n.dir / "TRIBBS.SYS";
      bytes = CrLf(TriBbsLines(c));
      d.minutesLine = 7;
      break;
  }
  // The bytes written and the bytes remembered are the same string, so original is exactly what
  // the door finds.
  WriteBytes(d.path, bytes);
  d.original = bytes;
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
  return "?";
}

fs::path FreshTempDir(const std::string& stem) {
  static std::random_device rd;
  // create_directories accepts a directory that already exists, so freshness rests on the name:
  // the process id parts concurrent runs, the random number parts calls within one run.
  const fs::path dir = fs::temp_directory_path() /
                       (stem + "-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
  fs::create_directories(dir);
  return dir;
}

// A file that cannot be opened gives an empty string, not an exception. In the checks a drop file
// that has vanished therefore shows up as a difference. Binary mode keeps CR LF as it stands.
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

// "a\r\nb" returns false with only "a" in lines, and empty text returns true with no lines. A lone
// LF is no line end and stays inside its line.
bool SplitCrLf(const std::string& text, std::vector<std::string>& lines) {
  lines.clear();
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find("\r\n", pos);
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
  // The directories come before any file, because WriteBytes does not create them. A data
  // directory shared with another node may already exist.
  fs::create_directories(n.dir);
  fs::create_directories(n.data);
  fs::create_directories(n.bulletins);
  // The data directory is glued to the file names as it stands: it ends in a separator.
  WriteBytes(n.dir / "SETUP.DAT", CrLf({data.string() + "/", "", n.bulletins.string() + "/",
                                        n.bulletins.string() + "/", ""}));
  // Must come before door.cfg is put together, since the first line there is the path StageDrop
  // chooses.
  StageDrop(n, kind, caller);
  n.config = n.dir / "door.cfg";
  std::vector<std::string> config = {n.drop.path.string(), "Cherry BBS", "Jane", "Sysop"};
  if (kind == DropKind::GtUserBbs) {
    config.push_back(std::to_string(caller.port));
    config.push_back("2");
  }
  WriteBytes(n.config, CrLf(config));
  return n;
}

// ---- the drop file after a visit ----------------------------------------------------------

namespace {

// Both ends are minutes of the day, 0 to 1439, taken around the visit. The door reads its clock
// somewhere in between, so the checks accept a range and not one figure.
struct MinuteSpan {
  int before, after;
  // Adding 1440 carries a visit over midnight: from 1439 to 2 gives (2 - 1439 + 1440) % 1440 = 3
  // minutes.
  int Elapsed() const { return (after - before + 1440) % 1440; }
  // Minutes left as the door counts them: the start's figure less the minutes in the door.
  bool Left(long value, int atStart) const {
    // With 45 minutes at the start and 3 elapsed, 42 to 45 pass. The lower bound stops at 0 when
    // the visit outlasts the time given.
    return value <= atStart && value >= std::max(0, atStart - Elapsed());
  }
  // Minutes since the logon, at some moment of the visit.
  bool Used(long value, int logonMinute) const {
    // With a logon at 764 and a visit from 800 to 803, first is 36 and 36 to 39 pass. A visit that
    // starts earlier in the day than the logon counts as the next day: 700 gives 1376.
    const int first = (before - logonMinute + 1440) % 1440;
    return value >= first && value <= first + Elapsed();
  }
};

// The whole text must be used up, so "45x" and an empty line fail. strtol itself skips leading
// blanks and takes a sign.
bool ParseLong(const std::string& text, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  return *end == '\0';
}

std::string TextWriteBackProblems(const StagedDrop& d, const MinuteSpan& span) {
  std::vector<std::string> want, got;
  // The result needs no check: the text formats are staged through CrLf, which ends every line.
  SplitCrLf(d.original, want);
  const std::string now = ReadBytes(d.path);
  if (!SplitCrLf(now, got)) return d.path.filename().string() + ": a line without CR LF\n";
  // Equal counts are needed before the loop, which indexes both lists with one i.
  if (got.size() != want.size()) {
    return d.path.filename().string() + ": " + std::to_string(got.size()) + " lines, not " +
           std::to_string(want.size()) + "\n";
  }
  std::string problems;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const int line = static_cast<int>(i) + 1;
    const std::string where = d.path.filename().string() + " line " + std::to_string(line);
    long value = 0;
    // Lines count from 1, so a minutesLine or minutesUsedLine of 0 matches no line and every line
    // is then compared as it stands.
    if (line == d.minutesLine) {
      const std::string& text = got[i];
      // An empty prefix matches any text. When the line is shorter than the prefix this is false,
      // and the test below stops before substr could throw.
      const bool prefixed = text.compare(0, d.minutesPrefix.size(), d.minutesPrefix) == 0;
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

// Low byte first, and signed: 2D 00 is 45, FF FF is -1. The casts to unsigned char keep a byte
// above 127 from spreading its sign into the high byte.
std::int16_t I16(const std::string& b, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(b[at]) |
                                   (static_cast<unsigned char>(b[at + 1]) << 8));
}

// Takes the string by value, so the caller's original stays as it was. 35429 is 0x8A65 and is
// stored as 65 8A.
std::string PutU16(std::string b, std::size_t at, unsigned value) {
  b[at] = static_cast<char>(value & 0xFF);
  b[at + 1] = static_cast<char>((value >> 8) & 0xFF);
  return b;
}

// Bytes that differ outside the allowed spans [from, to).
std::string ChangedBytes(const std::string& name, const std::string& was, const std::string& now,
                         std::initializer_list<std::pair<std::size_t, std::size_t>> allowed) {
  if (was.size() != now.size()) {
    return name + ": " + std::to_string(now.size()) + " bytes, was " + std::to_string(was.size()) +
           "\n";
  }
  std::string problems;
  for (std::size_t i = 0; i < was.size(); ++i) {
    // The end of a span is not part of it: {54, 56} frees bytes 54 and 55, one 16-bit figure.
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
  // Compares with the fixture and not with drop.original, which holds USERS.SYS when this runs for
  // the UsersSys kind.
  const std::string was = ReadBytes(kPcboardFixtures + "pcboard-128.sys");
  const std::string now = ReadBytes(n.dir / "PCBOARD.SYS");
  std::string problems = ChangedBytes("PCBOARD.SYS", was, now, {{54, 56}, {109, 111}});
  // ChangedBytes has already reported the size; the fixed offsets below hold only for a file of
  // the right length.
  if (now.size() != was.size()) return problems;
  if (!span.Left(I16(now, 109), n.drop.minutesAtStart)) {
    problems += "PCBOARD.SYS: minutes left " + std::to_string(I16(now, 109)) + "\n";
  }
  // The logon minute comes from offset 52 of the file as staged, so the door's own output cannot
  // shift the base it is measured from.
  if (!span.Used(I16(now, 54), I16(was, 52))) {
    problems += "PCBOARD.SYS: minutes used " + std::to_string(I16(now, 54)) + "\n";
  }
  return problems;
}

}  // namespace

// Collects every problem as a line of its own instead of stopping at the first, so one failed
// visit shows all that differs.
std::string DropFileProblems(const NodeDir& n, int minuteBefore, int minuteAfter) {
  const MinuteSpan span{minuteBefore, minuteAfter};
  const StagedDrop& d = n.drop;
  std::string problems;
  for (const auto& [path, bytes] : d.untouched) {
    if (ReadBytes(path) != bytes) problems += path.filename().string() + ": changed\n";
  }
  // Only the two PCBoard cases use these; the other kinds stage no USERS file, and the read then
  // gives an empty string.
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
      // Records are 400 bytes, so record 2 starts at 400 and its comment fills bytes 523 to 552.
      // The replacement must be 30 bytes long too, or everything after it would shift.
      wantUsers.replace(400 + 123, 30, Padded("Plays daily", 30));
      if (users != wantUsers) problems += "USERS: not as USERS.SYS left the caller\n";
      const std::string now = ReadBytes(d.path);
      // The updated mark, the time of the call and the expiry's day number (31 Dec 1996).
      problems +=
          ChangedBytes("USERS.SYS", PutU16(d.original, 222, 35429), now, {{39, 40}, {134, 140}});
      // The offsets below are read only when the length is right; a wrong length is already in
      // problems.
      if (now.size() == d.original.size()) {
        // The mark is the byte value 1, not the digit '1'.
        if (now[39] != 1) problems += "USERS.SYS: no updated mark\n";
        const std::string hhmm = now.substr(134, 5);
        const int minute =
            std::atoi(hhmm.substr(0, 2).c_str()) * 60 + std::atoi(hhmm.substr(3, 2).c_str());
        // Minutes from the start of the visit to the stamped time, over midnight if need be. A
        // stamp from before the visit wraps to a large figure: 844 against a start of 845 gives
        // 1439, which exceeds the time elapsed and is reported.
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
    // A drop file the door does not write back must match byte for byte, its minutes included.
    if (ReadBytes(d.path) != d.original) problems += d.path.filename().string() + ": changed\n";
    return problems;
  }
  return problems + TextWriteBackProblems(d, span);
}

}  // namespace ct::test
