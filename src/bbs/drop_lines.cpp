// SPDX-License-Identifier: MIT
// The shared reading rules of the drop-file readers: finding, checking and splitting a file.
#include "bbs/drop_lines.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>

#include "base/base.h"
#include "bbs/drop_file_io.h"
#include "bbs/error_trap.h"
#include "platform/parts.h"
#include "platform/platform.h"

namespace ct {

namespace {

constexpr int kOutOfMemory = 7;
// No drop file comes near this; it bounds what a device or a runaway file named as one costs.
constexpr std::size_t kMaxDropFileBytes = std::size_t{64} << 20;
constexpr char kCtrlZ = 26;
// The longest line a drop file or the door configuration file may have, as for SETUP.DAT:
// no BBS writes one near it, and a longer one is damage, refused before it is held whole.
constexpr std::size_t kLongestLine = 32767;
constexpr std::size_t kNoLineCap = std::numeric_limits<std::size_t>::max();
constexpr int kStringSpace = 14;  // the trap's "Out of String Space"

// The line splitter: a state per position, a class per byte, an action per pair.
enum class SplitState : std::uint8_t { Text, AfterCr };
enum class ByteClass : std::uint8_t { Other, Cr, Lf, CtrlZ };
enum class SplitAction : std::uint8_t { Append, EndLine, Skip, Stop };
struct SplitStep {
  SplitAction action;
  SplitState next;
};
// [state][byte class]; after a CR, an LF belongs to it and is skipped.
constexpr SplitStep kSplitTable[2][4] = {
    /* Text */ {{SplitAction::Append, SplitState::Text},
                {SplitAction::EndLine, SplitState::AfterCr},
                {SplitAction::EndLine, SplitState::Text},
                {SplitAction::Stop, SplitState::Text}},
    /* AfterCr */
    {{SplitAction::Append, SplitState::Text},
     {SplitAction::EndLine, SplitState::AfterCr},
     {SplitAction::Skip, SplitState::Text},
     {SplitAction::Stop, SplitState::Text}},
};

constexpr ByteClass ClassOf(char c) {
  switch (c) {
    case '\r':
      return ByteClass::Cr;
    case '\n':
      return ByteClass::Lf;
    case kCtrlZ:
      return ByteClass::CtrlZ;
    default:
      return ByteClass::Other;
  }
}

// Collects lines from bytes fed in pieces.
class LineSplitter {
 public:
  LineSplitter(int maxLines, bool trim, std::size_t longestLine = kNoLineCap)
      : maxLines_(maxLines < 0 ? 0 : maxLines), trim_(trim), longestLine_(longestLine) {}

  // False once no more bytes are wanted (enough lines, or Ctrl-Z).
  bool Feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size() && !Done(); ++i) {
      const char c = bytes[i];
      const SplitStep step = kSplitTable[static_cast<int>(state_)][static_cast<int>(ClassOf(c))];
      state_ = step.next;
      switch (step.action) {
        case SplitAction::Append: {
          // Take the run of ordinary bytes at once: megabyte lines stay cheap.
          std::size_t end = i;
          while (end < bytes.size() && ClassOf(bytes[end]) == ByteClass::Other) ++end;
          if (end - i > longestLine_ - current_.size()) {
            overlong_ = static_cast<int>(lines_.size()) + 1;
            return false;
          }
          current_.append(bytes.substr(i, end - i));
          i = end - 1;
          break;
        }
        case SplitAction::EndLine:
          EndLine();
          break;
        case SplitAction::Skip:
          break;
        case SplitAction::Stop:
          Finish();
          stopped_ = true;
          break;
      }
    }
    return !Done();
  }

  // The end of the bytes: a last line without an end still counts.
  void Finish() {
    if (!current_.empty() && !Done()) EndLine();
    current_.clear();
  }

  // The number of the first line longer than the cap; 0 while there is none.
  int overlong() const { return overlong_; }

  std::vector<std::string> Take(int& present) {
    present = static_cast<int>(lines_.size());
    lines_.resize(static_cast<std::size_t>(maxLines_));
    return std::move(lines_);
  }

 private:
  bool Done() const { return stopped_ || static_cast<int>(lines_.size()) >= maxLines_; }
  void EndLine() {
    lines_.push_back(trim_ ? TrimBlanks(current_) : std::move(current_));
    current_.clear();
  }

  int maxLines_;
  bool trim_;
  std::size_t longestLine_;
  int overlong_ = 0;
  bool stopped_ = false;
  SplitState state_ = SplitState::Text;
  std::string current_;
  std::vector<std::string> lines_;
};

// Counts the lines of bytes fed in pieces by the splitter's table, keeping none of them:
// how far a file must be read for its first maxLines lines.
class LineCounter {
 public:
  explicit LineCounter(int maxLines) : maxLines_(maxLines < 0 ? 0 : maxLines) {}

