// SPDX-License-Identifier: MIT
// The node's monitor socket in-process: directory rules, who may connect, the screen a monitor
// is sent, whose keys count, the shell hand-over, and monitors that misbehave.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "monitor/monitor_dir.h"
#include "monitor/monitor_link.h"
#include "monitor/monitor_server.h"
#include "platform/local_console.h"
#include "platform/screen_model.h"

namespace ct::test {
namespace {

namespace fs = std::filesystem;

// A uid that is neither root's nor the one the tests expect to run under; it also serves as the
// gid wherever a test hands a file over or steps down from root.
constexpr uid_t kNobody = 65534;
// The length is given because the key starts with NUL: built from the literal alone, the string
// would end there and be empty.
const std::string kUpKey("\0H", 2);

// A directory of mode 0700 under the system's temporary directory, removed with all it holds when
// the object goes. The mode is set after creation because create_directory lets the umask decide,
// and the server refuses a directory with any other mode.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path = fs::temp_directory_path() / ("cherry-mt-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directory(path);
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
  }
  ~TempDir() {
    // The error_code form keeps remove_all from throwing: an exception leaving a destructor would
    // end the whole test program.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
  fs::path path;
};

// The permission bits of the path itself, set-id and sticky bits included, file type masked off.
// lstat does not follow a link. If it fails, the zeroed struct gives 0, which matches no mode
// expected here.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// A monitor's end of the socket, driven by hand: the server is served between steps.
class Peer {
 public:
  explicit Peer(const std::string& path) : fd(ConnectMonitorSocket(path, false)) {}
  // Connected by the test itself.
  explicit Peer(int connected) : fd(connected) {}
  ~Peer() { Close(); }
  // Setting fd to -1 lets a test close early: the destructor then does nothing, instead of closing
  // a number the process may have given to another file since.
  void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  void Send(MonitorMsg kind, std::string_view payload) {
    const std::string frame = MonitorFrame(kind, payload);
    // With MSG_NOSIGNAL a connection the server has dropped shows as a failed assertion; without
    // it SIGPIPE would end the test program. The assertion leaves only this method, so the calling
    // test runs on.
    ASSERT_EQ(send(fd, frame.data(), frame.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(frame.size()));
  }
  // Takes in what the server has sent so far; screen frames go to the screen model.
  // False once the server has closed the connection.
  bool Pump() {
    char buf[65536];
    for (;;) {
      // MSG_DONTWAIT ends the loop once nothing more is queued, so a Pump never blocks the one
      // thread that also has to serve the server. At end of connection it returns at once, and
      // bytes gathered in that same call stay in raw, not taken apart.
      const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n == 0) return false;
      if (n < 0) break;
      raw.append(buf, static_cast<std::size_t>(n));
    }
    // The greeting is plain text ahead of the first frame. It may arrive in pieces, so nothing is
    // judged until its full length is there, and no frame is taken before it has been cut off.
    if (!greeted && raw.size() >= kMonitorGreeting.size()) {
      EXPECT_TRUE(raw.starts_with(kMonitorGreeting)) << raw;
      raw.erase(0, kMonitorGreeting.size());
      greeted = true;
    }
    MonitorMsg kind{};
    std::string payload;
    // Each frame taken leaves raw; an incomplete one stays there and is finished by a later Pump.
    while (greeted && TakeMonitorFrame(raw, kind, payload) == FrameTake::Frame) {
      if (kind == MonitorMsg::Screen) {
        screen.Feed(payload);
        screenBytes += payload;
      }
      if (kind == MonitorMsg::Info) DecodeNodeInfo(payload, info);
      // The latest Keyboard frame decides: "1" gives this monitor the keyboard, any other payload
      // takes it away.
      if (kind == MonitorMsg::Keyboard) holds = payload == "1";
      if (kind == MonitorMsg::Shell) ++shellRequests;
    }
    return true;
  }
  int fd;
  // Bytes received but not yet taken apart, kept from one Pump to the next.
  std::string raw;
  bool greeted = false;
  ScreenModel screen;
  // The screen frames' payloads as sent, for tests that care about the encoding, which the screen
  // model no longer shows.
  std::string screenBytes;
  NodeInfo info;
  bool holds = false;
  // A running count and not a flag, so that a test can tell a second request from the first.
  int shellRequests = 0;
};

// Runs node 3 in a private directory, with server and monitors in one thread. Nothing moves by
// itself: a test sends, lets the server work through Service or a key read, then pumps the peer to
// see the answer.
class MonitorServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a server
    // that did not start.
    ASSERT_TRUE(server.Start(dir.path.string(), 3, "John Doe", error)) << error;
  }
  // An attached monitor, its first screen received.
  std::unique_ptr<Peer> Attach(const std::string& utf8 = "utf8=0") {
    // The connection waits in the socket's queue until the first Service takes it; the second
    // Service acts on the Attach frame and sends the screen, which Pump collects. The peer lives
    // on the heap because a copy of it would close the same descriptor twice.
    auto peer = std::make_unique<Peer>(server.socketPath());
    server.Service();
    peer->Send(MonitorMsg::Attach, utf8);
    server.Service();
    peer->Pump();
    return peer;
  }
  // Compares text and colours cell by cell, then the cursor. The first difference leaves only this
  // helper, not the test that called it.
  static void ExpectSameScreen(const ScreenModel& seen, const ScreenModel& model) {
    for (int row = 1; row <= ScreenModel::kRows; ++row) {
      ASSERT_EQ(seen.RowText(row), model.RowText(row)) << "row " << row;
      for (int col = 1; col <= ScreenModel::kCols; ++col) {
        ASSERT_EQ(seen.At(row, col).attr, model.At(row, col).attr) << row << "," << col;
      }
    }
    EXPECT_EQ(seen.CursorRow(), model.CursorRow());
    EXPECT_EQ(seen.CursorCol(), model.CursorCol());
  }

  TempDir dir;
  LocalConsole console;
  // Declared last and so destroyed first, while the console it refers to and the directory holding
  // its socket still exist.
  MonitorServer server{console};
};

