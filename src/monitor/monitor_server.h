// SPDX-License-Identifier: MIT
// The node's side of the sysop monitor: its local screen offered on a Unix-domain socket.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ct {

class LocalConsole;
class MonitorDir;

// Every monitor that attaches mirrors the console; the first of them holds the keyboard
// until it leaves. Nothing here ever waits on a monitor: one that does not keep up, sends
// nonsense or goes away is dropped, and the door goes on.
class MonitorServer {
 public:
  explicit MonitorServer(LocalConsole& console);
  ~MonitorServer();
  MonitorServer(const MonitorServer&) = delete;
  MonitorServer& operator=(const MonitorServer&) = delete;

  // Offers the screen of node as dir/node<N>.sock (dir checked, or created, first). False,
  // with the reason in error, when it cannot; the door then runs without a monitor.
  bool Start(const std::string& dir, int node, const std::string& caller, std::string& error);
  // Drops every monitor and removes the socket.
  void Stop();
  bool Running() const { return listenFd_ >= 0; }
  const std::string& socketPath() const { return path_; }
  // The uid a peer must have (besides root): this process's effective uid unless a test
  // says otherwise.
  void SetOwnerUid(uid_t uid) { ownerUid_ = uid; }

  // The descriptors a wait should include.
  void AddPollFds(std::vector<pollfd>& fds) const;
  // Accepts, reads and writes whatever can be done at once.
  void Service();

  // The next key of the monitor that holds the keyboard, as a PC key string; "" for none.
  std::string ReadKey();
  // True when part of a key sequence waits to be decided.
  bool KeyPending() const;
  void FlushKeys();
  // True when the last key ReadKey handed out came from a monitor that is still here.
  bool LastKeyFromMonitor() const;
  // How many monitors watch the screen now.
  int Watchers() const;

  // Asks the monitor that sent the last key to run the sysop's shell on its own terminal
  // and waits until it says it is back, or goes away, or giveUp (checked whenever one of
  // extra wakes the wait) says so. Other monitors are served meanwhile. The shell's exit
  // status, or -1 when it did not run there.
  int RunShellOnMonitor(const std::vector<pollfd>& extra, const std::function<bool()>& giveUp);

 private:
  struct Connection;
  void Accept();
  void Receive(Connection& c);
  void TakeFrames(Connection& c);
  void Handle(Connection& c, char kind, const std::string& payload);
  void DropDead();
  void UpdateHolder();
  Connection* Holder();
  Connection* Find(std::uint64_t id);

  LocalConsole& console_;
  int listenFd_ = -1;
  std::string path_;  // for the messages; the socket is name_ in the held dir_
  std::string name_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  std::unique_ptr<MonitorDir> dir_;
  uid_t ownerUid_;
  std::string info_;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::uint64_t nextId_ = 1;
  std::uint64_t nextAttach_ = 1;
  std::uint64_t holderId_ = 0;
  std::uint64_t lastKeyFrom_ = 0;
};

}  // namespace ct
