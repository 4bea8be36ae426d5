// The door beside its limit in the same run: wake-ups and CPU while a caller sits idle,
// exec to the title, a typed burst with and without a watching sysop, and the peak memory of
// a visit with a large ledger. The limit is a byte-at-a-time echo in C built with the
// benchmark; each figure is printed with its ratio to it.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "figures.h"
#include "pty_child.h"

namespace ct::bench {

namespace {

constexpr int kScreenWaitMs = 30000;
constexpr int kBurstWaitMs = 300000;
constexpr const char* kPressEnter = "Press (ENTER) to Continue";
constexpr const char* kMoreOrExit = "or (E) to Exit";
constexpr const char* kMainMenu = "M a i n";
constexpr const char* kEchoReady = "C echo ready";
// The bet prompt takes ten characters; every key after them is refused with a bell.
constexpr std::size_t kBetField = 10;

void Expect(bool ok, const std::string& what, const PtyChild& child) {
  if (ok) return;
  std::string screen;
  for (int row = 1; row <= ScreenModel::kRows; ++row) screen += child.screen().RowText(row) + "\n";
  throw std::runtime_error(what + "; the screen:\n" + screen);
}

std::string Format(const char* format, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

std::string Ratio(double value, double limit) {
  return limit > 0 ? Format("x%.2f", value / limit) : std::string("x-");
}

Verdict AtMost(double value, double goal) {
  return value <= goal ? Verdict::Pass : Verdict::Fail;
}

// A caller in FOSSIL mode on a pty, taken from the title to the main menu.
void ToMainMenu(PtyChild& door) {
  Expect(door.WaitForText(kPressEnter, kScreenWaitMs), "the title did not come", door);
  door.WaitForQuiet(200, kScreenWaitMs);
  door.Write("\r");
  Expect(door.WaitForText(kMainMenu, kScreenWaitMs), "the main menu did not come", door);
  door.WaitForQuiet(300, kScreenWaitMs);
}

ChildOptions CallerOptions(const GameDir& dir, std::vector<std::string> env = {}) {
  return {dir.path(), {"DOOR.CFG", "/FD"}, true, std::move(env)};
}

ChildOptions EchoOptions() {
  return {"/tmp", {}, true, {}};
}

// Context switches and CPU of both programs, sampled once a second of idle.
struct IdleTrace {
  std::vector<long long> door, echo;  // [k]: the count k seconds into the idle
  double doorCpu = 0, echoCpu = 0, wallSeconds = 0;

  double DoorRate(int from, int to) const { return Rate(door, from, to); }
  double EchoRate(int from, int to) const { return Rate(echo, from, to); }
  static double Rate(const std::vector<long long>& counts, int from, int to) {
    return static_cast<double>(counts[static_cast<std::size_t>(to)] -
                               counts[static_cast<std::size_t>(from)]) /
           (to - from);
  }
};

IdleTrace IdleSide(PtyChild& door, PtyChild& echo, int seconds) {
  IdleTrace trace;
  const double doorCpu = door.CpuSeconds(), echoCpu = echo.CpuSeconds();
  const std::int64_t start = NowNs();
  trace.door.push_back(door.ContextSwitches());
  trace.echo.push_back(echo.ContextSwitches());
  for (int k = 1; k <= seconds; ++k) {
    const std::int64_t at = start + std::int64_t{k} * 1000000000;
    for (std::int64_t now = NowNs(); now < at; now = NowNs()) {
      // Whatever the door sends (its clock, a warning) is read; the echo sends nothing.
      door.Pump(static_cast<int>(std::max<std::int64_t>(1, (at - now) / 1000000)));
    }
    trace.door.push_back(door.ContextSwitches());
    trace.echo.push_back(echo.ContextSwitches());
  }
  trace.wallSeconds = static_cast<double>(NowNs() - start) / 1e9;
  trace.doorCpu = (door.CpuSeconds() - doorCpu) / trace.wallSeconds * 100;
  trace.echoCpu = (echo.CpuSeconds() - echoCpu) / trace.wallSeconds * 100;
  return trace;
}

void IdleFigures(const Settings& settings, std::vector<Figure>& figures) {
  GameDir dir;
  dir.WriteCallerDropFile();
  PtyChild door(settings.program, CallerOptions(dir));
  PtyChild echo(settings.echoProgram, EchoOptions());
  Expect(echo.WaitForText(kEchoReady, kScreenWaitMs), "the C echo did not start", echo);
  ToMainMenu(door);
  const int seconds = settings.wakeSeconds;
  const IdleTrace trace = IdleSide(door, echo, seconds);

  const auto wakeFigure = [&](const std::string& span, int from, int to, double goal) {
    if (to > seconds) return;
    const double rate = trace.DoorRate(from, to), limit = trace.EchoRate(from, to);
    figures.push_back({"wake-ups per second at the menu, " + span + " (limit: C echo " +
                           Format("%.2f", limit) + ", ratio " + Ratio(rate, limit) + ")",
                       Format("%.2f /s", rate), Format("<= %.0f /s", goal), AtMost(rate, goal)});
  };
  wakeFigure("0-45 s idle", 0, 45, 1);
  wakeFigure("50-55 s idle", 50, 55, 2);
  wakeFigure("110-115 s idle", 110, 115, 2);
  wakeFigure("whole " + std::to_string(seconds) + " s idle", 0, seconds, 1);
  figures.push_back({"CPU at the menu over the same " + std::to_string(seconds) +
                         " s (limit: C echo " + Format("%.3f %%", trace.echoCpu) + ")",
                     Format("%.3f %% of a core", trace.doorCpu), "< 0.5 %",
                     Below(trace.doorCpu, 0.5)});
  door.WaitExit(5000, true);
  echo.WaitExit(5000, true);
}

// From fork to the whole title for a caller whose terminal answers the probe, and from fork to
// the C echo's first line.
void ExecToTitle(const Settings& settings, std::vector<Figure>& figures) {
  std::vector<double> doorMs, echoMs;
  for (int i = 0; i < settings.localStarts; ++i) {
    GameDir dir;
    dir.WriteCallerDropFile();
    PtyChild door(settings.program, CallerOptions(dir));
    Expect(door.WaitForText(kPressEnter, kScreenWaitMs), "the title did not come", door);
    doorMs.push_back(static_cast<double>(door.chunks().back().ns - door.startNs()) / 1e6);
    door.WaitExit(5000, true);

    PtyChild echo(settings.echoProgram, EchoOptions());
    Expect(echo.WaitForText(kEchoReady, kScreenWaitMs), "the C echo did not start", echo);
    echoMs.push_back(static_cast<double>(echo.chunks().back().ns - echo.startNs()) / 1e6);
    echo.WaitExit(5000, true);
  }
  const double door = Median(doorMs), echo = Median(echoMs);
  figures.push_back({"exec to the title, answering terminal, median of " +
                         std::to_string(settings.localStarts) + " (limit: C echo " + Millis(echo) +
                         ", ratio " + Ratio(door, echo) + ")",
                     Millis(door), "< 50 ms", Below(door, 50)});
}

// Milliseconds from the first byte of the burst until the door has refused its last key.
double DoorBurstMs(const Settings& settings, const std::string& burst, WatchPty* watch) {
  GameDir dir;
  dir.WriteCallerDropFile();
  std::vector<std::string> env;
  if (watch != nullptr) env.push_back("CHERRY_LOCAL_TTY=" + watch->slaveName());
  PtyChild door(settings.program, CallerOptions(dir, env));
  door.Watch(watch);
  ToMainMenu(door);
  door.Write("P");
  door.WaitForQuiet(500, kScreenWaitMs);
  std::size_t scanned = door.output().size(), bells = 0;
  const std::size_t wanted = burst.size() - kBetField;
  std::int64_t doneNs = 0;
  const std::int64_t start = NowNs();
  const bool done = door.Burst(
      burst,
      [&] {
        const std::string& out = door.output();
        bells += static_cast<std::size_t>(
            std::count(out.begin() + static_cast<long>(scanned), out.end(), '\a'));
        scanned = out.size();
        if (bells < wanted) return false;
        if (doneNs == 0) doneNs = door.chunks().back().ns;
        return true;
      },
      kBurstWaitMs);
  Expect(done, "the door did not take the whole burst", door);
  door.WaitExit(5000, true);
  return static_cast<double>(doneNs - start) / 1e6;
}

double EchoBurstMs(const Settings& settings, const std::string& burst) {
  PtyChild echo(settings.echoProgram, EchoOptions());
  Expect(echo.WaitForText(kEchoReady, kScreenWaitMs), "the C echo did not start", echo);
  const std::size_t before = echo.output().size();
  std::int64_t doneNs = 0;
  const std::int64_t start = NowNs();
  const bool done = echo.Burst(
      burst,
      [&] {
        if (echo.output().size() - before < burst.size()) return false;
        if (doneNs == 0) doneNs = echo.chunks().back().ns;
        return true;
      },
      kBurstWaitMs);
  Expect(done, "the C echo did not echo the whole burst", echo);
  echo.WaitExit(5000, true);
  return static_cast<double>(doneNs - start) / 1e6;
}

void BurstFigures(const Settings& settings, std::vector<Figure>& figures) {
  const std::string burst(settings.burstBytes, '5');
  const std::string size = std::to_string(settings.burstBytes / 1024) + " KB";
  const double echo = EchoBurstMs(settings, burst);
  const double door = DoorBurstMs(settings, burst, nullptr);
  WatchPty watch;
  const double watched = DoorBurstMs(settings, burst, &watch);
  figures.push_back({size + " typed burst at the bet prompt (limit: C echo " + Millis(echo) +
                         ", ratio " + Ratio(door, echo) + ")",
                     Millis(door), Format("<= %.1f ms (1.5x the echo)", echo * 1.5),
                     AtMost(door, echo * 1.5)});
  figures.push_back({"the same with CHERRY_LOCAL_TTY watching (" +
                         std::to_string(watch.bytesRead / 1024) + " KB mirrored, ratio " +
                         Ratio(watched, door) + " to unwatched)",
                     Millis(watched), Format("<= %.1f ms (1.3x unwatched)", door * 1.3),
                     AtMost(watched, door * 1.3)});
}

// The benchmark's own resident memory, which a child has until it execs the program.
double OwnResidentMb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  }
  return 0;
}

// A ledger as years of callers leave it, written record by record: a quarter on the starting
// bank, one in twenty with nothing, the rest spread over the whole range.
void WriteLedger(const std::string& path, int players) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  const auto field = [](std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
  };
  std::string block;
  for (int n = 1; n <= players; ++n) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    const std::uint64_t r = state;
    const std::uint64_t bank = r % 20 == 0 ? 0 : r % 20 <= 5 ? 100000 : (r >> 8) % 999999999999ULL;
    char name[32];
    std::snprintf(name, sizeof name, "Player %07d", n);
    block += field(name, 30);
    block += field(std::to_string((r >> 16) % 50000000), 25);
    block += field(std::to_string((r >> 24) % 50000000), 25);
    block += field(std::to_string(bank), 25);
    block += field("03-16-1996", 10);
    if (block.size() > (1 << 20)) {
      out << block;
      block.clear();
    }
  }
  out << block;
  if (!out) throw std::runtime_error("cannot write the ledger");
}