TEST(MonitorDirectory, ChosenFromTheSettingsTheRuntimeDirectoryOrTmp) {
  const TempDir xdg;
  // The temporary directories belong to this uid, so asking on behalf of me + 1 makes them
  // somebody else's without needing root.
  const uid_t me = geteuid();
  const std::string mine = xdg.path.string();
  // Others could make its cherrytumbler directory before us.
  const TempDir shared;
  fs::permissions(shared.path, fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
  const std::string open = shared.path.string();
  struct Case {
    const char* monitorDir;
    const char* xdg;
    uid_t uid;
    std::string expected;
  } cases[] = {
      {"/srv/bbs/monitor", mine.c_str(), me, "/srv/bbs/monitor"},
      {nullptr, mine.c_str(), me, mine + "/cherrytumbler"},
      {"", mine.c_str(), me, mine + "/cherrytumbler"},
      // Somebody else's runtime directory, one others may write in, a relative one, a missing
      // one: /tmp instead.
      {nullptr, mine.c_str(), me + 1, "/tmp/cherrytumbler-" + std::to_string(me + 1)},
      {nullptr, open.c_str(), me, "/tmp/cherrytumbler-" + std::to_string(me)},
      {nullptr, "run/user", me, "/tmp/cherrytumbler-" + std::to_string(me)},
      {nullptr, "/nonexistent/run", me, "/tmp/cherrytumbler-" + std::to_string(me)},
      {nullptr, nullptr, 1000, "/tmp/cherrytumbler-1000"},
  };
  // A null setting and an empty one both count as unset. The directory named in the settings comes
  // back as it stands, while a runtime directory has to pass for the given uid before
  // "/cherrytumbler" is added to it.
  for (const Case& c : cases) {
    EXPECT_EQ(MonitorDirectory(c.monitorDir, c.xdg, c.uid), c.expected)
        << (c.xdg != nullptr ? c.xdg : "(unset)");
  }
}

// An empty answer means accepted, any other text is the reason for refusal. Offer creates a
// directory that is missing, Watch does not, so the fresh one must be offered before it can be
// watched.
TEST(MonitorDirectory, CreatedPrivateAndRefusedWhenOthersCouldGetIn) {
  const TempDir base;
  const uid_t me = geteuid();
  const std::string fresh = base / "fresh";
  const mode_t oldMask = umask(0);  // a careless umask changes nothing
  EXPECT_EQ(CheckMonitorDirectory(fresh, me, MonitorDirUse::Offer), "");
  // The umask belongs to the whole process, so it goes back before anything else is created.
  umask(oldMask);
  EXPECT_EQ(ModeOf(fresh), 0700u);
  EXPECT_EQ(CheckMonitorDirectory(fresh, me, MonitorDirUse::Watch), "");

  const std::string wide = base / "wide";
  fs::create_directory(wide);
  fs::permissions(wide, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                  fs::perm_options::replace);
  EXPECT_EQ(CheckMonitorDirectory(wide, me, MonitorDirUse::Offer),
            wide + " has mode 0750; it must be 0700: refused");
  EXPECT_EQ(ModeOf(wide), 0750u) << "a refused directory is left as it was";

  EXPECT_EQ(CheckMonitorDirectory(fresh, me + 1, MonitorDirUse::Offer),
            fresh + " belongs to uid " + std::to_string(me) + ", not " + std::to_string(me + 1) +
                ": refused");
  // Nobody watches another user's directory by default; root may name one, and learns
  // whose it is (the only user whose nodes it then talks to).
  if (me != 0) {
    // An ordinary user gets no further by naming the directory: WatchNamed relaxes the ownership
    // rule for root alone.
    EXPECT_NE(CheckMonitorDirectory(fresh, me + 1, MonitorDirUse::Watch), "");
    EXPECT_NE(CheckMonitorDirectory(fresh, me + 1, MonitorDirUse::WatchNamed), "");
  } else {
    // Only root can give a directory away, so this half needs a root run. The mode stays 0700,
    // which leaves the owner as the one thing that can be objected to.
    ASSERT_EQ(chown(fresh.c_str(), kNobody, kNobody), 0);
    EXPECT_EQ(CheckMonitorDirectory(fresh, 0, MonitorDirUse::Watch),
              fresh +
                  " belongs to uid 65534, not 0: refused (to watch that user's nodes, name the "
                  "directory in CHERRY_MONITOR_DIR)");
    // Starts at 0 so that finding kNobody afterwards proves the call filled it in.
    uid_t owner = 0;
    EXPECT_EQ(CheckMonitorDirectory(fresh, 0, MonitorDirUse::WatchNamed, &owner), "");
    EXPECT_EQ(owner, kNobody);
    // Root may watch in another user's directory but not offer a node there, and uid 1, neither
    // the owner nor root, may not even watch.
    EXPECT_NE(CheckMonitorDirectory(fresh, 0, MonitorDirUse::Offer), "");
    EXPECT_NE(CheckMonitorDirectory(fresh, 1, MonitorDirUse::WatchNamed), "");
  }

  const std::string link = base / "link";
  // The link's target is made a proper 0700 directory just below, so the link itself is the only
  // ground for refusal.
  fs::create_directory_symlink(base / "elsewhere", link);
  fs::create_directory(base / "elsewhere");
  fs::permissions(base / "elsewhere", fs::perms::owner_all, fs::perm_options::replace);
  EXPECT_EQ(CheckMonitorDirectory(link, me, MonitorDirUse::Offer),
            link + " is a symbolic link: refused");
  const std::string file = base / "file";
  { std::ofstream(file) << "x"; }
  EXPECT_EQ(CheckMonitorDirectory(file, me, MonitorDirUse::Offer),
            file + " is not a directory: refused");
  EXPECT_NE(CheckMonitorDirectory(base / "missing", me, MonitorDirUse::Watch), "");
  EXPECT_FALSE(fs::exists(base / "missing")) << "a monitor creates nothing";
}

TEST(MonitorLink, PeerRulesNamesAndFrames) {
  // The peer's uid comes first, the node's second. A peer passes if it is the same user or root; a
  // node run by root gains no wider audience.
  EXPECT_TRUE(MonitorPeerAllowed(1000, 1000));
  EXPECT_TRUE(MonitorPeerAllowed(0, 1000));
  EXPECT_FALSE(MonitorPeerAllowed(1001, 1000));
  EXPECT_FALSE(MonitorPeerAllowed(kNobody, 0));

  // The last argument counts the names already tried: 0 gives the plain name, 1 adds the pid, and
  // 2 adds the pid and the count.
  EXPECT_EQ(NodeSocketName(3, 4711, 0), "node3.sock");
  EXPECT_EQ(NodeSocketName(3, 4711, 1), "node3-4711.sock");
  EXPECT_EQ(NodeSocketName(12, 4711, 2), "node12-4711-2.sock");
  for (const auto& [name, node] : std::vector<std::pair<std::string, int>>{{"node3.sock", 3},
                                                                           {"node12-4711.sock", 12},
                                                                           {"node1-9-2.sock", 1},
                                                                           {"node.sock", -1},
                                                                           {"nodeX.sock", -1},
                                                                           {"node3.sock.tmp", -1},
                                                                           {"node3-x.sock", -1},
                                                                           {".lock", -1},
                                                                           {"node-3.sock", -1}}) {
    // -1 stands for no node at all. "node-3.sock" must not come out as a negative number, nor
    // "node3.sock.tmp" as node 3, since ".sock" has to end the name.
    const std::optional<int> got = NodeOfSocketName(name);
    EXPECT_EQ(got.value_or(-1), node) << name;
  }

  // Frames come apart at any split, and a length past the limit is no frame.
  const std::string stream = MonitorFrame(MonitorMsg::Keys, "\x1b[A") +
                             MonitorFrame(MonitorMsg::Screen, std::string(300, '\0'));
  std::string buffer;
  std::vector<std::pair<MonitorMsg, std::string>> got;
  // One byte at a time is the hardest split: the inner loop must leave an unfinished frame in the
  // buffer untouched. The 300 NUL bytes show that a payload may be longer than one length byte can
  // count and is not cut at a NUL.
  for (char c : stream) {
    buffer += c;
    MonitorMsg kind{};
    std::string payload;
    while (TakeMonitorFrame(buffer, kind, payload) == FrameTake::Frame) {
      got.emplace_back(kind, payload);
    }
  }
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].first, MonitorMsg::Keys);
  EXPECT_EQ(got[0].second, "\x1b[A");
  EXPECT_EQ(got[1].second, std::string(300, '\0'));
  std::string huge = "S\xff\xff\xff\x7f";
  MonitorMsg kind{};
  std::string payload;
  // Five bytes are enough for the verdict: an impossible length is Bad straight away, not a frame
  // still waiting for the rest of its payload.
  EXPECT_EQ(TakeMonitorFrame(huge, kind, payload), FrameTake::Bad);

  NodeInfo info;
  // CR and LF in the caller's name each come back as one blank, so "Ann\r\nLee" keeps its eight
  // characters and stays on one line.
  ASSERT_TRUE(DecodeNodeInfo(EncodeNodeInfo({7, 4711, "Ann\r\nLee"}), info));
  EXPECT_EQ(info.node, 7);
  EXPECT_EQ(info.pid, 4711);
  EXPECT_EQ(info.caller, "Ann  Lee");
}

