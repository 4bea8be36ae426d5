// The PCBoard records kept from start-up for the write-back.
#include "bbs/pcboard.h"

#include "bbs/door_session.h"

namespace ct {

void ResetPcboardRecords() {
  session.pcboardRecords = PcboardRecords{};
}

}  // namespace ct