void LedgerMemory(const Settings& settings, std::vector<Figure>& figures) {
  GameDir dir;
  dir.WriteCallerDropFile();
  WriteLedger(dir.path() + "/data/PLAYERS.DAT", settings.ledgerPlayers);
  const double benchMb = OwnResidentMb();
  PtyChild door(settings.program, CallerOptions(dir));
  ToMainMenu(door);
  door.Write("H");
  Expect(door.WaitForText(kMoreOrExit, kScreenWaitMs), "the high scores did not come", door);
  door.WaitForQuiet(200, kScreenWaitMs);
  door.Write("E");
  Expect(door.WaitForText(kMainMenu, kScreenWaitMs), "the menu did not come back", door);
  door.WaitForQuiet(300, kScreenWaitMs);
  door.Write("Q");
  door.WaitForQuiet(500, kScreenWaitMs);
  Expect(door.ScreenHas(kPressEnter), "the exit box did not come", door);
  door.Write("\r");
  const auto end = door.WaitExit(kScreenWaitMs, false);
  Expect(end.has_value(), "the door did not end after the exit box", door);
  Expect(WIFEXITED(end->waitStatus) && WEXITSTATUS(end->waitStatus) == 0,
         "the door did not end with status 0", door);
  const double peakMb = static_cast<double>(end->usage.ru_maxrss) / 1024;
  figures.push_back({"peak memory (RSS) of a visit to the high scores and the bulletins, " +
                         std::to_string(settings.ledgerPlayers) + " players (benchmark at fork " +
                         Format("%.1f MB", benchMb) + ")",
                     Format("%.2f MB", peakMb), "< 32 MB", Below(peakMb, 32)});
}

}  // namespace

void LineFigures(const Settings& settings, std::vector<Figure>& figures) {
  for (const std::string& program : {settings.program, settings.echoProgram}) {
    if (access(program.c_str(), X_OK) != 0) throw std::runtime_error("no program at " + program);
  }
  // First, while the benchmark itself is small: a forked child's peak memory counts the
  // benchmark's pages it had before exec.
  LedgerMemory(settings, figures);
  ExecToTitle(settings, figures);
  BurstFigures(settings, figures);
  IdleFigures(settings, figures);
}

}  // namespace ct::bench
