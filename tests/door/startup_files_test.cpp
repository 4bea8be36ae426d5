// SPDX-License-Identifier: MIT
// The files start-up reads: the door configuration file and the drop file are regular files
// or a clear fault, never an endless or a blocked read; a hang-up ends the reading.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "bbs/door_session.h"
#include "door/startup.h"
#include "platform/carrier_event.h"
#include "support/visit.h"

namespace ct {
namespace {

namespace fs = std::filesystem;

int Start(test::Visit& visit, const std::string& commandLine) {
  session.game.programName = "Cherrytumbler";
  session.game.programVersion = "2.3";
  session.startup.commandLine = commandLine;
  return visit.RunCode([] { DoorStartup(); });
}

std::string Config(const std::string& dropPath) {
  return dropPath + "\r\nCherry BBS\r\nJane\r\nSysop\r\n";
}

struct Planted {
  const char* name;
  std::function<void(const fs::path&)> plant;
};

const Planted kNotFiles[] = {
    {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
    {"directory", [](const fs::path& p) { fs::create_directories(p); }},
    {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
};

TEST(StartupFiles, AConfigurationFileThatIsNoRegularFileIsPathFileAccessError) {
  for (const Planted& c : kNotFiles) {
    test::Visit visit;
    c.plant(visit.dir / "DOOR.CFG");
    EXPECT_NE(Start(visit, "DOOR.CFG"), -1) << c.name;
    EXPECT_NE(visit.ReadFile("JAMBWERK.ERR").find(" 75 "), std::string::npos) << c.name;
    EXPECT_EQ(visit.fake.lineImpl.opens, 0) << c.name;
  }
}

TEST(StartupFiles, ADropFileThatIsNoRegularFileIsPathFileAccessError) {
  for (const Planted& c : kNotFiles) {
    test::Visit visit;
    c.plant(visit.dir / "DOOR.SYS");
    visit.WriteFile("DOOR.CFG", Config((visit.dir / "DOOR.SYS").string()));
    EXPECT_NE(Start(visit, "DOOR.CFG"), -1) << c.name;
    const std::string log = visit.ReadFile("JAMBWERK.ERR");
    EXPECT_NE(log.find(" 75 "), std::string::npos) << c.name << ": " << log;
    EXPECT_NE(log.find(" 30 "), std::string::npos) << c.name << ": the reader's place";
  }
}

// SIGHUP, SIGTERM or SIGINT before the line is open: the run ends, with nothing logged.
TEST(StartupFiles, AnEndSignalDuringTheReadsEndsTheRun) {
  test::Visit visit;
  visit.WriteFile("DOOR.SYS", "COM1:\r\n");
  visit.WriteFile("DOOR.CFG", Config((visit.dir / "DOOR.SYS").string()));
  RaiseCarrierLoss();
  EXPECT_EQ(Start(visit, "DOOR.CFG"), 0);
  ResetCarrierNotification();
  EXPECT_FALSE(visit.Exists("JAMBWERK.ERR"));
  EXPECT_EQ(visit.fake.lineImpl.opens, 0);
}

}  // namespace
}  // namespace ct
