// SPDX-License-Identifier: MIT
// The rlogin handshake: its bytes read into fields or refused, who the fields say is calling,
// and the ledger name of a board's caller.
#include "bbs/rlogin_handshake.h"

#include <gtest/gtest.h>

#include <string>

#include "bbs/board_list.h"

namespace ct {
namespace {

using namespace std::string_literals;

// A handshake is a NUL followed by three fields, each ended by a NUL: client user, server user and
// terminal. The s suffix on the literals is essential, since it keeps the NULs that would
// otherwise end the string at its first byte.
TEST(RloginHandshake, WholeHandshakesInTheirForms) {
  struct Case {
    std::string bytes;
    const char* client;
    const char* server;
    const char* terminal;
    const char* speed;
  };
  // The third field is split at the slash: ansi/38400 gives both parts, xterm/ gives an empty
  // speed, and without a slash the whole text is the terminal. Empty client and terminal fields
  // are allowed, and bytes above 0x7F pass unchanged.
  const Case cases[] = {
      {"\0s3cret\0[ABC]Bob\0ansi/38400\0"s, "s3cret", "[ABC]Bob", "ansi", "38400"},
      {"\0s3cret\0[ABC]Bob\0ansi-bbs\0"s, "s3cret", "[ABC]Bob", "ansi-bbs", ""},
      {"\0[ABC]Bob\0s3cret\0xtrn=SLOTS\0"s, "[ABC]Bob", "s3cret", "xtrn=SLOTS", ""},
      {"\0\0[ABC]Bob\0\0"s, "", "[ABC]Bob", "", ""},
      {"\0a\0b\0xterm/\0"s, "a", "b", "xterm", ""},
      {"\0J\xfcrgen\0[ABC]J\xfcrgen\0ansi/9600\0"s, "J\xfcrgen", "[ABC]J\xfcrgen", "ansi", "9600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal);
    const HandshakeRead read = ParseRloginHandshake(c.bytes);
    ASSERT_EQ(read.state, HandshakeState::Complete) << read.reason;
    // The length includes the closing NUL, so it is exactly the number of bytes to take off the
    // input.
    EXPECT_EQ(read.length, c.bytes.size());
    EXPECT_EQ(read.fields.clientUser, c.client);
    EXPECT_EQ(read.fields.serverUser, c.server);
    EXPECT_EQ(read.fields.terminal, c.terminal);
    EXPECT_EQ(read.fields.speed, c.speed);
  }
}

TEST(RloginHandshake, EveryPieceOfAHandshakeIsIncompleteAndTypedBytesAfterItAreLeft) {
  const std::string whole = "\0s3cret\0[ABC]Bob\0ansi/38400\0"s;
  // Starts at 0, so no input at all also means "wait for more" and not a refusal. The full length
  // is left out because it is complete.
  for (std::size_t n = 0; n < whole.size(); ++n) {
    EXPECT_EQ(ParseRloginHandshake(whole.substr(0, n)).state, HandshakeState::Incomplete) << n;
  }
  const HandshakeRead read = ParseRloginHandshake(whole + "\rQ");
  ASSERT_EQ(read.state, HandshakeState::Complete);
  EXPECT_EQ(read.length, whole.size()) << "the caller's first keys are not the handshake's";
}

// Refused is for input that no further byte could turn into a handshake, so the reader can stop
// waiting. Each reason must name what was wrong and, for a control character, the field it stood
// in.
TEST(RloginHandshake, RefusedWhenItCanNeverBeOne) {
  struct Case {
    std::string bytes;
    const char* says;
  };
  // With the NUL before it this makes 1025 bytes and no end of field, so the limit must apply even
  // while a field is still open.
  const std::string longName(kMostHandshakeBytes, 'x');
  const Case cases[] = {
      {"GET / HTTP/1.0\r\n"s, "does not start with NUL"},
      {"\0se\ncret\0"s, "control character in the client-user"},
      {"\0s\0[ABC]B\x1b[2Job\0"s, "control character in the server-user"},
      {"\0s\0[ABC]Bob\0an\tsi\0"s, "control character in the terminal"},
      {"\0"s + longName, "runs past 1024 bytes"},
      {"\0s\0[ABC]Bob\0"s + std::string(kMostHandshakeBytes, 'a') + "\0"s, "runs past 1024"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    const HandshakeRead read = ParseRloginHandshake(c.bytes);
    EXPECT_EQ(read.state, HandshakeState::Refused);
    EXPECT_NE(read.reason.find(c.says), std::string::npos) << read.reason;
  }
  // Exactly 1,024 bytes is still a handshake.
  const std::string head = "\0s\0[ABC]Bob\0"s;
  // The head is 12 bytes and the closing NUL is 1, so 1024 - 12 - 1 = 1011 letters fill the
  // handshake to the limit exactly.
  const std::string exact = head + std::string(kMostHandshakeBytes - head.size() - 1, 'a') + "\0"s;
  ASSERT_EQ(exact.size(), kMostHandshakeBytes);
  EXPECT_EQ(ParseRloginHandshake(exact).state, HandshakeState::Complete);
}

// Three boards cover the differences that matter: ABC has a secret and uses CP437, Open has "-" in
// place of a secret and uses UTF-8, and LONGTAG8 has an eight-letter tag that leaves less room for
// the name.
class RloginCallers : public ::testing::Test {
 protected:
  void SetUp() override {
    const BoardListRead read = ParseBoardList(
        "board ABC s3cret 60 CP437 Alpha BBS\n"
        "board Open - 30 UTF8 Open Board\n"
        "board LONGTAG8 k 60 CP437 Long\n");
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with an empty
    // list.
    ASSERT_TRUE(read.list.has_value()) << read.error;
    boards = *read.list;
  }
  // Terminal and speed are fixed, because the tests here vary just the two user fields.
  RloginCaller Identify(const std::string& client, const std::string& server) {
    return IdentifyRloginCaller({client, server, "ansi", "38400"}, boards);
  }
  BoardList boards;
};

// The tagged name may stand in either field with the secret in the other, and swapped reports the
// second form. The player name takes the tag as the board list spells it: [open] becomes @Open.
// Blanks around the name go, and those inside it stay.
TEST_F(RloginCallers, AdmittedInBothFormsWithTheTagInAnyCase) {
  struct Case {
    const char* client;
    const char* server;
    const char* player;
    bool swapped;
  };
  const Case cases[] = {
      {"s3cret", "[ABC]Bob", "Bob@ABC", false},
      {"s3cret", "[abc]  Bob Smith ", "Bob Smith@ABC", false},
      {"[ABC]Bob", "s3cret", "Bob@ABC", true},
      {"root", "[open]Bob", "Bob@Open", false},  // a stock client: its local user, no secret
      {"[OPEN]Bob", "", "Bob@Open", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.client) + " / " + c.server);
    const RloginCaller caller = Identify(c.client, c.server);
    ASSERT_NE(caller.board, nullptr) << caller.reason;
    EXPECT_EQ(caller.player, c.player);
    EXPECT_EQ(caller.swapped, c.swapped);
  }
}

// The secret must match in full: a shorter, a longer, an empty and a differently cased one are all
// refused. A nine-letter tag is not read as a tag at all, so it gets the "no [TAG]name" reason and
// not "unknown board tag".
TEST_F(RloginCallers, RefusedWithAReasonThatNeverQuotesTheSecret) {
  struct Case {
    const char* client;
    const char* server;
    const char* says;
  };
  const Case cases[] = {
      {"s3cre", "[ABC]Bob", "wrong secret for board ABC"},
      {"s3cret!", "[ABC]Bob", "wrong secret for board ABC"},
      {"", "[ABC]Bob", "wrong secret for board ABC"},
      {"[ABC]Bob", "S3CRET", "wrong secret for board ABC"},
      {"s3cret", "[XYZ]Bob", "unknown board tag XYZ"},
      {"s3cret", "[ABC]   ", "an empty name from board ABC"},
      {"s3cret", "Bob", "no [TAG]name"},
      {"s3cret", "[]Bob", "no [TAG]name"},
      {"s3cret", "[ABCDEFGHI]Bob", "no [TAG]name"},
      {"root", "[OPEN]\xff\xfe", "no name left"},  // a UTF-8 board: no CP437 character in it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.client) + " / " + c.server);
    const RloginCaller caller = Identify(c.client, c.server);
    EXPECT_EQ(caller.board, nullptr);
    EXPECT_NE(caller.reason.find(c.says), std::string::npos) << caller.reason;
    // Several cases send the right secret or one that contains it, so a reason that echoed the
    // caller's field would fail here too.
    EXPECT_EQ(caller.reason.find("s3cret"), std::string::npos) << caller.reason;
  }
}

// A ledger name has at most 30 bytes, and the name is cut, never the tag. "@ABC" takes 4 and
// leaves 26 for the name; "@LONGTAG8" takes 9 and leaves 21.
TEST_F(RloginCallers, PlayerNamesFitTheLedgerAndComeOutTheSameEveryVisit) {
  const BoardEntry& abc = boards.boards[0];
  const BoardEntry& open = boards.boards[1];
  const BoardEntry& longTag = boards.boards[2];
  EXPECT_EQ(RloginPlayerName("Bob", abc), "Bob@ABC");
  const std::string longName = "Bartholomew Throckmorton-Smythe the Third";
  const std::string cut = RloginPlayerName(longName, abc);
  EXPECT_EQ(cut.size(), 30U);
  EXPECT_EQ(cut, "Bartholomew Throckmorton-S@ABC");
  // The added text lies wholly past the 26 bytes that are kept, so it cannot change the result.
  EXPECT_EQ(RloginPlayerName(longName + " Jr", abc), cut) << "the same caller is found again";
  EXPECT_EQ(RloginPlayerName(longName, longTag).size(), 30U);
  EXPECT_EQ(RloginPlayerName("Bartholomew Throckmorton Smythe", longTag),
            "Bartholomew Throckmor@LONGTAG8");
  // A cut that ends at a blank leaves no blank before the tag.
  EXPECT_EQ(RloginPlayerName("Abcdefghijklmnopqrstuvwxy z", abc), "Abcdefghijklmnopqrstuvwxy@ABC");
  // A UTF-8 board's name is stored in the ledger's CP437: one byte a character.
  EXPECT_EQ(RloginPlayerName("J\xc3\xbcrgen", open), "J\x81rgen@Open");
  // The same name in other bytes: 0xFC from a CP437 board is kept as it is, while the UTF-8 pair
  // C3 BC above becomes the single CP437 byte 0x81.
  EXPECT_EQ(RloginPlayerName("J\xfcrgen", abc), "J\xfcrgen@ABC") << "a CP437 board's bytes stand";
}

// A difference in length counts in both directions, and so does letter case.
TEST(RloginSecrets, MatchOnlyWhenEqual) {
  EXPECT_TRUE(SecretsMatch("s3cret", "s3cret"));
  EXPECT_FALSE(SecretsMatch("s3cret", "s3cre"));
  EXPECT_FALSE(SecretsMatch("s3cre", "s3cret"));
  EXPECT_FALSE(SecretsMatch("s3creT", "s3cret"));
  // The length 7 keeps the trailing NUL in the string. A comparison that stopped at the NUL would
  // wrongly find the two equal.
  EXPECT_FALSE(SecretsMatch(std::string("s3cret\0", 7), "s3cret"));
  EXPECT_FALSE(SecretsMatch("", "x"));
}

}  // namespace
}  // namespace ct
