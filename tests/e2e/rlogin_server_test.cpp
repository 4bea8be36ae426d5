// SPDX-License-Identifier: MIT
// The door server end to end: `cherrytumbler --rlogin BOARDS` started per connection by
// systemd-socket-activate (on standard input with --inetd, and as descriptor 3 by the
// LISTEN_FDS protocol), reached by scripted RFC 1282 callers and by a real rlogin client.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/record_checks.h"
#include "platform/cp437.h"
#include "platform/screen_model.h"
#include "support/pty_process.h"
#include "support/rlogin_caller.h"

namespace ct::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// SetUp skips the test when this program cannot be executed. The path is absolute because
// Activator passes it to execve, which does not search PATH.
constexpr const char* kActivator = "/usr/bin/systemd-socket-activate";
constexpr const char* kRloginClient = "/usr/bin/rsh-redone-rlogin";
// The refusal: rlogin's error byte, then the line an rcmd(3)-based client prints after it.
const std::string kRefusal =
    "\x01"
    "Access denied.\r\n";
// Upper bound on a wait, not a delay: the loops that use it stop as soon as the awaited state
// shows, so a generous value costs time only when a test is about to fail.
constexpr int kWaitMs = 15000;
constexpr const char* kNodeLockName = "RLOGIN.LCK";
// A board line gives the tag, the secret, the minutes, the character set and the name. The "-" of
// OPEN stands where a secret would: its callers are admitted with whatever the other user field
// holds. The 64 nodes leave room for the fifty simultaneous callers below. Changing a tag, secret
// or name here means changing the handshakes and expected texts too.
constexpr const char* kBoards =
    "# the boards of the test\n"
    "nodes 64\n"
    "board ABC s3cret 60 CP437 Alpha BBS\n"
    "board DEF d3f 60 CP437 Delta Board\n"
    "board OPEN - 30 UTF8 Open Board\n";

std::int64_t NowMs() {
  // The monotonic clock keeps deadlines and measured spans right when the system's wall clock is
  // set during a run. The values mean something only as differences.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string Handshake(const std::string& client, const std::string& server,
                      const std::string& terminal = "ansi/38400") {
  // The s suffix is essential: as a plain literal "\0" would convert to an empty string and the
  // separators would vanish. Handshake("s3cret", "[ABC]Bob") gives 1 + 6 + 1 + 8 + 1 + 10 + 1 = 28
  // bytes, the last of them the NUL that completes it.
  return "\0"s + client + "\0"s + server + "\0"s + terminal + "\0"s;
}

