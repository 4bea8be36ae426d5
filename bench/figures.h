// SPDX-License-Identifier: MIT
// The benchmark's figures: what was measured, against which goal, and the table they make.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ct::bench {

enum class Verdict { Pass, Fail, Report };

struct Figure {
  std::string what;
  std::string measured;
  std::string goal;  // empty: reported only
  Verdict verdict = Verdict::Report;
};

struct Settings {
  std::string program;  // the built door
  int idleSeconds = 20;
  int echoSamples = 200;
  int localStarts = 20;
  int players = 100000;
  int repeats = 5;                   // of each in-process timing; the median counts
  std::string echoProgram;           // the C echo the line figures are measured against
  int wakeSeconds = 120;             // of idle for the wake-ups: both refresh windows inside
  std::size_t burstBytes = 1 << 20;  // typed at the bet prompt
  std::size_t floodBytes = 8 << 20;  // NULs a flooding caller sends at the menu
  int ledgerPlayers = 1000000;       // in the ledger of the memory figure
};

// Each section appends its figures; a section that cannot run says why in a FAIL line.
void ProcessFigures(const Settings& settings, std::vector<Figure>& figures);
void PullFigures(const Settings& settings, std::vector<Figure>& figures);
void RecordFigures(const Settings& settings, std::vector<Figure>& figures);
void LineFigures(const Settings& settings, std::vector<Figure>& figures);
void ServerFigures(const Settings& settings, std::vector<Figure>& figures);
// Beside the C echo too: CPU per byte of a caller flooding the menu, and the idle wake-ups at
// the menu, at the bet prompt and with the sysop's terminal watching.
void FloodFigures(const Settings& settings, std::vector<Figure>& figures);
void IdleFigures(const Settings& settings, std::vector<Figure>& figures);

// Helpers shared by the sections.
std::string Millis(double ms);
Verdict Below(double value, double goal);
double Median(std::vector<double> values);
double Percentile(std::vector<double> values, double p);

// A 52-line DOOR.SYS of a remote caller with 60 minutes left on COM1, logged on at logon
// (hh:mm), and a DOOR.CFG naming it at doorSysPath.
std::string CallerDoorSys(const std::string& logon);
std::string DoorCfg(const std::string& doorSysPath);

// A fresh directory under /tmp holding SETUP.DAT and data/, removed by the destructor.
class GameDir {
 public:
  GameDir();
  ~GameDir();
  GameDir(const GameDir&) = delete;
  GameDir& operator=(const GameDir&) = delete;
  const std::string& path() const { return path_; }
  void Write(const std::string& relative, const std::string& bytes) const;
  // DOOR.CFG and the caller's DOOR.SYS, logged on now.
  void WriteCallerDropFile() const;

 private:
  std::string path_;
};

}  // namespace ct::bench
