// SPDX-License-Identifier: MIT
// The scripted visit of the door's runtime: runs door code in-process on the fake platform, in
// a directory of its own, and lets a test look at both screens as a person would. The whole
// game's visit builds on it (support/game_visit.h).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "support/fake_platform.h"

namespace ct::test {

class Visit {
 public:
  // A fresh directory holding SETUP.DAT (data in "data/") and the empty data folder, and a
  // fresh session record.
  Visit();
  ~Visit();
  Visit(const Visit&) = delete;
  Visit& operator=(const Visit&) = delete;

  // Script steps, each taken when the door next waits for a key with none pending.
  Visit& Type(const std::string& text);  // the caller's line if open, else the sysop's keyboard
  Visit& Enter() { return Type("\r"); }
  Visit& Caller(const std::string& bytes);
  Visit& Sysop(const std::string& pcKey);  // one key: "x", or std::string("\0H", 2) for Up
  Visit& Idle(int seconds);
  Visit& HangUp();
  Visit& Check(std::function<void()> check);

  // Runs any piece of door code as a visit would (platform installed, in the directory),
  // turning the end of the run into its exit status; -1 when fn simply returned.
  int RunCode(const std::function<void()>& fn);

  const ScreenModel& callerScreen() const { return fake.lineImpl.screen; }
  const ScreenModel& localScreen() const { return fake.consoleImpl.model(); }
  std::string CallerRow(int row) const { return callerScreen().RowText(row); }
  std::string LocalRow(int row) const { return localScreen().RowText(row); }
  Cell CallerCell(int row, int col) const { return callerScreen().At(row, col); }
  Cell LocalCell(int row, int col) const { return localScreen().At(row, col); }
  // Row text with trailing blanks removed.
  std::string CallerLine(int row) const;
  std::string LocalLine(int row) const;

  void WriteFile(const std::string& relative, const std::string& bytes) const;
  std::string ReadFile(const std::string& relative) const;
  bool Exists(const std::string& relative) const;

  FakePlatform fake;
  std::filesystem::path dir;

 private:
  std::filesystem::path previousDir_;
};

// The session as a LOCAL start-up leaves it for userName, for calling door code directly: the
// fake clock says 03-17-1996, 10:00, and the local screen scrolls above the status bar.
void LocalStartUp(Visit& visit, const std::string& userName);

}  // namespace ct::test