std::string ReadFile(const fs::path& path) {
  // A file that cannot be opened reads as an empty string instead of failing. The journal polling
  // relies on this, since it may start before the child has created the file.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// systemd-socket-activate listening on a loopback port, starting the server once per
// connection; its lines and the server's go to one journal file. Everything it started is
// killed at the end.
class Activator {
 public:
  Activator(const fs::path& dir, bool inetd, const std::string& boards = "BOARDS")
      : journal_(dir / "journal.txt"), port_(FreeLoopbackPort()) {
    std::vector<std::string> args{kActivator, "-l", "127.0.0.1:" + std::to_string(port_),
                                  "--accept"};
    if (inetd) args.push_back("--inetd");
    // An -E with a bare name makes the activator hand its own value of that variable on to the
    // servers. The values therefore have to be in the envp built in the child below; leaving one
    // out there would lose it for the servers too.
    for (const char* name : {"CHERRY_MONITOR_DIR", "LC_ALL"})
      args.push_back("-E" + std::string(name));
    args.insert(args.end(), {CHERRY_BINARY, "--rlogin", boards});
    const std::string work = dir.string();
    const std::string monitor = "CHERRY_MONITOR_DIR=" + (dir / "monitor").string();
    pid_ = fork();
    if (pid_ == 0) {
      // Parent and child both set the group, because either may run first after fork. Whichever
      // call comes first, the group exists before the constructor returns, and the destructor can
      // signal it as a whole.
      setpgid(0, 0);
      // Close-on-exec applies to the original descriptors; the dup2 copies on 0 to 2 do not
      // inherit it. The activator thus starts with just those three from here, and its servers
      // inherit the journal as standard error.
      const int log = open(journal_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
      const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
      if (log < 0 || null < 0 || chdir(work.c_str()) != 0) _exit(125);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(log, STDERR_FILENO);
      // The pointers refer to the strings in args, so args must stay unchanged until execve. The
      // closing null pointer is what marks the end of the list for it.
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      std::string path = "PATH=/usr/bin:/bin", lc = "LC_ALL=C", mon = monitor;
      char* envp[] = {path.data(), lc.data(), mon.data(), nullptr};
      execve(kActivator, argv.data(), envp);
      _exit(127);
    }
    setpgid(pid_, pid_);
    // Waits until the port accepts connections, so that a caller made right after the constructor
    // is not turned away. After 5 seconds it returns regardless; a failed start then shows as a
    // connection failure in RloginCall.
    const std::int64_t end = NowMs() + 5000;
    while (NowMs() < end && Journal().find("Listening on") == std::string::npos) usleep(10000);
  }
  ~Activator() {
    // The negative number addresses the process group, which takes in servers still in the middle
    // of a call. An Activator is a local of the test body, so this runs before TearDown deletes
    // the directory they work in.
    kill(-pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  // A copy would signal and reap the same processes a second time when it was destroyed.
  Activator(const Activator&) = delete;
  Activator& operator=(const Activator&) = delete;

  int port() const { return port_; }
  std::string Journal() const { return ReadFile(journal_); }
  // Until the journal holds text, or timeoutMs pass (the server writes it as it ends).
  bool WaitForJournal(const std::string& text, int timeoutMs = kWaitMs) const {
    // The search covers the journal from its beginning, so a line left by an earlier connection
    // satisfies it as well. Wait for a text that is specific to the caller in question. The file
    // is read before the deadline is checked, so even a timeout of 0 looks once.
    const std::int64_t end = NowMs() + timeoutMs;
    while (Journal().find(text) == std::string::npos) {
      if (NowMs() >= end) return false;
      usleep(20000);
    }
    return true;
  }
  // How many servers have ended (the activator says so of each child).
  int Ended() const {
    const std::string text = Journal();
    int count = 0;
    for (std::size_t at = text.find(" died with code "); at != std::string::npos;
         at = text.find(" died with code ", at + 1)) {
      ++count;
    }
    return count;
  }

 private:
  fs::path journal_;
  int port_;
  pid_t pid_ = -1;
};

// The scripted caller, failing the test when it cannot connect.
class RloginCall : public RloginCaller {
 public:
  explicit RloginCall(int port, bool utf8 = false) : RloginCaller(port, utf8) {
    // ADD_FAILURE records the failure without returning; the ASSERT macros contain a return and
    // cannot be used in a constructor. The test goes on and stops at its first asserted wait.
    if (!connected()) ADD_FAILURE() << "cannot connect to port " << port;
  }
};

// The turn shown on the machine screen: "n of m".
int ShownTurn(const ScreenModel& screen) {
  // atoi stops at the first character that is no digit, so "2 of 30" gives 2. Text that does not
  // start with a number, as on other screens, gives 0, which matches no turn a test waits for.
  return std::atoi(screen.Text(20, 24, 8).c_str());
}

// Title, menu, `pulls` bets of 100, quit, goodbye: the caller's whole visit.
void PlayWholeGame(RloginCall& call, int pulls, const std::string& board) {
  // The handshake must have been sent before this is called. An ASSERT that fails in here leaves
  // this helper but not the test that called it, whose later checks still run.
  ASSERT_TRUE(call.WaitForPrompt("Press (ENTER) to Continue")) << call.Dump();
  // A NUL is rlogin's sign of acceptance, whereas kRefusal starts with \x01. The s suffix is
  // needed to compare with one NUL byte and not with an empty string.
  EXPECT_EQ(call.received().substr(0, 1), "\0"s) << "the handshake's answer comes first";
  call.Send("\r");
  ASSERT_TRUE(call.WaitForPrompt("M a i n  M e n u")) << call.Dump();
  call.Send("P");
  ASSERT_TRUE(call.WaitForPrompt("Place Your Bet:")) << call.Dump();
  for (int pull = 1; pull <= pulls; ++pull) {
    call.Send("100\r");
    // The machine screen opens on turn 1 and a finished pull moves it on by one, so after pull 2
    // it has to show 3. The counter can change while output is still arriving, hence the separate
    // wait for quiet before the next input.
    const std::int64_t end = NowMs() + kWaitMs;
    while (ShownTurn(call.screen()) != pull + 1 && NowMs() < end) call.Pump(200);
    ASSERT_EQ(ShownTurn(call.screen()), pull + 1) << call.Dump();
    ASSERT_TRUE(call.WaitForQuiet());
  }
  call.Send("Q\r");
  ASSERT_TRUE(call.WaitForPrompt("Thank you for playing!")) << call.Dump();
  call.Send("\r");
  ASSERT_TRUE(call.WaitClosed()) << call.Dump();
  // Checked after the connection has closed: the screen model keeps the last picture, and the
  // board's name in it proves that the tag led to the right board line.
  EXPECT_TRUE(call.Shows("Please wait while " + board + " reloads.")) << call.Dump();
}

// The nodes the journal says callers whose player name ends in `player` were admitted on.
std::vector<int> NodesOf(const std::string& journal, const std::string& player) {
  std::vector<int> nodes;
  // The match is on the end of the name, so "@ABC" collects the callers of a whole board and
  // "One@ABC" a single one. From "Bob Smith@ABC on node 1" atoi reads the 1 that follows the
  // matched text. Nodes come in journal order, and repeated visits give repeated entries.
  const std::string said = player + " on node ";
  for (std::size_t at = journal.find(said); at != std::string::npos;
       at = journal.find(said, at + 1)) {
    nodes.push_back(std::atoi(journal.c_str() + at + said.size()));
  }
  return nodes;
}

std::vector<std::string> PlayerNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const PlayerRow& row : ReadPlayers(dir / "data" / "PLAYERS.DAT")) {
    // Removes the trailing blanks of the stored name: in "Sam@ABC" followed by spaces the last
    // other character is at 6, so 7 are kept. For an all-blank name find_last_not_of gives npos,
    // npos + 1 wraps to 0, and the result is empty.
    names.push_back(row.name.substr(0, row.name.find_last_not_of(' ') + 1));
  }
  return names;
}

// Gives a test its own copy of the demo directory, in which the server runs and keeps its records,
// so tests share no players, nodes or boards file. WriteBoards must run before the connection that
// is to see the new text.
class RloginServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here also skips the test body, but TearDown still runs. It then finds dir empty and
    // has nothing to remove.
    if (access(kActivator, X_OK) != 0) GTEST_SKIP() << "no systemd-socket-activate";
    std::random_device rd;
    dir = fs::temp_directory_path() /
          ("cherry-rlogin-" + std::to_string(rd()) + std::to_string(rd()));
    fs::copy(CHERRY_DEMO_DIR, dir, fs::copy_options::recursive);
    WriteBoards(kBoards);
  }
  void TearDown() override {
    // With an error_code remove_all reports trouble instead of throwing, so a leftover file does
    // not turn a passed test into a failed one.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void WriteBoards(const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // the mode is set. The mode matters: the server rejects a boards file that other users may
    // read or write, which the bad-file test provokes.
    std::ofstream(dir / "BOARDS", std::ios::binary | std::ios::trunc) << text;
    fs::permissions(dir / "BOARDS", fs::perms::owner_read | fs::perms::owner_write);
  }
  fs::path dir;
};