TEST_F(MonitorServerTest, SocketIsPrivateAndDescribesTheNode) {
  EXPECT_EQ(server.socketPath(), dir / "node3.sock");
  EXPECT_EQ(ModeOf(server.socketPath()), 0600u);
  // Connects without sending an Attach frame, as a program that only lists nodes would: greeting
  // and node details arrive, but the peer is not counted as a watcher.
  Peer peer(server.socketPath());
  server.Service();
  ASSERT_TRUE(peer.Pump());
  EXPECT_TRUE(peer.greeted);
  EXPECT_EQ(peer.info.node, 3);
  EXPECT_EQ(peer.info.pid, getpid());
  EXPECT_EQ(peer.info.caller, "John Doe");
  EXPECT_EQ(server.Watchers(), 0) << "a listing does not watch";
  server.Stop();
  EXPECT_FALSE(fs::exists(dir / "node3.sock"));
}

TEST_F(MonitorServerTest, MonitorGetsTheWholeScreenThenItsChanges) {
  // All this is drawn before any monitor attaches, so a match below means the screen was sent
  // whole and not just the changes since.
  console.SetColour(14, 4);
  console.SetCursor(24, 1);
  console.Print("3 ");
  console.SetColour(7, 0);
  console.SetCursor(5, 10);
  console.Write("\x1b[1;33mJackpot\x1b[0m \xDB\xB0");
  auto raw = Attach("utf8=0");
  auto utf8 = Attach("utf8=1");
  ExpectSameScreen(raw->screen, console.model());
  EXPECT_EQ(server.Watchers(), 2);
  // The UTF-8 monitor gets the block characters as UTF-8, the other as CP437.
  EXPECT_NE(utf8->screenBytes.find("\xE2\x96\x88"), std::string::npos);
  // 0xDB is the full block in CP437, U+2588 in Unicode, which UTF-8 writes as E2 96 88. Each
  // monitor must get the form it asked for and not the other.
  EXPECT_EQ(raw->screenBytes.find("\xE2\x96\x88"), std::string::npos);
  EXPECT_NE(raw->screenBytes.find('\xDB'), std::string::npos);

  console.SetCursor(10, 1);
  console.Write("\x1b[31mA pull!\x1b[0m");
  console.Bell();
  server.Service();
  raw->Pump();
  ExpectSameScreen(raw->screen, console.model());
  // A bell changes no cell, so comparing screens would miss it; the count shows that it was passed
  // on once.
  EXPECT_EQ(raw->screen.BellCount(), 1);

  console.Clear();
  server.Service();
  raw->Pump();
  ExpectSameScreen(raw->screen, console.model());

  // Asked again (a resized terminal), the whole screen comes once more.
  raw->screen = ScreenModel();
  raw->Send(MonitorMsg::Repaint, "");
  server.Service();
  raw->Pump();
  ExpectSameScreen(raw->screen, console.model());
}

