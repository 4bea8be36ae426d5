// SPDX-License-Identifier: MIT
// The shared reading rules: line ends, numbers, rounding, clock and date texts, file look-up.
#include "bbs/drop_lines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "base/fault.h"
#include "bbs/door_session.h"
#include "bbs/drop_file_startup.h"
#include "platform/carrier_event.h"
#include "support/visit.h"

namespace ct {
namespace {

using Lines = std::vector<std::string>;

// The expected list has maxLines entries, padded with empty strings, while present counts only the
// lines the bytes really had. The two differ for a short file: "a\r\nb\r\n" with maxLines 3 gives
// a third, empty entry and present 2.
struct SplitCase {
  const char* name;
  std::string bytes;
  int maxLines;
  bool trim;
  Lines expected;
  int present;
};

TEST(DropLinesTest, SplitsEveryLineEndAndStopsAtCtrlZ) {
  // The Ctrl-Z literal is cut in two before the "c" because a hex escape takes as many hex digits
  // as follow, so "\x1ac" would be read as one escape. The NUL case passes its length, 5, since a
  // plain literal would end at the zero byte.
  const SplitCase cases[] = {
      {"crlf", "a\r\nb\r\n", 3, false, {"a", "b", ""}, 2},
      {"lf", "a\nb\n", 2, false, {"a", "b"}, 2},
      {"cr", "a\rb\r", 2, false, {"a", "b"}, 2},
      {"mixed", "a\r\nb\nc\rd", 4, false, {"a", "b", "c", "d"}, 4},
      {"last line without end", "a\r\nlast", 2, false, {"a", "last"}, 2},
      {"empty lines kept", "\r\n\n\rx", 4, false, {"", "", "", "x"}, 4},
      {"ctrl-z ends the file",
       "a\r\nb\x1a"
       "c\r\nd\r\n",
       4,
       false,
       {"a", "b", "", ""},
       2},
      {"ctrl-z on its own line", "a\r\n\x1a", 2, false, {"a", ""}, 1},
      {"more lines than wanted", "1\n2\n3\n4\n", 2, false, {"1", "2"}, 2},
      {"empty file", "", 2, false, {"", ""}, 0},
      {"trimmed", "  a b  \r\n   \r\n", 2, true, {"a b", ""}, 2},
      {"untrimmed", " a \r\n", 1, false, {" a "}, 1},
      {"nul bytes are text", std::string("a\0b\r\n", 5), 1, false, {std::string("a\0b", 3)}, 1},
  };
  for (const SplitCase& c : cases) {
    // Starting at -1 makes a split that leaves the count unset fail, even for the empty file,
    // where 0 is expected.
    int present = -1;
    EXPECT_EQ(SplitDropLines(c.bytes, c.maxLines, c.trim, present), c.expected) << c.name;
    EXPECT_EQ(present, c.present) << c.name;
  }
}

TEST(DropLinesTest, ReadsAFileWithTheLongestLineAndBinaryBytes) {
  test::Visit visit;
  // This is the greatest length that is still accepted; one byte more is a fault in the test after
  // the next function.
  std::string longest(32767, 'x');
  std::string binary;
  for (int i = 0; i < 256; ++i) {
    // CR, LF and Ctrl-Z (26) would end the line or the file, so they are left out. The other 253
    // values, NUL among them, must come back unchanged.
    if (i != '\r' && i != '\n' && i != 26) binary += static_cast<char>(i);
  }
  visit.WriteFile("BIG.SYS", "first\r\n" + longest + "\n" + binary + "\r\nlast");
  int present = 0;
  const Lines lines = ReadDropLines((visit.dir / "BIG.SYS").string(), 5, false, 30, present);
  EXPECT_EQ(present, 4);
  EXPECT_EQ(lines[0], "first");
  EXPECT_EQ(lines[1], longest);
  EXPECT_EQ(lines[2], binary);
  EXPECT_EQ(lines[3], "last");
  EXPECT_EQ(lines[4], "");
}

// What this process has read from files so far (Linux counts every read call's bytes).
std::uint64_t BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  // Each entry is a name with its colon and then a number, so the pairs can be read with the
  // stream operator and the key compared with the colon on it.
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

// A line past 32767 bytes is damage, in the drop file and in the door configuration file
// alike (both are read by these rules): the fault names the line and the file, and the read
// stops at the cap, so a gigabyte line costs no more than a short one.
TEST(DropLinesTest, ALineLongerThanTheCapIsAFaultNamingItRaisedBeforeItIsRead) {
  test::Visit v;
  const std::string path = (v.dir / "DOOR.SYS").string();
  const std::string sparse = (v.dir / "door.cfg").string();
  {
    // Line 2 is a gigabyte of zero bytes (sparse: it costs no disk).
    const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "DOOR.SYS\r\n", 10), 10);
    ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
    ::close(fd);
  }
  const struct {
    const char* name;
    std::string file;
    std::string bytes;  // empty: the file is there already
    int line;
  } cases[] = {
      {"one byte too many on line 3", path, "a\r\nb\r\n" + std::string(32768, 'x') + "\r\n", 3},
      {"a last line without an end", path, "a\r\n" + std::string(40000, 'x'), 2},
      {"a gigabyte line", sparse, "", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.bytes.empty()) v.WriteFile("DOOR.SYS", c.bytes);
    // Both ways of reading must raise the same fault with the same text, so each case runs through
    // the two of them.
    for (const bool wholeLines : {true, false}) {
      const std::uint64_t before = BytesReadSoFar();
      try {
        if (wholeLines) {
          ReadDropLines(c.file, 6, false, 30);
        } else {
          ReadDropBytes(c.file, 6, 30);
        }
        FAIL() << "no fault";
      } catch (const Fault& f) {
        EXPECT_EQ(f.code, 14);  // Out of String Space
        EXPECT_EQ(f.location, 30);
        const std::string what = f.what();
        EXPECT_NE(what.find("line " + std::to_string(c.line) + " of " + c.file), std::string::npos)
            << what;
        EXPECT_NE(what.find("longer than 32767 bytes"), std::string::npos) << what;
      }
      // One MiB leaves room for read buffers and for reading the counter itself, yet is 1024 times
      // less than the sparse file, so reading that line through would fail here.
      EXPECT_LT(BytesReadSoFar() - before, std::uint64_t{1} << 20);
    }
  }
}

