// SPDX-License-Identifier: MIT
// The services the door needs from the operating system, as interfaces the tests replace.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ct {

class LocalConsole;

struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;  // into the second: a wait for the next second sleeps to its start
};

struct CalendarDate {
  int year = 1980;
  int month = 1;
  int day = 1;
};

// Wall clock and the only way the program waits.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimeOfDay Now() = 0;
  virtual CalendarDate Today() = 0;
  // Milliseconds from an arbitrary start; never goes back.
  virtual std::int64_t MonotonicMs() = 0;
  virtual void SleepMs(int ms) = 0;
};

// The sysop's keyboard, already decoded into PC key strings: "" for no key,
// one character for an ordinary key, or character 0 followed by the scan code.
class LocalKeyboard {
 public:
  virtual ~LocalKeyboard() = default;
  virtual std::string ReadKey() = 0;
  virtual void Flush() = 0;
};

enum class LineMode { Uart, Fossil };

// What a send that flow control holds back does next.
enum class HeldSend {
  Wait,     // wait on as long as the carrier holds
  Bounded,  // a line that stays held for the stall bound counts as gone
  GiveUp,   // the visit is ending: the rest of this send is dropped, the line stays
};

// The caller's line. Open keeps whatever speed and framing the BBS left on it.
class SerialLine {
 public:
  virtual ~SerialLine() = default;
  // status receives 6484 when a FOSSIL-mode line is usable (the value BBS doors test).
  virtual bool Open(int port, LineMode mode, int irq, std::int16_t& status) = 0;
  virtual void Close() = 0;
  // Close for a reopen that follows at once (the idle refresh): a terminal line need not get
  // its earlier settings back in between. By default a plain Close.
  virtual void CloseForReopen() { Close(); }
  virtual bool IsOpen() const = 0;
  // False when the bytes could not all go out (carrier lost); the rest is dropped.
  virtual bool Send(std::string_view bytes) = 0;
  // The next received byte, or -1 when none waits. Never blocks.
  virtual int ReadByte() = 0;
  virtual bool InputWaiting() = 0;
  virtual void PurgeInput() = 0;
  virtual bool CarrierLost() = 0;
  // Why the last Open failed, device and reason ("" when it did not fail or cannot say).
  virtual std::string OpenProblem() const { return {}; }
  // Called again and again while a send is held back by flow control with the carrier still
  // there (a caller's Ctrl-S, a reader that stopped); it does the waiting itself, at most
  // boundMs when the send is bounded, and says how the send goes on. It never sends.
  using HeldSendWait = HeldSend (*)(int boundMs);
  virtual void SetHeldSendWait(HeldSendWait wait) { (void)wait; }
};

// A connection the door makes to another host that plays the visit for the caller (a door
// server): bytes both ways, no coding of its own.
class PeerLink {
 public:
  virtual ~PeerLink() = default;
  // Sends all of bytes, waiting while the peer is slow to take them; false when the peer is
  // gone (problem then says why).
  virtual bool Send(std::string_view bytes, std::string& problem) = 0;
  // What the peer has sent that can be had without waiting ("" for nothing yet). closed is
  // set once the peer has ended its side in order; problem when the connection broke.
  virtual std::string Receive(bool& closed, std::string& problem) = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;
  virtual Clock& clock() = 0;
  virtual LocalKeyboard& keyboard() = 0;
  virtual SerialLine& line() = 0;
  virtual LocalConsole& console() = 0;
  // Sleeps until the caller's line or the local keyboard has input, or ms pass.
  virtual void WaitForInput(int ms) = 0;
  // Sleeps until the caller's line has input, or ms pass; the sysop's keys do not end it.
  virtual void WaitForCaller(int ms) { clock().SleepMs(ms); }
  // Sleeps ms whole, ending early only when the caller's line hangs up or a signal comes.
  virtual void WaitForHangUp(int ms) { clock().SleepMs(ms); }
  // The same, ending early also when fd is readable. By default it watches fd alone, on
  // the system's own time: a platform whose clock does not follow it says so here.
  virtual void WaitForHangUpOr(int fd, int ms);
  // Sleeps until the caller's line has room for more output, or the sysop's keyboard has
  // input, or ms pass, or the line hangs up or a signal comes; the monitor is served meanwhile.
  virtual void WaitForLineRoom(int ms) { clock().SleepMs(ms); }
  virtual std::optional<std::string> GetEnv(const std::string& name) = 0;
  // Runs the sysop's interactive shell on the local terminal and waits for it.
  virtual int RunShell() = 0;
  // Called once by start-up when it knows whether the caller's line owns the standard
  // streams (a caller run in FOSSIL mode): decides where the local screen and keyboard live.
  virtual void AttachLocalScreen(bool lineOwnsStdio) { (void)lineOwnsStdio; }
  // Called by start-up before the line is opened when the BBS names the caller's connection
  // as an inherited descriptor: true when fd is an open stream socket, which a FOSSIL-mode
  // line then uses in both directions in place of the standard streams; false changes nothing.
  virtual bool UseCallerSocket(int fd) {
    (void)fd;
    return false;
  }
  // True when the line a FOSSIL-mode open uses is a socket (the descriptor above, or standard
  // streams that are one): raw telnet may come through it.
  virtual bool CallerLineIsSocket() { return false; }
  // True when the standard streams cannot be a caller's line: standard input is closed or is
  // the null device, as boards give a door that they hand the caller's socket instead.
  virtual bool CallerStreamsMissing() { return false; }
  // Called by start-up in place of UseCallerSocket when the door is to connect to the board
  // itself (target as ConnectToTarget takes it): true when connected, the socket then being
  // the line as above; false with problem saying why.
  virtual bool ConnectCallerSocket(const std::string& target, std::string& problem) {
    (void)target;
    problem = "this platform makes no connections";
    return false;
  }
  // Connects to target (as ConnectToTarget takes it) within timeoutMs: the link, or nullptr
  // with problem saying why.
  virtual std::unique_ptr<PeerLink> ConnectPeer(const std::string& target, int timeoutMs,
                                                std::string& problem) {
    (void)target;
    (void)timeoutMs;
    problem = "this platform makes no connections";
    return nullptr;
  }
  // Sleeps until the caller's line, the local keyboard or peer has input (or has ended), or ms
  // pass.
  virtual void WaitForInputOrPeer(PeerLink& peer, int ms) {
    (void)peer;
    WaitForInput(ms);
  }
};

// The platform of this run: installed once by main, or by a test fixture.
Platform& Plat();
void InstallPlatform(Platform* platform);

// Clock helpers every subsystem uses.
std::string TimeText();          // hh:mm:ss
std::string DateText();          // mm-dd-yyyy
std::int32_t SecondsOfDayNow();  // hours*3600 + minutes*60 + seconds
std::uint32_t TickCount();       // about 18.2 ticks a second, like the PC timer

}  // namespace ct
