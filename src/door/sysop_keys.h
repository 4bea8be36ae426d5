// SPDX-License-Identifier: MIT
// The sysop's function keys: what each does when it comes from the local keyboard.
#pragma once

#include <cstdint>

namespace ct {

// PC key codes (first character low byte, scan code high byte).
namespace key {
inline constexpr std::uint16_t kUp = 0x4800;
inline constexpr std::uint16_t kDown = 0x5000;
inline constexpr std::uint16_t kRight = 0x4D00;
inline constexpr std::uint16_t kLeft = 0x4B00;
inline constexpr std::uint16_t kHome = 0x4700;
inline constexpr std::uint16_t kF3 = 0x3D00;
inline constexpr std::uint16_t kF4 = 0x3E00;
inline constexpr std::uint16_t kF5 = 0x3F00;
inline constexpr std::uint16_t kF7 = 0x4100;
inline constexpr std::uint16_t kF8 = 0x4200;
inline constexpr std::uint16_t kF9 = 0x4300;
inline constexpr std::uint16_t kF10 = 0x4400;
inline constexpr std::uint16_t kAltX = 0x2D00;
inline constexpr std::uint16_t kAltN = 0x3100;
inline constexpr std::uint16_t kEsc = 27;
}  // namespace key

// Applies the effect of session.run.keyCode. Returns true when the key ends the
// current input (Esc during a chat).
bool DoorSysopKey();
void DoorToggleLocalDisplay();

}  // namespace ct
