// SPDX-License-Identifier: MIT
// The figures of the built program on a pty: CPU at the menu, key to echo, LOCAL start to the
// title, and the peak memory of a whole caller visit.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "figures.h"
#include "pty_child.h"

namespace ct::bench {

namespace {

constexpr int kScreenWaitMs = 15000;
constexpr const char* kPressEnter = "Press (ENTER) to Continue";
constexpr const char* kMainMenu = "M a i n";

void Expect(bool ok, const std::string& what, const PtyChild& child) {
  if (ok) return;
  std::string screen;
  for (int row = 1; row <= ScreenModel::kRows; ++row) screen += child.screen().RowText(row) + "\n";
  throw std::runtime_error(what + "; the screen:\n" + screen);
}

// True once a row of the door's part of the screen (1-23) shows something.
bool DoorRowsShowSomething(const ScreenModel& screen) {
  for (int row = 1; row <= 23; ++row) {
    if (screen.RowText(row).find_first_not_of(' ') != std::string::npos) return true;
  }
  return false;
}

std::string Percent(double value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f %%", value);
  return buf;
}

// The program's share of one core while nobody types for the given time.
double IdleCpuPercent(PtyChild& child, int seconds) {
  const double cpuBefore = child.CpuSeconds();
  const std::int64_t wallBefore = NowNs();
  while (NowNs() - wallBefore < std::int64_t{seconds} * 1000000000) child.Pump(100);
  const double cpuAfter = child.CpuSeconds();
  const double wall = static_cast<double>(NowNs() - wallBefore) / 1e9;
  return (cpuAfter - cpuBefore) / wall * 100;
}

// A caller's whole visit in FOSSIL mode: title, menu, a wait at the menu, many keys, a game of
// a few pulls, quit.
void CallerVisit(const Settings& settings, std::vector<Figure>& figures) {
  GameDir dir;
  dir.WriteCallerDropFile();
  PtyChild child(settings.program, {dir.path(), {"DOOR.CFG", "/FD"}, true, {}});
  Expect(child.WaitForText(kPressEnter, kScreenWaitMs), "the title did not come", child);
  child.WaitForQuiet(200, kScreenWaitMs);
  child.Write("\r");
  Expect(child.WaitForText(kMainMenu, kScreenWaitMs), "the main menu did not come", child);
  child.WaitForQuiet(300, kScreenWaitMs);

  // Waiting for a key: nothing should run but the door's own timers.
  const double cpuPercent = IdleCpuPercent(child, settings.idleSeconds);
  figures.push_back(
      {"CPU waiting at the menu, FOSSIL caller, " + std::to_string(settings.idleSeconds) + " s",
       Percent(cpuPercent) + " of a core", "< 0.5 %", Below(cpuPercent, 0.5)});

  // A key the menu does not know is echoed and read again: the time until its echo arrives.
  std::vector<double> echoMs;
  for (int i = 0; i < settings.echoSamples; ++i) {
    const std::size_t seen = child.output().size();
    const std::int64_t sent = NowNs();
    child.Write("X");
    std::int64_t arrived = 0;
    const bool echoed = child.WaitFor(
        [&] {
          if (child.output().find('X', seen) == std::string::npos) return false;
          arrived = child.chunks().back().ns;
          return true;
        },
        5000);
    Expect(echoed, "a key at the menu was not echoed", child);
    echoMs.push_back(static_cast<double>(arrived - sent) / 1e6);
    child.WaitForQuiet(5, 1000);
  }
  const double median = Median(echoMs), p99 = Percentile(echoMs, 99);
  figures.push_back({"key to echo, FOSSIL caller on a pty, median (" +
                         std::to_string(settings.echoSamples) + " keys)",
                     Millis(median), "< 1 ms", Below(median, 1)});
  figures.push_back({"key to echo, FOSSIL caller on a pty, 99th percentile", Millis(p99), "< 5 ms",
                     Below(p99, 5)});

  // A game of three pulls, then quit from the bet prompt and leave through the exit box.
  child.Write("P");
  child.WaitForQuiet(300, kScreenWaitMs);
  for (int pull = 0; pull < 3; ++pull) {
    child.Write("1000\r");
    child.WaitForQuiet(300, kScreenWaitMs);
  }
  child.Write("Q\r");
  Expect(child.WaitForText(kPressEnter, kScreenWaitMs), "the exit box did not come", child);
  child.WaitForQuiet(200, kScreenWaitMs);
  child.Write("\r");
  const auto end = child.WaitExit(kScreenWaitMs, false);
  Expect(end.has_value(), "the door did not end after the exit box", child);
  const bool orderly = WIFEXITED(end->waitStatus) && WEXITSTATUS(end->waitStatus) == 0;
  Expect(orderly, "the door did not end with status 0", child);
  const double peakMb = static_cast<double>(end->usage.ru_maxrss) / 1024;
  char measured[64];
  std::snprintf(measured, sizeof measured, "%.2f MB", peakMb);
  figures.push_back(
      {"peak memory (RSS) of a caller visit with a game", measured, "< 8 MB", Below(peakMb, 8)});
}

// The sysop's own game: the local screen is mirrored to a terminal and its clock redrawn.
void LocalIdle(const Settings& settings, std::vector<Figure>& figures) {
  GameDir dir;
  PtyChild child(settings.program, {dir.path(), {"LOCAL"}, false, {}});
  Expect(child.WaitForText(kPressEnter, kScreenWaitMs), "the title did not come", child);
  child.WaitForQuiet(200, kScreenWaitMs);
  child.Write("\r");
  Expect(child.WaitForText(kMainMenu, kScreenWaitMs), "the main menu did not come", child);
  child.WaitForQuiet(300, kScreenWaitMs);
  const double cpuPercent = IdleCpuPercent(child, settings.idleSeconds);
  figures.push_back(
      {"CPU waiting at the menu, LOCAL, " + std::to_string(settings.idleSeconds) + " s",
       Percent(cpuPercent) + " of a core", "< 0.5 %", Below(cpuPercent, 0.5)});
  child.WaitExit(5000, true);
}

// From fork to the first glyph of the title on the sysop's terminal, and to the whole title.
void LocalStarts(const Settings& settings, std::vector<Figure>& figures) {
  std::vector<double> firstMs, wholeMs;
  for (int i = 0; i < settings.localStarts; ++i) {
    GameDir dir;
    PtyChild child(settings.program, {dir.path(), {"LOCAL"}, false, {}});
    std::int64_t first = 0;
    const bool shown = child.WaitFor(
        [&] {
          if (first == 0 && DoorRowsShowSomething(child.screen())) first = child.chunks().back().ns;
          return child.ScreenHas(kPressEnter);
        },
        kScreenWaitMs);
    Expect(shown && first != 0, "the title did not come in a LOCAL run", child);
    firstMs.push_back(static_cast<double>(first - child.startNs()) / 1e6);
    wholeMs.push_back(static_cast<double>(child.chunks().back().ns - child.startNs()) / 1e6);
    child.WaitExit(5000, true);  // the sysop's terminal hangs up
  }
  const double first = Median(firstMs), whole = Median(wholeMs);
  figures.push_back({"LOCAL start to the first byte of the title, median of " +
                         std::to_string(settings.localStarts),
                     Millis(first), "< 10 ms", Below(first, 10)});
  figures.push_back({"LOCAL start to the whole title with its prompt, median", Millis(whole), "",
                     Verdict::Report});
}

}  // namespace

void ProcessFigures(const Settings& settings, std::vector<Figure>& figures) {
  if (access(settings.program.c_str(), X_OK) != 0) {
    throw std::runtime_error("no program at " + settings.program);
  }
  CallerVisit(settings, figures);
  LocalIdle(settings, figures);
  LocalStarts(settings, figures);
}

}  // namespace ct::bench