TEST_F(RloginServer, AWholeGameOnStandardInputUnderInetdForm) {
  Activator server(dir, true);
  RloginCall call(server.port());
  // The tag is sent in lower case on purpose; the checks below expect the player under the board's
  // own spelling, "Bob Smith@ABC".
  call.Send(Handshake("s3cret", "[abc]Bob Smith"));
  PlayWholeGame(call, 2, "Alpha BBS");
  // The records are read only after the server process has ended, since the closing of the
  // connection alone does not show that its files are finished.
  ASSERT_TRUE(server.WaitForJournal("died with code 0")) << server.Journal();
  EXPECT_NE(server.Journal().find("Bob Smith@ABC on node 1"), std::string::npos)
      << server.Journal();
  EXPECT_EQ(PlayerNames(dir), std::vector<std::string>{"Bob Smith@ABC"});
  EXPECT_EQ(DataDirProblems(dir / "data"), "");
  // The bulletins show the player's board.
  EXPECT_NE(ReadFile(dir / "bulletins" / "HIGH15.ASC").find("Bob Smith@ABC"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "JAMBWERK.ERR")) << ReadFile(dir / "JAMBWERK.ERR");
}

TEST_F(RloginServer, AWholeGameOnDescriptorThreeWithTheSwappedFormAndUtf8) {
  Activator server(dir, false);
  RloginCall call(server.port(), true);
  // The tag and name stand in the client-user field here, and "anything" takes the other place,
  // which OPEN accepts. The two UTF-8 bytes C3 BC of the name become the single CP437 byte 81 in
  // the player record.
  call.Send(Handshake("[OPEN]J\xc3\xbcrgen", "anything", "xtrn=SLOTS"));
  PlayWholeGame(call, 1, "Open Board");
  // The UTF-8 board's caller gets the frames in UTF-8, and the name stands in CP437.
  EXPECT_NE(call.received().find("\u250c\u2500\u2500"), std::string::npos);
  EXPECT_EQ(PlayerNames(dir), std::vector<std::string>{"J\x81rgen@OPEN"});
  EXPECT_NE(server.Journal().find("(client-user and server-user swapped)"), std::string::npos);
}