// The bytes start-up hands a parse: a start of the file that splits into the same lines as
// the file itself, read only as far as those lines go.
TEST(DropLinesTest, DropBytesHoldTheFirstLinesAndStopSoonAfterThem) {
  // The 40000 lines come to 468890 bytes, enough to show whether a read of 52 lines stops early.
  const std::string many = [] {
    std::string text;
    for (int i = 0; i < 40000; ++i) text += "line " + std::to_string(i) + "\r\n";
    return text;
  }();
  // The count can run out at a CR whose LF is still unread, and a split of the returned bytes must
  // not see a further line there. The longest line is 1 + 32766 = 32767 bytes, just within the
  // cap.
  const struct {
    const char* name;
    std::string bytes;
    int lines;
  } cases[] = {
      {"fewer lines than wanted", "a\r\nb", 5},
      {"ctrl-z ends it",
       "a\r\nb\x1a"
       "c\r\n",
       4},
      {"cr lf split by the count", "a\r\nb\r\nc\r\n", 2},
      {"the longest line", "x" + std::string(32766, 'y') + "\nz\n", 2},
      {"many lines", many, 52},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Visit visit;
    visit.WriteFile("DROP.SYS", c.bytes);
    const std::string path = (visit.dir / "DROP.SYS").string();
    const std::string bytes = ReadDropBytes(path, c.lines, 30);
    // The result must be a prefix of the file. If it were longer than the file, substr would stop
    // at the file's end and the two would differ.
    EXPECT_EQ(c.bytes.substr(0, bytes.size()), bytes);
    int fromBytes = 0;
    int fromFile = 0;
    // The count is compared as well as the lines, because a padded entry and a line that is really
    // empty look the same in the list.
    EXPECT_EQ(SplitDropLines(bytes, c.lines, false, fromBytes),
              ReadDropLines(path, c.lines, false, 30, fromFile));
    EXPECT_EQ(fromBytes, fromFile);
  }
  test::Visit visit;
  visit.WriteFile("DROP.SYS", many);
  // The first 52 lines take only 458 bytes, so there is ample room for reading in blocks.
  EXPECT_LT(ReadDropBytes((visit.dir / "DROP.SYS").string(), 52, 30).size(), many.size());
  try {
    ReadDropBytes((visit.dir / "MISSING.SYS").string(), 3, 73);
    FAIL() << "no fault";
  } catch (const Fault& f) {
    EXPECT_EQ(f.code, fault::kFileNotFound);
    EXPECT_EQ(f.location, 73);
  }
}

