// SPDX-License-Identifier: MIT
// The door server's side of one rlogin connection: the socket it was started for, the BOARDS
// file, the handshake, the node, and the session of an admitted caller.
#pragma once

#include <optional>
#include <string>

#include "bbs/bbs.h"

namespace ct {

// A node number held for the life of the process: an exclusive lock on one byte of the lock
// file, which the kernel frees however the process ends.
class NodeClaim {
 public:
  NodeClaim() = default;
  NodeClaim(int fd, int node) : fd_(fd), node_(node) {}
  ~NodeClaim();
  NodeClaim(NodeClaim&& other) noexcept;
  NodeClaim& operator=(NodeClaim&& other) noexcept;
  NodeClaim(const NodeClaim&) = delete;
  NodeClaim& operator=(const NodeClaim&) = delete;
  // 0 when no node is held.
  int node() const { return node_; }

 private:
  int fd_ = -1;
  int node_ = 0;
};

// The game directory's file whose byte n-1 is node n's lock.
inline constexpr const char* kNodeLockFile = "RLOGIN.LCK";

// The lowest node from 1 to nodes that no other live claim on lockPath holds; a claim of
// node 0 when all are taken. problem says why when the lock file cannot be used (a claim of
// node 0 as well).
NodeClaim ClaimLowestNode(const std::string& lockPath, int nodes, std::string& problem);

// The BOARDS file read and checked: refused when it is no regular file, when users other than
// its owner may read or write it, when its owner is neither this user nor root, or when a line
// is bad. error names the file (and the line).
struct BoardsFileRead {
  std::optional<BoardList> list;
  std::string error;
};
BoardsFileRead ReadBoardsFile(const std::string& path);

// The connection this run serves: descriptor 3 handed over by socket activation
// (LISTEN_PID this process, LISTEN_FDS=1), else standard input. -1 with error when it is no
// connected stream socket.
struct ServerConnection {
  int fd = -1;
  std::string error;
};
ServerConnection FindServerConnection();

// `cherrytumbler --rlogin BOARDS` up to the visit: the connection, the BOARDS file, the
// handshake and a node. An admitted caller leaves the session filled as a socket caller of
// that board (no drop file), the node held in claim, and nothing (the visit follows). Any other
// end gives the exit status: 1 when the server cannot work (no connection, a bad BOARDS file),
// 0 when the caller was told "Access denied." or that all nodes are busy. Each end writes one
// line to the journal (standard error, or syslog when standard error is the connection).
std::optional<int> AdmitRloginCaller(const std::string& boardsPath, NodeClaim& claim);

}  // namespace ct
