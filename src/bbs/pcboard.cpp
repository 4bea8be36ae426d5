// SPDX-License-Identifier: MIT
// The PCBoard records kept from start-up for the write-back.
#include "bbs/pcboard.h"

#include <variant>

#include "bbs/door_session.h"

namespace ct {

void ResetPcboardRecords() {
  if (auto* kept = std::get_if<PcboardFields>(&session.dropFields)) kept->records = {};
}

}  // namespace ct
