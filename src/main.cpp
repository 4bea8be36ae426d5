// Cherrytumbler's entry point: the Linux platform, the signal handlers, then one visit.
#include <cstdio>
#include <exception>
#include <string>

#include "door/fault.h"
#include "game/main_flow.h"
#include "platform/platform.h"
#include "platform/posix_platform.h"
#include "platform/signals.h"

int main(int argc, char** argv) {
  ct::PosixPlatform platform;
  ct::InstallPlatform(&platform);
  ct::InstallSignalHandlers();

  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }

  int status = 1;
  try {
    status = ct::RunCherrytumbler(tail);
  } catch (const ct::DoorEnded& ended) {
    status = ended.exitStatus;
  } catch (const std::exception& e) {
    platform.Shutdown();
    // In a caller run the standard streams are the caller's: not a word to them.
    if (!platform.CallerOwnsStdio()) std::fprintf(stderr, "cherrytumbler: %s\n", e.what());
  }
  platform.Shutdown();
  ct::InstallPlatform(nullptr);
  return status;
}