TEST_F(RloginServer, OneNameFromTwoBoardsIsTwoPlayersAndEachKeepsTheirOwn) {
  Activator server(dir, true);
  {
    RloginCall call(server.port());
    call.Send(Handshake("s3cret", "[ABC]Sam"));
    PlayWholeGame(call, 1, "Alpha BBS");
  }
  {
    RloginCall call(server.port());
    call.Send(Handshake("d3f", "[DEF]Sam"));
    PlayWholeGame(call, 1, "Delta Board");
  }
  {
    // Sam of board ABC again, the tag in another case: the same player, who played today.
    RloginCall call(server.port());
    call.Send(Handshake("s3cret", "[abc]Sam"));
    ASSERT_TRUE(call.WaitForPrompt("Press (ENTER) to Continue")) << call.Dump();
    call.Send("\r");
    ASSERT_TRUE(call.WaitForPrompt("M a i n  M e n u")) << call.Dump();
    call.Send("P");
    // The menu still appears for a player who has had the day's game; the refusal comes on
    // choosing to play. This is what shows that the third caller was matched with the first one's
    // record.
    ASSERT_TRUE(call.WaitForText("once a day")) << call.Dump();
  }
  // Two records after three visits. The extra parentheses keep the preprocessor from taking the
  // comma inside the braces as a separator of macro arguments.
  EXPECT_EQ(PlayerNames(dir), (std::vector<std::string>{"Sam@ABC", "Sam@DEF"}));
  const std::string bulletin = ReadFile(dir / "bulletins" / "HIGH15.ASC");
  EXPECT_NE(bulletin.find("Sam@ABC"), std::string::npos);
  EXPECT_NE(bulletin.find("Sam@DEF"), std::string::npos);
}

// Admitted from a handshake in one-byte pieces; the caller's line then carries no sysop keys,
// whatever the handshake or the caller's terminal sends (F8 would dump, F10 chat, Up give time).
TEST_F(RloginServer, AHandshakeInOneBytePiecesIsAdmittedAndItsLineHasNoSysopKeys) {
  Activator server(dir, false);
  RloginCall call(server.port());
  for (const char c : Handshake("s3cret", "[ABC]Piece")) {
    call.Send(std::string(1, c));
    // The pause makes it likely that the pieces arrive in separate reads. At 5 ms for each of the
    // 30 bytes the handshake takes about 150 ms, far below the ten seconds the server allows.
    usleep(5000);
  }
  ASSERT_TRUE(call.WaitForPrompt("Press (ENTER) to Continue")) << call.Dump();
  call.Send("\r");
  ASSERT_TRUE(call.WaitForPrompt("M a i n  M e n u")) << call.Dump();
  call.Send("\x1b[19~\x1b[21~\x1b[A\0\x42\0\x44");
  // Leaves time for a reaction to reach the screen; checked at once, the absence of a chat or a
  // hang-up would prove nothing.
  ASSERT_TRUE(call.WaitForQuiet(600));
  EXPECT_FALSE(call.closed()) << "the caller's F8 dumped the caller";
  EXPECT_TRUE(call.Shows("M a i n  M e n u")) << call.Dump();
  EXPECT_FALSE(call.Shows("Chat")) << call.Dump();
}

// Each refusal: "Access denied." and nothing more, the connection closed, nothing written to
// the records, and the reason in the journal without the secret.
TEST_F(RloginServer, RefusedCallersGetOneLineAndTheJournalTheReason) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  // The leading NUL gets it past the check of the first byte, so the 1,048,576 bytes after it run
  // into the length limit and not into the "does not start with NUL" case.
  const std::string huge = "\0"s + std::string(1 << 20, 'x');
  const Case cases[] = {
      {"wrong secret", Handshake("s3cre7", "[ABC]Bob"), "wrong secret for board ABC"},
      {"unknown tag", Handshake("s3cret", "[XYZ]Bob"), "unknown board tag XYZ"},
      {"empty name", Handshake("s3cret", "[ABC]"), "an empty name from board ABC"},
      {"no tag", Handshake("s3cret", "Bob"), "no [TAG]name in the handshake"},
      {"a megabyte", huge, "the handshake runs past 1024 bytes"},
      {"not rlogin", "GET / HTTP/1.0\r\n\r\n", "the handshake does not start with NUL"},
  };
  Activator server(dir, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RloginCall call(server.port());
    call.Send(c.bytes);
    // Five seconds is half the server's handshake limit, so a refusal that came only from that
    // timeout would fail here. The HTTP request has no NUL at all and must be refused without
    // waiting for one.
    ASSERT_TRUE(call.WaitClosed(5000)) << "still open";
    EXPECT_EQ(call.received(), kRefusal);
    EXPECT_TRUE(server.WaitForJournal(std::string("refused: ") + c.reason)) << server.Journal();
  }
  EXPECT_FALSE(fs::exists(dir / "data" / "PLAYERS.DAT"));
  // Both the configured secret and the mistyped one must be absent, as a near miss in a log gives
  // away almost as much as the secret itself.
  EXPECT_EQ(server.Journal().find("s3cret"), std::string::npos) << server.Journal();
  EXPECT_EQ(server.Journal().find("s3cre7"), std::string::npos) << server.Journal();
  EXPECT_FALSE(fs::exists(dir / "JAMBWERK.ERR"));
}

