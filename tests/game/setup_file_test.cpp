// SETUP.DAT: the five lines, their endings, their blanks and the faults of a bad file.
#include "game/setup_file.h"

#include <gtest/gtest.h>

#include "base/fault.h"
#include "support/visit.h"

namespace ct {
namespace {

using test::Visit;

int FaultCode(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const DoorFault& f) {
    return f.code;
  }
  return 0;
}

TEST(SetupFile, FiveLinesWithCrLfOrLfKeptWholeAndTrimmed) {
  Visit v;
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
  Visit v;
  SetupFile setup;
  EXPECT_EQ(FaultCode([&] { ReadSetupFile("NOSUCH.DAT", setup); }), fault::kFileNotFound);
  v.WriteFile("SETUP.DAT", "data/\r\n\r\n\r\n\r\n");
  EXPECT_EQ(FaultCode([&] { ReadSetupFile("SETUP.DAT", setup); }), fault::kInputPastEnd);
  v.WriteFile("SETUP.DAT", "");
  EXPECT_EQ(FaultCode([&] { ReadSetupFile("SETUP.DAT", setup); }), fault::kInputPastEnd);
}

}  // namespace
}  // namespace ct
