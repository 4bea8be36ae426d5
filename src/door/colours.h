// SPDX-License-Identifier: MIT
// The 16 PC colour numbers by name, as DoorWrite and the pictures take them; backgrounds
// are the first eight.
#pragma once

namespace ct {

constexpr int kBlack = 0;
constexpr int kBlue = 1;
constexpr int kGreen = 2;
constexpr int kCyan = 3;
constexpr int kRed = 4;
constexpr int kMagenta = 5;
constexpr int kBrown = 6;
constexpr int kWhite = 7;  // the PC's normal white, a light grey
constexpr int kDarkGrey = 8;
constexpr int kLightBlue = 9;
constexpr int kLightGreen = 10;
constexpr int kLightCyan = 11;
constexpr int kLightRed = 12;
constexpr int kLightMagenta = 13;
constexpr int kYellow = 14;
constexpr int kBrightWhite = 15;

}  // namespace ct
