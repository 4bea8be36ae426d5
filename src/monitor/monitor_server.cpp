// SPDX-License-Identifier: MIT
// The node's monitor socket: non-blocking accept, read and write, one mirror per monitor.
#include "monitor/monitor_server.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "monitor/monitor_dir.h"
#include "monitor/monitor_link.h"
#include "platform/parts.h"

namespace ct {

namespace {

// More screen bytes than this waiting for one monitor: it is not keeping up, and is dropped.
constexpr std::size_t kBacklogMax = std::size_t{256} * 1024;
// Unread bytes from one monitor beyond this are nonsense, not keys.
constexpr std::size_t kInputMax = std::size_t{64} * 1024;
constexpr std::size_t kMaxConnections = 8;
constexpr int kNameAttempts = 8;
// These two limits bound a single Service call. Eight reads of 4096 bytes take at most 32768 bytes
// from each connection; the rest stays in the socket, where the next poll reports it again.
constexpr int kReadsPerService = 8;
constexpr int kAcceptsPerService = 8;
constexpr int kListenBacklog = 8;

// Best effort: a refused peer is told why, unless it does not even take one line.
void SendLineAndClose(int fd, const std::string& line) {
  const ssize_t ignored = send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  (void)ignored;
  close(fd);
}

// Binds and listens on name in the held directory; the socket file is made there, reached
// through the directory's descriptor.
int BindSocket(const MonitorDir& dir, const std::string& name, std::string& error) {
  const std::string path = dir.PathOf(name);
  const std::string address = dir.SocketAddress(name);
  if (address.empty()) {
    error = path + ": the path is too long for a socket";
    return -1;
  }
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, address.c_str(), address.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return -1;
  }
  // The socket file is born with mode 0600: no moment in which others could connect.
  const mode_t oldMask = umask(0177);
  const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  const int bindErrno = errno;
  umask(oldMask);
  if (bound != 0) {
    error = path + ": " + std::strerror(bindErrno);
    close(fd);
    return -1;
  }
  if (fchmodat(dir.fd(), name.c_str(), 0600, AT_SYMLINK_NOFOLLOW) != 0) {
    // The umask above already made it 0600; this only repeats it where the kernel allows.
  }
  if (listen(fd, kListenBacklog) != 0) {
    error = path + ": listen: " + std::strerror(errno);
    close(fd);
    unlinkat(dir.fd(), name.c_str(), 0);
    return -1;
  }
  return fd;
}

}  // namespace

// One monitor's state. The console keeps a raw pointer to it while mirrored is set, so the object
// must stay at its address and RemoveMirror must come before its destruction. Failures only set
// dead; the object stays in connections_ until DropDead or Stop, which lets the loops over that
// vector run undisturbed.
struct MonitorServer::Connection : TerminalSink {
  int fd = -1;
  std::uint64_t id = 0;
  std::uint64_t attachOrder = 0;  // 0 until it asks to watch
  bool utf8 = false;
  bool dead = false;
  bool mirrored = false;
  int heldSent = -1;  // what it was last told about the keyboard; -1 nothing yet
  bool shellBack = false;
  int shellStatus = 0;
  // Received bytes that do not make a whole frame yet.
  std::string in;
  std::string out;
  KeyDecoder keys;

  void Write(std::string_view bytes) override { Queue(MonitorFrame(MonitorMsg::Screen, bytes)); }
  bool Utf8() const override { return utf8; }

  void Queue(std::string_view bytes) {
    if (dead) return;
    out.append(bytes);
    // The limit counts old and new bytes together, before anything is sent: 200 KiB waiting and 60
    // KiB added make 266240 bytes, over 262144, and the monitor is dropped.
    if (out.size() > kBacklogMax) {
      dead = true;
      return;
    }
    Flush();
  }

  // Sends until out is empty or the socket is full, then cuts off what went. If 600 of 1000 bytes
  // are taken before EAGAIN, the last 400 stay for a later call.
  void Flush() {
    std::size_t done = 0;
    while (done < out.size() && !dead) {
      // MSG_NOSIGNAL turns a write to a departed monitor into an EPIPE error, which ends in the
      // last branch, where SIGPIPE would by default end the process.
      const ssize_t n = send(fd, out.data() + done, out.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        break;
      } else {
        dead = true;
      }
    }
    out.erase(0, done);
  }
};

MonitorServer::MonitorServer(LocalConsole& console) : console_(console), ownerUid_(geteuid()) {}

MonitorServer::~MonitorServer() {
  Stop();
}

