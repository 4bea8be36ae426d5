// SPDX-License-Identifier: MIT
/* The limit the door's line handling is measured against: a minimal C program that shows a
   line, then reads one byte at a time from its standard input and writes it straight back. */
#include <termios.h>
#include <unistd.h>

int main(void) {
  struct termios t;
  if (tcgetattr(0, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(0, TCSANOW, &t);
  }
  static const char title[] = "C echo ready\r\n";
  if (write(1, title, sizeof title - 1) < 0) return 1;
  char c;
  while (read(0, &c, 1) == 1) {
    if (write(1, &c, 1) != 1) return 1;
  }
  return 0;
}