TEST(DropLinesTest, AFileThatCannotBeReadIsAFaultWithTheReadersPlace) {
  test::Visit visit;
  try {
    ReadDropLines((visit.dir / "MISSING.SYS").string(), 3, true, 73);
    FAIL() << "no fault";
  } catch (const Fault& f) {
    EXPECT_EQ(f.code, fault::kFileNotFound);
    EXPECT_EQ(f.location, 73);
  }
  // A directory of the name opens but cannot be read.
  std::filesystem::create_directories(visit.dir / "DOOR.SYS");
  try {
    ReadDropLines((visit.dir / "DOOR.SYS").string(), 3, true, 30);
    FAIL() << "no fault";
  } catch (const Fault& f) {
    // Only the place is checked here; the code for a directory is checked in
    // OnlyARegularFileIsRead.
    EXPECT_EQ(f.location, 30);
  }
}

TEST(DropLinesTest, ARunawayFileNamedAsADropFileIsReadOnlySoFar) {
  test::Visit v;
  // 80 MiB of lines of the longest length: only the first 64 MiB are read.
  const std::string path = (v.dir / "DOOR.SYS").string();
  // 32766 bytes and CR LF make 32768, so 32 lines fill one MiB and a limit in whole MiB falls
  // exactly on a line end.
  const std::string line = std::string(32766, 'x') + "\r\n";  // 32 KiB with its end
  {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 80 * 32; ++i) out << line;
  }
  int present = 0;
  // Asking for 5000 lines, more than the 2560 in the file, leaves the byte limit as the only thing
  // that can end the read early.
  const Lines lines = ReadDropLines(path, 5000, false, 30, present);
  EXPECT_EQ(present, 64 * 32);
  EXPECT_EQ(lines[0].size(), 32766u);
  EXPECT_EQ(lines[static_cast<std::size_t>(present)], "");
}

// A device, a FIFO or a directory named as a drop file (or as the door configuration file,
// read the same way) is refused at once: Path/File Access Error, no endless or blocked read.
TEST(DropLinesTest, OnlyARegularFileIsRead) {
  test::Visit v;
  ASSERT_EQ(::mkfifo((v.dir / "FIFO.SYS").c_str(), 0644), 0);
  std::filesystem::create_directories(v.dir / "DIR.SYS");
  ASSERT_EQ(::symlink("/dev/zero", (v.dir / "ZERO.SYS").c_str()), 0);
  // A blocking open of a FIFO without a writer would not return, and /dev/zero has no end.
  // ZERO.SYS is a link, so its target has to be judged, not the link. The bare names work because
  // the visit's directory is the current one.
  for (const char* name : {"/dev/zero", "FIFO.SYS", "DIR.SYS", "ZERO.SYS"}) {
    int present = 0;
    try {
      ReadDropLines(name, 2, false, 30, present);
      // ADD_FAILURE, unlike FAIL, does not leave the test, so the remaining names are still tried.
      ADD_FAILURE() << name << " was read";
    } catch (const Fault& f) {
      EXPECT_EQ(f.code, fault::kPathFileAccess) << name;
      EXPECT_EQ(f.location, 30);
      EXPECT_NE(std::string(f.what()).find("not a regular file"), std::string::npos) << f.what();
    }
  }
}

// SIGHUP, SIGTERM, SIGINT or a hang-up during the read: the run ends there.
TEST(DropLinesTest, APendingHangUpEndsTheRead) {
  test::Visit v;
  v.WriteFile("DOOR.SYS", "COM1:\r\n");
  // The notification is not part of the visit, so a loss left from earlier is cleared first and
  // the one raised here is cleared again below.
  ResetCarrierNotification();
  RaiseCarrierLoss();
  EXPECT_THROW(ReadDropLines("DOOR.SYS", 2, false, 30), RunEnded);
  ResetCarrierNotification();
  // The same file reads normally after the reset, which shows that the pending loss, and not the
  // file, ended the first read.
  EXPECT_EQ(ReadDropLines("DOOR.SYS", 1, false, 30)[0], "COM1:");
}

TEST(DropLinesTest, NumericValueTakesTheNumberAtTheStart) {
  // Blanks and tabs before the number are skipped, and reading ends at the first character that
  // cannot continue it, so "12 34" gives 12. Exponents are not understood: "1e5" gives 1. Text
  // with no number at its start gives 0.
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"42", 42},  {"  -3.5x", -3.5}, {"+7", 7},  {"abc", 0},    {"", 0},
      {".5", 0.5}, {"5.", 5},         {"1e5", 1}, {"12 34", 12}, {"\t9", 9},
      {"-", 0},    {"COM2", 0},       {"2:", 2},  {"007", 7},    {"-0.25", -0.25},
  };
  for (const auto& c : cases) EXPECT_EQ(NumericValue(c.text), c.value) << c.text;

  const std::string thirty(30, '9');
  EXPECT_DOUBLE_EQ(NumericValue(thirty), 1e30);
  // 400 digits exceed the range of a double and become infinity, which the integer conversions
  // then reject as overflow. At the other end, 1e-401 is too small for a double and becomes 0.
  EXPECT_TRUE(std::isinf(NumericValue(std::string(400, '9'))));
  EXPECT_TRUE(std::isinf(NumericValue("-" + std::string(400, '9'))));
  EXPECT_EQ(NumericValue("0." + std::string(400, '0') + "1"), 0);
  // Length alone must not count as size: a mebibyte of leading zeros still leaves 5.
  EXPECT_EQ(NumericValue(std::string(1 << 20, '0') + "5"), 5);
}

