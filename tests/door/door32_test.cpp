// SPDX-License-Identifier: MIT
// DOOR32.SYS read into the session, the dispatch to it, and which stream the caller ends up on
// for the handles real BBS software writes and for the SOCKET= word.
#include "bbs/door32.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/fault.h"
#include "bbs/door_session.h"
#include "bbs/drop_file_startup.h"
#include "bbs/expect_fields.h"
#include "bbs/write_back.h"
#include "door/startup.h"
#include "platform/posix_serial_line.h"
#include "support/visit.h"

namespace ct {
namespace {

using test::Visit;

// Ends each line with CR LF, the last one included; the cases that need LF ends or a cut-off file
// write their bytes out by hand.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// A complete eleven-line file in which the comm type and the handle vary. The rest is fixed, so
// the expected values below can be read straight off it: record 17, level 110, 45 minutes,
// emulation 1, node 3.
std::string Door32(const std::string& commType, const std::string& handle) {
  return Lines({commType, handle, "38400", "Mystic BBS 1.12", "17", "Jane Caller", "JC", "110",
                "45", "1", "3"});
}

TEST(Door32Test, EveryLineFillsItsField) {
  Visit visit;
  // The file has no logon time, so it comes from the clock: 14:20 is 14 * 60 + 20 = 860, the
  // logonMinute expected below.
  visit.fake.clockImpl.Set({1996, 3, 17}, 14, 20);
  visit.WriteFile("DOOR32.SYS", Door32("2", "7"));
  session.startup.dropFilePath = (visit.dir / "DOOR32.SYS").string();
  ReadDoor32Sys();
  EXPECT_EQ(session.bbs.dropFileKind, DropFileKind::Door32Sys);
  test::ExpectFields({
      FIELD(bbs.callerCommType, "2"),
      FIELD(bbs.callerHandle, "7"),
      FIELD(bbs.portSpeedText, "38400"),
      FIELD(bbs.connectSpeedText, "38400"),
      DROP(Door32Fields, dropBbsName, "Mystic BBS 1.12"),
      FIELD(bbs.userRecordNumber, "17"),
      FIELD(bbs.isSysop, "0"),
      FIELD(bbs.userName, "Jane Caller"),
      FIELD(bbs.aliasName, "JC"),
      FIELD(bbs.securityLevel, "110"),
      FIELD(bbs.minutesLeftAtStart, "45"),
      FIELD(bbs.graphicsOn, "-1"),
      FIELD(bbs.nodeNumber, "3"),
      FIELD(bbs.useFossil, "1"),
      FIELD(bbs.commPort, "1"),
      FIELD(bbs.displayOn, "-1"),
      FIELD(bbs.logonTimeText, "14:20"),
      FIELD(bbs.logonMinute, "860"),
  });
}

// The rows pin the derived values. Emulation 0 gives graphics 0 while 1, 2 and 3 give -1; level
// 255 makes the caller the sysop and 10 does not; an empty user name is replaced by the alias. A
// file that stops after its sixth line, or has no bytes at all, is read without a fault and leaves
// the remaining fields at values that mean no graphics and no sysop.
TEST(Door32Test, EmulationAliasAndShortFiles) {
  const struct {
    const char* name;
    std::string bytes;
    const char* userName;
    int graphics;
    int sysop;
  } cases[] = {
      {"ASCII caller", Lines({"2", "5", "19200", "BBS", "1", "Sam", "S", "255", "60", "0", "1"}),
       "Sam", 0, 1},
      {"RIP counts as ANSI", Lines({"2", "5", "0", "BBS", "2", "Sam", "S", "10", "60", "3", "1"}),
       "Sam", -1, 0},
      {"alias only", Lines({"2", "5", "0", "BBS", "2", "", "Shadow", "10", "60", "1", "1"}),
       "Shadow", -1, 0},
      {"LF ends, no last end", "0\n-1\n0\nBBS\n9\nAl Bo", "Al Bo", 0, 0},
      {"empty file", "", "", 0, 0},
  };
  for (const auto& c : cases) {
    Visit visit;
    visit.WriteFile("door32.sys", c.bytes);
    session.startup.dropFilePath = (visit.dir / "door32.sys").string();
    ReadDoor32Sys();
    EXPECT_EQ(session.bbs.userName, c.userName) << c.name;
    EXPECT_EQ(session.bbs.graphicsOn, c.graphics) << c.name;
    EXPECT_EQ(session.bbs.isSysop, c.sysop) << c.name;
    EXPECT_EQ(session.bbs.useFossil, 1) << c.name;
  }
}

TEST(Door32Test, FaultsCarryTheReadersPlace) {
  Visit visit;
  visit.WriteFile("DOOR32.SYS", Lines({"2", "5", "0", "BBS", "2", "A", "A", "1", "99999"}));
  session.startup.dropFilePath = (visit.dir / "DOOR32.SYS").string();
  try {
    ReadDoor32Sys();
    // Reached when the reader returns normally; without it a reader that accepted 99999 minutes
    // would pass the test, since the checks sit in the catch block.
    ADD_FAILURE() << "no fault for 99999 minutes";
  } catch (const Fault& f) {
    EXPECT_EQ(f.code, fault::kOverflow);
    EXPECT_EQ(f.location, kDoor32SysPlace);
  }

  // A second visit has its own directory with no drop file in it. Here the fault is left to
  // RunCode, so it is seen as exit status 1 and as a log line holding code 53 and place 110.
  Visit missing;
  session.startup.dropFilePath = (missing.dir / "DOOR32.SYS").string();
  EXPECT_EQ(missing.RunCode([] { ReadDoor32Sys(); }), 1);
  EXPECT_NE(missing.ReadFile("JAMBWERK.ERR").find(" 53 "), std::string::npos);
  EXPECT_NE(missing.ReadFile("JAMBWERK.ERR").find(" 110 "), std::string::npos)
      << missing.ReadFile("JAMBWERK.ERR");
}

// ---- which stream the caller is on ------------------------------------------------------

// The fake platform, but asked about a socket or the standard streams it answers as the real
// line does, with standardIn in the place of the door's standard input.
class SocketCheckingPlatform : public Platform {
 public:
  // Standard output is the test process's own; standard input is whichever descriptor the test
  // passes, so a case can choose what the door finds there without redirecting the process. The
  // fake is held by reference and must outlive this object.
  explicit SocketCheckingPlatform(test::FakePlatform& fake, int standardIn = STDIN_FILENO)
      : fake_(fake), real_(standardIn, STDOUT_FILENO) {}
  Clock& clock() override { return fake_.clock(); }
  LocalKeyboard& keyboard() override { return fake_.keyboard(); }
  SerialLine& line() override { return fake_.line(); }
  LocalConsole& console() override { return fake_.console(); }
  void WaitForInput(int ms) override { fake_.WaitForInput(ms); }
  std::optional<std::string> GetEnv(const std::string& name) override { return fake_.GetEnv(name); }
  int RunShell() override { return fake_.RunShell(); }
  // Notes the descriptor before trying it, so a refused one is still on record. Tests read the
  // pair together: no value in asked means start-up did not try a socket, while a value with
  // accepted false means it tried and was turned down.
  bool UseCallerSocket(int fd) override {
    asked = fd;
    accepted = real_.UseSocket(fd);
    return accepted;
  }
  bool CallerLineIsSocket() override { return accepted; }
  // Answered by the real line from the descriptors given to the constructor, which is how a null
  // device or a closed descriptor in the place of standard input affects the choice of stream.
  bool CallerStreamsMissing() override { return real_.StreamsMissing(); }

