// SPDX-License-Identifier: MIT
// The sysop monitor's socket: where nodes offer it, who may use it, and the messages on it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ct {

// The directory of the node sockets: $CHERRY_MONITOR_DIR when set, else
// $XDG_RUNTIME_DIR/cherrytumbler when that directory exists, belongs to uid and nobody else
// may write in it, else /tmp/cherrytumbler-<uid>. Null arguments stand for unset variables.
std::string MonitorDirectory(const char* monitorDir, const char* xdgRuntimeDir, uid_t uid);
// The same from this process's environment and effective user.
std::string MonitorDirectory();
// True when the sysop named the directory ($CHERRY_MONITOR_DIR), rather than taking the default.
bool MonitorDirectoryNamed();

// Who may use a node's socket: the node's own user, or root.
bool MonitorPeerAllowed(uid_t peer, uid_t own);
// Whom a monitor talks to: only a node run by the user who owns the directory it watches.
bool MonitorNodeTrusted(uid_t peer, uid_t directoryOwner);
// The user and process at the other end of a connected Unix-domain socket.
bool PeerCredentials(int fd, uid_t& uid, pid_t& pid);

// Socket file names: node<N>.sock, or node<N>-<pid>[-<k>].sock beside a live node of the
// same number. NodeOfSocketName is the node number of such a name.
std::string NodeSocketName(int node, pid_t pid, int attempt);
std::optional<int> NodeOfSocketName(std::string_view name);

// After the greeting line every message is a frame: kind, 32-bit length, payload.
inline constexpr std::string_view kMonitorGreeting = "cherrytumbler monitor 1\n";
enum class MonitorMsg : char {
  Info = 'I',      // node to monitor, first frame: the node's NodeInfo
  Attach = 'A',    // monitor to node: start watching; payload "utf8=1" or "utf8=0"
  Screen = 'S',    // node to monitor: terminal bytes of the local screen
  Keyboard = 'H',  // node to monitor: "1" this monitor holds the keyboard, "0" it watches
  Keys = 'K',      // monitor to node: raw bytes from the sysop's terminal
  Shell = 'X',     // node to monitor: run the sysop's shell on the monitor's terminal
  Back = 'B',      // monitor to node: the shell has ended; payload its exit status
  Repaint = 'R',   // monitor to node: send the whole screen again
};
inline constexpr std::size_t kMonitorFrameMax = 1 << 20;

std::string MonitorFrame(MonitorMsg kind, std::string_view payload);
enum class FrameTake { None, Frame, Bad };
// Takes the first whole frame off buffer. None: not complete yet; Bad: not a frame.
FrameTake TakeMonitorFrame(std::string& buffer, MonitorMsg& kind, std::string& payload);

struct NodeInfo {
  int node = 0;
  long pid = 0;
  std::string caller;
};
std::string EncodeNodeInfo(const NodeInfo& info);
bool DecodeNodeInfo(std::string_view payload, NodeInfo& info);

// Connects to the socket at path; -1 with errno set when it cannot.
int ConnectMonitorSocket(const std::string& path, bool nonBlocking);

}  // namespace ct
