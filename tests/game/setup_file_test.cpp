// SPDX-License-Identifier: MIT
// SETUP.DAT: the five lines, their endings, their blanks and the faults of a bad file.
#include "game/setup_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "base/fault.h"
#include "platform/carrier_event.h"
#include "support/game_visit.h"

namespace ct {
namespace {

using test::GameVisit;
using test::Visit;

int FaultCode(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const Fault& f) {
    return f.code;
  }
  return 0;
}

TEST(SetupFile, FiveLinesWithCrLfOrLfKeptWholeAndTrimmed) {
  GameVisit v;
  struct Case {
    const char* bytes;
    const char* dataPath;
    const char* ansiCopy;
    const char* asciiCopy;
  };
  const Case cases[] = {
      {"data/\r\nunused\r\n/bbs/ANSI\r\n/bbs/ASCII\r\nunused\r\n", "data/", "/bbs/ANSI",
       "/bbs/ASCII"},
      {"data/\nx\n/b/a\n/b/p\ny", "data/", "/b/a", "/b/p"},
      {"   \r\n\r\n   \r\n\r\n\r\n", "", "", ""},
      {"  /doors/game, \"one\"/  \r\n\r\nA,B\r\n C , D \r\n\r\n", "/doors/game, \"one\"/", "A,B",
       "C , D"},
  };
  for (const Case& c : cases) {
    v.WriteFile("SETUP.DAT", c.bytes);
    SetupFile setup;
    ReadSetupFile("SETUP.DAT", setup);
    EXPECT_EQ(setup.dataPath, c.dataPath) << c.bytes;
    EXPECT_EQ(setup.ansiBulletinCopyTo, c.ansiCopy) << c.bytes;
    EXPECT_EQ(setup.asciiBulletinCopyTo, c.asciiCopy) << c.bytes;
  }
}

TEST(SetupFile, MissingIsFileNotFoundShortIsInputPastEnd) {
  GameVisit v;
  SetupFile setup;
  EXPECT_EQ(FaultCode([&] { ReadSetupFile("NOSUCH.DAT", setup); }), fault::kFileNotFound);
  v.WriteFile("SETUP.DAT", "data/\r\n\r\n\r\n\r\n");
  EXPECT_EQ(FaultCode([&] { ReadSetupFile("SETUP.DAT", setup); }), fault::kInputPastEnd);
  v.WriteFile("SETUP.DAT", "");
  EXPECT_EQ(FaultCode([&] { ReadSetupFile("SETUP.DAT", setup); }), fault::kInputPastEnd);
}

// A SETUP.DAT that never ends (a link to /dev/zero), a FIFO nobody writes, a directory:
// refused at once with Path/File Access Error, not read for ever.
TEST(SetupFile, OnlyARegularFileIsRead) {
  GameVisit v;
  std::filesystem::remove(v.dir / "SETUP.DAT");
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path&)> plant;
  } cases[] = {
      {"link to /dev/zero",
       [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
      {"FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
      {"directory", [](const std::filesystem::path& p) { std::filesystem::create_directories(p); }},
  };
  for (const auto& c : cases) {
    c.plant(v.dir / "SETUP.DAT");
    SetupFile setup;
    EXPECT_EQ(FaultCode([&] { ReadSetupFile("SETUP.DAT", setup); }), fault::kPathFileAccess)
        << c.name;
    std::filesystem::remove(v.dir / "SETUP.DAT");
  }
}

TEST(SetupFile, BytesPastTheCapAreNotRead) {
  GameVisit v;
  // Sparse: 80 MiB of one line, then the other four, never reached.
  const std::string path = (v.dir / "SETUP.DAT").string();
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "\n\n\n\n\n", 5, off_t{80} << 20), 5);
  ::close(fd);
  SetupFile setup;
  EXPECT_EQ(FaultCode([&] { ReadSetupFile("SETUP.DAT", setup); }), fault::kInputPastEnd);
}

// SIGHUP, SIGTERM, SIGINT or a hang-up while SETUP.DAT is read: the run ends there.
TEST(SetupFile, APendingHangUpEndsTheRead) {
  GameVisit v;
  ResetCarrierNotification();
  RaiseCarrierLoss();
  SetupFile setup;
  EXPECT_THROW(ReadSetupFile("SETUP.DAT", setup), RunEnded);
  ResetCarrierNotification();
  ReadSetupFile("SETUP.DAT", setup);
  EXPECT_EQ(setup.dataPath, "data/");
}

}  // namespace
}  // namespace ct