  // False once no more bytes are wanted (enough lines, Ctrl-Z, or a line past the cap).
  bool Feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size() && !Done(); ++i) {
      const SplitStep step =
          kSplitTable[static_cast<int>(state_)][static_cast<int>(ClassOf(bytes[i]))];
      state_ = step.next;
      if (step.action == SplitAction::Append && ++length_ > kLongestLine) {
        overlong_ = lines_ + 1;
        return false;
      }
      if (step.action == SplitAction::EndLine) {
        ++lines_;
        length_ = 0;
      }
      if (step.action == SplitAction::Stop) stopped_ = true;
    }
    return !Done();
  }

  // The number of the first line longer than the cap; 0 while there is none.
  int overlong() const { return overlong_; }

 private:
  bool Done() const { return stopped_ || lines_ >= maxLines_; }

  int maxLines_;
  int lines_ = 0;
  std::size_t length_ = 0;
  int overlong_ = 0;
  bool stopped_ = false;
  SplitState state_ = SplitState::Text;
};

[[noreturn]] void RaiseOverlongLine(const std::string& path, int line, int place) {
  RaiseFault(kStringSpace, place,
             "line " + std::to_string(line) + " of " + path + " is longer than " +
                 std::to_string(kLongestLine) + " bytes");
}

double RoundHalfEven(double value) {
  if (!std::isfinite(value)) return value;
  const double below = std::floor(value);
  const double fraction = value - below;
  if (fraction > 0.5) return below + 1;
  if (fraction < 0.5) return below;
  return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

template <typename Int>
Int ToIntChecked(double value, int place) {
  const double rounded = RoundHalfEven(value);
  // Written so that NaN fails too.
  if (!(rounded >= static_cast<double>(std::numeric_limits<Int>::min()) &&
        rounded <= static_cast<double>(std::numeric_limits<Int>::max()))) {
    RaiseFault(fault::kOverflow, place, "number too large for its field");
  }
  return static_cast<Int>(rounded);
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads 1 to maxDigits digits at pos; -1 when there are none.
int Digits(std::string_view text, std::size_t& pos, std::size_t maxDigits) {
  const std::size_t start = pos;
  int value = 0;
  while (pos < text.size() && pos - start < maxDigits && IsDigit(text[pos])) {
    value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  return pos == start ? -1 : value;
}

// The minutes of a clock time written hh:mm, h:mm, with or without :ss and AM/PM.
std::optional<int> ParseClock(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  const int hour = Digits(text, pos, 2);
  if (hour < 0 || pos >= text.size() || text[pos] != ':') return std::nullopt;
  ++pos;
  const std::size_t minuteStart = pos;
  const int minute = Digits(text, pos, 2);
  if (minute < 0 || pos - minuteStart != 2 || minute > 59) return std::nullopt;
  if (pos < text.size() && text[pos] == ':') {
    ++pos;
    if (Digits(text, pos, 2) < 0) return std::nullopt;
  }
  while (pos < text.size() && text[pos] == ' ') ++pos;
  const auto upperAt = [&](std::size_t i) {
    const char c = i < text.size() ? text[i] : '\0';
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  };
  const char marker = upperAt(pos);
  const char after = upperAt(pos + 1);
  const bool twelveHour = (marker == 'A' || marker == 'P') &&
                          (after == 'M' || after == '\0' || after == ' ' || after == '.');
  if (twelveHour && hour >= 1 && hour <= 12) {
    return (hour % 12 + (marker == 'P' ? 12 : 0)) * 60 + minute;
  }
  if (hour > 23) return std::nullopt;
  return hour * 60 + minute;
}

}  // namespace

std::string ResolveDropPath(const std::string& path) {
  if (path.empty()) return path;
  // Looked up through the walk every open makes: a name that is there, a refused link or a
  // missing directory are left to the open to report.
  const WalkedPath written(path);
  if (!written.ok() || written.exists()) return path;
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  // A link to a file not yet there names a file elsewhere: that name is not respelled.
  if (written.name() != path.substr(dir.size())) return path;
  const std::string wanted = UpperAscii(written.name());
  if (wanted.empty()) return path;
  Descriptor listing(::openat(written.dirFd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* entries = listing.valid() ? ::fdopendir(listing.get()) : nullptr;
  if (entries == nullptr) return path;
  (void)listing.Release();
  std::string found;
  // Several spellings of one name: the lowest in byte order, so the choice is stable.
  while (const dirent* entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    if (UpperAscii(name) == wanted && (found.empty() || name < found)) found = name;
  }
  ::closedir(entries);
  if (found.empty()) return path;
  return dir + found;
}

void ReportToStandardError(std::string_view line) {
  ReportLine(line);
}

std::vector<std::string> SplitDropLines(std::string_view bytes, int maxLines, bool trim,
                                        int& present) {
  LineSplitter splitter(maxLines, trim);
  splitter.Feed(bytes);
  splitter.Finish();
  return splitter.Take(present);
}

namespace {

// Reads the file in pieces, each handed to consume, until consume wants no more, the file
// ends or the cap is reached.
template <typename Consume>
void ReadPieces(const std::string& path, int place, Consume&& consume) {
  try {
    const std::string resolved = ResolveDropPath(path);
    // Only a regular file, reached through links the door may follow; a hang-up or a
    // signal to stop ends the read between pieces.
    FileFailure failed;
    const int fd = OpenRegularFile(resolved, O_RDONLY, 0, failed);
    if (fd < 0) RaiseFileFailure(failed, place);
    const Descriptor closer(fd);
    std::array<char, 65536> buffer;
    for (std::size_t total = 0; total < kMaxDropFileBytes;) {
      EndStartupReadOnHangUp();
      const ssize_t got = ::read(fd, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) RaiseErrnoFault(errno, place, "cannot read " + resolved);
      if (got == 0) break;
      total += static_cast<std::size_t>(got);
      if (!consume(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) break;
    }
  } catch (const std::bad_alloc&) {
    RaiseFault(kOutOfMemory, place, "drop file too large");
  }
}

}  // namespace

std::vector<std::string> ReadDropLines(const std::string& path, int maxLines, bool trim, int place,
                                       int& present) {
  LineSplitter splitter(maxLines, trim, kLongestLine);
  ReadPieces(path, place, [&](std::string_view piece) { return splitter.Feed(piece); });
  if (splitter.overlong() != 0) RaiseOverlongLine(path, splitter.overlong(), place);
  try {
    splitter.Finish();
    return splitter.Take(present);
  } catch (const std::bad_alloc&) {
    RaiseFault(kOutOfMemory, place, "drop file too large");
  }
}

std::string ReadDropBytes(const std::string& path, int maxLines, int place) {
  LineCounter counter(maxLines);
  std::string bytes;
  ReadPieces(path, place, [&](std::string_view piece) {
    const bool more = counter.Feed(piece);
    if (counter.overlong() == 0) bytes.append(piece);
    return more;
  });
  if (counter.overlong() != 0) RaiseOverlongLine(path, counter.overlong(), place);
  return bytes;
}

std::vector<std::string> ReadDropLines(const std::string& path, int maxLines, bool trim,
                                       int place) {
  int present = 0;
  return ReadDropLines(path, maxLines, trim, place, present);
}

double NumericValue(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  const std::size_t start = pos;
  bool wholeNonZero = false;
  bool anyDigit = false;
  while (pos < text.size() && IsDigit(text[pos])) {
    wholeNonZero = wholeNonZero || text[pos] != '0';
    anyDigit = true;
    ++pos;
  }
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    while (pos < text.size() && IsDigit(text[pos])) {
      anyDigit = true;
      ++pos;
    }
  }
  if (!anyDigit) return 0;
  double value = 0;
  const auto [end, ec] =
      std::from_chars(text.data() + start, text.data() + pos, value, std::chars_format::fixed);
  (void)end;
  if (ec == std::errc::result_out_of_range) {
    value = wholeNonZero ? HUGE_VAL : 0.0;
  } else if (ec != std::errc()) {
    value = 0;
  }
  return negative ? -value : value;
}

std::int16_t ToInt16(double value, int place) {
  return ToIntChecked<std::int16_t>(value, place);
}
std::int32_t ToInt32(double value, int place) {
  return ToIntChecked<std::int32_t>(value, place);
}

std::int16_t ClockTextMinutes(std::string_view text) {
  if (const auto minutes = ParseClock(text)) return static_cast<std::int16_t>(*minutes);
  const std::string_view firstTwo = text.substr(0, 2);
  const std::string_view lastTwo = text.substr(text.size() < 2 ? 0 : text.size() - 2);
  // Two characters each: at most 99 * 60 + 99, so the field always holds it.
  return static_cast<std::int16_t>(
      RoundHalfEven(NumericValue(firstTwo) * 60 + NumericValue(lastTwo)));
}

std::optional<std::string> ShortDateText(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  const int month = Digits(text, pos, 2);
  if (month < 0 || pos >= text.size() || (text[pos] != '/' && text[pos] != '-')) {
    return std::nullopt;
  }
  const char separator = text[pos++];
  const int day = Digits(text, pos, 2);
  if (day < 0 || pos >= text.size() || text[pos] != separator) return std::nullopt;
  ++pos;
  const std::size_t yearStart = pos;
  const int year = Digits(text, pos, 4);
  const std::size_t yearDigits = pos - yearStart;
  if (year < 0 || (yearDigits != 2 && yearDigits != 4)) return std::nullopt;
  if (pos < text.size() && IsDigit(text[pos])) return std::nullopt;
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  char out[16];
  std::snprintf(out, sizeof out, "%02d-%02d-%02d", month, day, year % 100);
  return std::string(out);
}

std::string ClockHhMm() {
  return TimeText().substr(0, 5);
}

}  // namespace ct
