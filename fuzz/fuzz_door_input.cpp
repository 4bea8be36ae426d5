// SPDX-License-Identifier: MIT
// Fuzz target: DoorInput reading whatever a caller sends, as many inputs as the bytes make.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bbs/door_session.h"
#include "door/input.h"
#include "fuzz_support.h"

namespace {

[[noreturn]] void Broken(const char* what) {
  ct::fuzz::Finding(std::string("DoorInput: ") + what + " (lastInput of " +
                    std::to_string(ct::session.run.lastInput.size()) + " bytes)");
}

// What a completed input may hold: printable characters, no more than the field takes.
void CheckInput(int maxLen) {
  const std::string& typed = ct::session.run.lastInput;
  if (typed == "-1") return;
  if (maxLen > 0 && typed.size() > static_cast<std::size_t>(maxLen))
    Broken("longer than the field");
  for (char c : typed) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b > 127) Broken("a control byte in the typed text");
  }
}

constexpr std::size_t kPiece = 256;

}  // namespace

// The input: five bytes of settings (field length, auto-return, echo, position, FOSSIL and
// ANSI), then the caller's bytes; a CR is added at the end so that the last input completes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ct::fuzz;
  if (size < 5) return 0;
  DoorRun run;
  run.StartCaller();
  const int maxLen = data[0] % 161;  // 0: no limit
  const bool autoReturn = (data[1] & 1) != 0;
  const bool echo = (data[1] & 2) == 0;
  const int timeout = (data[1] & 4) != 0 ? 30 : 0;
  const int row = data[2] % 24;
  const int col = data[3] % 81;
  ct::session.bbs.useFossil = (data[4] & 1) != 0 ? 1 : 0;
  ct::session.bbs.ansiDetected = (data[4] & 2) != 0 ? 0 : -1;
  ct::session.bbs.graphicsOn = ct::session.bbs.ansiDetected;
  ct::session.bbs.displayOn = (data[4] & 4) != 0 ? 0 : -1;
  // The bytes arrive in small pieces, as from a line: the fake line's buffer stays short.
  const std::string bytes = std::string(AsText(data + 5, size - 5)) + '\r';
  auto& script = run.fake().script;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    script.push_back({ct::test::ScriptStep::Kind::Caller, bytes.substr(at, kPiece), 0, {}});
  }
  // Once the bytes are read the caller hangs up, which ends any wait for more.
  script.push_back({ct::test::ScriptStep::Kind::HangUp, "", 0, {}});
  const auto bytesLeft = [&run, &script] {
    return !run.fake().lineImpl.pending.empty() ||
           (!script.empty() && script.front().kind == ct::test::ScriptStep::Kind::Caller);
  };
  run.Guarded([&] {
    for (std::size_t calls = 0; bytesLeft() && calls <= bytes.size(); ++calls) {
      ct::DoorInput({.maxLen = maxLen,
                     .timeoutSecs = timeout,
                     .echoFg = 7,
                     .autoReturn = autoReturn,
                     .promptFg = 13,
                     .row = row,
                     .col = col,
                     .echo = echo});
      CheckInput(maxLen);
    }
  });
  return 0;
}
