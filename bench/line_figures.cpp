// SPDX-License-Identifier: MIT
// The door beside its limit in the same run: wake-ups and CPU while a caller sits idle,
// exec to the title, a typed burst with and without a watching sysop, and the peak memory of
// a visit with a large ledger. The limit is a byte-at-a-time echo in C built with the
// benchmark; each figure is printed with its ratio to it.
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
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

// Context switches and CPU of one program, sampled once a second of idle.
struct IdleTrace {
  std::vector<long long> counts;  // [k]: the count k seconds into the idle
  double cpuPercent = 0;

  double Rate(int from, int to) const {
    return static_cast<double>(counts[static_cast<std::size_t>(to)] -
                               counts[static_cast<std::size_t>(from)]) /
           (to - from);
  }
};

// Idles every program side by side for seconds (the door at the menu, at the bet prompt,
// watched, and the C echo), reading whatever each sends (its clock, a warning).
std::vector<IdleTrace> IdleSide(const std::vector<PtyChild*>& programs, int seconds) {
  std::vector<IdleTrace> traces(programs.size());
  std::vector<double> cpu;
  for (PtyChild* p : programs) cpu.push_back(p->CpuSeconds());
  const std::int64_t start = NowNs();
  for (std::size_t i = 0; i < programs.size(); ++i) {
    traces[i].counts.push_back(programs[i]->ContextSwitches());
  }
  for (int k = 1; k <= seconds; ++k) {
    const std::int64_t at = start + std::int64_t{k} * 1000000000;
    for (std::int64_t now = NowNs(); now < at; now = NowNs()) {
      for (PtyChild* p : programs) p->Pump(0);
      // What they send is small and needs no haste: the benchmark looks every 20 ms.
      poll(nullptr, 0, static_cast<int>(std::clamp<std::int64_t>((at - now) / 1000000, 1, 20)));
    }
    for (std::size_t i = 0; i < programs.size(); ++i) {
      traces[i].counts.push_back(programs[i]->ContextSwitches());
    }
  }
  const double wall = static_cast<double>(NowNs() - start) / 1e9;
  for (std::size_t i = 0; i < programs.size(); ++i) {
    traces[i].cpuPercent = (programs[i]->CpuSeconds() - cpu[i]) / wall * 100;
  }
  return traces;
}

// The deadlines an idle door has in [from, to) seconds of a spell that began at the wall
// clock's startSecond of the day: the status refresh on each half minute of the clock, and
// each refresh window of the line (about three reopens apiece, each one deadline).
int DeadlinesIn(long startSecond, int from, int to) {
  int n = 0;
  for (int k = from; k < to; ++k) {
    if ((startSecond + k) % 30 == 0) ++n;
  }
  for (const int window : {50, 110}) {
    if (window >= from && window < to) n += 3;
  }
  return n;
}

long SecondOfDayNow() {
  const time_t t = time(nullptr);
  std::tm lt{};
  localtime_r(&t, &lt);
  return lt.tm_hour * 3600L + lt.tm_min * 60L + lt.tm_sec;
}

}  // namespace