TEST_F(RloginServer, AHandshakeThatNeverEndsAndACallerWhoSaysNothingAreClosedByTenSeconds) {
  Activator server(dir, false);
  RloginCall silent(server.port());
  RloginCall endless(server.port());
  const std::int64_t start = NowMs();
  // Short of the last NUL, a byte now and then, never more than the budget allows.
  const std::string part = Handshake("s3cret", "[ABC]Bob");
  // Sends 27 of the 28 bytes, holding back the NUL that would complete the terminal field. The "x"
  // bytes that follow merely lengthen that field.
  endless.Send(part.substr(0, part.size() - 1));
  while (!endless.closed() && NowMs() - start < 14000) {
    // At about two bytes a second this adds fewer than 30 in 14 seconds, so the 1024-byte limit
    // stays out of reach. The steady trickle shows that new bytes do not restart the ten seconds.
    endless.Send("x");
    endless.Pump(500);
  }
  ASSERT_TRUE(endless.WaitClosed(1000));
  ASSERT_TRUE(silent.WaitClosed(2000));
  const std::int64_t took = NowMs() - start;
  // The bounds sit around the ten-second limit with room for scheduling. The lower one allows for
  // start being taken after both connections were made, when the servers' time may already be
  // running.
  EXPECT_GE(took, 9000);
  EXPECT_LE(took, 13000);
  EXPECT_EQ(silent.received(), kRefusal);
  EXPECT_EQ(endless.received(), kRefusal);
  EXPECT_TRUE(server.WaitForJournal("refused: nothing came within 10 seconds"));
  EXPECT_TRUE(server.WaitForJournal("refused: the handshake was not complete within 10 seconds"));
}

TEST_F(RloginServer, WithAllNodesTakenTheNextCallerIsToldSo) {
  WriteBoards("nodes 2\nboard ABC s3cret 60 CP437 Alpha BBS\n");
  Activator server(dir, true);
  RloginCall first(server.port()), second(server.port());
  first.Send(Handshake("s3cret", "[ABC]One"));
  second.Send(Handshake("s3cret", "[ABC]Two"));
  // Both callers must hold their nodes before the third connects; otherwise the three would race
  // for two nodes and the one turned away would be a matter of chance.
  ASSERT_TRUE(first.WaitForText("Press (ENTER) to Continue")) << first.Dump();
  ASSERT_TRUE(second.WaitForText("Press (ENTER) to Continue")) << second.Dump();
  RloginCall third(server.port());
  third.Send(Handshake("s3cret", "[ABC]Three"));
  ASSERT_TRUE(third.WaitClosed(5000));
  // The answer starts with NUL, not with the error byte: this caller's handshake was accepted, and
  // the sentence is ordinary output after it.
  EXPECT_EQ(third.received(), "\0All nodes are busy. Try again later.\r\n"s);
  EXPECT_TRUE(server.WaitForJournal("Three@ABC: all 2 nodes are busy")) << server.Journal();
  // One leaves: the next caller gets that node.
  first.Send("\r");
  ASSERT_TRUE(first.WaitForPrompt("M a i n  M e n u"));
  first.Send("Q");
  ASSERT_TRUE(first.WaitForPrompt("Thank you for playing!"));
  first.Send("\r");
  ASSERT_TRUE(first.WaitClosed());
  ASSERT_TRUE(server.WaitForJournal("died with code 0"));
  RloginCall fourth(server.port());
  fourth.Send(Handshake("s3cret", "[ABC]Four"));
  ASSERT_TRUE(fourth.WaitForText("Press (ENTER) to Continue")) << fourth.Dump();
  const std::string journal = server.Journal();
  // The first two callers may be admitted in either order, so the node that comes free can be 1 or
  // 2. It is taken from the journal and compared, not assumed.
  const std::vector<int> one = NodesOf(journal, "One@ABC");
  ASSERT_EQ(one.size(), 1U) << journal;
  EXPECT_EQ(NodesOf(journal, "Four@ABC"), one) << journal;
}

TEST_F(RloginServer, ABadBoardsFileEndsEveryConnectionWithTheLineInTheJournal) {
  WriteBoards("nodes 4\nboard ABC s3cret 0 CP437 Alpha BBS\n");
  Activator server(dir, true);
  RloginCall call(server.port());
  call.Send(Handshake("s3cret", "[ABC]Bob"));
  ASSERT_TRUE(call.WaitClosed(5000));
  EXPECT_EQ(call.received(), "");
  EXPECT_TRUE(server.WaitForJournal("died with code 1")) << server.Journal();
  EXPECT_NE(server.Journal().find("BOARDS file BOARDS line 2: the minutes"), std::string::npos)
      << server.Journal();
  WriteBoards(kBoards);
  // Has to follow WriteBoards, which resets the mode to owner-only. The same activator can be used
  // again because a new server is started per connection and reads the file as it now stands.
  fs::permissions(dir / "BOARDS", fs::perms::others_read, fs::perm_options::add);
  RloginCall again(server.port());
  again.Send(Handshake("s3cret", "[ABC]Bob"));
  ASSERT_TRUE(again.WaitClosed(5000));
  EXPECT_TRUE(server.WaitForJournal("other users may read or write it")) << server.Journal();
}

