// SPDX-License-Identifier: MIT
// Door start-up: the command-line words, the configuration file, the dispatch, the failures.
#include "door/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bbs/command_line.h"
#include "bbs/door_session.h"
#include "bbs/expect_fields.h"
#include "support/visit.h"

namespace ct {
namespace {

// Runs DoorStartup on a fake platform and compares the global session, the local screen, the
// number of line opens and the error log with what a command line, a configuration file and a drop
// file should lead to. Fixture and Config supply the file contents, the test writes them into its
// visit's directory, and Start puts the command line into the session and runs start-up. A result
// of -1 means start-up returned; another value means it ended the run, and the tests then look in
// the log or on the screen for the cause.
const std::string kDrop = std::string(CHERRY_FIXTURES) + "/drop/";

// Binary mode keeps the CR LF pairs as they are stored. A file that cannot be opened gives an
// empty string and no error here, so a wrong path shows up later, in the test that uses the text.
std::string Fixture(const std::string& relative) {
  std::ifstream in(kDrop + relative, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Builds the four required lines: the drop file's path, the BBS name and the sysop's first and
// last names. Lines in extra follow them, such as the port and the node. Start-up has to trim the
// blanks around the BBS name and before the last name, or the tests that expect "Cherry BBS" and
// "Jane Sysop" fail.
std::string Config(const std::string& dropPath, const std::vector<std::string>& extra = {}) {
  std::string out = dropPath + "\r\n  Cherry BBS \r\nJane\r\n Sysop\r\n";
  for (const std::string& l : extra) out += l + "\r\n";
  return out;
}

// The session is global, so the command line set here is the one DoorStartup reads. Build the
// Visit first, as the run goes through it and its files must be in place.
int Start(test::Visit& visit, const std::string& commandLine) {
  session.game.programName = "Cherrytumbler";
  session.game.programVersion = "2.3";
  session.startup.commandLine = commandLine;
  return visit.RunCode([] { DoorStartup(); });
}

// Every text of the local screen, rows joined by newlines.
std::string LocalText(const test::Visit& visit) {
  std::string out;
  // The newline after a row lets a test ask for a text that ends its row, as the test of an
  // unknown drop file does.
  for (int row = 1; row <= 25; ++row) out += visit.LocalLine(row) + "\n";
  return out;
}

TEST(StartupTest, LocalRunFillsTheSysopsSession) {
  test::Visit visit;
  // 22:45 is 22 * 60 + 45 = 1365 minutes after midnight, the number expected in logonMinute and
  // doorStartMinute. The date gives 031796, in the order month, day, year.
  visit.fake.clockImpl.Set({1996, 3, 17}, 22, 45, 10);
  // The visit has no configuration file and no drop file, so a LOCAL run that needed either would
  // end in a fault and not give -1.
  EXPECT_EQ(Start(visit, "LOCAL"), -1);
  EXPECT_EQ(session.bbs.dropFileKind, DropFileKind::None);
  EXPECT_EQ(visit.fake.lineImpl.opens, 0);
  test::ExpectFields({
      FIELD(bbs.userName, "SysOp"),
      FIELD(bbs.firstName, "SysOp"),
      FIELD(bbs.minutesLeftAtStart, "999"),
      FIELD(bbs.timesOn, "1"),
      FIELD(startup.bbsName, "Local"),
      FIELD(bbs.commPort, "1"),
      FIELD(bbs.isSysop, "1"),
      FIELD(bbs.localMode, "1"),
      FIELD(bbs.nodeNumber, "1"),
      FIELD(bbs.displayOn, "-1"),
      FIELD(bbs.logonTimeText, "22:45"),
      FIELD(bbs.logonMinute, "1365"),
      FIELD(bbs.lastCallDate, "031796"),
      FIELD(bbs.connectSpeedText, "LOCAL"),
      FIELD(bbs.portSpeedText, "LOCAL"),
      FIELD(bbs.ansiDetected, "-1"),
      FIELD(bbs.graphicsOn, "-1"),
      FIELD(bbs.timeAdjust, "0"),
      FIELD(startup.crlfText, "\r\n"),
      FIELD(startup.escText, "\x1b"),
      FIELD(startup.spaceText, " "),
      FIELD(startup.doorStartMinute, "1365"),
      FIELD(run.lastActivitySecs, std::to_string(22 * 3600 + 45 * 60 + 10)),
      FIELD(run.carrierLost, "0"),
  });
}

// The paths in some rows hold the letters of a switch. A plain substring search would take
// usr/local/etc for a local run and home/fdoors for FOSSIL mode, so a match has to be a whole
// word, in either case of letters.
TEST(StartupTest, LocalAndFdCountOnlyAsWordsOfTheirOwn) {
  const struct {
    const char* name;
    std::string configDir;  // under the visit's directory
    std::string tail;       // after the configuration file's path
    int local;
    int fossil;
  } cases[] = {
      {"plain caller run", "node1", "", 0, 0},
      {"LOCAL word", "node1", " LOCAL", 1, 0},
      {"local in any case", "node1", " local", 1, 0},
      {"/usr/local path", "usr/local/etc", "", 0, 0},
      {"LOCAL inside a name", "localdoor", "", 0, 0},
      {"/FD word", "node1", " /FD", 0, 1},
      {"/fd in lower case", "node1", " /fd", 0, 1},
      {"/fdoors directory", "home/fdoors", "", 0, 0},
      {"/FD glued to a word", "node1", " /FDX", 0, 0},
  };
  for (const auto& c : cases) {
    test::Visit visit;
    visit.WriteFile(c.configDir + "/DOOR.SYS", Fixture("doorsys/DOOR.SYS"));
    visit.WriteFile(c.configDir + "/door.cfg",
                    Config((visit.dir / c.configDir / "DOOR.SYS").string()));
    const std::string cfg = (visit.dir / c.configDir / "door.cfg").string();
    EXPECT_EQ(Start(visit, cfg + c.tail), -1) << c.name;
    EXPECT_EQ(session.bbs.localMode, c.local) << c.name;
    EXPECT_EQ(session.bbs.useFossil, c.fossil) << c.name;
    // A local run leaves the line closed, while a caller's run opens it once.
    EXPECT_EQ(visit.fake.lineImpl.opens, c.local ? 0 : 1) << c.name;
    // A LOCAL run fills in its own user and opens no line, so the drop file's name and the line
    // mode are checked for callers.
    if (!c.local) {
      EXPECT_EQ(session.bbs.userName, "John Doe") << c.name;
      EXPECT_EQ(visit.fake.lineImpl.lastMode, c.fossil ? LineMode::Fossil : LineMode::Uart)
          << c.name;
    }
  }
}

TEST(StartupTest, CommandLineHasWordSplitsAtBlanks) {
  test::Visit visit;
  // Leading blanks, a tab, a run of spaces and a trailing blank, with mixed case in the words.
  session.startup.commandLine = "  door.cfg\t/fd   LoCaL ";
  EXPECT_TRUE(CommandLineHasWord("/FD"));
  EXPECT_TRUE(CommandLineHasWord("LOCAL"));
  EXPECT_TRUE(CommandLineHasWord("DOOR.CFG"));
  // DOOR is the beginning of door.cfg but not the whole word, so it does not match. The same holds
  // for /FD against /FD5 below.
  EXPECT_FALSE(CommandLineHasWord("DOOR"));
  session.startup.commandLine = "/usr/local/door.cfg /FD5";
  EXPECT_FALSE(CommandLineHasWord("LOCAL"));
  EXPECT_FALSE(CommandLineHasWord("/FD"));
  session.startup.commandLine = "";
  EXPECT_FALSE(CommandLineHasWord("LOCAL"));
}

// The number is read right after the first "/": "/5 /FD" gives 5, while "/FD /5" gives 0 because
// FD is no number. %IRQ% brings in the variable's value, which wins over a number in the line, so
// "/3 %irq%" with 9 gives 9, but it needs a "/" or "*" in the line to count. With "*" and no "/",
// digits at the start of the line are taken, so "12DOOR.CFG *" gives 12.
TEST(StartupTest, InterruptLineRules) {
  const struct {
    const char* line;
    const char* irqVariable;  // nullptr: not set
    int irq;
    int fossil;
  } cases[] = {
      {"DOOR.CFG /5 /FD LOCAL", nullptr, 5, 1},
      {"DOOR.CFG /FD /5 LOCAL", nullptr, 0, 1},
      {"DOOR.CFG /10 LOCAL", nullptr, 10, 0},
      {"DOOR.CFG * %IRQ% LOCAL", "7", 7, 0},
      {"DOOR.CFG /3 %irq% LOCAL", "9", 9, 0},
      {"DOOR.CFG * %IRQ% LOCAL", nullptr, 0, 0},
      {"DOOR.CFG %IRQ% LOCAL", "7", 0, 0},  // neither "/" nor "*"
      {"12DOOR.CFG * LOCAL", nullptr, 12, 0},
      {"DOOR.CFG * LOCAL", nullptr, 0, 0},
      {"DOOR.CFG LOCAL", nullptr, 0, 0},
      {"/tmp/DOOR.CFG /5 LOCAL", nullptr, 0, 0},  // the first "/" is the path's
  };
  // The lines contain the word LOCAL, so these runs need no files and open no port; the interrupt
  // number is worked out all the same.
  for (const auto& c : cases) {
    test::Visit visit;
    if (c.irqVariable != nullptr) visit.fake.env["IRQ"] = c.irqVariable;
    EXPECT_EQ(Start(visit, c.line), -1) << c.line;
    EXPECT_EQ(session.startup.irq, c.irq) << c.line;
    EXPECT_EQ(session.bbs.useFossil, c.fossil) << c.line;
  }
}

TEST(StartupTest, EnvironmentReferencesAreExpandedAtTheirFirstPlace) {
  test::Visit visit;
  const std::string dir = visit.dir.string();
  visit.fake.env["PCBDRIVE"] = dir;
  visit.fake.env["PCBDIR"] = "/node1";
  visit.WriteFile("node1/DOOR.SYS", Fixture("doorsys/DOOR.SYS"));
  // Two references side by side make up the directory, and the blanks around the path must go as
  // well, or the comparison with dir + "/node1/DOOR.SYS" fails.
  visit.WriteFile("DOOR.CFG", Config(" %PCBDRIVE%%PCBDIR%/DOOR.SYS "));
  EXPECT_EQ(Start(visit, "DOOR.CFG"), -1);
  EXPECT_EQ(session.startup.dropFilePath, dir + "/node1/DOOR.SYS");
  EXPECT_EQ(session.bbs.userName, "John Doe");
  EXPECT_EQ(session.bbs.dropFileKind, DropFileKind::DoorSys);

  // A second reference stays as written; references in any case; an unset one is empty.
  test::Visit second;
  second.fake.env["PCBDRIVE"] = "/bbs";
  second.fake.env["PCBDIR"] = "/pcb";
  second.fake.env["PCBNODE"] = "3";
  // Traced through: %pcbdrive% gives /bbs, the first %PCBDIR% gives /pcb and the second stays,
  // %PCBNODE% gives 3 and %WCNODEID% gives nothing, so n%PCBNODE%%WCNODEID% becomes n3.
  second.WriteFile("DOOR.CFG", Config("%pcbdrive%%PCBDIR%/%PCBDIR%/n%PCBNODE%%WCNODEID%/door.sys"));
  EXPECT_NE(Start(second, "DOOR.CFG"), -1);  // no such file: the reader's trap
  EXPECT_EQ(session.startup.dropFilePath, "/bbs/pcb/%PCBDIR%/n3/door.sys");
  // The kind is set from the name before the reader fails on the file, so it can be checked after
  // the trap.
  EXPECT_EQ(session.bbs.dropFileKind, DropFileKind::DoorSys);
}

TEST(StartupTest, DispatchByTheEndOfTheDropFileName) {
  // Where fileName and nameInCfg differ in case, start-up has to find the file on a case-sensitive
  // file system too. PCBDOOR.SYS is taken for a DOOR.SYS by its end, and XDORINFO.TXT for a
  // DORINFO file in spite of the X and the extension. The TRIBBS.SYS row expects a blank at the
  // end of the user name, so that reader's text must not be trimmed.
  const struct {
    const char* fileName;   // as the BBS wrote it
    const char* nameInCfg;  // as the configuration names it
    const char* fixture;
    DropFileKind kind;
    const char* userName;
    const char* firstName;
  } cases[] = {
      {"DOOR.SYS", "DOOR.SYS", "doorsys/DOOR.SYS", DropFileKind::DoorSys, "John Doe", "John"},
      {"door.sys", "DOOR.SYS", "doorsys/DOOR.SYS", DropFileKind::DoorSys, "John Doe", "John"},
      {"DOOR.SYS", "door.sys", "doorsys/DOOR.SYS", DropFileKind::DoorSys, "John Doe", "John"},
      {"PCBDOOR.SYS", "PCBDOOR.SYS", "doorsys/DOOR.SYS", DropFileKind::DoorSys, "John Doe", "John"},
      {"CALLINFO.BBS", "CALLINFO.BBS", "callinfo/CALLINFO.BBS", DropFileKind::CallInfoBbs,
       "Jim Harrer", "Jim"},
      {"DORINFO1.DEF", "DORINFO1.DEF", "dorinfo/DORINFO1.DEF", DropFileKind::DorInfoDef, "JOHN DOE",
       "JOHN"},
      {"dorinfo1.def", "dorinfo1.def", "dorinfo/DORINFO1.DEF", DropFileKind::DorInfoDef, "JOHN DOE",
       "JOHN"},
      {"XDORINFO.TXT", "XDORINFO.TXT", "dorinfo/DORINFO1.DEF", DropFileKind::DorInfoDef, "JOHN DOE",
       "JOHN"},
      {"SFDOORS.DAT", "SFDOORS.DAT", "sfdoors/SFDOORS.DAT", DropFileKind::SfDoorsDat, "JOHN DOE",
       "JOHN"},
      {"GTUSER.BBS", "GTUSER.BBS", "gtuser/GTUSER.BBS", DropFileKind::GtUserBbs, "John Smith",
       "John"},
      {"TRIBBS.SYS", "tribbs.sys", "tribbs/TRIBBS.SYS", DropFileKind::TriBbsSys, "John Doe ",
       "John"},
  };
  for (const auto& c : cases) {
    test::Visit visit;
    // The file goes into a subdirectory, so the kind has to be found from a full path and not from
    // a bare name.
    visit.WriteFile(std::string("node/") + c.fileName, Fixture(c.fixture));
    visit.WriteFile("DOOR.CFG", Config((visit.dir / "node" / c.nameInCfg).string()));
    EXPECT_EQ(Start(visit, "DOOR.CFG"), -1) << c.fileName;
    EXPECT_EQ(session.bbs.dropFileKind, c.kind) << c.fileName;
    EXPECT_EQ(session.bbs.userName, c.userName) << c.fileName;
    EXPECT_EQ(session.bbs.firstName, c.firstName) << c.fileName;
    EXPECT_EQ(session.startup.bbsName, "Cherry BBS") << c.fileName;
  }
}

TEST(StartupTest, UserInfoDatIsReadAfterTheDoorSysBesideIt) {
  test::Visit visit;
  visit.WriteFile("wc/USERINFO.DAT", Fixture("userinfo/USERINFO.DAT"));
  visit.WriteFile("wc/door.sys", Fixture("userinfo/DOOR.SYS"));
  // The configuration uses lower case while the file on disk is USERINFO.DAT. The path kept in the
  // session must be the configured spelling.
  const std::string path = (visit.dir / "wc" / "userinfo.dat").string();
  visit.WriteFile("DOOR.CFG", Config(path));
  EXPECT_EQ(Start(visit, "DOOR.CFG"), -1);
  // Reading the DOOR.SYS beside it must not leave its own kind or path behind in the session.
  EXPECT_EQ(session.bbs.dropFileKind, DropFileKind::UserInfoDat);
  EXPECT_EQ(session.startup.dropFilePath, path);
  EXPECT_EQ(session.bbs.userName, "Jim Harrer");
  EXPECT_EQ(session.bbs.aliasName, "THEBOSS");
  EXPECT_EQ(session.bbs.city, "Springfield, IL");

  // Without its DOOR.SYS the run ends in the DOOR.SYS check.
  test::Visit lone;
  lone.WriteFile("wc/USERINFO.DAT", Fixture("userinfo/USERINFO.DAT"));
  lone.WriteFile("DOOR.CFG", Config((lone.dir / "wc" / "USERINFO.DAT").string()));
  EXPECT_NE(Start(lone, "DOOR.CFG"), -1);
  // The blanks on both sides keep the 30 from matching inside a longer number. It is the place
  // also logged when a DOOR.SYS is not a regular file, so the fault belongs to that reader.
  EXPECT_NE(lone.ReadFile("JAMBWERK.ERR").find(" 30 "), std::string::npos);
}

TEST(StartupTest, ConfigurationNamesAndGtUserPortAndNode) {
  // The fifth configuration line is the port and the sixth the node. A missing value and one below
  // 1 both end as 1: "0" and "-2" give port 1 and node 1, while commPortText keeps the "0" as it
  // was written.
  const struct {
    std::vector<std::string> extra;
    const char* portText;
    int port;
    int node;
  } cases[] = {
      {{}, "", 1, 1},
      {{"3"}, "3", 3, 1},
      {{"3", "4"}, "3", 3, 4},
      {{"0", "-2"}, "0", 1, 1},
  };
  for (const auto& c : cases) {
    test::Visit visit;
    visit.fake.clockImpl.Set({1996, 3, 17}, 10, 10, 0);
    visit.WriteFile("GTUSER.BBS", Fixture("gtuser/GTUSER.BBS"));
    visit.WriteFile("DOOR.CFG", Config((visit.dir / "GTUSER.BBS").string(), c.extra));
    EXPECT_EQ(Start(visit, "DOOR.CFG"), -1);
    test::ExpectFields({
        FIELD(bbs.commPortText, c.portText),
        FIELD(bbs.commPort, std::to_string(c.port)),
        FIELD(bbs.nodeNumber, std::to_string(c.node)),
        FIELD(startup.bbsName, "Cherry BBS"),
        FIELD(bbs.sysopFirstName, "Jane"),
        FIELD(bbs.sysopLastName, "Sysop"),
        FIELD(bbs.sysopName, "Jane Sysop"),
        FIELD(startup.configFileName, "DOOR.CFG"),
        FIELD(bbs.minutesLeftAtStart, "35"),
    });
  }
}

TEST(StartupTest, ADropFileThatSaysLocalMakesALocalRun) {
  test::Visit visit;
  visit.WriteFile("DOOR.SYS", Fixture("doorsys_padded/DOOR.SYS"));
  visit.WriteFile("DOOR.CFG", Config((visit.dir / "DOOR.SYS").string()));
  // The command line has no LOCAL word, so the drop file alone makes this run local and keeps the
  // line closed.
  EXPECT_EQ(Start(visit, "DOOR.CFG"), -1);
  EXPECT_EQ(session.bbs.localMode, 1);
  EXPECT_EQ(visit.fake.lineImpl.opens, 0);
}

// With /FD the standard streams are the caller's line whatever the drop file says: a
// "local" session is a caller there, never the sysop's console.
TEST(StartupTest, ADropFileThatSaysLocalIsStillACallerOnTheStreams) {
  // SOCKET= counts as a given line just as /FD does, and the fake line sees Fossil mode for both.
  for (const char* line : {"DOOR.CFG /FD", "DOOR.CFG SOCKET=7"}) {
    SCOPED_TRACE(line);
    test::Visit visit;
    visit.WriteFile("DOOR.SYS", Fixture("doorsys_padded/DOOR.SYS"));
    visit.WriteFile("DOOR.CFG", Config((visit.dir / "DOOR.SYS").string()));
    EXPECT_EQ(Start(visit, line), -1);
    EXPECT_EQ(session.bbs.localMode, 0);
    EXPECT_EQ(visit.fake.lineImpl.opens, 1);
    EXPECT_TRUE(visit.fake.lineImpl.open);
    EXPECT_EQ(visit.fake.lineImpl.lastMode, LineMode::Fossil);
    EXPECT_EQ(session.bbs.connectSpeedText, "LOCAL");  // handed back to the BBS as it was
  }
}

TEST(StartupTest, NoConfigurationFileNamed) {
  // A line of blanks holds no word, so it has to end in the same way as an empty one.
  for (const char* line : {"", "   "}) {
    test::Visit visit;
    // Capturing around the run alone keeps other output out of the text that is checked.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Start(visit, line), 1);
    const std::string errors = testing::internal::GetCapturedStderr();
    // Nineteen blanks put the first letter in column 20.
    EXPECT_EQ(visit.LocalLine(20),
              std::string(19, ' ') + "No Configuration file has been specified!");
    EXPECT_EQ(visit.LocalCell(8, 20).ch, '#');  // the top of the E of the banner
    EXPECT_NE(errors.find("No Configuration file has been specified!"), std::string::npos);
    EXPECT_EQ(visit.fake.lineImpl.opens, 0);
    // One line for it in the log, as for every start-up that cannot go on.
    EXPECT_EQ(visit.ReadFile("JAMBWERK.ERR").rfind("Jambwerk: ERROR #  64  in Line 0  ON ", 0), 0u)
        << visit.ReadFile("JAMBWERK.ERR");
  }
}

TEST(StartupTest, ADropFileOfNoKnownKind) {
  test::Visit visit;
  // The name shares its .BBS ending with CALLINFO.BBS and GTUSER.BBS, so the extension alone must
  // not pick a reader. The file is not created, as the run ends on the name before a read.
  visit.WriteFile("DOOR.CFG", Config("/bbs/node1/EXITINFO.BBS"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(Start(visit, "DOOR.CFG"), 1);
  const std::string errors = testing::internal::GetCapturedStderr();
  const char* lines[] = {
      "Configuration error!  You must specify the path to one of the following:",
      "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,",
      "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS, or TRIBBS.SYS.",
  };
  const std::string shown = LocalText(visit);
  for (const char* l : lines) {
    EXPECT_NE(shown.find(std::string(l) + "\n"), std::string::npos) << l;
    EXPECT_NE(errors.find(l), std::string::npos) << l;
  }
  EXPECT_GE(visit.localScreen().BellCount(), 1);
  // All on one line of standard error, with the name that matched no rule.
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_NE(errors.find("/bbs/node1/EXITINFO.BBS"), std::string::npos) << errors;
  EXPECT_EQ(visit.ReadFile("JAMBWERK.ERR").rfind("Jambwerk: ERROR #  64  in Line 0  ON ", 0), 0u)
      << visit.ReadFile("JAMBWERK.ERR");
}

TEST(StartupTest, MissingOrShortConfigurationFileEndsInTheTrap) {
  // The log tells the two faults apart: 53 when there is no file, 62 when it ends before the
  // fourth line, which includes an empty one.
  const struct {
    const char* name;
    const char* content;  // nullptr: no file
    const char* code;
  } cases[] = {
      {"missing", nullptr, " 53 "},
      {"three lines", "/bbs/DOOR.SYS\r\nBBS\r\nJane\r\n", " 62 "},
      {"empty", "", " 62 "},
  };
  for (const auto& c : cases) {
    test::Visit visit;
    if (c.content != nullptr) visit.WriteFile("DOOR.CFG", c.content);
    EXPECT_NE(Start(visit, "DOOR.CFG"), -1) << c.name;
    EXPECT_NE(visit.ReadFile("JAMBWERK.ERR").find(c.code), std::string::npos) << c.name;
    EXPECT_EQ(visit.fake.lineImpl.opens, 0) << c.name;
  }
  // Four lines, the last without its line end, are enough.
  test::Visit visit;
  visit.WriteFile("DOOR.SYS", Fixture("doorsys/DOOR.SYS"));
  // These lines end in LF without CR, and the command line below asks for door.cfg although the
  // file is DOOR.CFG; start-up has to accept both.
  visit.WriteFile("DOOR.CFG", (visit.dir / "DOOR.SYS").string() + "\nBBS\nJane\nSysop");
  EXPECT_EQ(Start(visit, "door.cfg"), -1);
  EXPECT_EQ(session.bbs.sysopName, "Jane Sysop");
}

TEST(StartupTest, AMissingDropFileIsTheReadersCheck) {
  test::Visit visit;
  visit.WriteFile("DOOR.CFG", Config((visit.dir / "CALLINFO.BBS").string()));
  EXPECT_NE(Start(visit, "DOOR.CFG"), -1);
  const std::string log = visit.ReadFile("JAMBWERK.ERR");
  // The code is the same 53 as for a missing configuration file, so the place is checked too: 20
  // here, against the 30 looked for when DOOR.SYS is at fault.
  EXPECT_NE(log.find(" 53 "), std::string::npos);
  EXPECT_NE(log.find(" 20 "), std::string::npos);
}

TEST(StartupTest, ATooLargeNumberInTheDropFileIsTheOverflowTrap) {
  test::Visit visit;
  // Thirty nines are too large even for a 64-bit integer, so the reader has to trap and not wrap
  // or cut the value. The three lines before it let the reading get that far.
  visit.WriteFile("TRIBBS.SYS", "1\r\nA B\r\nC\r\n" + std::string(30, '9') + "\r\n");
  visit.WriteFile("DOOR.CFG", Config((visit.dir / "TRIBBS.SYS").string()));
  EXPECT_NE(Start(visit, "DOOR.CFG"), -1);
  const std::string log = visit.ReadFile("JAMBWERK.ERR");
  EXPECT_NE(log.find(" 6 "), std::string::npos);
  EXPECT_NE(log.find(" 73 "), std::string::npos);
}

// The fake platform with a line whose FOSSIL open gets no answer from a driver.
class SilentFossilLine : public test::FakeLine {
 public:
  bool Open(int port, LineMode mode, int irq, std::int16_t& status) override {
    // The base class still does the opening, so the line counts as open when the test looks at it
    // afterwards.
    FakeLine::Open(port, mode, irq, status);
    // Returning true with status 0 means the port opened but no driver answered; the test takes
    // 6484 as the status of an answer.
    status = 0;
    return true;
  }
};

// Passes calls on to the fake platform except for line(), so the clock, the console and the
// environment stay those of the visit and can be checked there. It borrows both objects, which
// must live for as long as it is installed.
class PlatformWithLine : public Platform {
 public:
  PlatformWithLine(test::FakePlatform& base, SerialLine& line) : base_(base), line_(line) {}
  Clock& clock() override { return base_.clock(); }
  LocalKeyboard& keyboard() override { return base_.keyboard(); }
  SerialLine& line() override { return line_; }
  LocalConsole& console() override { return base_.console(); }
  void WaitForInput(int ms) override { base_.WaitForInput(ms); }
  std::optional<std::string> GetEnv(const std::string& name) override { return base_.GetEnv(name); }
  int RunShell() override { return base_.RunShell(); }

 private:
  test::FakePlatform& base_;
  SerialLine& line_;
};

TEST(StartupTest, AFossilDriverThatDoesNotAnswerIsNotedAndTheRunGoesOn) {
  test::Visit visit;
  visit.WriteFile("DOOR.SYS", Fixture("doorsys/DOOR.SYS"));
  visit.WriteFile("DOOR.CFG", Config((visit.dir / "DOOR.SYS").string()));
  SilentFossilLine line;
  PlatformWithLine platform(visit.fake, line);
  InstallPlatform(&platform);
  // The wait is measured on the visit's clock, which the replacement platform hands out as well.
  const std::int64_t before = visit.fake.clockImpl.MonotonicMs();
  EXPECT_EQ(Start(visit, "DOOR.CFG /FD"), -1);
  // The visit's platform goes back before platform and line leave scope, or the installed pointer
  // would outlive them.
  InstallPlatform(&visit.fake);
  // A tick lasts about 55 ms, so 4900 leaves nearly two ticks of room for a wait that begins
  // between ticks.
  EXPECT_GE(visit.fake.clockImpl.MonotonicMs() - before, 4900);  // 5 s of 18.2 Hz ticks
  EXPECT_NE(session.startup.portStatus, 6484);
  EXPECT_TRUE(line.open);
  EXPECT_NE(visit.LocalLine(10).find("Fossil driver not initialized!"), std::string::npos);
}

// On the standard streams or a socket the drop file's port means nothing: the caller is on
// the line the BBS gave. Without one, a remote caller on no port is a failed start-up.
TEST(StartupTest, ARemoteCallerIsServedOnTheLineGivenWhateverThePortSays) {
  std::string sfPortZero = Fixture("sfdoors/SFDOORS.DAT");
  // The pattern is 9 characters long, and the 45 after the 2 ties the match to the port's line. If
  // the fixture changes and the pattern is gone, find gives npos and replace throws, so the test
  // stops here and does not run on unchanged bytes.
  sfPortZero.replace(sfPortZero.find("\r\n2\r\n45\r\n"), 9, "\r\n0\r\n45\r\n");
  std::string tribbsPort99 = Fixture("tribbs/TRIBBS.SYS");
  // These 11 characters span three lines: the 2 stays as an anchor, the port goes from 1 to 99 and
  // the 0 after it becomes 57600.
  tribbsPort99.replace(tribbsPort99.find("\r\n2\r\n1\r\n0\r\n"), 11, "\r\n2\r\n99\r\n57600\r\n");
  const struct {
    const char* name;
    const char* dropName;
    std::string bytes;
    std::string words;
    int status;  // -1: start-up went through
    bool fossil;
  } cases[] = {
      {"port 0, no line named", "SFDOORS.DAT", sfPortZero, "", 1, false},
      {"port 0 with /FD", "SFDOORS.DAT", sfPortZero, " /FD", -1, true},
      {"port 0 with SOCKET=", "SFDOORS.DAT", sfPortZero, " SOCKET=9", -1, true},
      {"any port with /FD", "TRIBBS.SYS", tribbsPort99, " /fd", -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Visit visit;
    visit.WriteFile(c.dropName, c.bytes);
    visit.WriteFile("DOOR.CFG", Config((visit.dir / c.dropName).string()));
    EXPECT_EQ(Start(visit, "DOOR.CFG" + c.words), c.status);
    // The failed start-up ends with localMode at 1 although the caller is remote, so the expected
    // value follows the outcome.
    EXPECT_EQ(session.bbs.localMode, c.status == -1 ? 0 : 1);
    EXPECT_EQ(visit.fake.lineImpl.opens, c.fossil ? 1 : 0);
    // A speed of LOCAL would mean that the drop file itself had been taken for a local session,
    // which would make these cases prove nothing.
    EXPECT_NE(session.bbs.connectSpeedText, "LOCAL");
    if (c.fossil) {
      EXPECT_EQ(visit.fake.lineImpl.lastMode, LineMode::Fossil);
      EXPECT_TRUE(visit.fake.lineImpl.open);
    } else {
      // The failure shows in two places, code 68 in the log and the words on the local screen, and
      // the line has not been opened.
      EXPECT_NE(visit.ReadFile("JAMBWERK.ERR").find(" 68 "), std::string::npos);
      EXPECT_NE(LocalText(visit).find("Device unavailable"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace ct