TEST_F(MonitorServerTest, TheFirstToAttachHoldsTheKeyboardUntilItLeaves) {
  auto first = Attach();
  auto second = Attach();
  EXPECT_TRUE(first->holds);
  EXPECT_FALSE(second->holds);

  // The second monitor sends first on purpose: holding the keyboard decides whose keys count, not
  // the order of arrival. No Service is needed, as ReadKey takes in what waits on the sockets.
  second->Send(MonitorMsg::Keys, "x\x1b[A");
  first->Send(MonitorMsg::Keys, "\x1b[A");
  // The three bytes ESC [ A come out as one two-byte key, NUL and H. An empty string means no key
  // is waiting.
  EXPECT_EQ(server.ReadKey(), kUpKey);
  EXPECT_EQ(server.ReadKey(), "") << "the watcher's keys count for nothing";
  EXPECT_TRUE(server.LastKeyFromMonitor());

  first->Close();
  // The keys the second sent right after the first left are already its.
  second->Send(MonitorMsg::Keys, "q");
  // The server has to notice that the first monitor left and pass the keyboard on before it judges
  // this key, or "q" would be thrown away as a watcher's.
  EXPECT_EQ(server.ReadKey(), "q");
  second->Pump();
  EXPECT_TRUE(second->holds);
  EXPECT_EQ(server.Watchers(), 1);

  second->Send(MonitorMsg::Keys, "abc");
  // The keys are still in the socket at this point, so flushing must read them in and drop them,
  // not just empty what was already read.
  server.FlushKeys();
  EXPECT_EQ(server.ReadKey(), "");
}

