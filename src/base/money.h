// SPDX-License-Identifier: MIT
// Dollar amounts: rounding, the comma form shown on screens, and the text form stored in files.
#pragma once

#include <string>
#include <string_view>

namespace ct {

// Constants of the game's money.
inline constexpr double kStartingBank = 100000;
inline constexpr double kJackpotAfterWin = 1000000;
inline constexpr double kJackpotGrowth = 5000;
inline constexpr double kBrokeTheBank = 999999999999999;   // bank at or above ends the game
inline constexpr double kLargestListed = 999999999999999;  // cap on the winners' lists

// floor(value / 10^power + 0.5) * 10^power: halves go up (2.5 -> 3, -2.5 -> -2).
double RoundMoney(double value, int power);

// Whole-number text with a comma every three digits, no "$", no leading blank ("-1,234").
std::string FormatMoney(double value);

// The stored form of a number: a leading blank (or "-") and plain digits, a "." and the
// significant fraction digits only when the value has a fraction; never an exponent.
std::string NumberToText(double value);

// The value of a typed or stored text: blanks anywhere are ignored, the longest leading
// decimal number counts (sign, digits, "." and digits; no exponent), anything else gives 0.
double TextToNumber(std::string_view text);

}  // namespace ct
