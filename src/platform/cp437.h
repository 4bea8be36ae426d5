// Code page 437, the PC's character set: its glyphs as Unicode and typed UTF-8 back to it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ct {

// The Unicode character the PC screen shows for a CP437 byte; control codes 1-31 and 127
// are their glyphs (smiley, arrows, house); 0 shows as a blank.
char32_t Cp437ToUnicode(std::uint8_t ch);

// Appends the UTF-8 form of a CP437 byte's glyph.
void AppendCp437AsUtf8(std::string& out, std::uint8_t ch);
std::string Cp437ToUtf8(std::string_view cp437);

// The CP437 byte showing this character: ASCII as itself, every glyph of the chart
// (control-code glyphs included), or -1 when the code page has no such character.
int UnicodeToCp437(char32_t cp);

// Text typed on a UTF-8 terminal, turned into CP437 as it arrives: a character split across
// reads is held until complete; characters without a CP437 form and malformed bytes are
// dropped. ASCII (controls included) passes unchanged; the glyphs of control codes do not
// become control codes.
class Utf8ToCp437 {
 public:
  std::string Feed(std::string_view utf8);
  bool Pending() const { return need_ > 0; }
  void Reset() { need_ = 0; }

 private:
  void Take(std::string& out, std::uint8_t byte);
  char32_t cp_ = 0;
  char32_t min_ = 0;  // the smallest value this length may encode (no overlong forms)
  int need_ = 0;      // continuation bytes still expected
};

}  // namespace ct
