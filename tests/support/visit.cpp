// SPDX-License-Identifier: MIT
// The scripted-visit fixture.
#include "support/visit.h"

#include <fstream>
#include <random>
#include <sstream>

#include "base/fault.h"
#include "bbs/door_session.h"
#include "platform/platform.h"

namespace ct::test {

namespace {
// Builds the throwaway world a scripted test runs in: a temporary directory that becomes the
// working directory, a cleared global session and the fake platform. The step methods only append
// to the fake's script and return the same object, so calls chain and run in the order written;
// RunCode then executes door code in-process. Working directory, session and platform are
// process-wide, so the destructor puts back the directory and uninstalls the platform.
std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
}  // namespace

Visit::Visit() {
  std::random_device rd;
  // Two random draws keep the directories of tests running side by side apart.
  dir = std::filesystem::temp_directory_path() /
        ("cherry-visit-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(dir / "data");
  WriteFile("SETUP.DAT", "data/\r\n\r\n\r\n\r\n\r\n");
  previousDir_ = std::filesystem::current_path();
  // The relative "data/" in SETUP.DAT resolves against the working directory.
  std::filesystem::current_path(dir);
  ResetSession();
  InstallPlatform(&fake);
}

Visit::~Visit() {
  // The platform points at the member fake, so it is uninstalled before that member dies.
  InstallPlatform(nullptr);
  std::error_code ec;
  // The error_code overloads keep a failed cleanup from throwing out of the destructor; the
  // directory is left before it is deleted.
  std::filesystem::current_path(previousDir_, ec);
  std::filesystem::remove_all(dir, ec);
}

Visit& Visit::Type(const std::string& text) {
  fake.script.push_back({ScriptStep::Kind::Typed, text, 0, {}});
  return *this;
}

Visit& Visit::Caller(const std::string& bytes) {
  fake.script.push_back({ScriptStep::Kind::Caller, bytes, 0, {}});
  return *this;
}

Visit& Visit::Sysop(const std::string& pcKey) {
  fake.script.push_back({ScriptStep::Kind::Sysop, pcKey, 0, {}});
  return *this;
}

Visit& Visit::Idle(int seconds) {
  // Idle(300) queues 300000; the LL factor does the multiplication in 64 bits.
  fake.script.push_back({ScriptStep::Kind::Idle, "", seconds * 1000LL, {}});
  return *this;
}

Visit& Visit::HangUp() {
  fake.script.push_back({ScriptStep::Kind::HangUp, "", 0, {}});
  return *this;
}

Visit& Visit::Check(std::function<void()> check) {
  fake.script.push_back({ScriptStep::Kind::Check, "", 0, std::move(check)});
  return *this;
}

int Visit::RunCode(const std::function<void()>& fn) {
  try {
    // Exceptions other than RunEnded pass through to the test.
    fn();
  } catch (const RunEnded& ended) {
    return ended.exitStatus;
  }
  return -1;
}

std::string Visit::CallerLine(int row) const {
  return TrimRight(CallerRow(row));
}
std::string Visit::LocalLine(int row) const {
  return TrimRight(LocalRow(row));
}

void Visit::WriteFile(const std::string& relative, const std::string& bytes) const {
  const auto path = dir / relative;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A file that can't be opened reads as an empty string; Exists tells the two apart.
std::string Visit::ReadFile(const std::string& relative) const {
  std::ifstream in(dir / relative, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool Visit::Exists(const std::string& relative) const {
  return std::filesystem::exists(dir / relative);
}

void LocalStartUp(Visit& visit, const std::string& userName) {
  session.bbs.userName = userName;
  session.bbs.localMode = 1;
  session.bbs.displayOn = -1;
  session.bbs.ansiDetected = -1;
  session.bbs.graphicsOn = -1;
  session.bbs.connectSpeedText = "LOCAL";
  session.startup.escText = "\x1b";
  session.startup.crlfText = "\r\n";
  session.startup.spaceText = " ";
  session.run.cursorRow = 1;
  session.run.cursorCol = 1;
  // Minutes since midnight: 600 / 60 is 10:00, the same moment as 36000 seconds below.
  session.startup.doorStartMinute = 600;
  session.bbs.logonMinute = 600;
  session.bbs.minutesLeftAtStart = 999;
  session.bbs.minutesLeft = 999;
  session.bbs.timeAllowed = 999;
  session.run.lastActivitySecs = 36000;
  session.run.idleTimeoutSecs = 300;
  visit.fake.consoleImpl.SetScrollRegion(1, 23);
}

}  // namespace ct::test
