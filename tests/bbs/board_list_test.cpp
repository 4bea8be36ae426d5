// SPDX-License-Identifier: MIT
// The BOARDS file: its lines read into the list, and each bad line named with what is wrong.
#include "bbs/board_list.h"

#include <gtest/gtest.h>

#include <string>

namespace ct {
namespace {

// Feeds text to ParseBoardList and checks the result, which holds either a list of boards or no
// list, a line number and an error. Accepted text covers mixed line ends, comments, letter case
// and the default node count, and a table of single mistakes covers what is refused. FindBoard is
// asked about the parsed list and answers with a pointer to the entry inside it, so the list must
// outlive that pointer.
TEST(BoardList, ReadsBoardsNodesCommentsAndBlankLines) {
  const BoardListRead read = ParseBoardList(
      "# boards that send callers\r\n"
      "\r\n"
      "nodes 8\r\n"
      "board ABC s3cr#t 60 CP437 Alpha  Beta BBS  \r\n"
      "   # an indented comment\n"
      "BOARD open - 1440 utf8 The Open Board\n"
      "board Z9 x 1 UTF-8 Z");
  ASSERT_TRUE(read.list.has_value()) << read.line << ": " << read.error;
  EXPECT_EQ(read.list->nodes, 8);
  ASSERT_EQ(read.list->boards.size(), 3U);
  const BoardEntry& abc = read.list->boards[0];
  EXPECT_EQ(abc.tag, "ABC");
  EXPECT_EQ(abc.secret, "s3cr#t");  // a # inside a word is part of it
  EXPECT_EQ(abc.minutes, 60);
  EXPECT_EQ(abc.charset, BoardCharset::Cp437);
  EXPECT_EQ(abc.name, "Alpha  Beta BBS");
  const BoardEntry& open = read.list->boards[1];
  EXPECT_EQ(open.secret, "") << "\"-\" is a board that sends no secret";
  EXPECT_EQ(open.minutes, 1440);
  EXPECT_EQ(open.charset, BoardCharset::Utf8);
  EXPECT_EQ(read.list->boards[2].charset, BoardCharset::Utf8);
  EXPECT_EQ(FindBoard(*read.list, "abc"), &abc) << "tags match without regard to case";
  EXPECT_EQ(FindBoard(*read.list, "OPEN"), &open);
  // Tags match whole: "AB" is only the start of "ABC" and finds nothing.
  EXPECT_EQ(FindBoard(*read.list, "AB"), nullptr);
}

TEST(BoardList, NodesDefaultToThirtyTwo) {
  const BoardListRead read = ParseBoardList("board A b 5 CP437 A\n");
  ASSERT_TRUE(read.list.has_value());
  EXPECT_EQ(read.list->nodes, kDefaultNodes);
  EXPECT_EQ(kDefaultNodes, 32);
  ASSERT_TRUE(ParseBoardList("").list.has_value()) << "an empty file lists no boards";
}

TEST(BoardList, ABadLineIsNamedWithWhatIsWrongAndNeverQuotesASecret) {
  struct Case {
    const char* text;
    int line;
    const char* says;
  };
  const Case cases[] = {
      {"board ABC topsecret 60 CP437\n", 1, "board TAG SECRET MINUTES CHARSET BBS NAME"},
      {"# c\nboard ABCDEFGHI topsecret 60 CP437 X\n", 2, "tag"},
      {"board A-B topsecret 60 CP437 X\n", 1, "tag"},
      {"board topsecret ABC 60 CP437 X\n", 1, "tag"},  // the words out of order
      {"\n\nboard ABC topsecret 0 CP437 X\n", 3, "minutes"},
      {"board ABC topsecret 1441 CP437 X\n", 1, "minutes"},
      {"board ABC topsecret 6O CP437 X\n", 1, "minutes"},
      {"board ABC topsecret 60 LATIN1 X\n", 1, "charset"},
      {"board ABC topsecret 60 CP437 X\nboard abc other 60 CP437 Y\n", 2, "second time"},
      {"nodes 0\n", 1, "nodes N"},
      {"nodes 1000\n", 1, "nodes N"},
      {"nodes 4 5\n", 1, "nodes N"},
      {"nodes 4\nnodes 5\n", 2, "second time"},
      {"bard ABC topsecret 60 CP437 X\n", 1, "neither a nodes nor a board line"},
      {"board ABC top\x01secret 60 CP437 X\n", 1, "control character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const BoardListRead read = ParseBoardList(c.text);
    EXPECT_FALSE(read.list.has_value());
    EXPECT_EQ(read.line, c.line);
    EXPECT_NE(read.error.find(c.says), std::string::npos) << read.error;
    // This holds for the row with its words out of order too, where the secret stands in the place
    // of the tag and the message must complain without repeating it.
    EXPECT_EQ(read.error.find("topsecret"), std::string::npos) << read.error;
  }
}

}  // namespace
}  // namespace ct