bool MonitorServer::Start(const std::string& dir, int node, const std::string& caller,
                          std::string& error) {
  if (Running()) return true;
  auto held = std::make_unique<MonitorDir>(dir, geteuid(), MonitorDirUse::Offer);
  error = held->error();
  if (!error.empty()) return false;
  const MonitorDirLock lock(*held);
  if (!lock.held()) {
    error = dir + ": cannot take its lock: " + std::strerror(errno);
    return false;
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = NodeSocketName(node, getpid(), attempt);
    struct stat st {};
    if (held->Stat(name, st)) {
      if (!S_ISSOCK(st.st_mode)) continue;  // not ours to remove
      const int probe = held->Connect(name, true);
      if (probe >= 0) {
        close(probe);  // a node of the same number is running: take another name
        continue;
      }
      // Under the lock every live node listens, so a refused connection is a dead one's.
      if (errno != ECONNREFUSED || !held->RemoveSocket(name, st)) continue;
    } else if (errno != ENOENT) {
      continue;
    }
    listenFd_ = BindSocket(*held, name, error);
    if (listenFd_ < 0) return false;
    if (held->Stat(name, st)) {
      dev_ = st.st_dev;
      ino_ = st.st_ino;
    }
    name_ = name;
    path_ = held->PathOf(name);
    dir_ = std::move(held);
    info_ = EncodeNodeInfo(NodeInfo{node, static_cast<long>(getpid()), caller});
    error.clear();
    return true;
  }
  error = dir + ": no free socket name for node " + std::to_string(node);
  return false;
}

void MonitorServer::Stop() {
  for (auto& c : connections_) {
    if (c->mirrored) console_.RemoveMirror(c.get());
    if (!c->dead) c->Flush();  // the last screen, as far as it goes without waiting
    close(c->fd);
  }
  connections_.clear();
  holderId_ = 0;
  if (listenFd_ < 0) return;
  close(listenFd_);
  listenFd_ = -1;
  // Only our own socket file goes: a later node may have replaced it.
  {
    const MonitorDirLock lock(*dir_);
    struct stat own {};
    own.st_dev = dev_;
    own.st_ino = ino_;
    (void)dir_->RemoveSocket(name_, own);
  }
  dir_.reset();
  path_.clear();
  name_.clear();
}

void MonitorServer::AddPollFds(std::vector<pollfd>& fds) const {
  if (listenFd_ < 0) return;
  fds.push_back({listenFd_, POLLIN, 0});
  for (const auto& c : connections_) {
    if (c->dead) continue;
    // POLLOUT is asked for only while bytes wait; an idle socket is nearly always writable and
    // would make every poll return at once.
    const short events = static_cast<short>(POLLIN | (c->out.empty() ? 0 : POLLOUT));
    fds.push_back({c->fd, events, 0});
  }
}

// The order matters: new and received bytes come in first, then the holder is settled, then frames
// are acted on, and only then are dead connections erased.
void MonitorServer::Service() {
  if (listenFd_ < 0) return;
  Accept();
  for (auto& c : connections_) {
    if (!c->dead) Receive(*c);
  }
  // A holder that has gone hands the keyboard on before anybody's keys are looked at, so
  // that keys sent after it left go to its successor.
  UpdateHolder();
  for (auto& c : connections_) {
    if (!c->dead) TakeFrames(*c);
    if (!c->dead) c->Flush();
  }
  DropDead();
  // Handling frames or flushing may have lost the holder too, so the next in line is told now and
  // not at the next call.
  UpdateHolder();
}

void MonitorServer::Accept() {
  for (int i = 0; i < kAcceptsPerService; ++i) {
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    uid_t uid = 0;
    pid_t pid = 0;
    if (!PeerCredentials(fd, uid, pid) || !MonitorPeerAllowed(uid, ownerUid_)) {
      SendLineAndClose(fd, "cherrytumbler: this node refuses uid " + std::to_string(uid) +
                               ": only its own user (uid " + std::to_string(ownerUid_) +
                               ") or root may watch it.\n");
      continue;
    }
    // Counts connections that have not asked to attach as well as those that have.
    if (connections_.size() >= kMaxConnections) {
      SendLineAndClose(fd, "cherrytumbler: this node already has " +
                               std::to_string(kMaxConnections) + " monitors.\n");
      continue;
    }
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    // Ids start at 1 and Stop does not reset the counter, so 0 can mean nobody and a remembered id
    // never matches a later connection.
    c->id = nextId_++;
    // The greeting is a bare line and must precede the first frame. If sending fails, the
    // connection is already dead when stored and DropDead removes it.
    c->Queue(std::string(kMonitorGreeting) + MonitorFrame(MonitorMsg::Info, info_));
    connections_.push_back(std::move(c));
  }
}

void MonitorServer::Receive(Connection& c) {
  char buf[4096];
  for (int i = 0; i < kReadsPerService && !c.dead; ++i) {
    const ssize_t n = recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      c.in.append(buf, static_cast<std::size_t>(n));
      // Whole frames are taken out after each Receive, so what piles up here is an unfinished
      // frame. This limit therefore ends a frame above 64 KiB long before kMonitorFrameMax would.
      if (c.in.size() > kInputMax) c.dead = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    c.dead = true;  // gone (0) or broken
  }
}

// Handles every whole frame in order of arrival. Handling one can queue a reply that marks the
// connection dead, hence the test on each round.
void MonitorServer::TakeFrames(Connection& c) {
  MonitorMsg kind{};
  std::string payload;
  while (!c.dead) {
    const FrameTake took = TakeMonitorFrame(c.in, kind, payload);
    if (took == FrameTake::None) break;
    if (took == FrameTake::Bad) {
      c.dead = true;
      break;
    }
    Handle(c, static_cast<char>(kind), payload);
  }
}

