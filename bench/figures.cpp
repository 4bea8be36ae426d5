// SPDX-License-Identifier: MIT
// Helpers the benchmark's sections share: number formats, verdicts, statistics, game directories.
#include "figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace ct::bench {

// Supplies the formats, verdicts, rank statistics and throwaway game directories that the sections
// build on. A GameDir is usable once constructed; for a remote caller, WriteCallerDropFile must
// follow before the door starts. The directory goes with the object, so the object has to outlive
// the program running in it. Failing to make the directory or write a file throws.
std::string Millis(double ms) {
  char buf[64];
  std::snprintf(buf, sizeof buf, ms < 10 ? "%.3f ms" : "%.1f ms", ms);
  return buf;
}

Verdict Below(double value, double goal) {
  // The goal itself fails: 50 against 50 is a Fail. So does NAN, which Percentile returns for no
  // samples.
  return value < goal ? Verdict::Pass : Verdict::Fail;
}

double Median(std::vector<double> values) {
  // With an even count this is the lower middle value, not a mean: of 20 samples, the 10th
  // smallest.
  return Percentile(std::move(values), 50);
}

// The nearest-rank percentile.
double Percentile(std::vector<double> values, double p) {
  // Must come before the clamp below, whose upper bound of 0 would lie under its lower bound of 1.
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const auto rank =
      static_cast<std::size_t>(std::ceil(p / 100 * static_cast<double>(values.size())));
  // Ranks count from 1. For 40 samples and p = 99, 39.6 rounds up to rank 40, index 39, the
  // largest; the clamp turns rank 0 at p = 0 into 1.
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

GameDir::GameDir() {
  // A writable array, because mkdtemp replaces the X characters in place.
  char name[] = "/tmp/cherry-bench-XXXXXX";
  if (mkdtemp(name) == nullptr) throw std::runtime_error("cannot make a directory in /tmp");
  path_ = name;
  std::filesystem::create_directories(path_ + "/data");
  Write("SETUP.DAT", "data/\r\n\r\n\r\n\r\n\r\n");
}

GameDir::~GameDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor, which
  // would end the benchmark.
  std::filesystem::remove_all(path_, ec);
}

void GameDir::Write(const std::string& relative, const std::string& bytes) const {
  // Binary mode leaves the CR LF pairs in the bytes as given.
  std::ofstream out(path_ + "/" + relative, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + relative);
}

std::string CallerDoorSys(const std::string& logon) {
  // Position gives each entry its meaning, so the empty one has to stay; logon is the 44th.
  const std::string lines[] = {"COM1:",
                               "38400",
                               "8",
                               "1",
                               "38400",
                               "Y",
                               "N",
                               "N",
                               "N",
                               "Bench Caller",
                               "Testville, TX",
                               "555-555-0100",
                               "555-555-0101",
                               "SECRET",
                               "20",
                               "5",
                               "03/15/96",
                               "3600",
                               "60",
                               "GR",
                               "24",
                               "N",
                               "1",
                               "1",
                               "12/31/99",
                               "5",
                               "Z",
                               "0",
                               "0",
                               "0",
                               "9999",
                               "01/01/70",
                               "/bbs/main",
                               "/bbs/gen",
                               "Sam Sysop",
                               "",
                               "00:00",
                               "Y",
                               "N",
                               "N",
                               "7",
                               "0",
                               "03/15/96",
                               logon,
                               "09:00",
                               "9999",
                               "0",
                               "0",
                               "0",
                               "Benchmark caller",
                               "0",
                               "0"};
  // Catches a lost comma, which would join two neighbouring literals and shift all later lines.
  static_assert(std::size(lines) == 52);
  std::string doorSys;
  for (const std::string& line : lines) doorSys += line + "\r\n";
  return doorSys;
}

std::string DoorCfg(const std::string& doorSysPath) {
  return doorSysPath + "\r\nBench BBS\r\nSam\r\nSysop\r\n";
}

void GameDir::WriteCallerDropFile() const {
  const std::time_t now = std::time(nullptr);
  // "hh:mm" and its terminator take 6 of the 8 bytes.
  char logon[8];
  std::strftime(logon, sizeof logon, "%H:%M", std::localtime(&now));
  Write("DOOR.SYS", CallerDoorSys(logon));
  // path_ starts with /tmp/, so the name is absolute and does not depend on the door's working
  // directory.
  Write("DOOR.CFG", DoorCfg(path_ + "/DOOR.SYS"));
}

}  // namespace ct::bench