  // Optional and not -1 or 0 as a marker, because 0 is a descriptor a drop file can name and one
  // case below expects exactly that.
  std::optional<int> asked;
  bool accepted = false;

 private:
  test::FakePlatform& fake_;
  PosixSerialLine real_;
};

// One descriptor of each kind the handle check has to tell apart: a connected stream socket, a
// pipe and the null device. They are real, since the check asks the operating system about them,
// and stay open until the test ends.
struct Descriptors {
  Descriptors() {
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, socket), 0);
    EXPECT_EQ(pipe2(pipe, O_CLOEXEC), 0);
    null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  ~Descriptors() {
    for (int fd : {socket[0], socket[1], pipe[0], pipe[1], null}) close(fd);
  }
  // The -1 values matter if a call in the constructor fails: EXPECT_EQ does not stop it, and the
  // destructor then closes -1, which is a harmless error, where a zero would close standard input.
  int socket[2] = {-1, -1};
  int pipe[2] = {-1, -1};
  int null = -1;
};

// Gives the expected answer for handle 0, which depends on how the tests were started: standard
// input is usually a terminal, pipe or file, but a runner may hand over a socket.
bool IsSocket(int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM;
}

TEST(Door32Test, AHandleIsTrustedOnlyWhenItIsAnOpenSocket) {
  Descriptors fds;
  const std::string live = std::to_string(fds.socket[1]);
  const std::string pipe = std::to_string(fds.pipe[0]);
  // A number high enough that no descriptor of the test process is expected to have it.
  constexpr int kClosed = 987;
  const struct {
    const char* name;
    std::string dropName;
    std::string dropBytes;
    std::string words;  // after the configuration file's name
    std::optional<int> asked;
    bool onSocket;
    int fossil;
  } cases[] = {
      {"type 2 with a live socket", "DOOR32.SYS", Door32("2", live), "", fds.socket[1], true, 1},
      {"type 0 with a live socket, no standard streams", "DOOR32.SYS", Door32("0", live), "",
       fds.socket[1], true, 1},
      {"type 2 with handle -1", "DOOR32.SYS", Door32("2", "-1"), "", std::nullopt, false, 1},
      {"type 2 with handle 0", "DOOR32.SYS", Door32("2", "0"), "", 0, IsSocket(0), 1},
      {"type 2 with a pipe", "DOOR32.SYS", Door32("2", pipe), "", fds.pipe[0], false, 1},
      {"type 1 with a closed handle", "door32.sys", Door32("1", std::to_string(kClosed)), "",
       kClosed, false, 1},
      {"SOCKET= beats the file's handle", "DOOR32.SYS", Door32("2", "-1"), " SOCKET=" + live,
       fds.socket[1], true, 1},
      {"socket= with DOOR.SYS", "DOOR.SYS", Lines({"COM1:", "38400"}), " socket=" + live,
       fds.socket[1], true, 1},
      {"no SOCKET= word: the port", "DOOR.SYS", Lines({"COM1:", "38400"}), " SOCKET=" + live + "x",
       std::nullopt, false, 0},
  };
  for (const auto& c : cases) {
    Visit visit;
    // The null device stands in for standard input, so the type 0 case has no caller on the
    // standard streams and has to fall back on the file's handle.
    SocketCheckingPlatform platform(visit.fake, fds.null);
    InstallPlatform(&platform);
    visit.WriteFile(c.dropName, c.dropBytes);
    visit.WriteFile("door.cfg", (visit.dir / c.dropName).string() + "\r\nBBS\r\nJane\r\nSysop\r\n");
    // The first word names the configuration file, whose first line leads to the drop file; the
    // case's words follow it. " SOCKET=" with an x after the digits is not a number, so that case
    // behaves as if the word were absent.
    session.startup.commandLine = (visit.dir / "door.cfg").string() + c.words;
    EXPECT_EQ(visit.RunCode([] { DoorStartup(); }), -1) << c.name;
    // Handle -1 must not be tried at all, whereas a pipe or a closed handle from the file is tried
    // and refused. In both situations start-up carries on without the socket.
    EXPECT_EQ(platform.asked, c.asked) << c.name;
    EXPECT_EQ(platform.accepted, c.onSocket) << c.name;
    EXPECT_EQ(session.startup.callerTelnet, c.onSocket ? 1 : 0) << c.name;
    EXPECT_EQ(session.bbs.useFossil, c.fossil) << c.name;
    EXPECT_EQ(session.bbs.localMode, 0) << c.name;
    // The line is opened once whether or not a socket was taken; the socket changes which stream
    // is behind it, not whether it is opened.
    EXPECT_EQ(visit.fake.lineImpl.opens, 1) << c.name;
    EXPECT_EQ(visit.fake.lineImpl.lastMode, c.fossil ? LineMode::Fossil : LineMode::Uart) << c.name;
    // The platform is a local that dies before the visit, so the fake goes back in first;
    // otherwise the installed pointer would refer to a destroyed object.
    InstallPlatform(&visit.fake);
  }
}

// A SOCKET= word is the board's own word for the line: one that names no open socket (a pipe,
// a closed descriptor) leaves no caller to serve, and start-up ends with error 68 rather than
// reading the standard streams, which hold nobody.
TEST(Door32Test, ASocketWordNamingNoSocketIsNoLineForTheCaller) {
  Descriptors fds;
  constexpr int kClosed = 987;
  // An open descriptor of the wrong kind and a number with nothing behind it must end the same
  // way. The same two kinds in a drop file's handle line are tolerated in the test above.
  for (const int fd : {fds.pipe[0], kClosed}) {
    SCOPED_TRACE(fd);
    Visit visit;
    SocketCheckingPlatform platform(visit.fake, fds.null);
    InstallPlatform(&platform);
    visit.WriteFile("DOOR.SYS", Lines({"COM1:", "38400"}));
    visit.WriteFile("door.cfg", (visit.dir / "DOOR.SYS").string() + "\r\nBBS\r\nJane\r\nSysop\r\n");
    session.startup.commandLine =
        (visit.dir / "door.cfg").string() + " SOCKET=" + std::to_string(fd);
    EXPECT_EQ(visit.RunCode([] { DoorStartup(); }), 1);
    // Shows that the refusal of this very descriptor stopped the run, and the zero opens below
    // show it stopped before the line was opened.
    EXPECT_EQ(platform.asked, fd);
    EXPECT_FALSE(platform.accepted);
    EXPECT_EQ(visit.fake.lineImpl.opens, 0);
    const std::string log = visit.ReadFile("JAMBWERK.ERR");
    EXPECT_NE(log.find(" 68 "), std::string::npos) << log;
    InstallPlatform(&visit.fake);
  }
}

// Read in binary so that the line ends arrive as the board wrote them. A fixture that cannot be
// opened gives an empty string, which then shows up as failed field checks.
std::string FixtureBytes(const std::string& relative) {
  std::ifstream in(std::string(CHERRY_FIXTURES) + "/drop/" + relative, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The board's own file with its handle line replaced by a descriptor of this test.
std::string WithHandle(const std::string& bytes, const std::string& handle) {
  // Keeps the file's own line ends. For "0\r\n5\r\n38400" the two LFs are at 2 and 5, and byte 4
  // is a CR; the result is "0\r\n", the new handle, a CR, and the rest from the LF at 5. The text
  // must have at least two line ends.
  const std::size_t first = bytes.find('\n');
  const std::size_t second = bytes.find('\n', first + 1);
  const bool crlf = bytes[second - 1] == '\r';
  return bytes.substr(0, first + 1) + handle + (crlf ? "\r" : "") + bytes.substr(second);
}

// Envy and WWIV on Linux write comm type 0 with the caller's socket: Envy runs the door on a
// pty it relays that socket to, WWIV in its STDIO mode does the same, and WWIV's default
// mode gives the door the socket alone, with standard input on the null device.
TEST(Door32Test, RealBoardsFilesReadFieldByField) {
  const struct {
    const char* file;
    std::vector<test::FieldExpect> fields;
  } cases[] = {
      {"door32_envy/door32.sys",
       {FIELD(bbs.callerCommType, "0"), FIELD(bbs.callerHandle, "5"),
        FIELD(bbs.portSpeedText, "38400"), DROP(Door32Fields, dropBbsName, "Envy 0.1-3c1f2a7"),
        FIELD(bbs.userRecordNumber, "2"), FIELD(bbs.isSysop, "0"),
        FIELD(bbs.userName, "Carla Caller"), FIELD(bbs.aliasName, "carla"),
        FIELD(bbs.securityLevel, "10"), FIELD(bbs.minutesLeftAtStart, "60"),
        FIELD(bbs.graphicsOn, "-1"), FIELD(bbs.nodeNumber, "1"), FIELD(bbs.useFossil, "1")}},
      {"door32_wwiv/door32.sys",
       {FIELD(bbs.callerCommType, "0"), FIELD(bbs.callerHandle, "4"),
        FIELD(bbs.portSpeedText, "38400"), DROP(Door32Fields, dropBbsName, "WWIV 5.9.0"),
        FIELD(bbs.userRecordNumber, "2"), FIELD(bbs.isSysop, "0"),
        FIELD(bbs.userName, "Bert Tester"), FIELD(bbs.aliasName, "BERT"),
        FIELD(bbs.securityLevel, "10"), FIELD(bbs.graphicsOn, "-1"), FIELD(bbs.nodeNumber, "1"),
        FIELD(bbs.useFossil, "1")}},
  };
  // Just the fields listed in a row are compared; the WWIV row, for one, says nothing of the
  // minutes left.
  for (const auto& c : cases) {
    Visit visit;
    visit.WriteFile("DOOR32.SYS", FixtureBytes(c.file));
    session.startup.dropFilePath = (visit.dir / "DOOR32.SYS").string();
    ReadDoor32Sys();
    SCOPED_TRACE(c.file);
    test::ExpectFields(c.fields);
  }
}

// A pipe plays the pty here: it is a usable standard input, so comm type 0 stays on the standard
// streams although the file names a live socket. With the null device or a closed descriptor
// there, the handle is used. Comm type 2 and a SOCKET= word take the socket even when the standard
// streams are usable.
TEST(Door32Test, CommTypeZeroIsTheStandardStreamsWhileTheyCanBeTheCallers) {
  Descriptors fds;
  const std::string live = std::to_string(fds.socket[1]);
  const std::string envy = FixtureBytes("door32_envy/door32.sys");
  const std::string wwiv = FixtureBytes("door32_wwiv/door32.sys");
  const struct {
    const char* name;
    std::string dropBytes;
    int standardIn;
    std::string words;
    bool onSocket;
  } cases[] = {
      {"Envy on its pty", WithHandle(envy, live), fds.pipe[0], "", false},
      {"WWIV STDIO on its pty", WithHandle(wwiv, live), fds.pipe[0], "", false},
      {"WWIV default: standard input the null device", WithHandle(wwiv, live), fds.null, "", true},
      {"standard input closed", WithHandle(wwiv, live), 991, "", true},
      {"SOCKET= still wins", WithHandle(envy, "-1"), fds.pipe[0], " SOCKET=" + live, true},
      {"type 2 takes the handle", WithHandle(Door32("2", "x"), live), fds.pipe[0], "", true},
  };
  for (const auto& c : cases) {
    Visit visit;
    SocketCheckingPlatform platform(visit.fake, c.standardIn);
    InstallPlatform(&platform);
    visit.WriteFile("DOOR32.SYS", c.dropBytes);
    visit.WriteFile("door.cfg",
                    (visit.dir / "DOOR32.SYS").string() + "\r\nBBS\r\nJane\r\nSysop\r\n");
    session.startup.commandLine = (visit.dir / "door.cfg").string() + c.words;
    EXPECT_EQ(visit.RunCode([] { DoorStartup(); }), -1) << c.name;
    // When the standard streams win, the handle must not even be tried; checking accepted alone
    // would not tell that from a socket that was tried and refused.
    EXPECT_EQ(platform.asked.has_value(), c.onSocket) << c.name;
    EXPECT_EQ(platform.accepted, c.onSocket) << c.name;
    EXPECT_EQ(session.startup.callerTelnet, c.onSocket ? 1 : 0) << c.name;
    EXPECT_EQ(session.bbs.useFossil, 1) << c.name;
    EXPECT_EQ(session.bbs.localMode, 0) << c.name;
    EXPECT_EQ(visit.fake.lineImpl.lastMode, LineMode::Fossil) << c.name;
    InstallPlatform(&visit.fake);
  }
}

TEST(Door32Test, IsNeverWrittenBack) {
  Visit visit;
  const std::string bytes = Door32("2", "-1");
  visit.WriteFile("DOOR32.SYS", bytes);
  session.startup.dropFilePath = (visit.dir / "DOOR32.SYS").string();
  ReadDoor32Sys();
  // Changes a value that comes from the file, so a write-back would have something different to
  // store and the byte comparison below would catch it.
  session.bbs.minutesLeft = 3;
  EXPECT_EQ(WriteBackDropFile(), WriteBackResult::NothingToWrite);
  EXPECT_EQ(visit.ReadFile("DOOR32.SYS"), bytes);
}

}  // namespace
}  // namespace ct
