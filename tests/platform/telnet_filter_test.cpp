// SPDX-License-Identifier: MIT
// The telnet filter: commands never reach the door however the bytes are split, data does.
#include "platform/telnet_filter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace ct {
namespace {

const std::string kIac = "\xff";
const std::string kSe = "\xf0";
const std::string kSb = "\xfa";
const std::string kWill = "\xfb";
const std::string kDo = "\xfd";
constexpr char kNaws = 31;
constexpr char kEcho = 1;

// IAC SB NAWS width height IAC SE, each 16-bit number high byte first (255 doubled).
std::string NawsReport(int width, int height) {
  std::string out = kIac + kSb + kNaws;
  for (const int v : {width >> 8, width & 0xFF, height >> 8, height & 0xFF}) {
    out += static_cast<char>(v);
    if (v == 0xFF) out += static_cast<char>(v);
  }
  return out + kIac + kSe;
}

// The data the filter gives for bytes fed in the given pieces.
std::string Filtered(const std::string& bytes, std::size_t cut) {
  TelnetFilter f;
  std::string data = f.Input(std::string_view(bytes).substr(0, cut));
  return data + f.Input(std::string_view(bytes).substr(cut));
}

struct Case {
  const char* name;
  std::string in;
  std::string data;  // what the door reads
  bool telnet;       // the peer has shown it speaks telnet
};

const Case kCases[] = {
    {"plain text", "P1\x1b[A", "P1\x1b[A", false},
    {"escaped 255", "a" + kIac + kIac + "b",
     "a\xff"
     "b",
     false},
    {"negotiations", kIac + kWill + "\x18" + kIac + kDo + kEcho + "x", "x", true},
    {"window size report", NawsReport(80, 24) + "Q", "Q", true},
    {"window size with a 255 in it", NawsReport(255, 25), "", true},
    {"terminal type", kIac + kSb + "\x18" + std::string(1, '\0') + "ANSI" + kIac + kSe + "1", "1",
     true},
    {"two-byte commands", kIac + "\xf1" + kIac + "\xf6" + "z", "z", true},
    {"CR NUL and CR LF are one CR",
     std::string("1\r\0"
                 "2\r\n3",
                 7),
     "1\r2\r3", false},
    {"CR CR LF", "\r\r\n", "\r\r", false},
    {"bare LF and NUL stay", std::string("\n\0", 2), std::string("\n\0", 2), false},
    {"stray IAC before text", kIac + "A", "A", false},
    {"IAC inside a subnegotiation that is no SE", kIac + kSb + "\x18" + kIac + kWill + kEcho + "k",
     "k", true},
    {"CR before a command", "\r" + kIac + kWill + kEcho + "\n", "\r\n", true},
};

TEST(TelnetFilter, EverySplitOfASequenceGivesTheSameData) {
  for (const Case& c : kCases) {
    for (std::size_t cut = 0; cut <= c.in.size(); ++cut) {
      EXPECT_EQ(Filtered(c.in, cut), c.data) << c.name << ", split at " << cut;
    }
    TelnetFilter oneByOne;
    std::string data;
    for (const char b : c.in) {
      const int d = oneByOne.Input(static_cast<std::uint8_t>(b));
      if (d >= 0) data += static_cast<char>(d);
    }
    EXPECT_EQ(data, c.data) << c.name << ", byte by byte";
    EXPECT_EQ(oneByOne.PeerSpeaksTelnet(), c.telnet) << c.name;
  }
}

TEST(TelnetFilter, OutputDoubles255OnlyOnceThePeerSpeaksTelnet) {
  TelnetFilter f;
  const std::string text = "x\xffy";
  EXPECT_EQ(f.Output(text), text);
  f.Input(kIac + kIac);  // data, as a raw peer might send it: no sign of telnet yet
  EXPECT_EQ(f.Output(text), text);
  f.Input(kIac + kDo + kEcho);
  EXPECT_EQ(f.Output(text), "x\xff\xffy");
  EXPECT_EQ(f.Output("plain"), "plain");
  f.ResetInput();  // what the peer has shown stays known
  EXPECT_EQ(f.Output(text), "x\xff\xffy");
}

TEST(TelnetFilter, ABinaryFloodNeverStopsTheDataForGood) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> byte(0, 255);
  TelnetFilter f;
  std::string flood(1 << 20, '\0');
  for (char& c : flood) c = static_cast<char>(byte(random));
  const std::string data = f.Input(flood);
  EXPECT_GT(data.size(), flood.size() / 2);  // most of it is data, not swallowed
  // Whatever state the flood left, the caller's typing comes through again soon after.
  const std::string typed = f.Input(std::string(2048, 'x') + "ok");
  ASSERT_GE(typed.size(), 2u);
  EXPECT_EQ(typed.substr(typed.size() - 2), "ok");

  // A subnegotiation that never ends gives up rather than swallow the typing for ever.
  TelnetFilter runaway;
  EXPECT_EQ(runaway.Input(kIac + kSb + std::string(4000, 'x')).find("ok"), std::string::npos);
  const std::string after = runaway.Input("ok");
  EXPECT_EQ(after, "ok");
}

}  // namespace
}  // namespace ct
