// SPDX-License-Identifier: MIT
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

// The program's one UTF-8 decoder, a byte at a time. Well-formed UTF-8 only: no overlong
// forms, no surrogates, nothing past U+10FFFF. Each maximal piece that cannot begin or
// continue a character is one bad result, and a character cut short is bad before the byte
// that cut it is read afresh, so what follows bad input always decodes as it would alone.
class Utf8Decoder {
 public:
  static constexpr char32_t kBad = 0xFFFFFFFF;  // stands for malformed input in onChar

  // onChar(cp) for each character (or kBad) this byte completes: none, one or two.
  template <typename OnChar>
  void Take(std::uint8_t byte, OnChar&& onChar) {
    if (need_ > 0) {
      if (byte >= lo_ && byte <= hi_) {
        cp_ = (cp_ << 6) | (byte & 0x3F);
        lo_ = 0x80;
        hi_ = 0xBF;
        if (--need_ == 0) onChar(cp_);
        return;
      }
      need_ = 0;
      onChar(kBad);  // cut short: this byte starts afresh
    }
    if (byte < 0x80) {
      onChar(static_cast<char32_t>(byte));
    } else if (!Lead(byte)) {
      onChar(kBad);
    }
  }
  bool Pending() const { return need_ > 0; }
  void Reset() { need_ = 0; }

 private:
  // Starts a character at this lead byte; false when no character starts so.
  bool Lead(std::uint8_t byte);
  char32_t cp_ = 0;
  std::uint8_t lo_ = 0x80, hi_ = 0xBF;  // the range the next continuation byte must be in
  int need_ = 0;                        // continuation bytes still expected
};

// Text typed on a UTF-8 terminal, turned into CP437 as it arrives: a character split across
// reads is held until complete; characters without a CP437 form and malformed bytes are
// dropped. ASCII (controls included) passes unchanged; the glyphs of control codes do not
// become control codes.
class Utf8ToCp437 {
 public:
  std::string Feed(std::string_view utf8);
  // The CP437 byte this byte completes, or -1.
  int Take(std::uint8_t byte);
  bool Pending() const { return decoder_.Pending(); }
  void Reset() { decoder_.Reset(); }

 private:
  Utf8Decoder decoder_;
};

}  // namespace ct
