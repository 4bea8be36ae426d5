// SPDX-License-Identifier: MIT
// cherry_bench: measures the door against its speed and size goals and prints the table.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "figures.h"

namespace {

// Turns the command line into one Settings, runs the chosen sections in a fixed order and lets
// each append rows to one shared vector, which is printed after the last section. A section that
// throws is turned into a FAIL row, so the sections after it still run. The exit status is 2 for a
// command line it cannot use, 1 when a section threw or when --strict is given and a row is FAIL,
// and 0 otherwise.
void PrintTable(const std::vector<ct::bench::Figure>& figures) {
  // Used for both the width pass and the printing, so the 13-character placeholder counts towards
  // the goal column's width.
  const auto goalText = [](const ct::bench::Figure& f) {
    return f.goal.empty() ? std::string("(report only)") : f.goal;
  };
  // The starting widths are the lengths of the headings "what", "measured" and "goal", so short or
  // absent rows still leave the headings aligned.
  std::size_t whatWidth = 4, measuredWidth = 8, goalWidth = 4;
  for (const auto& f : figures) {
    whatWidth = std::max(whatWidth, f.what.size());
    measuredWidth = std::max(measuredWidth, f.measured.size());
    goalWidth = std::max(goalWidth, goalText(f).size());
  }
  const auto row = [&](const std::string& a, const std::string& b, const std::string& c,
                       const std::string& d) {
    // The * in %-*s reads its width as an int, hence the casts from size_t.
    std::printf("| %-*s | %-*s | %-*s | %-6s |\n", static_cast<int>(whatWidth), a.c_str(),
                static_cast<int>(measuredWidth), b.c_str(), static_cast<int>(goalWidth), c.c_str(),
                d.c_str());
  };
  row("what", "measured", "goal", "result");
  // Two more dashes than the width cover the spaces around each cell; the fixed result column has
  // 8 for its width of 6.
  std::printf("|%s|%s|%s|--------|\n", std::string(whatWidth + 2, '-').c_str(),
              std::string(measuredWidth + 2, '-').c_str(), std::string(goalWidth + 2, '-').c_str());
  for (const auto& f : figures) {
    const char* verdict = f.verdict == ct::bench::Verdict::Pass   ? "PASS"
                          : f.verdict == ct::bench::Verdict::Fail ? "FAIL"
                                                                  : "-";
    row(f.what, f.measured, goalText(f), verdict);
  }
}

void Usage() {
  std::fputs(
      "Usage: cherry_bench [--quick] [--idle SECONDS] [--ledger PLAYERS] [--strict] [--only "
      "pty|pull|records|line|flood|idle|server]\n"
      "                    [--program PATH]\n"
      "  --quick          short runs (2 s idle, 20 s for the wake-ups, 64 KB bursts, a 1 MB\n"
      "                   flood, a ledger of 100,000) for trying the benchmark out\n"
      "  --idle SECONDS   idle time for the wake-ups and CPU beside the C echo (default 120;\n"
      "                   under 115 leaves out the second refresh window)\n"
      "  --ledger PLAYERS players in the ledger of the memory figure (default 1,000,000)\n"
      "  --strict         exit with status 1 when a goal is missed\n"
      "  --only SECTION   one section: the program on a pty, one pull, the record files, the\n"
      "                   line figures beside the C echo, the flooding caller, or the idle\n"
      "                   wake-ups (menu, bet prompt, watched; all three idle side by side)\n"
      "                   the door server\n"
      "  --program PATH   the built door to measure (default: the one of this build)\n",
      stderr);
}

}  // namespace

int main(int argc, char** argv) {
  ct::bench::Settings settings;
  std::string only;
  bool strict = false;
  bool broken = false;  // a section could not measure at all
  settings.program = CHERRY_BINARY;
  settings.echoProgram = CHERRY_C_ECHO;
  for (int i = 1; i < argc; ++i) {
    // Options apply from left to right and the later one wins: "--quick --ledger 5000" measures
    // 5000 players, "--ledger 5000 --quick" 100,000.
    if (std::strcmp(argv[i], "--quick") == 0) {
      settings.idleSeconds = 2;
      settings.echoSamples = 40;
      settings.localStarts = 5;
      settings.repeats = 2;
      settings.wakeSeconds = 20;
      settings.burstBytes = 64 * 1024;
      settings.floodBytes = 1 << 20;
      settings.ledgerPlayers = 100000;
    } else if (std::strcmp(argv[i], "--ledger") == 0 && i + 1 < argc) {
      // atoi gives 0 for text that is not a number, and max lifts that and negatives to 1.
      settings.ledgerPlayers = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--idle") == 0 && i + 1 < argc) {
      // Sets the wake-up spell, not idleSeconds, which the CPU figures on the pty use. At least 1
      // is needed because the rate over the whole spell divides by it.
      settings.wakeSeconds = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--strict") == 0) {
      strict = true;
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc) {
      settings.program = argv[++i];
    } else {
      // Also reached when an option that takes a value comes last, since i + 1 < argc then fails.
      Usage();
      return 2;
    }
  }
  // Only prints a note; the goals and verdicts stay the same in other builds.
  if (std::strcmp(CHERRY_BUILD_TYPE, "Release") != 0) {
    std::printf("Note: this is a %s build; the goals are for a Release build.\n\n",
                CHERRY_BUILD_TYPE[0] != '\0' ? CHERRY_BUILD_TYPE : "default");
  }

  std::vector<ct::bench::Figure> figures;
  using Section = void (*)(const ct::bench::Settings&, std::vector<ct::bench::Figure>&);
  struct Named {
    const char* key;
    const char* name;
    Section section;
  };
  // The rows of the table follow this order, whichever section --only picks.
  const Named sections[] = {
      {"pty", "the program on a pty", ct::bench::ProcessFigures},
      {"line", "the line beside the C echo", ct::bench::LineFigures},
      {"flood", "a flooding caller beside the C echo", ct::bench::FloodFigures},
      {"idle", "the idle wake-ups beside the C echo", ct::bench::IdleFigures},
      {"pull", "one pull", ct::bench::PullFigures},
      {"records", "the record files", ct::bench::RecordFigures},
      {"server", "the door server", ct::bench::ServerFigures}};
  for (const auto& [key, name, section] : sections) {
    // only is a std::string, so this compares text and not pointers; left empty, it runs every
    // section.
    if (!only.empty() && only != key) continue;
    std::printf("measuring %s...\n", name);
    // Without the flush, piped output could hold the progress line back until long after the
    // section began.
    std::fflush(stdout);
    try {
      section(settings, figures);
    } catch (const std::exception& e) {
      broken = true;
      // Rows the section appended before it threw stay in the table above this one.
      figures.push_back({std::string(name) + ": could not be measured", e.what(), "runs",
                         ct::bench::Verdict::Fail});
    }
  }
  std::printf("\n");
  PrintTable(figures);
  bool allPass = true;
  // Report rows do not count against the goals; only Fail does.
  for (const auto& f : figures) allPass = allPass && f.verdict != ct::bench::Verdict::Fail;
  std::printf("\n%s\n", allPass ? "All goals met." : "Some goals were missed (FAIL above).");
  // A missed goal is a finding to report, not a broken build; --strict makes it one.
  return broken || (strict && !allPass) ? 1 : 0;
}