TEST(DropLinesTest, RoundsHalvesToEvenAndFaultsOutsideTheField) {
  // The range is judged after rounding: 32767.4 becomes 32767 and fits, and -32768.5 goes to the
  // even -32768 and fits too.
  const struct {
    double value;
    std::int16_t expected;
  } rounding[] = {{2.5, 2},    {3.5, 4},         {-2.5, -2},         {-3.5, -4}, {2.4999, 2},
                  {2.5001, 3}, {32767.4, 32767}, {-32768.5, -32768}, {0.5, 0},   {1.5, 2}};
  for (const auto& c : rounding) EXPECT_EQ(ToInt16(c.value, 0), c.expected) << c.value;
  EXPECT_EQ(ToInt32(2147483647.0, 0), 2147483647);
  EXPECT_EQ(ToInt32(-2147483648.0, 0), std::numeric_limits<std::int32_t>::min());

  // 32767.5 is the nearest miss, since its half goes to the even 32768. Infinities and NaN must be
  // caught as well, because converting them to an integer is undefined in C++.
  const double overflowing16[] = {32767.5,  -32769,    1e30,
                                  HUGE_VAL, -HUGE_VAL, std::numeric_limits<double>::quiet_NaN()};
  for (double v : overflowing16) {
    try {
      ToInt16(v, 45);
      ADD_FAILURE() << "no fault for " << v;
    } catch (const Fault& f) {
      EXPECT_EQ(f.code, fault::kOverflow);
      EXPECT_EQ(f.location, 45);
    }
  }
  EXPECT_THROW(ToInt32(2147483647.5, 0), Fault);
  EXPECT_THROW(ToInt32(NumericValue(std::string(30, '9')), 0), Fault);
}

TEST(DropLinesTest, ClockTextMinutesReadsBothClocks) {
  // PM adds 12 hours only to hours before 12: "02:15 PM" is 14 * 60 + 15 = 855, but "14:20 P"
  // stays 860. 12 AM is hour 0. Values are not range-checked, so "99:99" gives 6039, and a lone
  // "1" counts as both hour and minutes, 61.
  const struct {
    const char* text;
    int minutes;
  } cases[] = {
      {"14:20", 860},    {"00:00", 0},        {"9:30", 570},     {"23:59", 1439},
      {"02:15 PM", 855}, {"02:15 AM", 135},   {"12:05 AM", 5},   {"12:30 PM", 750},
      {"2:15pm", 855},   {"11:05 a.m.", 665}, {"14:20:33", 860}, {"14:20 P", 860},
      {"", 0},           {"xx", 0},           {"1", 1 * 60 + 1}, {"99:99", 99 * 60 + 99},
  };
  for (const auto& c : cases) EXPECT_EQ(ClockTextMinutes(c.text), c.minutes) << c.text;
}

TEST(DropLinesTest, ShortDateTextTakesBothSeparatorsAndYearLengths) {
  // Month and day are padded to two digits and the year is cut to its last two. Both separators
  // must be the same, the year needs two or four digits, and text after a blank is ignored, as in
  // "12/31/1999 14:20".
  const struct {
    const char* text;
    const char* expected;  // nullptr: not a date
  } cases[] = {
      {"03/15/94", "03-15-94"},   {"03-15-1994", "03-15-94"},
      {"3/5/94", "03-05-94"},     {"12/31/1999 14:20", "12-31-99"},
      {"01-01-2000", "01-01-00"}, {"13/01/94", nullptr},
      {"03/15", nullptr},         {"03/15-94", nullptr},
      {"03/15/199", nullptr},     {"", nullptr},
      {"LOCAL", nullptr},
  };
  for (const auto& c : cases) {
    const auto got = ShortDateText(c.text);
    if (c.expected == nullptr) {
      EXPECT_FALSE(got.has_value()) << c.text;
    } else {
      // An absent result turns into "none" and fails the comparison with a readable message
      // instead of throwing.
      EXPECT_EQ(got.value_or("none"), c.expected) << c.text;
    }
  }
}

