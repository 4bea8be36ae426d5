// SPDX-License-Identifier: MIT
// The door's port operations over the line, and the carrier-loss notification's event points.
#include "bbs/serial_port.h"

#include <gtest/gtest.h>

#include "bbs/door_session.h"
#include "door/remote_caller.h"
#include "support/visit.h"

namespace ct::test {
namespace {

// Drives the door's port functions against the fake line inside RunCode, which gives -1 when the
// code returns and an exit status when the run ends early, 0 for a lost carrier. The notification
// tests start an armed caller run, raise a loss directly or by cutting the fake carrier, and then
// make a port call that serves as the event point: the handler runs there and the code after it is
// not reached. What happened is read from the bytes the line received and from the local screen.
bool LocalShowsCarrierLost(const Visit& v) {
  return RowWith(v.localScreen(), "Carrier lost") != 0;
}

TEST(PortOperations, WithNoPortOpenNothingIsSentOrRead) {
  Visit v;
  std::int16_t status = 0;
  EXPECT_EQ(v.RunCode([&] {
    PortOpen(0, status, 0, 0);  // a local caller: port 0
    PortSendText("hello");
    EXPECT_EQ(PortReadByte(), 0);
    EXPECT_EQ(PortInputWaiting(), 0);
    EXPECT_EQ(PortCarrierLost(), 0);
    PortPurgeInput();
    PortClose();
  }),
            -1);
  EXPECT_EQ(v.fake.lineImpl.received, "");
}

TEST(PortOperations, BytesGoOutInOrderAndComeInAsTheyWereTyped) {
  Visit v;
  EXPECT_EQ(v.RunCode([&] {
    StartCallerRun(v);
    // The explicit length keeps the embedded NUL, at which a plain C string would end.
    v.fake.lineImpl.pending = std::string("A\0\xff", 3);
    PortSendText("one ");
    PortSendText("two");
    // Three bytes are pending and the answer is still 1: it is a flag, not a count.
    EXPECT_EQ(PortInputWaiting(), 1);
    EXPECT_EQ(PortReadByte(), 'A');
    EXPECT_EQ(PortReadByte(), 0);  // a NUL reads as no byte
    // The byte comes back as 255, not as -1 from a signed char.
    EXPECT_EQ(PortReadByte(), 0xff);
    EXPECT_EQ(PortReadByte(), 0);
    v.fake.lineImpl.pending = "junk";
    PortPurgeInput();
    EXPECT_EQ(PortInputWaiting(), 0);
  }),
            -1);
  EXPECT_EQ(v.fake.lineImpl.received, "one two");
}

TEST(CarrierNotification, NeverRunsWhileDisarmedAndRunsOnceWhenArmed) {
  Visit v;
  int polledWhileDisarmed = 0;
  const int status = v.RunCode([&] {
    StartCallerRun(v);
    DisarmCarrierNotification();
    RaiseCarrierLoss();
    PortSendText("still here");
    PortReadByte();
    PortCarrierLost();
    PollDoorEvents();
    // Reached when none of the calls above ended the run; it is checked after RunCode.
    polledWhileDisarmed = 1;
    EXPECT_TRUE(CarrierLossPending());
    ArmCarrierNotification();
    PortSendText("never sent");  // the event point comes before the send
    ADD_FAILURE() << "the armed notification did not end the run";
  });
  EXPECT_EQ(polledWhileDisarmed, 1);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(v.fake.lineImpl.received.find("never sent"), std::string::npos);
  EXPECT_NE(v.fake.lineImpl.received.find("still here"), std::string::npos);
  EXPECT_TRUE(LocalShowsCarrierLost(v));
  EXPECT_FALSE(CarrierLossPending());
  EXPECT_FALSE(v.fake.lineImpl.open);  // the handler's exit closed the port
}

TEST(CarrierNotification, FailedSendDropsTheRestAndEndsTheRunAtTheNextEventPoint) {
  Visit v;
  bool returnedFromFailedSend = false;
  const int status = v.RunCode([&] {
    StartCallerRun(v);
    v.fake.lineImpl.carrier = false;
    PortSendText("lost in the line");
    returnedFromFailedSend = true;
    EXPECT_TRUE(CarrierLossPending());
    PortReadByte();
    ADD_FAILURE() << "the raised notification did not end the run";
  });
  EXPECT_TRUE(returnedFromFailedSend);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(LocalShowsCarrierLost(v));
}

TEST(CarrierNotification, InputWaitingOnADeadLineRaisesItAndSaysNothingWaits) {
  Visit v;
  const int status = v.RunCode([&] {
    StartCallerRun(v);
    // A byte is pending, yet the dead line takes precedence and the answer is 0.
    v.fake.lineImpl.pending = "x";
    v.fake.lineImpl.carrier = false;
    EXPECT_EQ(PortInputWaiting(), 0);
    EXPECT_TRUE(CarrierLossPending());
    PortCarrierLost();
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(LocalShowsCarrierLost(v));
}

}  // namespace
}  // namespace ct::test