TEST_F(MonitorServerTest, AStaleSocketIsReplacedALiveNodeKeepsItsName) {
  server.Stop();
  // A node that died left its socket behind.
  {
    // Bound but never listened on: closing the descriptor leaves the name in the directory with
    // nobody to answer a connection, which is what tells it from a live node's.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = dir / "node3.sock";
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
  }
  std::string error;
  ASSERT_TRUE(server.Start(dir.path.string(), 3, "John Doe", error)) << error;
  EXPECT_EQ(server.socketPath(), dir / "node3.sock");

  LocalConsole otherConsole;
  MonitorServer other(otherConsole);
  // The plain name now belongs to a server that answers, so this one moves on to the name with its
  // pid. The third shares that pid and finds both taken: with pid 4711 it would get
  // node3-4711-2.sock.
  ASSERT_TRUE(other.Start(dir.path.string(), 3, "Ann Lee", error)) << error;
  EXPECT_EQ(other.socketPath(), dir / NodeSocketName(3, getpid(), 1));
  MonitorServer third(otherConsole);
  ASSERT_TRUE(third.Start(dir.path.string(), 3, "Bo", error)) << error;
  EXPECT_EQ(third.socketPath(), dir / NodeSocketName(3, getpid(), 2));

  // Each takes only its own socket away.
  const std::string otherPath = other.socketPath();
  other.Stop();
  EXPECT_TRUE(fs::exists(dir / "node3.sock"));
  EXPECT_FALSE(fs::exists(otherPath));
  EXPECT_TRUE(fs::exists(third.socketPath()));
  // The plain name must still lead to the first server; its caller's name proves it, since the
  // other two announce different ones.
  Peer peer(server.socketPath());
  server.Service();
  ASSERT_TRUE(peer.Pump());
  EXPECT_EQ(peer.info.caller, "John Doe");
}