TEST(DropLinesTest, ResolveDropPathFindsTheNameInAnyCase) {
  test::Visit visit;
  visit.WriteFile("node1/door.sys", "x");
  visit.WriteFile("node1/Exact.Sys", "x");
  const std::string dir = (visit.dir / "node1").string();
  // The result carries the spelling found on disk, not the one asked for. When nothing matches, or
  // the directory is missing, the path comes back as given, so a later open reports the name the
  // caller used.
  EXPECT_EQ(ResolveDropPath(dir + "/door.sys"), dir + "/door.sys");
  EXPECT_EQ(ResolveDropPath(dir + "/DOOR.SYS"), dir + "/door.sys");
  EXPECT_EQ(ResolveDropPath(dir + "/EXACT.SYS"), dir + "/Exact.Sys");
  EXPECT_EQ(ResolveDropPath(dir + "/NONE.SYS"), dir + "/NONE.SYS");
  EXPECT_EQ(ResolveDropPath(dir + "/missing/DOOR.SYS"), dir + "/missing/DOOR.SYS");
  EXPECT_EQ(ResolveDropPath(""), "");
  // A name without a directory is looked up in the current one.
  visit.WriteFile("tribbs.sys", "x");
  EXPECT_EQ(ResolveDropPath("TRIBBS.SYS"), "tribbs.sys");
}

TEST(DropLinesTest, MissingDropFileShowsTheTextWaitsAndTraps) {
  test::Visit visit;
  session.startup.dropFilePath = (visit.dir / "DOOR.SYS").string();
  std::string shown;
  int bells = 0;
  int fg = -1;
  // The screen has to be looked at during the run, so the values are stored here and compared once
  // the run is over.
  visit.Check([&] {
    shown = visit.LocalLine(19);
    fg = visit.LocalCell(19, 20).fg();
    bells = visit.localScreen().BellCount();
  });
  const std::int64_t before = visit.fake.clockImpl.MonotonicMs();
  testing::internal::CaptureStderr();
  const int status = visit.RunCode([] { CheckDropFile(place::kDoorSys); });
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Error reading System File!!"),
            std::string::npos);
  // RunCode gives -1 when the code simply returns, as in the last test below; here the check must
  // end the run.
  EXPECT_NE(status, -1);
  // The 19 blanks put the first letter in column 20, the cell whose colour is read above.
  EXPECT_EQ(shown, std::string(19, ' ') + "Error reading System File!!");
  EXPECT_EQ(fg, 12);
  EXPECT_GE(bells, 1);
  EXPECT_GE(visit.fake.clockImpl.MonotonicMs() - before, 3000);
  // The blanks around each number keep it from matching inside a longer one, such as 30 in 130.
  EXPECT_NE(visit.ReadFile("JAMBWERK.ERR").find(" 53 "), std::string::npos);
  EXPECT_NE(visit.ReadFile("JAMBWERK.ERR").find(" 30 "), std::string::npos);
}

// The whole run is the check's wait and the trap's; a key may only shorten the first.
std::int64_t FakeTimeOfMissingFile(bool pressKey) {
  test::Visit visit;
  session.startup.dropFilePath = (visit.dir / "SFDOORS.DAT").string();
  // The key is given before the run starts, so it is already there when the check begins to wait.
  if (pressKey) visit.Sysop("x");
  const std::int64_t before = visit.fake.clockImpl.MonotonicMs();
  visit.RunCode([] { CheckDropFile(place::kSfDoorsDat); });
  EXPECT_NE(visit.ReadFile("JAMBWERK.ERR").find(" 120 "), std::string::npos);
  return visit.fake.clockImpl.MonotonicMs() - before;
}

TEST(DropLinesTest, ALocalKeyCutsTheWaitShort) {
  // The trap's wait is in both runs and cancels out, leaving the part of the check's wait that the
  // key saved.
  EXPECT_GE(FakeTimeOfMissingFile(false) - FakeTimeOfMissingFile(true), 2800);
}

TEST(DropLinesTest, AnExistingFileInAnotherCasePassesTheCheck) {
  test::Visit visit;
  // The content is not a valid drop file, which shows that the check asks only whether the file is
  // there.
  visit.WriteFile("dorinfo1.def", "x\r\n");
  session.startup.dropFilePath = (visit.dir / "DORINFO1.DEF").string();
  EXPECT_EQ(visit.RunCode([] { CheckDropFile(place::kDorInfoDef); }), -1);
}

}  // namespace
}  // namespace ct
