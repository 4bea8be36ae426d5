#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the committed seed corpus of the fuzz targets (fuzz/corpus/<target>/).

Run from anywhere: python3 fuzz/make_seeds.py. The PCBoard seeds are built from the PCBoard
test fixtures; the record-file seeds are small files in the game's own layouts. Other files
in corpus/ are inputs a fuzzer found and that are kept by hand (score_list/gap-order: equal
amounts whose order a plain stable sort would not reproduce).
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PCB = os.path.join(ROOT, "tests", "fixtures", "pcboard")
NEXT = b"@@NEXT-FILE@@"


def fixture(name):
    with open(os.path.join(PCB, name), "rb") as f:
        return f.read()


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def field(text, width):
    return text.encode("latin-1")[:width].ljust(width, b" ")


def player(name, winnings, losses, bank, date):
    return (field(name, 30) + field(winnings, 25) + field(losses, 25) + field(bank, 25)
            + field(date, 10))


def winner(name, amount, date):
    return field(name, 30) + field(amount, 25) + field(date, 10)


def jackpot(tag, amount, key=b"TUMBL"):
    text = amount.encode()[:30]
    scrambled = bytes(b ^ key[i % len(key)] for i, b in enumerate(text))
    return field(tag, 3) + scrambled.ljust(30, b" ")


def main():
    dat, users = fixture("PCBOARD.DAT"), fixture("USERS")
    for sys in ("pcboard-128.sys", "pcboard-148.sys"):
        write("pcboard_sys", sys, NEXT.join([fixture(sys), dat, users]))
    for usys in ("users-258-1499.sys", "users-258-1530.sys", "users-285-1499.sys",
                 "users-285-1500.sys"):
        write("users_sys", usys, NEXT.join([fixture(usys), fixture("pcboard-128.sys"), dat, users]))

    write("door32_sys", "telnet", b"2\r\n5\r\n38400\r\nMystic BBS 1.12\r\n17\r\nJane Caller\r\n"
          b"Jane\r\n30\r\n45\r\n1\r\n3\r\n")
    write("door32_sys", "local-lf", b"0\n0\n0\nSynchronet\n1\n\nSysop\n255\n1440\n0\n1\n")

    players = (player("Jane Caller", "125000", "30000", "195000", "03-16-1996")
               + player("JOHN SMITH", "0", "100000", "0", "03-17-1996")
               + player("Ed Broke", "999999999999999", "5", "999999999999999", "01-01-1995"))
    write("ledger", "three-players", players + NEXT + b"John Smith")
    write("ledger", "partial-tail", players + b"Half a rec" + NEXT + b"Jane Caller")
    write("ledger", "new-player", players + NEXT + b"Somebody New")
    write("ledger", "empty", b"")

    write("jackpot", "one", jackpot("1", " 1250000"))
    write("jackpot", "tag-later", jackpot("2", " 7") + jackpot(" 1 ", " 99995000"))
    write("jackpot", "short", jackpot("1", " 5000")[:20])

    rollers = winner("Jane Caller", "1250000", "03-16-1996") + winner("Ed Broke", "5000", "01-01-1995")
    broke = winner("Ed Broke", "999999999999999", "01-01-1995")
    write("score_list", "three-files", NEXT.join([players, rollers, broke]))
    write("score_list", "ties", NEXT.join([
        players + player("Tie One", "1", "1", "195000", "03-18-1996") + player("Tie Two", "", "", "195000", ""),
        rollers + winner("  -12.5", "-12.5", "bad date"), b""]))

    write("setup_dat", "lf", b"data/\n\nbulletins/HIGH15.ANS\nbulletins/HIGH15.ASC\n\n")
    write("setup_dat", "short", b"data/\r\n\r\n")

    # Markup: colours, position, flags, graphics and strip start, then the text.
    write("markup", "spans", bytes([0x0E, 5, 10, 0, 3, 1]) + b"Press @ENTER@ to *^go^ on %{now{")
    write("markup", "nested", bytes([0x2F, 0, 0, 1, 3, 9]) + b"*%|both|* and `green` ~blue~ }white}")
    write("markup", "plain", bytes([0x07, 23, 80, 2, 0, 1]) + b"no markup here, 100% sure*")

    write("screen_model", "sgr", b"\x05\x1b[2J\x1b[1;33;44mHello\x1b[0m\x1b[10;70H\x1b[K\x1b[5mBlink")
    write("screen_model", "cursor", b"\x10\x1b[s\x1b[25;80Hx\x1b[u\x1b[3A\x1b[2C\x1b[1;23r\r\n\x08\t\x07")
    write("screen_model", "probe", b"\x03\x1b[6n\x1b[?25l\x1b[?25h\x1b[=7h\xdb\xb0\x0c")

    # Key decoder: pieces of (length | pause flag, gap ms) and bytes.
    write("key_decoder", "arrows", bytes([3, 0]) + b"\x1b[A" + bytes([2, 10]) + b"\x1bO" + bytes([1, 5]) + b"B")
    write("key_decoder", "lone-esc", bytes([0x81, 0]) + b"\x1b" + bytes([0x81, 70]) + b"x")
    # caller_input: a settings byte (telnet, UTF-8, piece size, gaps, purge), the bytes.
    write("caller_input", "keys", bytes([0x00]) + b"bet 5\r\n\x1b[A\x1bOB\x7f\r\x00\x1b[24;80R")
    write("caller_input", "telnet", bytes([0x05]) + b"\xff\xfb\x01\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0Q\xff\xff\r\x00")
    write("caller_input", "utf8", bytes([0x0a]) + b"\xc3\xa9\xe2\x96\x91\xe2\x82\xac\xc3A\xed\xa0\x80\x1b[1;5A")
    write("caller_input", "long-reply", bytes([0x63]) + b"\x1b[?" + b"1;" * 40 + b"c3\r\x1b[" + b"9" * 50 + b"\rQ")
    # monitor_screen: a byte (UTF-8 terminal, cut), then frames: kind, 32-bit length, payload.
    def frame(kind, payload):
        return kind + len(payload).to_bytes(4, "little") + payload
    write("monitor_screen", "screen", bytes([0x0b]) + frame(b"S", "\x1b[0m\x1b[2J\x1b[5;10H\x1b[1;33;44mHello \u2554\u2550\u263a".encode()) + frame(b"H", b"1"))
    write("monitor_screen", "hostile", bytes([0x06]) + frame(b"S", b"\x1b]0;t\x07\x1b[6n\x9b6n\xc2\x9b\xe0\x80\x1b[?25l" + "\u00c7\u00fc\u00e9\u0192".encode()))
    write("key_decoder", "crlf", bytes([4, 0]) + b"ab\r\n" + bytes([2, 1]) + b"\r\x00" + b"\x1b[11~\x1b[3~")

    # DoorInput: field length, flags, row, col, FOSSIL/ANSI, then what the caller sends.
    write("door_input", "bet", bytes([15, 0, 12, 30, 0]) + b"1000\r")
    write("door_input", "keys", bytes([1, 1, 17, 51, 0]) + b"pP\x1b[Aq*Q\r\n")
    write("door_input", "wrap", bytes([0, 0, 5, 1, 1]) + b"a chat line that runs on " * 8 + b"\b\b\b\r")
    write("door_input", "telnet", bytes([30, 2, 3, 3, 2]) + b"\xff\xfb\x01\xff\xfd\x03hi\x00\r\x00")


if __name__ == "__main__":
    main()