TEST_F(MonitorServerTest, ASlowOrBabblingMonitorIsDroppedAndTheDoorGoesOn) {
  // Attached first, so this one holds the keyboard; its fall is what lets the test see the
  // keyboard move on.
  auto slow = Attach();
  auto babbler = Attach();
  auto fine = Attach();
  // The babbler sends a frame no monitor would.
  const std::string nonsense = "K\xff\xff\xff\xff";
  // Sent directly because Peer's Send would put a correct kind and length in front.
  send(babbler->fd, nonsense.data(), nonsense.size(), MSG_NOSIGNAL);
  // The slow one never reads while the whole screen changes again and again (megabytes);
  // the fine one keeps up.
  for (int i = 0; i < 1000; ++i) {
    // Back to the top left, then 23 rows of 80, 1840 cells, in a letter that differs from the
    // round before, so each round changes all of them. A thousand rounds make 1,840,000
    // characters. Serving every twentieth round lets the fine monitor catch up after 36,800.
    console.Write("\x1b[H" + std::string(23 * 80, static_cast<char>('A' + i % 26)));
    if (i % 20 == 0) {
      server.Service();
      fine->Pump();
    }
  }
  server.Service();
  fine->Pump();
  EXPECT_EQ(server.Watchers(), 1);
  ExpectSameScreen(fine->screen, console.model());
  EXPECT_TRUE(fine->holds) << "the keyboard passed on from the dropped holder";
  // What the slow one finds, behind the screens it was sent, is the end of the connection.
  bool open = true;
  while (open) {
    open = slow->Pump();
    // Waits up to a second for more. On a timeout the loop ends with open still true, so a
    // connection left standing fails the check below and does not hang the test.
    pollfd p{slow->fd, POLLIN, 0};
    if (open && poll(&p, 1, 1000) <= 0) break;
  }
  EXPECT_FALSE(open);
}

TEST_F(MonitorServerTest, ShellRunsOnTheMonitorThatAskedAndTheDoorWaitsForIt) {
  auto mon = Attach();
  mon->Send(MonitorMsg::Keys, "\x1b[15~");
  // ESC [15~ is F5 on an xterm-style terminal, and NUL with '?' is its key code here. Reading it
  // marks this monitor as the source of the last key, which the shell request depends on.
  EXPECT_EQ(server.ReadKey(), std::string("\0?", 2));

  // RunShellOnMonitor blocks until the monitor answers, so the monitor's side needs its own
  // thread. Until the join that thread touches only the peer and this one only the server, so no
  // lock is needed.
  std::thread sysop([&] {
    // The monitor's side: the request, a shell, and back.
    while (mon->shellRequests == 0) {
      pollfd p{mon->fd, POLLIN, 0};
      poll(&p, 1, -1);
      mon->Pump();
    }
    // The payload of Back is the shell's exit status, and it becomes the return value of the
    // waiting call.
    mon->Send(MonitorMsg::Back, "7");
  });
  EXPECT_EQ(server.RunShellOnMonitor({}, nullptr), 7);
  sysop.join();

  // A monitor that goes away during its shell lets the door go on.
  mon->Send(MonitorMsg::Keys, "\x1b[15~");
  EXPECT_EQ(server.ReadKey(), std::string("\0?", 2));
  std::thread leaver([&] {
    // The first shell left the count at 1, so the wait goes on until the second request makes it
    // 2.
    while (mon->shellRequests == 1) {
      pollfd p{mon->fd, POLLIN, 0};
      poll(&p, 1, -1);
      mon->Pump();
    }
    mon->Close();
  });
  // -1 means that no shell reported back; here the closed connection ends the wait.
  EXPECT_EQ(server.RunShellOnMonitor({}, nullptr), -1);
  leaver.join();
}

