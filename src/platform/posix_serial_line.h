// SPDX-License-Identifier: MIT
// The caller's line on Linux: a tty device driven directly, or the standard streams the BBS hands
// over.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace ct {

class PosixSerialLine : public SerialLine {
 public:
  // In FOSSIL mode the line is fossilIn (caller to door) and fossilOut (door to caller):
  // the standard streams unless a test hands over others. The clock measures how long a
  // send has been held (the platform's own, or a test's).
  explicit PosixSerialLine(int fossilIn = 0, int fossilOut = 1, Clock* clock = nullptr);
  ~PosixSerialLine() override;
  PosixSerialLine(const PosixSerialLine&) = delete;
  PosixSerialLine& operator=(const PosixSerialLine&) = delete;

  bool Open(int port, LineMode mode, int irq, std::int16_t& status) override;
  // Gives the line back as the BBS left it, once what was sent has left it (a socket's send
  // queue, a pipe or a terminal's output queue empty; a pty's relay given a moment), a few
  // seconds at most and not at all after a hang-up.
  void Close() override;
  bool IsOpen() const override { return open_; }
  bool Send(std::string_view bytes) override;
  int ReadByte() override;
  bool InputWaiting() override;
  void PurgeInput() override;
  bool CarrierLost() override;
  std::string OpenProblem() const override { return openProblem_; }
  void SetHeldSendWait(HeldSendWait wait) override { heldWait_ = wait; }
  // Closes for the reopen that follows: a terminal keeps the door's settings meanwhile and
  // bytes already read stay for the door; only Close gives back what the BBS left.
  void CloseForReopen() override;

  // The caller's connection is the socket fd, both ways, in FOSSIL mode (in place of the
  // standard streams), from the next open on. False, and nothing changed, when fd is no open
  // stream socket: a BBS's word for a handle is trusted only that far.
  bool UseSocket(int fd);
  // Connects to target (see ConnectToTarget) and uses that socket as above; the line owns it
  // and closes it when it goes. False, with problem saying why, when no connection was made.
  bool ConnectSocket(const std::string& target, std::string& problem);
  // True when the FOSSIL-mode line is a socket (the one above, or standard input that is one).
  bool FossilIsSocket() const;
  LineMode mode() const { return mode_; }
  // The descriptor the door's output goes to; -1 when the line is closed.
  int outputFd() const { return open_ ? outFd_ : -1; }
  // True when the streams given at construction cannot carry a caller: the input is closed
  // or is the null device (a socket taken in their place does not change the answer).
  bool StreamsMissing() const;

  // The descriptor to wait on for the caller's bytes; -1 when the line is closed.
  int inputFd() const { return open_ ? inFd_ : -1; }
  // True when bytes already read from the line wait in the door's buffer.
  bool Buffered() const { return readPos_ < buffer_.size(); }
  // What the wait that has just ended saw on the line. Quiet (neither input nor a hang-up):
  // for the rest of this millisecond the reads and the looks for a hang-up need not ask the
  // kernel again (what comes meanwhile wakes the next wait at once). Not quiet: they ask at
  // once, whatever an earlier wait saw.
  void NoteQuiet(bool quiet);

  // The device of a directly driven port: $CHERRY_COM<n>, else /dev/ttyS<n-1>.
  static std::string DevicePath(int port);

 private:
  struct SavedFd {
    int fd = -1;
    int flags = -1;
    bool isTty = false;
    termios saved{};
    int emergencySlot = -1;
  };
  bool OpenFossil();
  bool OpenUart(int port);
  bool ReapplyFossil();
  void Fill();
  bool Hungup();
  // True in the millisecond after a wait that saw the line quiet (see NoteQuiet).
  bool Quiet() const;
  // Waits, bounded, until what was sent has left the line (see Close).
  void Drain();
  void NoteError(int err);
  void PutBack(SavedFd& s);
  // Waits once for a send held back with the carrier there; false: the line is gone.
  // dropRest is set when the door gives up the rest of the send.
  bool WaitWhileHeld(std::int64_t& deadline, bool& dropRest);

  const int streamsIn_;
  int ownedSocket_ = -1;  // a connection the door made itself
  int fossilIn_;
  int fossilOut_;
  bool open_ = false;
  bool lost_ = false;
  LineMode mode_ = LineMode::Uart;
  int inFd_ = -1;
  int outFd_ = -1;
  int deviceFd_ = -1;  // UART mode: the device opened for this line
  SavedFd in_;
  SavedFd out_;
  std::string buffer_;
  std::size_t readPos_ = 0;
  std::string openProblem_;
  Clock& clock_;
  HeldSendWait heldWait_ = nullptr;
  // Closed for a reopen: FOSSIL streams still in the door's settings, or the BBS's settings
  // of a device that was closed in the door's.
  bool reopening_ = false;
  bool keptUart_ = false;
  std::int64_t quietUntilMs_ = 0;
  termios uartFound_{};
};

}  // namespace ct
