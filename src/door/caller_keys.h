// The caller's bytes on their way to the input: escape sequences taken out whole.
#pragma once

namespace ct {

// One byte from the caller's line (0 for none): the byte as the caller's key, or 0 when it
// is part of a cursor or function key's sequence, which types nothing and is no sysop key.
int TakeCallerByte(int byte);
// A new caller: nothing half received is kept.
void ResetCallerKeys();

}  // namespace ct