TEST_F(MonitorServerTest, ShellWaitEndsWhenTheRunIsEnding) {
  auto mon = Attach();
  mon->Send(MonitorMsg::Keys, "\x1b[15~");
  ASSERT_EQ(server.ReadKey(), std::string("\0?", 2));
  int wake[2];
  ASSERT_EQ(pipe(wake), 0);
  // The byte is there before the wait begins, so the pipe is readable at once. The monitor never
  // sends Back, which leaves the pipe as the only thing that can end the wait.
  ASSERT_EQ(write(wake[1], "x", 1), 1);  // a hang-up arrived meanwhile
  int asked = 0;
  // The caller's descriptors are watched along with the monitor's. When one is ready the callback
  // is asked whether the run is ending, and true gives up the shell with -1.
  EXPECT_EQ(server.RunShellOnMonitor({{wake[0], POLLIN, 0}},
                                     [&] {
                                       ++asked;
                                       return true;
                                     }),
            -1);
  EXPECT_EQ(asked, 1);
  close(wake[0]);
  close(wake[1]);
}

TEST_F(MonitorServerTest, NoMonitorNoShellThere) {
  EXPECT_FALSE(server.LastKeyFromMonitor());
  // With no key from a monitor there is nobody to ask, so the call must return without waiting;
  // this test has no second thread that could release it.
  EXPECT_EQ(server.RunShellOnMonitor({}, nullptr), -1);
}

TEST_F(MonitorServerTest, AnotherUserIsRefusedWithAReason) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  // Opened up so that only the credential check stands in the way.
  fs::permissions(dir.path, fs::perms::all, fs::perm_options::replace);
  // Connecting to a Unix socket takes write permission on it and search permission on its
  // directory, so both are opened.
  chmod(server.socketPath().c_str(), 0666);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    // The group goes first: once the uid is no longer root's, setgid would fail. The exit codes
    // 100 to 102 tell which step went wrong.
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(100);
    const int fd = ConnectMonitorSocket(server.socketPath(), false);
    if (fd < 0) _exit(101);
    char buf[512];
    ssize_t n;
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0) {
      if (write(out[1], buf, static_cast<std::size_t>(n)) != n) _exit(102);
    }
    // _exit skips the destructors and exit handlers the child inherited, which belong to the
    // parent's run of the test.
    _exit(0);
  }
  // The parent must give up its own writing end, or read would never report the end of the pipe
  // after the child exits and the loop below would run for ever.
  close(out[1]);
  // The child's connection waits in the queue until the node serves it.
  std::string said;
  char buf[512];
  pollfd p{out[0], POLLIN, 0};
  for (;;) {
    server.Service();
    // The wait is short so that Service is called again and again: the child gets its answer only
    // while this thread serves the socket.
    if (poll(&p, 1, 50) > 0) {
      const ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      said.append(buf, static_cast<std::size_t>(n));
    }
  }
  int ws = 0;
  waitpid(pid, &ws, 0);
  close(out[0]);
  ASSERT_TRUE(WIFEXITED(ws));
  EXPECT_EQ(WEXITSTATUS(ws), 0);
  // The comparison is with all the child received, so a refused peer gets this one line and
  // neither the greeting nor a frame with the caller's name.
  EXPECT_EQ(said,
            "cherrytumbler: this node refuses uid 65534: only its own user (uid 0) or root may "
            "watch it.\n");
  EXPECT_EQ(server.Watchers(), 0);
}

TEST_F(MonitorServerTest, NodeRefusesToStartInADirectoryOthersMayEnter) {
  server.Stop();
  // Mode 0701: others cannot list the directory, but search permission alone lets them reach a
  // socket whose name they know, so even this is refused.
  fs::permissions(dir.path, fs::perms::owner_all | fs::perms::others_exec,
                  fs::perm_options::replace);
  std::string error;
  EXPECT_FALSE(server.Start(dir.path.string(), 3, "John Doe", error));
  EXPECT_NE(error.find("must be 0700"), std::string::npos) << error;
  EXPECT_FALSE(server.Running());
}

