/*
 * Draws five of the game's screens in one local session and prints them to standard output, to be
 * looked at in a terminal. Before each one the screen is cleared, so nothing of the previous
 * screen is left in it. The dump then reads the visit's screen cell by cell and turns colours into
 * SGR sequences and CP437 bytes into UTF-8.
 */
#include <gtest/gtest.h>
#include <iostream>
#include "door/output.h"
#include "game/screens.h"
#include "records/instructions.h"
#include "game/game_fixture.h"
namespace ct {
namespace {
std::string Utf8(unsigned char c) {
  static const char* hi[] = {"Ç","ü","é","â","ä","à","å","ç","ê","ë","è","ï","î","ì","Ä","Å","É","æ","Æ","ô","ö","ò","û","ù","ÿ","Ö","Ü","¢","£","¥","₧","ƒ","á","í","ó","ú","ñ","Ñ","ª","º","¿","⌐","¬","½","¼","¡","«","»","░","▒","▓","│","┤","╡","╢","╖","╕","╣","║","╗","╝","╜","╛","┐","└","┴","┬","├","─","┼","╞","╟","╚","╔","╩","╦","╠","═","╬","╧","╨","╤","╥","╙","╘","╒","╓","╫","╪","┘","┌","█","▄","▌","▐","▀","α","ß","Γ","π","Σ","σ","µ","τ","Φ","Θ","Ω","δ","∞","φ","ε","∩","≡","±","≥","≤","⌠","⌡","÷","≈","°","∙","·","√","ⁿ","²","■"," "};
  if (c >= 128) return hi[c-128];
  if (c == 16) return "►";
  if (c < 32) return "?";
  return std::string(1, (char)c);
}
void Dump(test::Visit& v) {
  // PC colour numbers and SGR digits swap red and blue: colour 1 (blue) picks '4', colour 4 (red)
  // picks '1'.
  const char* ansi = "04261537";
  for (int r = 1; r <= 23; ++r) {
    std::string line;
    for (int c = 1; c <= 80; ++c) {
      Cell cell = v.LocalCell(r, c);
      line += std::string("\x1b[") + (cell.fg() >= 8 ? "1" : "0") + (cell.blink() ? ";5" : "") + ";3" + ansi[cell.fg() & 7] + ";4" + ansi[cell.bg()] + "m" + Utf8(cell.ch);
    }
    std::cout << line << "\x1b[0m\n";
  }
}
TEST(Dump, All) {
  test::Visit v;
  test::LocalSession(v);
  for (auto draw : {DrawTitleScreen, DrawMainMenuScreen, DrawMachineScreen, DrawExitBox, DrawJackpotAnnouncement}) {
    v.RunCode([&] { DoorClearScreen(0); draw(); });
    Dump(v);
    std::cout << "--------\n";
  }
}
}
}
