// SPDX-License-Identifier: MIT
// The connector: the board's tag and secret, the handshake, the server's answer, and the relay
// between the caller's line and the server until either side ends.
#include "door/rlogin_connector.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/base.h"
#include "bbs/bbs.h"
#include "door/connector_handshake.h"
#include "door/exit.h"
#include "door/input.h"
#include "door/output.h"
#include "door/status_bar.h"
#include "door/sysop_keys.h"
#include "door/time_guard.h"
#include "platform/parts.h"
#include "platform/platform.h"

namespace ct {

namespace {

// The log's place for a visit that could not be played on the server.
constexpr int kServerPlace = 80;
// How long the server may take to answer the handshake.
constexpr std::int64_t kAnswerTimeoutMs = 10000;
// Enough of a refusal for the log; the rest is not waited for.
constexpr std::size_t kLongestRefusal = 1024;
constexpr std::size_t kLongestSecretFile = 4096;
constexpr std::int64_t kStatusRefreshMs = 30000;
constexpr std::size_t kMostKeysAPass = 4096;
constexpr int kNotAvailableSecs = 3;

constexpr const char* kTagVariable = "CHERRY_BOARD_TAG";
constexpr const char* kSecretVariable = "CHERRY_BOARD_SECRET_FILE";
constexpr const char* kNotAvailableText = "The game is not available now. Please try again later.";

enum class ServerFailure { Setup, Unreachable, Refused, Dropped };

struct FailureCode {
  ServerFailure kind;
  int code;
};
constexpr FailureCode kFailureCodes[] = {
    {ServerFailure::Setup, fault::kPathFileAccess},
    {ServerFailure::Unreachable, 68},  // "Device unavailable"
    {ServerFailure::Refused, fault::kPermissionDenied},
    {ServerFailure::Dropped, fault::kDeviceIoError},
};

int CodeFor(ServerFailure kind) {
  for (const FailureCode& c : kFailureCodes) {
    if (c.kind == kind) return c.code;
  }
  return fault::kDeviceIoError;
}

// No visit on the server: the caller is told in one plain line and goes back to the board as
// after any visit; the sysop reads why on standard error and in the log.
[[noreturn]] void NotAvailable(ServerFailure kind, const std::string& reason) {
  ReportFault(reason);
  LogError(CodeFor(kind), kServerPlace);
  PortSendText(std::string("\r\n") + kNotAvailableText + "\r\n");
  LocalConsole& local = Plat().console();
  local.NewLine();
  local.Print(kNotAvailableText);
  local.NewLine();
  DoorDelay(kNotAvailableSecs);
  DoorExit("N");
}

// Who the board is: its tag from the environment, its secret from the file the environment
// names (never the command line, which every local user can read).
struct BoardIdentity {
  std::string tag;
  std::string secret;
};

BoardIdentity ReadBoardIdentity() {
  BoardIdentity board;
  board.tag = TrimBlanks(Plat().GetEnv(kTagVariable).value_or(""));
  if (const std::string problem = BoardTagProblem(board.tag); !problem.empty()) {
    NotAvailable(ServerFailure::Setup, std::string("the board's tag ") + kTagVariable + " " +
                                           (board.tag.empty() ? "is not set" : problem));
  }
  const std::string path = Plat().GetEnv(kSecretVariable).value_or("");
  if (path.empty()) {
    NotAvailable(ServerFailure::Setup,
                 std::string("the board's secret file ") + kSecretVariable + " is not set");
  }
  const std::string what =
      std::string("the board's secret file ") + path + " (" + kSecretVariable + ") ";
  PrivateFile file;
  std::string problem;
  if (!ReadPrivateFile(path, kLongestSecretFile, file, problem)) {
    NotAvailable(ServerFailure::Setup, what + problem);
  }
  problem = PrivateFileProblem(file);
  if (!problem.empty()) NotAvailable(ServerFailure::Setup, what + problem);
  board.secret = SecretFromFileText(file.bytes, problem);
  if (!problem.empty()) NotAvailable(ServerFailure::Setup, what + problem);
  return board;
}

// Bytes the caller and the sysop typed that can be had now: the caller's as they came, the
// sysop's ordinary keys as if the caller typed them. A sysop key does its work as in any visit.
std::string TakeKeys(bool serveSysopKeys) {
  std::string keys;
  while (keys.size() < kMostKeysAPass) {
    const int b = PortReadByte();
    if (b == 0) break;
    keys += static_cast<char>(b);
  }
  for (std::string local; keys.size() < kMostKeysAPass;) {
    local = Plat().keyboard().ReadKey();
    if (local.empty()) break;
    if (local[0] != '\0') {
      keys += local;
    } else if (serveSysopKeys) {
      session.run.lastActivitySecs = DoorSecondsOfDay();
      DoorKeyCode(local);
      DoorSysopKey();
    }
  }
  if (!keys.empty()) session.run.lastActivitySecs = DoorSecondsOfDay();
  return keys;
}

// The server's bytes to the caller's line and the local screen (the sysop and `--monitor`
// watch the visit there).
void ShowServerBytes(std::string_view bytes) {
  if (bytes.empty()) return;
  PortSendText(bytes);
  LocalConsole& local = Plat().console();
  local.HoldMirrors();
  local.Write(bytes);
  local.ReleaseMirrors();
}

// Waits for the server's NUL. The bytes that came after it, which begin the visit; the keys
// typed meanwhile are added to typed.
std::string AwaitAcceptance(PeerLink& peer, const std::string& target, std::string& typed) {
  Clock& clock = Plat().clock();
  const std::int64_t deadline = clock.MonotonicMs() + kAnswerTimeoutMs;
  std::string received;
  for (;;) {
    PollDoorEvents();
    bool closed = false;
    std::string problem;
    received += peer.Receive(closed, problem);
    const ServerAnswerKind kind = ClassifyServerAnswer(received);
    if (kind == ServerAnswerKind::Accepted) return received.substr(1);
    const bool refused = kind == ServerAnswerKind::Refused;
    const bool heardAll = closed || !problem.empty() || received.size() >= kLongestRefusal ||
                          (refused && received.find('\n') != std::string::npos);
    const std::int64_t left = deadline - clock.MonotonicMs();
    if (refused && (heardAll || left <= 0)) {
      const std::string said = RefusalText(received);
      NotAvailable(ServerFailure::Refused, "the door server at " + target + " refused the caller" +
                                               (said.empty() ? "" : ": " + said));
    }
    if (closed || !problem.empty()) {
      NotAvailable(ServerFailure::Dropped, "the door server at " + target +
                                               " ended the connection before answering" +
                                               (problem.empty() ? "" : ": " + problem));
    }
    if (left <= 0) {
      NotAvailable(ServerFailure::Unreachable,
                   "the door server at " + target + " did not answer the handshake in 10 seconds");
    }
    typed += TakeKeys(false);
    Plat().WaitForInputOrPeer(peer, static_cast<int>(left));
  }
}

// Milliseconds the relay may sleep: to the next status-bar refresh (which recounts the
// minutes left) or the time guard's next check, whichever comes first.
int RelaySleepMs(std::int64_t nextStatusMs) {
  const std::int64_t toStatus = nextStatusMs - Plat().clock().MonotonicMs();
  const std::int64_t toCheck =
      std::max<std::int64_t>(DoorSecondsToTimeCheck(session.run.lastActivitySecs), 1) * 1000;
  return static_cast<int>(std::clamp<std::int64_t>(std::min(toStatus, toCheck), 0, toCheck));
}

[[noreturn]] void Relay(PeerLink& peer, const std::string& target, const std::string& first,
                        std::string typed) {
  const auto broke = [&target](const std::string& problem) {
    return "the connection to the door server at " + target + " broke: " + problem;
  };
  const std::string endedUnheard =
      "the door server at " + target + " ended the connection without a word";
  Clock& clock = Plat().clock();
  std::int64_t nextStatusMs = clock.MonotonicMs() + kStatusRefreshMs;
  bool heard = !first.empty();
  ShowServerBytes(first);
  for (;;) {
    PollDoorEvents();
    // The caller's time and patience are the board's, as in any visit.
    if (clock.MonotonicMs() >= nextStatusMs) {
      DoorStatusLine();
      nextStatusMs = clock.MonotonicMs() + kStatusRefreshMs;
    }
    DoorCheckTime(session.run.lastActivitySecs);

    bool closed = false;
    std::string problem;
    const std::string fromServer = peer.Receive(closed, problem);
    heard = heard || !fromServer.empty();
    ShowServerBytes(fromServer);
    if (!problem.empty()) {
      NotAvailable(ServerFailure::Dropped, broke(problem));
    }
    if (closed) {
      if (!heard) {
        NotAvailable(ServerFailure::Dropped, endedUnheard);
      }
      DoorExit("N");  // the server has said goodbye
    }

    typed += TakeKeys(true);
    if (!typed.empty()) {
      if (!peer.Send(typed, problem)) {
        NotAvailable(ServerFailure::Dropped, broke(problem));
      }
      typed.clear();
    }
    if (fromServer.empty()) Plat().WaitForInputOrPeer(peer, RelaySleepMs(nextStatusMs));
  }
}

}  // namespace

void DoorPlayOnServer(const std::string& target) {
  if (target.find('/') != std::string::npos) {
    NotAvailable(ServerFailure::Setup,
                 "RLOGIN=" + target + ": the door server is named by HOST:PORT");
  }
  const std::string name = HandshakeCallerName(session.bbs.userName);
  if (name.empty()) NotAvailable(ServerFailure::Setup, "the drop file gives no caller name");
  BoardIdentity board = ReadBoardIdentity();

  std::string problem;
  const std::unique_ptr<PeerLink> peer = Plat().ConnectPeer(target, kConnectTimeoutMs, problem);
  if (!peer) {
    NotAvailable(ServerFailure::Unreachable,
                 "the door server at " + target + " cannot be reached: " + problem);
  }
  std::string handshake = BuildRloginHandshake(board.secret, RloginServerUser(board.tag, name),
                                               RloginTerminal(session.bbs.connectSpeedText));
  const bool sent = peer->Send(handshake, problem);
  std::fill(handshake.begin(), handshake.end(), '\0');
  std::fill(board.secret.begin(), board.secret.end(), '\0');
  if (!sent) {
    NotAvailable(
        ServerFailure::Dropped,
        "the door server at " + target + " ended the connection during the handshake: " + problem);
  }
  std::string typed;
  std::string first = AwaitAcceptance(*peer, target, typed);
  Relay(*peer, target, first, std::move(typed));
}

}  // namespace ct
