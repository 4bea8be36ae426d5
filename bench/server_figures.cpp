// SPDX-License-Identifier: MIT
// The door server beside its limit in the same run, both started per connection by
// systemd-socket-activate on loopback: connect to the title against the C echo's connect to
// its first line, memory per connected caller at 200 idle callers, and their wake-ups.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "figures.h"
#include "pty_child.h"
#include "support/rlogin_caller.h"

namespace ct::bench {

namespace {

// A full path, because execve does not search PATH; ServerFigures checks that it can be run.
constexpr const char* kActivator = "/usr/bin/systemd-socket-activate";
constexpr const char* kTitle = "Press (ENTER) to Continue";
constexpr const char* kEchoReady = "C echo ready";
constexpr int kWaitMs = 30000;
constexpr int kIdleCallers = 200;
// A node's goal for its idle wake-ups (the status refresh and the refresh windows only).
constexpr double kIdleWakeGoal = 0.15;

// The format must hold exactly one conversion for a double: "x%.2f" with 1.5 gives "x1.50".
// Results longer than 63 characters are cut.
std::string Format(const char* format, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

// systemd-socket-activate --accept --inetd on a loopback port, running program per connection
// in dir; its lines and the runs' go to journal (a file: a pipe nobody reads would hold the
// runs up). It and every run it started are killed at the end.
class Activator {
 public:
  Activator(const std::string& dir, const std::vector<std::string>& program,
            const std::string& journal)
      : port_(test::FreeLoopbackPort()), journal_(journal) {
    // Built before the fork; the child only collects pointers to these strings.
    std::vector<std::string> args{kActivator, "-l", "127.0.0.1:" + std::to_string(port_),
                                  "--accept", "--inetd"};
    args.insert(args.end(), program.begin(), program.end());
    pid_ = fork();
    if (pid_ == 0) {
      // Its own process group lets the destructor reach the activator and its runs with one kill,
      // without touching the bench.
      setpgid(0, 0);
      const int null = open("/dev/null", O_RDWR);
      // Opened before chdir, so a relative journal path is taken from the bench's directory.
      // O_TRUNC drops an earlier "Listening on", and O_APPEND keeps processes sharing the file
      // from writing over each other.
      const int log = open(journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
      if (null < 0 || log < 0 || chdir(dir.c_str()) != 0) _exit(125);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(log, STDERR_FILENO);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      std::string path = "PATH=/usr/bin:/bin", lc = "LC_ALL=C";
      std::string monitor = "CHERRY_MONITOR_DIR=" + dir + "/monitor";
      char* envp[] = {path.data(), lc.data(), monitor.data(), nullptr};
      execve(kActivator, argv.data(), envp);
      _exit(127);
    }
    // Both sides set the group, so it exists whichever of them runs first after the fork.
    setpgid(pid_, pid_);
    const std::int64_t end = NowNs() + std::int64_t{5} * 1000000000;
    // The port can be used only once the activator has reported it. A child that failed before
    // that never writes the line, and the wait ends after 5 seconds.
    while (Journal().find("Listening on") == std::string::npos) {
      if (NowNs() > end) throw std::runtime_error("systemd-socket-activate did not listen");
      usleep(5000);
    }
  }
  ~Activator() {
    // A negative pid addresses the whole process group, which the runs inherit. waitpid then
    // collects the activator alone, as the runs are not children of the bench.
    kill(-pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    unlink(journal_.c_str());
  }
  Activator(const Activator&) = delete;
  Activator& operator=(const Activator&) = delete;
  int port() const { return port_; }
  std::string Journal() const {
    // Read afresh at each call, as the processes go on writing to it.
    std::ifstream in(journal_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The runs it started and that still live.
  std::vector<pid_t> Children() const {
    std::vector<pid_t> pids;
    // Lists direct children only, separated by blanks. If it cannot be opened the result is empty,
    // which IdleCallers reports as a wrong number of runs.
    std::ifstream in("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) +
                     "/children");
    for (pid_t p; in >> p;) pids.push_back(p);
    return pids;
  }

 private:
  int port_;
  std::string journal_;
  pid_t pid_ = -1;
};

// One loopback connection as a caller's terminal: the screen, the probe answered.
class Call : public test::RloginCaller {
 public:
  explicit Call(int port) : RloginCaller(port) {
    if (!connected()) throw std::runtime_error("cannot connect to the server");
  }
  void Send(std::string_view bytes) {
    // Turns a failed send into an exception, so that the timing code needs no check after each
    // send.
    if (!RloginCaller::Send(bytes)) throw std::runtime_error("the server's connection failed");
  }
};

std::string Handshake(int n) {
  const std::string name = "[BENCH]Caller " + std::to_string(n);
  // The lengths are given because the strings hold zero bytes, at which a plain C string would
  // end: 1 + 6 + 1 = 8 and 1 + 10 + 1 = 12. The tag before the name and the first field must match
  // the board line in WriteBoards.
  return std::string("\0s3cret\0", 8) + name + std::string("\0ansi/38400\0", 12);
}

void WriteBoards(const GameDir& dir) {
  // The node count stays above kIdleCallers; raising the number of callers beyond it needs a
  // change here too.
  dir.Write("BOARDS", "nodes 250\nboard BENCH s3cret 60 CP437 Bench BBS\n");
  chmod((dir.path() + "/BOARDS").c_str(), 0600);
}

long long StatusField(pid_t pid, const char* file, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  for (std::string line; std::getline(in, line);) {
    // The key must begin the line. stoll skips the blanks and stops at the unit, so "Pss:   1234
    // kB" gives 1234. A missing file or key gives 0.
    if (line.rfind(key, 0) == 0) return std::stoll(line.substr(key.size()));
  }
  return 0;
}

long long ContextSwitches(pid_t pid) {
  return StatusField(pid, "status", "voluntary_ctxt_switches:") +
         StatusField(pid, "status", "nonvoluntary_ctxt_switches:");
}

void ConnectToTitle(const Settings& settings, std::vector<Figure>& figures) {
  // Declared before the activators and so destroyed after them: their journals lie in this
  // directory, and the server runs there.
  GameDir dir;
  WriteBoards(dir);
  Activator server(dir.path(), {settings.program, "--rlogin", "BOARDS"},
                   dir.path() + "/journal.txt");
  Activator echo("/tmp", {settings.echoProgram}, dir.path() + "/echo-journal.txt");
  std::vector<double> serverMs, echoMs;
  // Server and echo take turns, so that a change in the machine's load falls on both medians.
  for (int i = 0; i < settings.localStarts; ++i) {
    // Started before the connection is made, so the time includes starting the run that serves it.
    std::int64_t start = NowNs();
    {
      // The inner block closes this call before the echo's clock starts.
      Call call(server.port());
      call.Send(Handshake(i));
      if (!call.WaitForText(kTitle, kWaitMs)) throw std::runtime_error("no title from the server");
      serverMs.push_back(static_cast<double>(NowNs() - start) / 1e6);
    }
    start = NowNs();
    Call line(echo.port());
    if (!line.WaitForText(kEchoReady, kWaitMs)) throw std::runtime_error("no line from the echo");
    echoMs.push_back(static_cast<double>(NowNs() - start) / 1e6);
  }
  // The ratio shown is door over limit: 12 ms against 4 ms reads x3.00.
  const double door = Median(serverMs), limit = Median(echoMs);
  figures.push_back({"door server: connect to the title over loopback, median of " +
                         std::to_string(settings.localStarts) + " (limit: C echo's first line " +
                         Millis(limit) + ", ratio " + Format("x%.2f", door / limit) + ")",
                     Millis(door), "< 20 ms", Below(door, 20)});
}

void IdleCallers(const Settings& settings, std::vector<Figure>& figures) {
  GameDir dir;
  WriteBoards(dir);
  Activator server(dir.path(), {settings.program, "--rlogin", "BOARDS"},
                   dir.path() + "/journal.txt");
  // Holds every connection open until the end. Declared after server, so the calls close before
  // the activator is killed.
  std::vector<std::unique_ptr<Call>> calls;
  for (int i = 0; i < kIdleCallers; ++i) {
    calls.push_back(std::make_unique<Call>(server.port()));
    // No title is waited for here, so the runs start up side by side.
    calls.back()->Send(Handshake(i));
  }
  // Every caller's terminal answers its probe as it comes: all of them are read in turn.
  const std::int64_t end = NowNs() + std::int64_t{kWaitMs} * 1000000;
  for (bool all = false; !all;) {
    all = true;
    int shown = 0;
    for (auto& call : calls) {
      // Empties one connection before going to the next; no call is waited on, so a slow one does
      // not hold up the answers to the others.
      while (call->Pump(0)) {
      }
      all = all && call->Shows(kTitle);
      shown += call->Shows(kTitle) ? 1 : 0;
    }
    // The deadline counts only while a title is missing, and shown is counted anew each round for
    // the message.
    if (!all && NowNs() > end) {
      throw std::runtime_error("only " + std::to_string(shown) + " callers got the title");
    }
    if (!all) usleep(2000);
  }
  const std::vector<pid_t> runs = server.Children();
  // The averages below divide by kIdleCallers, so there must be exactly one run for each caller.
  if (runs.size() != static_cast<std::size_t>(kIdleCallers)) {
    throw std::runtime_error(std::to_string(runs.size()) + " server runs for " +
                             std::to_string(kIdleCallers) + " callers");
  }
  // Memory: each run's proportional share of its pages (the program's code is shared by all).
  double pssKb = 0, rssKb = 0;
  for (const pid_t pid : runs) {
    // A page shared by 200 runs counts as 1/200 in each, so the sum holds it once; the RSS sum
    // counts it 200 times.
    pssKb += static_cast<double>(StatusField(pid, "smaps_rollup", "Pss:"));
    rssKb += static_cast<double>(StatusField(pid, "status", "VmRSS:"));
  }
  // From kB for all to MB for one: 204800 kB / 200 / 1024 = 1.00 MB.
  const double perCaller = pssKb / kIdleCallers / 1024;
  figures.push_back({"door server: memory (PSS) per connected caller at " +
                         std::to_string(kIdleCallers) + " idle callers (RSS each " +
                         Format("%.2f MB", rssKb / kIdleCallers / 1024) + ", ratio " +
                         Format("x%.2f", perCaller / 2) + " to the goal)",
                     Format("%.2f MB", perCaller), "< 2 MB", Below(perCaller, 2)});
  // Wake-ups: every run's context switches while its caller sits at the title.
  const int seconds = std::max(2, std::min(settings.idleSeconds, 60));
  long long before = 0, after = 0;
  for (const pid_t pid : runs) before += ContextSwitches(pid);
  const std::int64_t start = NowNs();
  while (NowNs() - start < std::int64_t{seconds} * 1000000000) {
    // Reading goes on during the measurement, so that output to the callers does not pile up
    // unread.
    for (auto& call : calls) call->Pump(0);
    usleep(100000);
  }
  for (const pid_t pid : runs) after += ContextSwitches(pid);
  const double wall = static_cast<double>(NowNs() - start) / 1e9;
  // For example, 1200 more switches over 200 callers in 60 s make 0.10 a second for each, within
  // the goal of 0.15.
  const double rate = static_cast<double>(after - before) / kIdleCallers / wall;
  figures.push_back({"door server: wake-ups per idle connection over " + std::to_string(seconds) +
                         " s at the title (goal as for a node; ratio " +
                         Format("x%.2f", rate / kIdleWakeGoal) + ")",
                     Format("%.2f /s", rate), Format("<= %.2f /s", kIdleWakeGoal),
                     rate <= kIdleWakeGoal ? Verdict::Pass : Verdict::Fail});
}

}  // namespace

void ServerFigures(const Settings& settings, std::vector<Figure>& figures) {
  // Checked before anything is started, so that a missing program is named here instead of showing
  // up later as a timeout.
  if (access(kActivator, X_OK) != 0) throw std::runtime_error("no " + std::string(kActivator));
  for (const std::string& program : {settings.program, settings.echoProgram}) {
    if (access(program.c_str(), X_OK) != 0) throw std::runtime_error("no program at " + program);
  }
  // Its server is gone before IdleCallers starts another, so the two measurements do not share the
  // machine.
  ConnectToTitle(settings, figures);
  IdleCallers(settings, figures);
}

}  // namespace ct::bench