// The socket is bound and reached through the held directory, not by its path: a directory
// deeper than a socket address holds one as well as any.
TEST_F(MonitorServerTest, ADirectoryDeeperThanASocketAddressStillHoldsTheNode) {
  server.Stop();
  fs::path deep = dir.path;
  while (deep.string().size() <= sizeof(sockaddr_un{}.sun_path)) deep /= std::string(40, 'd');
  fs::create_directories(deep);
  // Only the last directory gets mode 0700, since it is the one the node holds; those above it
  // keep what the umask gave them.
  fs::permissions(deep, fs::perms::owner_all, fs::perm_options::replace);
  std::string error;
  ASSERT_TRUE(server.Start(deep.string(), 3, "John Doe", error)) << error;
  EXPECT_EQ(server.socketPath(), (deep / "node3.sock").string());
  const MonitorDir watched(deep.string(), geteuid(), MonitorDirUse::Watch);
  ASSERT_TRUE(watched.ok()) << watched.error();
  // Connect takes a bare name within the held directory and returns a descriptor, which the peer
  // then owns and closes.
  Peer peer(watched.Connect("node3.sock", false));
  ASSERT_GE(peer.fd, 0) << std::strerror(errno);
  server.Service();
  ASSERT_TRUE(peer.Pump());
  EXPECT_EQ(peer.info.caller, "John Doe");
  server.Stop();
  EXPECT_FALSE(fs::exists(deep / "node3.sock"));
}

// A stale socket goes only while it is the socket that was found, and one the directory's owner
// made: never a file of another kind, nor one put in its place since, nor another user's.
TEST(MonitorDir, RemovesOnlyTheSocketItFoundOfTheDirectorysOwner) {
  const TempDir base;
  const auto deadSocket = [&](const std::string& name) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, (base / name).c_str());
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << name;
    close(fd);
  };
  const MonitorDir held(base.path.string(), geteuid(), MonitorDirUse::Watch);
  ASSERT_TRUE(held.ok()) << held.error();
  struct stat st {};

  deadSocket("node1.sock");
  // The stat result is the record of what was found; RemoveSocket compares it with what bears the
  // name at the time of removal.
  ASSERT_TRUE(held.Stat("node1.sock", st));
  EXPECT_TRUE(held.RemoveSocket("node1.sock", st));
  EXPECT_FALSE(fs::exists(base / "node1.sock"));

  { std::ofstream(base / "node2.sock") << "x"; }
  ASSERT_TRUE(held.Stat("node2.sock", st));
  // The record matches the file here, so its kind is the only ground for refusal.
  EXPECT_FALSE(held.RemoveSocket("node2.sock", st)) << "a regular file is not a node's";

  deadSocket("node3.sock");
  ASSERT_TRUE(held.Stat("node3.sock", st));
  // Another socket under the name since it was found (the first kept, so that its inode
  // cannot be reused for the second).
  fs::rename(base / "node3.sock", base / "aside");
  deadSocket("node3.sock");
  // st still describes the socket that was moved aside, so the newcomer under the same name has to
  // stay.
  EXPECT_FALSE(held.RemoveSocket("node3.sock", st));
  EXPECT_TRUE(fs::exists(base / "node3.sock"));

  if (geteuid() == 0) {
    deadSocket("node4.sock");
    ASSERT_EQ(lchown((base / "node4.sock").c_str(), kNobody, kNobody), 0);
    // Taken after the change of owner, so that the record matches and only the owner can be the
    // reason for refusal.
    ASSERT_TRUE(held.Stat("node4.sock", st));
    EXPECT_FALSE(held.RemoveSocket("node4.sock", st)) << "another user's socket was removed";
  }
  // Names gives other entries too, "aside" among them, so choosing node sockets is left to the
  // caller. The sets make the order of the listing irrelevant, and node1.sock is missing because
  // it was removed above.
  const std::vector<std::string> names = held.Names();
  EXPECT_EQ(
      std::set<std::string>(names.begin(), names.end()),
      (geteuid() == 0 ? std::set<std::string>{"aside", "node2.sock", "node3.sock", "node4.sock"}
                      : std::set<std::string>{"aside", "node2.sock", "node3.sock"}));
}

}  // namespace
}  // namespace ct::test
