// The caller's escape sequences, decided as the session's decoder has them so far.
#include "door/caller_keys.h"

#include "bbs/door_session.h"
#include "platform/caller_escapes.h"
#include "platform/platform.h"

namespace ct {

int TakeCallerByte(int byte) {
  if (byte <= 0) return byte;
  const int key =
      session.callerEscapes.Take(static_cast<unsigned char>(byte), Plat().clock().MonotonicMs());
  return key < 0 ? 0 : key;
}

void ResetCallerKeys() {
  session.callerEscapes.Clear();
}

}  // namespace ct
