// The PCBoard records kept from start-up for the write-back.
#include "bbs/pcboard.h"

namespace ct {

PcboardRecords pcboardRecords;

void ResetPcboardRecords() {
  pcboardRecords = PcboardRecords{};
}

}  // namespace ct
