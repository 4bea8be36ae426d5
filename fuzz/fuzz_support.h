// SPDX-License-Identifier: MIT
// What every fuzz target shares: the split of one input into several files, the PCBoard
// files read from memory, and for the targets that need files and a door run, a scratch
// directory of their own and a fresh door run per input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bbs/pcboard.h"
#include "bbs/pcboard_fields.h"
#include "game/game_run.h"
#include "support/fake_platform.h"

namespace ct::fuzz {

// Between the files of an input that stands for several (PCBOARD.SYS, PCBOARD.DAT, USERS).
inline constexpr std::string_view kNextFile = "@@NEXT-FILE@@";

// The input as text, and split at kNextFile into at most `parts` pieces; later pieces that
// the input does not have are absent (the file is not written).
std::string_view AsText(const std::uint8_t* data, std::size_t size);
std::vector<std::string_view> SplitFiles(std::string_view input, std::size_t parts);

// Files in the process's own directory under /tmp (made at first use, removed when the
// process ends), named relative to it. Every file a target writes goes in here.
void WriteScratchFile(const std::string& name, std::string_view bytes);
void RemoveScratchFile(const std::string& name);
std::string ReadScratchFile(const std::string& name);
// Each piece as the file of the same place in names; a name past the pieces is removed.
void WriteScratchFiles(const std::vector<std::string_view>& pieces,
                       const std::vector<std::string>& names);

// A broken promise of the code under test: reported through the sanitizers' own channel (a
// fuzz run closes standard error) and ended like a crash, so that libFuzzer keeps the input.
[[noreturn]] void Finding(const std::string& what);

// A round trip that broke (what, non-empty) is a finding.
inline void CheckRoundTrip(const std::string& what) {
  if (!what.empty()) Finding(what);
}

// The PCBoard files of one input, read as start-up reads them but from memory: the first
// 128 bytes of PCBOARD.SYS, PCBOARD.DAT, the caller's USERS record and, for the USERS.SYS
// kind, the first bytes of USERS.SYS in its layout. Each round trip is then checked on the
// records as start-up would have kept them. A piece the input lacks is a file that is not
// there, which ends the reading as start-up's fault would.
void FuzzPcboardFiles(PcboardKind kind, std::string_view pcboardSys, const std::string_view* dat,
                      const std::string_view* users, const std::string_view* usersSys);

// One door run on a fresh fake platform, in the scratch directory as its working directory:
// a fresh run (its own GameRun, and ResetRun: the session, the PCBoard records, the score
// listing), the platform installed; the line's carrier notification left as a new process
// has it.
class DoorRun {
 public:
  DoorRun();
  ~DoorRun();
  DoorRun(const DoorRun&) = delete;
  DoorRun& operator=(const DoorRun&) = delete;

  ct::test::FakePlatform& fake() { return *fake_; }
  // Runs fn; the end of the run (RunEnded) and a run-time fault (Fault) are the
  // expected ways out for bad input. Anything else escapes and is a finding.
  void Guarded(const std::function<void()>& fn);
  // Makes the run a remote caller's, with the line open, the way start-up leaves it.
  void StartCaller();

 private:
  ct::GameRun run_;
  std::unique_ptr<ct::test::FakePlatform> fake_;
  int previousDir_;
};

}  // namespace ct::fuzz