// Many callers at once, each stepped without blocking: distinct nodes, and every one of them
// in a sound ledger afterwards.
TEST_F(RloginServer, FiftyCallersAtOnceGetDistinctNodesAndAWholeLedger) {
  constexpr int kCallers = 50;
  Activator server(dir, true);
  struct Caller {
    std::unique_ptr<RloginCall> call;
    int stage = 0;  // 0 title, 1 menu, 2 bet, 3 pulled, 4 exit box, 5 gone
  };
  std::vector<Caller> callers(kCallers);
  // All fifty connect and send their handshakes before any is stepped, so they compete for nodes
  // at the same time. The loop below then drives them from one thread and must not block on a
  // single caller.
  for (std::size_t i = 0; i < kCallers; ++i) {
    callers[i].call = std::make_unique<RloginCall>(server.port());
    callers[i].call->Send(Handshake("s3cret", "[ABC]Caller " + std::to_string(i)));
  }
  const std::int64_t end = NowMs() + 90000;
  int done = 0;
  while (done < kCallers && NowMs() < end) {
    // Counted afresh each round, because a closed caller stays in the list and would otherwise be
    // added again. A caller cut off early counts as done too; the comparison of names after the
    // loop is what exposes a lost game.
    done = 0;
    for (Caller& c : callers) {
      RloginCall& call = *c.call;
      while (call.Pump(0)) {
      }
      // A prompt's text can be on the screen while the rest is still being drawn, so input is sent
      // only after 250 ms without output. The loop before it has drained what was ready.
      const bool waiting = call.QuietForMs() >= 250;
      switch (c.stage) {
        case 0:
          if (waiting && call.Shows("Press (ENTER) to Continue")) {
            call.Send("\r");
            c.stage = 1;
          }
          break;
        case 1:
          if (waiting && call.Shows("M a i n  M e n u")) {
            call.Send("P");
            c.stage = 2;
          }
          break;
        case 2:
          // The turn is checked besides the prompt so that the bet is placed on the opening state;
          // stage 3 then takes turn 2 as proof that the pull was played.
          if (waiting && call.Shows("Place Your Bet:") && ShownTurn(call.screen()) == 1) {
            call.Send("100\r");
            c.stage = 3;
          }
          break;
        case 3:
          if (waiting && ShownTurn(call.screen()) == 2) {
            call.Send("Q\r");
            c.stage = 4;
          }
          break;
        case 4:
          if (waiting && call.Shows("Thank you for playing!")) {
            call.Send("\r");
            c.stage = 5;
          }
          break;
        default:
          break;
      }
      if (call.closed()) ++done;
    }
    usleep(20000);
  }
  ASSERT_EQ(done, kCallers) << server.Journal();
  const std::string journal = server.Journal();
  const std::vector<int> taken = NodesOf(journal, "@ABC");
  const std::set<int> nodes(taken.begin(), taken.end());
  EXPECT_EQ(nodes.size(), static_cast<std::size_t>(kCallers)) << journal;
  // A set is ordered, so rbegin gives the highest node. Fifty distinct nodes with 50 as the
  // highest can only be 1 to 50, although 64 are configured.
  EXPECT_EQ(*nodes.rbegin(), kCallers) << "the lowest free nodes were taken";
  std::vector<std::string> names = PlayerNames(dir);
  // The ledger is in order of arrival in the file, which varies from run to run. Both lists are
  // sorted as text, where "Caller 10@ABC" comes before "Caller 2@ABC"; that does no harm as long
  // as both sides are treated alike.
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected;
  for (int i = 0; i < kCallers; ++i) expected.push_back("Caller " + std::to_string(i) + "@ABC");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  EXPECT_EQ(DataDirProblems(dir / "data"), "");
}

