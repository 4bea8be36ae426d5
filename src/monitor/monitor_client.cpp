// SPDX-License-Identifier: MIT
// The monitor command: finds the nodes' sockets, shows a node's screen, sends the sysop's keys.
#include "monitor/monitor_client.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "monitor/monitor_dir.h"
#include "monitor/monitor_link.h"
#include "platform/parts.h"

namespace ct {

namespace {

constexpr int kHandshakeMs = 2000;
constexpr int kStatusRow = 26;  // shown only on a terminal with room below the screen
constexpr std::string_view kF5Key("\0\x3F", 2);  // the PC key string of F5, the shell key
// Keys the node has not taken yet are kept up to this much; more are dropped, with a bell.
constexpr std::size_t kMostQueuedBytes = std::size_t{64} * 1024;

void Say(const std::string& line) {
  std::fprintf(stderr, "cherrytumbler: %s\n", line.c_str());
}

// A caller's name as this terminal can show it: CP437 glyphs, no control bytes.
std::string Printable(const std::string& cp437, bool utf8) {
  std::string out;
  for (char c : cp437) {
    const auto u = static_cast<std::uint8_t>(c);
    if (u >= 0x20 && u < 0x7F) {
      out += c;
    } else if (u >= 0x80 && utf8) {
      AppendCp437AsUtf8(out, u);
    } else {
      out += '?';  // a control byte, or a glyph this terminal cannot show
    }
  }
  return out;
}

// One node's socket, connected, its greeting and description read.
struct LiveNode {
  std::string name;  // in the watched directory
  std::string path;  // for the messages
  NodeInfo info;
  int fd = -1;
  std::string pending;  // bytes after the description
};

void CloseNode(LiveNode& node) {
  if (node.fd >= 0) close(node.fd);
  node.fd = -1;
}

// Connects to the socket name in dir and reads what the node says first. False with refusal
// set when the node refused (its own words) or did not answer as a node does; stale set when
// nothing listens there any more.
// Only a node run by owner, the user whose directory this is, is talked to.
bool Handshake(const MonitorDir& dir, const std::string& name, uid_t owner, LiveNode& node,
               std::string& refusal, bool& stale) {
  stale = false;
  const std::string path = dir.PathOf(name);
  const int fd = dir.Connect(name, false);
  if (fd < 0) {
    stale = errno == ECONNREFUSED;
    refusal = path + ": " + std::strerror(errno);
    return false;
  }
  uid_t uid = 0;
  pid_t pid = 0;
  if (!PeerCredentials(fd, uid, pid)) {
    refusal = path + ": who serves it cannot be told: not trusted";
    close(fd);
    return false;
  }
  if (!MonitorNodeTrusted(uid, owner)) {
    refusal = path + " is served by uid " + std::to_string(uid) + ", not by uid " +
              std::to_string(owner) + " who owns the directory: not trusted";
    close(fd);
    return false;
  }
  std::string buffer;
  const std::int64_t end = SteadyMs() + kHandshakeMs;
  for (;;) {
    if (buffer.size() >= kMonitorGreeting.size() && buffer.starts_with(kMonitorGreeting)) {
      std::string rest = buffer.substr(kMonitorGreeting.size());
      MonitorMsg kind{};
      std::string payload;
      const FrameTake took = TakeMonitorFrame(rest, kind, payload);
      if (took == FrameTake::Frame && kind == MonitorMsg::Info &&
          DecodeNodeInfo(payload, node.info)) {
        node.name = name;
        node.path = path;
        node.fd = fd;
        node.pending = rest;
        return true;
      }
      if (took != FrameTake::None) break;
    } else if (buffer.find('\n') != std::string::npos ||
               !std::string_view(kMonitorGreeting).starts_with(buffer)) {
      break;  // not the greeting: the node's reason for refusing, or not a node at all
    }
    const std::int64_t left = end - SteadyMs();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buf[4096];
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    buffer.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  std::string line = buffer.substr(0, buffer.find('\n'));
  refusal = line.empty() ? path + ": no answer from the node" : Printable(line, false);
  return false;
}

// A socket nobody listens on any more is left by a node that died; it goes, under the lock
// that every node holds from bind to listen, if it is still the socket found (st) and one the
// directory's owner made.
void RemoveIfStale(const MonitorDir& dir, const std::string& name, const struct stat& st) {
  const MonitorDirLock lock(dir);
  if (!lock.held()) return;
  const int fd = dir.Connect(name, true);
  if (fd >= 0) {
    close(fd);
  } else if (errno == ECONNREFUSED) {
    (void)dir.RemoveSocket(name, st);
  }
}

// The nodes in dir that answer, in socket-name order; refusals collected. Only a node run by
// the directory's owner is talked to.
std::vector<LiveNode> FindNodes(const MonitorDir& dir, std::optional<int> onlyNode,
                                std::vector<std::string>& refusals) {
  const uid_t owner = dir.owner().value_or(geteuid());
  std::vector<std::string> names;
  for (std::string& name : dir.Names()) {
    const std::optional<int> node = NodeOfSocketName(name);
    if (!node || (onlyNode && *node != *onlyNode)) continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  std::vector<LiveNode> nodes;
  for (const std::string& name : names) {
    struct stat st {};
    if (!dir.Stat(name, st) || !S_ISSOCK(st.st_mode)) continue;
    LiveNode node;
    std::string refusal;
    bool stale = false;
    if (Handshake(dir, name, owner, node, refusal, stale)) {
      nodes.push_back(std::move(node));
    } else if (stale) {
      RemoveIfStale(dir, name, st);
    } else {
      refusals.push_back(refusal);
    }
  }
  return nodes;
}

std::optional<long> Number(const std::string& word) {
  if (word.empty() || word.size() > 9) return std::nullopt;
  long value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

int ListNodes(const MonitorDir& dir) {
  std::vector<std::string> refusals;
  std::vector<LiveNode> nodes = FindNodes(dir, std::nullopt, refusals);
  for (const std::string& r : refusals) Say(r);
  if (nodes.empty()) {
    std::printf("No node is offering its screen in %s.\n", dir.path().c_str());
    return refusals.empty() ? 0 : 1;
  }
  std::sort(nodes.begin(), nodes.end(), [](const LiveNode& a, const LiveNode& b) {
    return a.info.node != b.info.node ? a.info.node < b.info.node : a.info.pid < b.info.pid;
  });
  const bool utf8 = LocaleIsUtf8();
  std::printf("Node  Pid      Caller\n");
  for (LiveNode& n : nodes) {
    std::printf("%4d  %-7ld  %s\n", n.info.node, n.info.pid,
                Printable(n.info.caller, utf8).c_str());
    CloseNode(n);
  }
  std::printf("Watch one with: cherrytumbler --monitor NODE   (Ctrl-] detaches)\n");
  return 0;
}

// Part of the node's screen would not show: said once, long enough to be read.
void NoteSmallTerminal(PosixTerminal& term, int rows, int cols) {
  constexpr int kNotePauseMs = 3000;
  term.Write("\r\nThis terminal has " + std::to_string(rows) + " rows and " + std::to_string(cols) +
             " columns; the node's screen is 80 x 25, so part of it will not show here.\r\n");
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (poll(&p, 1, kNotePauseMs) > 0) tcflush(STDIN_FILENO, TCIFLUSH);  // any key goes on
}

// After the node closed the connection: whether the same node still answers (it dropped
// this monitor) or not (its visit ended).
bool StillRunning(const MonitorDir& dir, const LiveNode& watched) {
  LiveNode again;
  std::string refusal;
  bool stale = false;
  if (!Handshake(dir, watched.name, dir.owner().value_or(geteuid()), again, refusal, stale)) {
    return false;
  }
  const bool same = again.info.pid == watched.info.pid;
  CloseNode(again);
  return same;
}

enum class Ending { Detached, NodeEnded, TerminalGone, Signalled, Broken };

// This terminal as the screen's painter sees it.
class TerminalOut : public TerminalSink {
 public:
  explicit TerminalOut(PosixTerminal& term) : term_(term) {}
  void Write(std::string_view bytes) override { term_.Write(bytes); }
  bool Utf8() const override { return term_.Utf8(); }

 private:
  PosixTerminal& term_;
};

// One attached monitor: the node's screen on this terminal, this terminal's keys to the node.
class Watch {
 public:
  Watch(LiveNode& node, PosixTerminal& term) : node_(node), term_(term), out_(term) {}

  Ending Run() {
    // What goes to the node waits in a queue and leaves as the socket takes it: a node that
    // stops reading never holds up this terminal's keys, Ctrl-] included.
    const int flags = fcntl(node_.fd, F_GETFL);
    if (flags < 0 || fcntl(node_.fd, F_SETFL, flags | O_NONBLOCK) != 0) return Ending::Broken;
    // The node's glyphs always come as UTF-8, so that none of them can pass for a control.
    if (!Queue(MonitorFrame(MonitorMsg::Attach, "utf8=1"))) return Ending::Broken;
    NodeScreen screen(out_);
    screen_ = &screen;
    MeasureTerminal();
    std::string in = std::move(node_.pending);
    for (;;) {
      if (const std::optional<Ending> end = TakeFrames(in)) return *end;
      const short nodeEvents = static_cast<short>(POLLIN | (outbox_.empty() ? 0 : POLLOUT));
      pollfd p[3] = {
          {node_.fd, nodeEvents, 0}, {STDIN_FILENO, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
      const int n = poll(p, 3, -1);
      if (n < 0 && errno != EINTR) return Ending::Broken;
      if (n < 0 || p[2].revents != 0) {
        if (DrainSignalWake()) {
          screen_->Repaint();
          MeasureTerminal();
        }
        // Hang-up and termination raise the line's notification: this command just ends.
        if (CarrierLossPending()) return Ending::Signalled;
        continue;
      }
      if ((p[0].revents & POLLOUT) != 0 && !Flush()) return Ending::NodeEnded;
      if ((p[0].revents & ~POLLOUT) != 0) {
        char buf[8192];
        const ssize_t r = recv(node_.fd, buf, sizeof buf, 0);
        if (r == 0 || (r < 0 && errno != EINTR && errno != EAGAIN)) return Ending::NodeEnded;
        if (r > 0) in.append(buf, static_cast<std::size_t>(r));
      }
      if (p[1].revents != 0) {
        if (const std::optional<Ending> end = TakeKeys()) return *end;
      }
    }
  }

 private:
  std::optional<Ending> TakeFrames(std::string& in) {
    MonitorMsg kind{};
    std::string payload;
    for (;;) {
      const FrameTake took = TakeMonitorFrame(in, kind, payload);
      if (took == FrameTake::None) return std::nullopt;
      if (took == FrameTake::Bad) return Ending::Broken;
      switch (kind) {
        case MonitorMsg::Screen:
          screen_->Feed(payload);
          break;
        case MonitorMsg::Keyboard:
          holder_ = payload == "1";
          if (!holder_) shellAsked_ = false;  // the node takes no F5 from a monitor that watches
          DrawStatus();
          break;
        case MonitorMsg::Shell: {
          // A shell runs here only for the sysop's own F5: a node asking by itself is told
          // that none ran, and goes on.
          int status = -1;
          if (shellAsked_) {
            shellAsked_ = false;
            term_.Suspend();
            status = RunInteractiveShell(-1);
            term_.Resume();
            screen_->Repaint();
            DrawStatus();
          }
          if (!Queue(MonitorFrame(MonitorMsg::Back, std::to_string(status)))) {
            return Ending::NodeEnded;
          }
          break;
        }
        default:
          break;  // a kind this monitor does not know
      }
    }
  }

  std::optional<Ending> TakeKeys() {
    char buf[1024];
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return Ending::TerminalGone;
    if (n < 0) return std::nullopt;
    std::string_view keys(buf, static_cast<std::size_t>(n));
    const std::size_t detach = keys.find(kMonitorDetachKey);
    const std::string_view send = keys.substr(0, detach);
    if (!send.empty() && outbox_.size() >= kMostQueuedBytes) {
      term_.Write("\a");  // the node takes no keys: these are lost, as the bell says
    } else if (!send.empty()) {
      // The node decides whose keys count: this monitor may have become the holder since
      // it was last told.
      if (!Queue(MonitorFrame(MonitorMsg::Keys, send))) return Ending::NodeEnded;
      if (!holder_) term_.Write("\a");
      // Read as the node reads them, so that its shell request can be told from one the
      // sysop did not make.
      const std::int64_t now = SteadyMs();
      keys_.Feed(send, now);
      for (std::string key = keys_.Next(now); !key.empty(); key = keys_.Next(now)) {
        if (key == kF5Key) shellAsked_ = true;
      }
    }
    if (detach != std::string_view::npos) return Ending::Detached;
    return std::nullopt;
  }

  // Adds a frame to what goes to the node and sends what the socket takes now. False when
  // the connection is gone.
  bool Queue(std::string_view frame) {
    outbox_.append(frame);
    return Flush();
  }

  bool Flush() {
    while (!outbox_.empty()) {
      const ssize_t n = send(node_.fd, outbox_.data(), outbox_.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;  // the rest later
      if (n <= 0) return false;
      outbox_.erase(0, static_cast<std::size_t>(n));
    }
    return true;
  }

  void MeasureTerminal() {
    int rows = 0, cols = 0;
    statusRoom_ = term_.Size(rows, cols) && rows >= kStatusRow;
    statusWidth_ = std::min(cols, 80);
    DrawStatus();
  }

  // A line under the node's screen, when the terminal has one, says who holds the keys.
  void DrawStatus() {
    if (!statusRoom_) return;
    std::string text = " Node " + std::to_string(node_.info.node) + "  " +
                       Printable(node_.info.caller, term_.Utf8()) + "  |  " +
                       (holder_ ? "your keys go to the node" : "watching: another monitor types") +
                       "  |  Ctrl-] detaches";
    const std::size_t width = static_cast<std::size_t>(std::max(statusWidth_, 1));
    if (text.size() < width) text.append(width - text.size(), ' ');
    // Cursor and colour are saved and put back: the node's screen goes on where it was.
    term_.Write(
        "\x1b"
        "7\x1b[" +
        std::to_string(kStatusRow) + ";1H\x1b[0;30;47m" + text +
        "\x1b[0m\x1b"
        "8");
  }

  LiveNode& node_;
  PosixTerminal& term_;
  TerminalOut out_;
  NodeScreen* screen_ = nullptr;  // while Run runs
  KeyDecoder keys_;
  std::string outbox_;       // frames the node's socket has not taken yet
  bool shellAsked_ = false;  // the sysop has pressed F5 since the last shell
  bool holder_ = false;
  bool statusRoom_ = false;
  int statusWidth_ = 80;
};

int Attach(const MonitorDir& dir, int nodeNumber, std::optional<long> pid) {
  std::vector<std::string> refusals;
  std::vector<LiveNode> nodes = FindNodes(dir, nodeNumber, refusals);
  std::vector<LiveNode>::iterator chosen = nodes.end();
  for (auto it = nodes.begin(); it != nodes.end(); ++it) {
    if (it->info.node != nodeNumber || (pid && it->info.pid != *pid)) continue;
    if (chosen == nodes.end()) chosen = it;
  }
  if (chosen == nodes.end()) {
    for (const std::string& r : refusals) Say(r);
    for (LiveNode& n : nodes) CloseNode(n);
    std::string what = "node " + std::to_string(nodeNumber);
    if (pid) what += " with pid " + std::to_string(*pid);
    Say(what + " is not offering its screen in " + dir.path() + ".");
    return 1;
  }
  if (nodes.size() > 1 && !pid) {
    std::string pids;
    for (const LiveNode& n : nodes) pids += " " + std::to_string(n.info.pid);
    Say("several nodes are numbered " + std::to_string(nodeNumber) + " (pids" + pids +
        "); watching pid " + std::to_string(chosen->info.pid) +
        ". Name one: cherrytumbler --monitor " + std::to_string(nodeNumber) + " PID");
  }
  LiveNode node = std::move(*chosen);
  chosen->fd = -1;
  for (LiveNode& n : nodes) CloseNode(n);
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    CloseNode(node);
    Say("watching a node needs a terminal on standard input and output.");
    return 1;
  }

  Ending ending;
  {
    PosixTerminal term(STDIN_FILENO, STDOUT_FILENO, false);
    int rows = 0, cols = 0;
    const bool sized = term.Size(rows, cols);
    if (sized && (rows < 25 || cols < 80)) NoteSmallTerminal(term, rows, cols);
    Watch watch(node, term);
    ending = watch.Run();
    term.SetFinalRow(sized && rows >= kStatusRow ? kStatusRow : 25);
  }
  CloseNode(node);
  const std::string which = "node " + std::to_string(nodeNumber);
  if (ending == Ending::NodeEnded && StillRunning(dir, node)) {
    std::printf("%s dropped this monitor (it fell behind); the node goes on running.\n",
                which.c_str());
    return 1;
  }
  switch (ending) {
    case Ending::Detached:
      std::printf("Detached from %s; it goes on running.\n", which.c_str());
      return 0;
    case Ending::NodeEnded:
      std::printf("The visit on %s has ended.\n", which.c_str());
      return 0;
    case Ending::TerminalGone:
    case Ending::Signalled:
      return 0;
    case Ending::Broken:
      break;
  }
  Say("the connection to " + which + " broke off.");
  return 1;
}

}  // namespace

int RunMonitorCommand(const std::vector<std::string>& args) {
  const std::string dir = MonitorDirectory();
  const MonitorDirUse use =
      MonitorDirectoryNamed() ? MonitorDirUse::WatchNamed : MonitorDirUse::Watch;
  // Walked to and held once: every socket in it is listed, connected to and removed from
  // this descriptor.
  const MonitorDir watched(dir, geteuid(), use);
  const bool missing = watched.missing();
  const std::string& problem = watched.error();
  if (args.empty()) {
    if (missing) {
      std::printf("No node is offering its screen in %s.\n", dir.c_str());
      return 0;
    }
    if (!problem.empty()) {
      Say(problem);
      return 1;
    }
    return ListNodes(watched);
  }
  const std::optional<long> node = Number(args[0]);
  const std::optional<long> pid = args.size() > 1 ? Number(args[1]) : std::nullopt;
  if (!node || args.size() > 2 || (args.size() > 1 && !pid)) {
    Say("usage: cherrytumbler --monitor [NODE [PID]]");
    return 2;
  }
  if (missing) {
    Say("node " + std::to_string(*node) + " is not offering its screen: " + dir +
        " does not exist.");
    return 1;
  }
  if (!problem.empty()) {
    Say(problem);
    return 1;
  }
  return Attach(watched, static_cast<int>(*node), pid);
}

NodeScreen::NodeScreen(TerminalSink& terminal) {
  console_.AttachMirror(&terminal);
}

void NodeScreen::Feed(std::string_view payload) {
  for (const char c : payload) {
    utf8_.Take(static_cast<std::uint8_t>(c), [this](char32_t cp) {
      if (cp >= 0x80) {
        // Malformed, or a character the PC cannot show: a stand-in takes its cell.
        const int ch = cp == Utf8Decoder::kBad ? -1 : UnicodeToCp437(cp);
        Glyph(ch >= 0 ? static_cast<std::uint8_t>(ch) : '?');
        return;
      }
      const auto b = static_cast<std::uint8_t>(cp);
      text_ += static_cast<char>(b);
      const AnsiAction& a = modes_.Step(b);
      if (a.kind == AnsiActionKind::Csi && a.marker == '?' && a.Param(0, 0) == 25 &&
          (a.byte == 'h' || a.byte == 'l')) {
        FlushText();
        console_.model().ShowCursor(a.byte == 'h');
      }
    });
  }
  FlushText();
  console_.Write({});  // the terminal is painted from the cells that changed
}

void NodeScreen::FlushText() {
  if (text_.empty()) return;
  console_.model().Feed(text_);
  text_.clear();
}

void NodeScreen::Glyph(std::uint8_t ch) {
  FlushText();
  ScreenModel& model = console_.model();
  constexpr std::string_view kActsAsControl = "\a\b\t\n\r";
  if (kActsAsControl.find(static_cast<char>(ch)) == std::string_view::npos) {
    model.Print(std::string_view(reinterpret_cast<const char*>(&ch), 1));
    return;
  }
  // Printing would move the cursor, not show the glyph: a stand-in goes where the glyph
  // belongs, wrapping and scrolling as the glyph would, and the cell is then set.
  const int row = model.CursorRow(), col = model.CursorCol();
  model.Print("x");
  int r = model.CursorRow(), c = model.CursorCol() - 1;
  if (r == row && col == ScreenModel::kCols && model.CursorCol() == ScreenModel::kCols) c = col;
  model.PutCell(r, c, ch, model.Attr());
}

}  // namespace ct
