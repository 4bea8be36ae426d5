// The caller's escape sequences, one decoder for the run's one caller.
#include "door/caller_keys.h"

#include "platform/caller_escapes.h"
#include "platform/platform.h"

namespace ct {

namespace {

CallerEscapes& Escapes() {
  static CallerEscapes escapes;
  return escapes;
}

}  // namespace

int TakeCallerByte(int byte) {
  if (byte <= 0) return byte;
  const int key = Escapes().Take(static_cast<unsigned char>(byte), Plat().clock().MonotonicMs());
  return key < 0 ? 0 : key;
}

void ResetCallerKeys() {
  Escapes().Clear();
}

}  // namespace ct