TEST_F(RloginServer, TheMonitorListsEveryCallerOfEveryBoard) {
  Activator server(dir, false);
  RloginCall alpha(server.port()), delta(server.port());
  alpha.Send(Handshake("s3cret", "[ABC]Mona"));
  delta.Send(Handshake("d3f", "[DEF]Dora"));
  ASSERT_TRUE(alpha.WaitForText("Press (ENTER) to Continue")) << alpha.Dump();
  ASSERT_TRUE(delta.WaitForText("Press (ENTER) to Continue")) << delta.Dump();
  // The monitor must be given the same directory the Activator gave its servers, or it would look
  // elsewhere. Standard error is merged in so that a failure message shows in the listing.
  const std::string command =
      "CHERRY_MONITOR_DIR=" + (dir / "monitor").string() + " " + CHERRY_BINARY + " --monitor 2>&1";
  FILE* monitor = popen(command.c_str(), "r");
  ASSERT_NE(monitor, nullptr);
  std::string listing;
  char buf[512];
  // Reads to the end of the output before pclose, which waits for the command to exit. A result of
  // 0 means a normal exit with status 0.
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, monitor)) > 0;) listing.append(buf, n);
  EXPECT_EQ(pclose(monitor), 0) << listing;
  EXPECT_NE(listing.find("Mona@ABC"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Dora@DEF"), std::string::npos) << listing;
}

// The server run without a connection it can serve: a clear line and status 1.
TEST_F(RloginServer, WithoutOneConnectedSocketItSaysWhyAndEndsWithStatusOne) {
  struct Case {
    const char* what;
    int listenFds;  // 0: none handed over; stdin is the socket (or not)
    bool listening;
    const char* says;
  };
  const Case cases[] = {
      {"no socket", 0, false, "standard input is no socket"},
      {"a listening socket", 0, true, "is a listening socket"},
      {"two descriptors", 2, false, "handed over 2 descriptors"},
      {"a listening descriptor 3", 1, true, "descriptor 3 from socket activation is a listening"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int listener = -1;
    if (c.listening) {
      listener = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      // The port is left at zero, so the kernel picks a free one. No one connects to it; the
      // socket merely has to be in the listening state.
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
      ASSERT_EQ(listen(listener, 1), 0);
    }
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const std::string work = dir.string();
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_RDWR);
      if (chdir(work.c_str()) != 0) _exit(125);
      dup2(c.listening && c.listenFds == 0 ? listener : null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      // Standard error has already been moved to its place, which matters because a pipe end may
      // hold number 3 or 4 and is overwritten here. The protocol counts descriptors from 3, so a
      // LISTEN_FDS of 2 announces 3 and 4.
      if (c.listenFds > 0) {
        dup2(c.listening ? listener : null, 3);
        dup2(null, 4);
        // The variable must name the process that receives the descriptors, so it is set in the
        // child; the process id stays the same across execl.
        setenv("LISTEN_PID", std::to_string(getpid()).c_str(), 1);
        setenv("LISTEN_FDS", std::to_string(c.listenFds).c_str(), 1);
      }
      execl(CHERRY_BINARY, CHERRY_BINARY, "--rlogin", "BOARDS", nullptr);
      _exit(127);
    }
    // Without this the parent would keep a write end open and the read loop below would not see
    // the end of the output.
    close(err[1]);
    if (listener >= 0) close(listener);
    std::string said;
    char buf[512];
    for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;)
      said.append(buf, static_cast<std::size_t>(n));
    close(err[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
  }
  // The cases ended before a node was claimed, so the lock file was not created.
  EXPECT_FALSE(fs::exists(dir / kNodeLockName));
}

// inetd hands the connection over as standard error too: the server's lines never go there.
TEST_F(RloginServer, WhenStandardErrorIsTheConnectionTheCallerSeesNoJournalLine) {
  for (const bool admitted : {false, true}) {
    SCOPED_TRACE(admitted ? "admitted" : "refused");
    int pair[2];
    // Close-on-exec removes the original pair from the server, which keeps only its copies on 0, 1
    // and 2. Once it ends, and the parent has closed its own pair[1], a read on pair[0] reports
    // the end of the stream.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    const std::string work = dir.string();
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(work.c_str()) != 0) _exit(125);
      for (int fd = 0; fd <= 2; ++fd) dup2(pair[1], fd);
      execl(CHERRY_BINARY, CHERRY_BINARY, "--rlogin", "BOARDS", nullptr);
      _exit(127);
    }
    close(pair[1]);
    const std::string handshake = Handshake(admitted ? "s3cret" : "wrong", "[ABC]Ines");
    ASSERT_EQ(write(pair[0], handshake.data(), handshake.size()),
              static_cast<ssize_t>(handshake.size()));
    std::string got;
    char buf[8192];
    const std::int64_t end = NowMs() + kWaitMs;
    // An admitted caller leaves the loop at the title prompt, a refused one when read returns 0
    // after the server has closed. The deadline covers a server that does neither.
    while (NowMs() < end && got.find("to Continue") == std::string::npos) {
      pollfd p{pair[0], POLLIN, 0};
      if (poll(&p, 1, 500) <= 0) continue;
      const ssize_t n = read(pair[0], buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
      // Stands in for a terminal: ESC[6n asks for the cursor position and ESC[1;1R answers row 1,
      // column 1. The query is four bytes long, so "position + 4 == size" holds only while it is
      // the last thing received, and later output does not trigger the answer again.
      if (got.find("\x1b[6n") != std::string::npos && got.find("\x1b[6n") + 4 == got.size()) {
        (void)!write(pair[0], "\x1b[1;1R", 6);
      }
    }
    // Hangs up on the admitted server, which would otherwise wait for a key at the title while
    // waitpid waits for it.
    close(pair[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (admitted) {
      EXPECT_NE(got.find("to Continue"), std::string::npos);
    } else {
      EXPECT_EQ(got, kRefusal);
    }
    EXPECT_EQ(got.find("cherrytumbler:"), std::string::npos) << got;
    EXPECT_EQ(got.find("rlogin from"), std::string::npos) << got;
  }
}

// A board whose stock rlogin client sends its local user name as the client-user: Debian's
// rlogin on a pty, the caller typing at its terminal.
TEST_F(RloginServer, ARealRloginClientOnAPtyPlaysAWholeGame) {
  if (access(kRloginClient, X_OK) != 0) GTEST_SKIP() << "no rsh-redone-client";
  if (geteuid() != 0) GTEST_SKIP() << "rlogin binds a reserved port: needs root";
  Activator server(dir, false);
  PtyOptions options;
  options.workDir = dir;
  // The -l option fills the server-user field with tag and name, while the client puts the local
  // user's name in the client-user field. OPEN admits this because its line has "-" for the
  // secret.
  options.args = {"-p", std::to_string(server.port()), "-l", "[OPEN]Rita", "127.0.0.1"};
  options.env = {{"TERM", "ansi"}};
  PtyProcess client(kRloginClient, options);
  bool answered = false;
  // WaitFor calls this repeatedly against output that keeps growing, so the flag is needed to
  // answer the cursor query once. Repeated answers would reach the game as typed input.
  const auto probeAnswered = [&](const ScreenModel& screen) {
    if (!answered && client.output().find("\x1b[6n") != std::string::npos) {
      client.Write("\x1b[1;1R");
      answered = true;
    }
    for (int row = 1; row <= ScreenModel::kRows; ++row) {
      if (screen.RowText(row).find("Press (ENTER) to Continue") != std::string::npos) return true;
    }
    return false;
  };
  ASSERT_TRUE(client.WaitFor(probeAnswered, kWaitMs)) << client.ScreenDump() << server.Journal();
  ASSERT_TRUE(client.WaitForQuiet());
  client.Write("\r");
  ASSERT_TRUE(client.WaitForPrompt("M a i n  M e n u")) << client.ScreenDump();
  client.Write("P");
  ASSERT_TRUE(client.WaitForPrompt("Place Your Bet:")) << client.ScreenDump();
  client.Write("100\r");
  ASSERT_TRUE(client.WaitFor([](const ScreenModel& s) { return ShownTurn(s) == 2; }, kWaitMs))
      << client.ScreenDump();
  ASSERT_TRUE(client.WaitForQuiet());
  client.Write("Q\r");
  ASSERT_TRUE(client.WaitForPrompt("Thank you for playing!")) << client.ScreenDump();
  client.Write("\r");
  ASSERT_TRUE(client.WaitForText("Please wait while Open Board reloads.")) << client.ScreenDump();
  // Checks that the client ended, not with which status.
  EXPECT_TRUE(client.WaitExit(kWaitMs).has_value()) << "rlogin ends with the connection";
  EXPECT_EQ(PlayerNames(dir), std::vector<std::string>{"Rita@OPEN"});
  EXPECT_NE(server.Journal().find("Rita@OPEN on node 1"), std::string::npos) << server.Journal();
}

// A client built on rcmd(3) (netkit's, BSD's) takes the server's first byte as the handshake's
// answer and, when it is not NUL, prints the rest of the line: the refusal must reach the
// caller whole, first letter included.
TEST_F(RloginServer, AnRcmdClientShowsTheWholeRefusal) {
  constexpr const char* kRcmdClient = "/usr/bin/netkit-rlogin";
  if (access(kRcmdClient, X_OK) != 0) GTEST_SKIP() << "no netkit rlogin (rsh-client)";
  if (geteuid() != 0) GTEST_SKIP() << "rlogin binds a reserved port: needs root";
  Activator server(dir, false);
  PtyOptions options;
  options.workDir = dir;
  // The client-user field carries the local user's name, which is not ABC's secret, so this
  // ordinary login attempt is enough to provoke the refusal.
  options.args = {"-p", std::to_string(server.port()), "-l", "[ABC]Rita", "127.0.0.1"};
  options.env = {{"TERM", "ansi"}};
  PtyProcess client(kRcmdClient, options);
  EXPECT_TRUE(client.WaitExit(kWaitMs).has_value()) << client.ScreenDump();
  EXPECT_NE(client.output().find("Access denied."), std::string::npos) << client.output();
  EXPECT_TRUE(server.WaitForJournal("refused: wrong secret for board ABC")) << server.Journal();
  EXPECT_FALSE(fs::exists(dir / "data" / "PLAYERS.DAT"));
}

}  // namespace
}  // namespace ct::test
