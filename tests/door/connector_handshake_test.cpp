// SPDX-License-Identifier: MIT
// The connector's handshake as pure functions: the RLOGIN= word, the tag, the secret file's
// text and mode, the four strings, and how the server's first bytes are read.
#include "door/connector_handshake.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/private_file.h"

namespace ct {
namespace {

using namespace std::string_literals;

TEST(ConnectorRloginWord, FoundAnywhereInAnyCaseAsWritten) {
  struct Case {
    const char* line;
    std::optional<std::string> target;
  };
  const Case cases[] = {
      {"door.cfg /FD RLOGIN=127.0.0.1:2513", "127.0.0.1:2513"},
      {"door.cfg rlogin=[::1]:513 /FD", "[::1]:513"},
      {"  door.cfg\tRlOgIn=localhost:513", "localhost:513"},
      {"door.cfg RLOGIN=", ""},  // there, but names nothing: the connector says why
      {"door.cfg /FD CONNECT=127.0.0.1:23", std::nullopt},
      {"door.cfg XRLOGIN=1.2.3.4:5", std::nullopt},
      {"door.cfg RLOGIN", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RloginWordOf(c.line), c.target) << c.line;
  }
}

TEST(ConnectorBoardTag, OneToEightLettersOrDigits) {
  for (const char* good : {"A", "DOOR1", "abcdEF12", "12345678"}) {
    EXPECT_EQ(BoardTagProblem(good), "") << good;
  }
  // These cover both ends of the length rule (0 and 9 characters), a space, a control byte, the
  // brackets that RloginServerUser puts round the tag, and accented letters, whose UTF-8 bytes are
  // not ASCII letters.
  for (const char* bad :
       {"", "123456789", "MY BBS", "TAG]", "[TAG", "T\x01", "\xc3\xa9t\xc3\xa9"}) {
    EXPECT_NE(BoardTagProblem(bad), "") << bad;
  }
}

TEST(ConnectorSecretFile, TheFirstLineTrimmedOrWhyNot) {
  struct Case {
    std::string text;
    std::string secret;  // "" when refused
  };
  // A blank first line is refused even when a usable line follows, so the reader does not search
  // on for a secret. The length limit is inclusive: 512 bytes pass and 513 do not.
  const Case cases[] = {
      {"s3cret\n", "s3cret"},
      {"  s3cret \r\nsecond line\n", "s3cret"},
      {"no end of line", "no end of line"},
      {"tab\tinside", ""},  // a control byte is no part of a secret
      {"\nsecret on line two\n", ""},
      {"   \n", ""},
      {"", ""},
      {"nul\0inside"s, ""},
      {std::string(512, 'x'), std::string(512, 'x')},
      {std::string(513, 'x'), ""},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_EQ(SecretFromFileText(c.text, problem), c.secret) << c.text;
    // The two results must agree: the problem text is empty exactly when a secret came back, so a
    // caller may test either one.
    EXPECT_EQ(problem.empty(), !c.secret.empty()) << c.text;
  }
}

TEST(ConnectorSecretFile, OnlyTheOwnerMayReadOrWriteIt) {
  // The group and other bits decide. 0700 and 04600 pass because owner and set-user-ID bits let
  // nobody else read or write, while one stray bit, as in 0610 or 0601, is enough to refuse.
  for (unsigned mode : {0600U, 0400U, 0700U, 04600U}) {
    EXPECT_EQ(PrivateModeProblem(mode), "") << std::oct << mode;
  }
  for (unsigned mode : {0640U, 0604U, 0644U, 0620U, 0602U, 0610U, 0601U, 0666U}) {
    EXPECT_NE(PrivateModeProblem(mode), "") << std::oct << mode;
  }
}

TEST(ConnectorHandshake, FourStringsEachEndedByNul) {
  // The first of the four strings is empty, hence the leading NUL. The s suffix on the expected
  // literal keeps its NULs; as a plain C string it would end at the first one and compare as
  // empty.
  EXPECT_EQ(BuildRloginHandshake("s3cret", "[CHERRY]John Doe", "ansi/38400"),
            "\0s3cret\0[CHERRY]John Doe\0ansi/38400\0"s);
  EXPECT_EQ(RloginServerUser("ABC", "Sam Socket"), "[ABC]Sam Socket");
}

TEST(ConnectorHandshake, TheCallerNameCleanedAndBounded) {
  struct Case {
    std::string name;
    std::string sent;
  };
  // Trimming has to hold after the cut as well: 29 letters, a space and an x make 31 characters,
  // the cut to 30 leaves the space last, and 29 letters are sent. Of an escape sequence the Esc
  // byte alone is dropped, so "[2J" stays as text.
  const Case cases[] = {
      {"John Doe", "John Doe"},
      {"  John Doe  ", "John Doe"},
      {"John\0Doe"s, "JohnDoe"},  // a NUL would end the string early
      {"Jo\r\nhn\x1b[2J", "John[2J"},
      {"\x01\x02", ""},
      {std::string(40, 'n'), std::string(30, 'n')},
      {std::string(29, 'n') + " x", std::string(29, 'n')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HandshakeCallerName(c.name), c.sent) << c.name;
  }
}

TEST(ConnectorHandshake, TerminalTypeWithTheConnectSpeed) {
  struct Case {
    const char* speed;
    const char* terminal;
  };
  // A speed is used when, once trimmed, it is a plain non-zero number of reasonable length. A
  // word, a trailing "ARQ", zero or ten digits fall back to 38400.
  const Case cases[] = {
      {"115200", "ansi/115200"},    {" 9600 ", "ansi/9600"}, {"LOCAL", "ansi/38400"},
      {"", "ansi/38400"},           {"0", "ansi/38400"},     {"19200 ARQ", "ansi/38400"},
      {"1234567890", "ansi/38400"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RloginTerminal(c.speed), c.terminal) << c.speed;
  }
}

TEST(ConnectorServerAnswer, TheNulFirstAcceptsAnythingElseRefuses) {
  EXPECT_EQ(ClassifyServerAnswer(""), ServerAnswerKind::Pending);
  EXPECT_EQ(ClassifyServerAnswer("\0"s), ServerAnswerKind::Accepted);
  EXPECT_EQ(ClassifyServerAnswer("\0\x1b[2JWelcome"s), ServerAnswerKind::Accepted);
  EXPECT_EQ(ClassifyServerAnswer("Access denied.\r\n"), ServerAnswerKind::Refused);
  // The literal is split because a hex escape takes every hex digit after it: "\x01Acc" in one
  // piece would swallow the A and both c's.
  EXPECT_EQ(ClassifyServerAnswer("\x01"
                                 "Access denied.\r\n"),
            ServerAnswerKind::Refused);
  // The first byte decides, so a NUL further on does not turn a refusal into an acceptance.
  EXPECT_EQ(ClassifyServerAnswer("\r\n\0"s), ServerAnswerKind::Refused);
}

TEST(ConnectorServerAnswer, TheRefusalAsALogLine) {
  EXPECT_EQ(RefusalText("Access denied.\r\n"), "\"Access denied.\"");
  EXPECT_EQ(RefusalText("\x01"
                        "Access denied.\r\n"),
            "\"Access denied.\"");
  // Blank lines at the front are skipped and the text stops at the end of the first line that has
  // any.
  EXPECT_EQ(RefusalText("\r\nAll nodes are busy. Try again later.\r\nmore"),
            "\"All nodes are busy. Try again later.\"");
  EXPECT_EQ(RefusalText("\x1b[31mNo\x07"), "\"[31mNo\"");
  EXPECT_EQ(RefusalText("\r\n\r\n"), "");
  // The limit of 80 counts the server's text without the quotes, so the logged string is 82
  // characters long.
  EXPECT_EQ(RefusalText(std::string(200, 'x')), "\"" + std::string(80, 'x') + "\"");
}

}  // namespace
}  // namespace ct
