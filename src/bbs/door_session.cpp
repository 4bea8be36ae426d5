// The process-wide door session record.
#include "bbs/door_session.h"

namespace ct {

DoorSession session;

void ResetSession() { session = DoorSession{}; }

}  // namespace ct
