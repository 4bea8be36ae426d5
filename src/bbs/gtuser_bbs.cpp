// SPDX-License-Identifier: MIT
// GTUSER.BBS: the level from the first character, the fields between the blanks of one line.
#include "bbs/gtuser_bbs.h"

#include <algorithm>
#include <array>

namespace ct {

namespace {

constexpr int kMinutesPerDay = 1440;

// Security level of the first character: each class counted back from its last character.
struct LevelClass {
  char first;
  char last;
  int base;
};
constexpr LevelClass kLevelClasses[] = {{'a', 'z', 0}, {'A', 'Z', 26}, {'0', '9', 52}};
constexpr int kOtherLevel = 63;

std::int32_t Level(const std::string& line) {
  if (line.empty()) return kOtherLevel;
  const char c = line[0];
  for (const LevelClass& cls : kLevelClasses) {
    if (c >= cls.first && c <= cls.last) return cls.base + (cls.last - c) + 1;
  }
  return kOtherLevel;
}

// The blanks that cut the line: p1..p9, 1-based. A blank the line lacks is taken as the end
// of the line, so a cut-short file leaves the later fields empty.
std::array<std::size_t, 10> Cuts(const std::string& line) {
  const std::size_t end = line.size() + 1;
  std::array<std::size_t, 10> p{};
  const auto next = [&](std::size_t from) {  // from: 1-based first position searched
    if (from > line.size()) return end;
    const std::size_t at = line.find(' ', from - 1);
    return at == std::string::npos ? end : at + 1;
  };
  p[1] = next(1);
  for (std::size_t i = 2; i <= 6; ++i) p[i] = next(p[i - 1] + 1);
  p[7] = next(p[6] + 2);  // the field after p6 may itself start with a blank
  p[8] = next(p[7] + 1);
  p[9] = next(p[8] + 1);
  return p;
}

std::string Field(const std::string& line, std::size_t from, std::size_t to) {
  if (from > line.size() || to <= from) return {};
  return TrimBlanks(std::string_view(line).substr(from - 1, to - from));
}

void Speed(BbsSaid& s, const std::string& field) {
  const std::size_t comma = field.find(',');
  if (comma != std::string::npos) {
    s.portSpeedText = TrimBlanks(field.substr(0, comma));
    s.connectSpeedText = TrimBlanks(field.substr(comma + 1));
  } else {
    s.connectSpeedText = field;
  }
  if (field.find("LOCAL") != std::string::npos) {
    s.connectSpeedText = "LOCAL";
    s.localMode = 1;
  }
}

// The one line, field by field in the order of the line.
void Apply(BbsSaid& s, const std::string& line, int minuteOfDay, int place) {
  const auto p = Cuts(line);
  s.securityLevel = Level(line);
  s.firstName = Field(line, p[1], p[2]);
  s.lastName = Field(line, p[2], p[3]);
  if (s.lastName == ";") s.lastName = " ";
  s.userName = s.firstName + " " + s.lastName;
  if (line.find(" SY ") != std::string::npos) s.isSysop = 1;
  Speed(s, Field(line, p[4], p[5]));
  if (Field(line, p[5], p[6]) == "ANSI") s.graphicsOn = -1;
  s.lastCallDate = Field(line, p[6], p[7]);
  const double stayLimit = NumericValue(Field(line, p[7], p[8]));
  const double secondLimit = NumericValue(Field(line, p[8], p[9]));
  s.logonTimeText = line.substr(line.size() < 5 ? 0 : line.size() - 5);
  s.logonMinute = ClockTextMinutes(s.logonTimeText);

  int sinceLogon = minuteOfDay - s.logonMinute;
  // Logged on before midnight, door started after it.
  if (sinceLogon < 0) sinceLogon += kMinutesPerDay;
  s.minutesLeftAtStart = ToInt16(std::min(stayLimit, secondLimit) - sinceLogon, place);
  s.displayOn = -1;
}

}  // namespace

// GTUSER.BBS keeps nothing of its own: every field it has, the door uses.
ParsedDrop ParseGtUserBbs(std::string_view bytes, const DropContext& context, BbsSaid start) {
  return drop::Parse(std::move(start), std::monostate{}, [&](BbsSaid& s, std::monostate&) {
    Apply(s, drop::Lines(bytes, 1, true)[0], context.minuteOfDay, place::kGtUserBbs);
  });
}

}  // namespace ct
