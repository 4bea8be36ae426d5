// SPDX-License-Identifier: MIT
// The built program started as Envy and WWIV's STDIO mode start it: on a pty the board
// relays, with DOOR32.SYS naming the caller's live socket under comm type 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "e2e/bbs_run.h"

namespace ct::test {
namespace {

TEST(BoardLaunch, Door32CommTypeZeroWithALiveSocketIsServedOnThePty) {
  const fs::path root = FreshTempDir("cherry-envy");
  // The board's own end of the caller's connection, inherited by the door as Envy's is.
  int board[2] = {-1, -1};
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, board), 0);
  fcntl(board[0], F_SETFD, FD_CLOEXEC);
  {
    NodeOptions options;
    options.node = MakeNodeDir(root / "node1", root / "data", DropKind::DoorSys);
    const fs::path door32 = options.node.dir / "door32.sys";
    WriteBytes(door32, "0\r\n" + std::to_string(board[1]) +
                           "\r\n38400\r\nEnvy 0.1-3c1f2a7\r\n2\r\nCarla Caller\r\ncarla\r\n10\r\n"
                           "60\r\n1\r\n1\r\n");
    WriteBytes(options.node.config, door32.string() + "\r\nEnvy BBS\r\nSam\r\nSysop\r\n");
    BbsNode node(options);
    std::string why;
    ASSERT_TRUE(ReachMenu(node, why)) << why << "\n" << node.CallerDump();
    node.Send("Q");
    ASSERT_TRUE(node.WaitFor([&] { return node.CallerShows("Thank you for playing!"); }, 15000))
        << node.CallerDump();
    node.Send("\r");
    const std::optional<int> status = node.WaitExit(15000);
    ASSERT_TRUE(status.has_value()) << node.CallerDump();
    EXPECT_EQ(ExitCode(*status), 0);
  }
  // Not a byte went past the board's relay.
  char byte = 0;
  EXPECT_EQ(recv(board[0], &byte, 1, MSG_DONTWAIT), -1);
  EXPECT_EQ(errno, EAGAIN);
  close(board[0]);
  close(board[1]);
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
}  // namespace ct::test