void MonitorServer::Handle(Connection& c, char kind, const std::string& payload) {
  switch (static_cast<MonitorMsg>(kind)) {
    case MonitorMsg::Attach:
      if (c.attachOrder != 0) return;
      c.attachOrder = nextAttach_++;
      c.utf8 = payload == "utf8=1";
      c.mirrored = true;
      console_.AddMirror(&c);  // the full screen now, then its changes
      UpdateHolder();
      return;
    case MonitorMsg::Keys:
      // Only the holder's keys count; the others only watch.
      if (c.id == holderId_) c.keys.Feed(payload, SteadyMs());
      return;
    case MonitorMsg::Back:
      c.shellBack = true;
      c.shellStatus = std::atoi(payload.c_str());
      return;
    case MonitorMsg::Repaint:
      if (c.mirrored) console_.Repaint(&c);
      return;
    default:
      return;  // a kind this node does not know is ignored
  }
}

void MonitorServer::DropDead() {
  for (auto it = connections_.begin(); it != connections_.end();) {
    Connection& c = **it;
    if (!c.dead) {
      ++it;
      continue;
    }
    if (c.mirrored) console_.RemoveMirror(&c);
    close(c.fd);
    if (holderId_ == c.id) holderId_ = 0;
    it = connections_.erase(it);
  }
}

// The keyboard belongs to the live monitor with the lowest attachOrder, and only monitors whose
// state changed are told. With orders 1, 2 and 3, when 1 leaves, 2 is sent "1", while 3 has
// heldSent 0 already and hears nothing.
void MonitorServer::UpdateHolder() {
  Connection* first = nullptr;
  for (auto& c : connections_) {
    if (c->dead || c->attachOrder == 0) continue;
    if (first == nullptr || c->attachOrder < first->attachOrder) first = c.get();
  }
  holderId_ = first != nullptr ? first->id : 0;
  for (auto& c : connections_) {
    if (c->dead || c->attachOrder == 0) continue;
    const int held = c->id == holderId_ ? 1 : 0;
    if (c->heldSent == held) continue;
    c->heldSent = held;
    c->Queue(MonitorFrame(MonitorMsg::Keyboard, held == 1 ? "1" : "0"));
  }
}

// The pointer holds only until the next Service, which may erase the connection; keep the id
// across such calls.
MonitorServer::Connection* MonitorServer::Find(std::uint64_t id) {
  for (auto& c : connections_) {
    if (c->id == id && !c->dead) return c.get();
  }
  return nullptr;
}

MonitorServer::Connection* MonitorServer::Holder() {
  return holderId_ == 0 ? nullptr : Find(holderId_);
}

std::string MonitorServer::ReadKey() {
  Service();
  Connection* h = Holder();
  if (h == nullptr) return "";
  std::string key = h->keys.Next(SteadyMs());
  if (!key.empty()) lastKeyFrom_ = h->id;
  return key;
}

bool MonitorServer::KeyPending() const {
  for (const auto& c : connections_) {
    if (c->id == holderId_ && !c->dead) return c->keys.Pending();
  }
  return false;
}

void MonitorServer::FlushKeys() {
  // Brings in keys already sent, within the read limit, so that they are cleared too and do not
  // turn up afterwards.
  Service();
  if (Connection* h = Holder()) h->keys.Clear();
}

bool MonitorServer::LastKeyFromMonitor() const {
  for (const auto& c : connections_) {
    // The sender need not hold the keyboard any more; being connected is enough.
    if (c->id == lastKeyFrom_ && !c->dead) return true;
  }
  return false;
}

int MonitorServer::Watchers() const {
  return static_cast<int>(
      std::count_if(connections_.begin(), connections_.end(),
                    [](const auto& c) { return !c->dead && c->attachOrder != 0; }));
}

int MonitorServer::RunShellOnMonitor(const std::vector<pollfd>& extra,
                                     const std::function<bool()>& giveUp) {
  Connection* c = Find(lastKeyFrom_);
  if (c == nullptr || !c->mirrored) return -1;
  const std::uint64_t id = c->id;
  // Forgets a Back from an earlier shell, which would otherwise end this wait at once with the old
  // status.
  c->shellBack = false;
  c->Queue(MonitorFrame(MonitorMsg::Shell, ""));
  for (;;) {
    Service();
    c = Find(id);
    if (c == nullptr) return -1;  // the monitor went away: the door carries on
    if (c->shellBack) return c->shellStatus;
    // Rebuilt each round because connections and their POLLOUT needs change. The extra descriptors
    // come first, so fds[i] matches extra[i] below.
    std::vector<pollfd> fds = extra;
    AddPollFds(fds);
    const int n = poll(fds.data(), fds.size(), -1);
    if (n < 0 && errno != EINTR) return -1;
    // A signal counts as a wake of extra, so giveUp is asked then too; traffic from monitors alone
    // does not ask it.
    bool extraWoke = n < 0;
    for (std::size_t i = 0; i < extra.size(); ++i) extraWoke = extraWoke || fds[i].revents != 0;
    if (extraWoke && giveUp && giveUp()) return -1;
  }
}

}  // namespace ct
