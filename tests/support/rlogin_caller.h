// SPDX-License-Identifier: MIT
// A scripted RFC 1282 caller on the loopback address, and the loopback ports callers reach.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/screen_model.h"

namespace ct::test {

// How long a caller waits for what it expects, unless told otherwise.
constexpr int kRloginWaitMs = 15000;

// A loopback port nobody listens on at the moment.
int FreeLoopbackPort();
// That port as a target, "127.0.0.1:port".
std::string DeadLoopbackTarget();

// A scripted RFC 1282 client: it connects (retrying for a few seconds while the server comes
// up), sends what it is told, and reads what comes as a terminal shows it, answering the
// cursor-position probe.
class RloginCaller {
 public:
  explicit RloginCaller(int port, bool utf8 = false);
  ~RloginCaller();
  RloginCaller(const RloginCaller&) = delete;
  RloginCaller& operator=(const RloginCaller&) = delete;

  // False when no connection could be made.
  bool connected() const { return fd_ >= 0; }
  // False when not all of it went (the server has gone: what it said can still be read).
  bool Send(std::string_view bytes);
  // Reads what has come within timeoutMs; false when nothing came (or the line ended).
  bool Pump(int timeoutMs);
  bool Shows(const std::string& text) const;
  bool WaitForText(const std::string& text, int timeoutMs = kRloginWaitMs);
  // Until nothing has come for quietMs; false when output kept coming for timeoutMs.
  bool WaitForQuiet(int quietMs = 300, int timeoutMs = kRloginWaitMs);
  bool WaitForPrompt(const std::string& text) { return WaitForText(text) && WaitForQuiet(); }
  // Until the server closes the connection; false when it is still open after timeoutMs.
  bool WaitClosed(int timeoutMs = kRloginWaitMs);
  std::string Dump() const;
  const std::string& received() const { return received_; }
  const ScreenModel& screen() const { return screen_; }
  bool closed() const { return closed_; }
  std::int64_t QuietForMs() const;

 private:
  int fd_ = -1;
  bool utf8_;
  bool closed_ = false;
  std::size_t scanned_ = 0;
  std::int64_t lastOutputMs_;
  std::string received_;
  Utf8ToCp437 decoder_;
  ScreenModel screen_;
};

}  // namespace ct::test