void IdleFigures(const Settings& settings, std::vector<Figure>& figures) {
  GameDir menuDir, betDir, watchedDir;
  for (const GameDir* d : {&menuDir, &betDir, &watchedDir}) d->WriteCallerDropFile();
  WatchPty watch;
  PtyChild menu(settings.program, CallerOptions(menuDir));
  PtyChild bet(settings.program, CallerOptions(betDir));
  PtyChild watched(settings.program,
                   CallerOptions(watchedDir, {"CHERRY_LOCAL_TTY=" + watch.slaveName()}));
  watched.Watch(&watch);
  PtyChild echo(settings.echoProgram, EchoOptions());
  Expect(echo.WaitForText(kEchoReady, kScreenWaitMs), "the C echo did not start", echo);
  ToMainMenu(menu);
  ToMainMenu(watched);
  ToMainMenu(bet);
  bet.Write("P");
  bet.WaitForQuiet(500, kScreenWaitMs);
  const int seconds = settings.wakeSeconds;
  const long startSecond = SecondOfDayNow();
  const std::vector<IdleTrace> traces = IdleSide({&menu, &bet, &watched, &echo}, seconds);
  const IdleTrace &atMenu = traces[0], &atBet = traces[1], &seen = traces[2], &limit = traces[3];

  const auto wakeFigure = [&](const IdleTrace& trace, const std::string& span, int from, int to,
                              double goal) {
    if (to > seconds) return;
    const double rate = trace.Rate(from, to), echoRate = limit.Rate(from, to);
    figures.push_back({"wake-ups per second " + span + " (limit: C echo " +
                           Format("%.2f", echoRate) + ", ratio " + Ratio(rate, echoRate) +
                           "; to the goal " + Ratio(rate, goal) + ")",
                       Format("%.2f /s", rate), Format("<= %.2f /s", goal), AtMost(rate, goal)});
  };
  const std::string whole = "whole " + std::to_string(seconds) + " s idle";
  wakeFigure(atMenu, "at the menu, 0-45 s idle", 0, 45, 1);
  wakeFigure(atMenu, "at the menu, 50-55 s idle", 50, 55, 2);
  wakeFigure(atMenu, "at the menu, 110-115 s idle", 110, 115, 2);
  wakeFigure(atMenu, "at the menu, " + whole, 0, seconds, 0.15);
  wakeFigure(atBet, "at the bet prompt, " + whole, 0, seconds, 0.15);
  wakeFigure(seen, "at the menu with CHERRY_LOCAL_TTY watching, " + whole, 0, seconds, 0.25);
  const int deadlines = DeadlinesIn(startSecond, 0, seconds);
  if (deadlines > 0) {
    const double wakes =
        static_cast<double>(atMenu.counts.back() - atMenu.counts.front()) / deadlines;
    figures.push_back({"wake-ups per deadline at the menu over the " + whole + " (" +
                           std::to_string(deadlines) + " deadlines; to the goal " +
                           Ratio(wakes, 2) + ")",
                       Format("%.2f", wakes), "<= 2", AtMost(wakes, 2)});
  }
  figures.push_back({"CPU at the menu over the same " + std::to_string(seconds) +
                         " s (limit: C echo " + Format("%.3f %%", limit.cpuPercent) + ")",
                     Format("%.3f %% of a core", atMenu.cpuPercent), "< 0.5 %",
                     Below(atMenu.cpuPercent, 0.5)});
  for (PtyChild* p : {&menu, &bet, &watched, &echo}) p->WaitExit(5000, true);
}

// A caller who floods the menu with NULs (no key): the door's CPU per byte until it answers
// the H sent after them, beside the C echo's CPU per byte echoed.
void FloodFigures(const Settings& settings, std::vector<Figure>& figures) {
  const std::string nuls(settings.floodBytes, '\0');
  PtyChild echo(settings.echoProgram, EchoOptions());
  Expect(echo.WaitForText(kEchoReady, kScreenWaitMs), "the C echo did not start", echo);
  const std::size_t before = echo.output().size();
  const double echoCpu = echo.CpuSeconds();
  Expect(echo.Burst(
             nuls, [&] { return echo.output().size() - before >= nuls.size(); }, kBurstWaitMs),
         "the C echo did not echo the flood", echo);
  const double echoUs = (echo.CpuSeconds() - echoCpu) * 1e6 / static_cast<double>(nuls.size());
  echo.WaitExit(5000, true);

  GameDir dir;
  dir.WriteCallerDropFile();
  PtyChild door(settings.program, CallerOptions(dir));
  ToMainMenu(door);
  const double doorCpu = door.CpuSeconds();
  const std::int64_t start = NowNs();
  Expect(door.Burst(
             nuls + "H",
             [&] { return door.ScreenHas("H i g h") || door.ScreenHas("No player scores"); },
             kBurstWaitMs),
         "the door did not answer the H after the flood", door);
  const double wallMs = static_cast<double>(NowNs() - start) / 1e6;
  const double doorUs = (door.CpuSeconds() - doorCpu) * 1e6 / static_cast<double>(nuls.size());
  door.WaitExit(5000, true);
  figures.push_back({"CPU per flooding byte, " + std::to_string(settings.floodBytes >> 20) +
                         " MB of NULs at the menu in " + Millis(wallMs) + " (limit: C echo " +
                         Format("%.2f us", echoUs) + ", ratio " + Ratio(doorUs, echoUs) +
                         "; to the goal " + Ratio(doorUs, 1) + ")",
                     Format("%.3f us", doorUs), "<= 1 us", AtMost(doorUs, 1)});
}

namespace {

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
}

}  // namespace ct::bench
