// SPDX-License-Identifier: MIT
// The input split, the PCBoard files from memory, the scratch directory and the per-input
// door run of the fuzz targets.
#include "fuzz_support.h"

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <variant>

#include "base/fault.h"
#include "bbs/door_session.h"
#include "bbs/pcboard.h"
#include "bbs/pcboard_dat.h"
#include "bbs/pcboard_sys.h"
#include "bbs/serial_port.h"
#include "bbs/users_record.h"
#include "bbs/users_sys.h"
#include "door/time_guard.h"
#include "platform/platform.h"
#include "support/drop_round_trip.h"

namespace ct::fuzz {

namespace {

// Constructed on the first call. ScratchDir makes that call before it registers the exit handler,
// and exit work runs in reverse order, so the string still exists when RemoveScratchDir reads it.
std::string& ScratchPath() {
  static std::string path;
  return path;
}

void RemoveScratchDir() {
  if (ScratchPath().empty()) return;
  // The error_code overload reports failure without throwing, since an exception leaving an exit
  // handler would terminate the process.
  std::error_code ec;
  std::filesystem::remove_all(ScratchPath(), ec);
}

// The directory of its own, made at first use and removed when the process ends: in memory
// (/dev/shm) where there is one, since the record files are written and synced every input.
const std::string& ScratchDir() {
  if (ScratchPath().empty()) {
    // mkdtemp writes the chosen name over the X characters, so both templates must be writable
    // arrays and not string literals.
    char inMemory[] = "/dev/shm/cherry-fuzz-XXXXXX";
    char onDisk[] = "/tmp/cherry-fuzz-XXXXXX";
    char* name = ::mkdtemp(inMemory);
    if (name == nullptr) name = ::mkdtemp(onDisk);
    if (name == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    ScratchPath() = name;
    std::atexit(RemoveScratchDir);
  }
  return ScratchPath();
}

// The result is absolute, so it names the same file whether or not a DoorRun has changed the
// working directory.
std::string ScratchFile(const std::string& name) {
  return ScratchDir() + "/" + name;
}

// A loss raised on a dead line by the previous input must not reach this one: let it through
// once while its handler can only end a run nobody is in.
void ClearCarrierLoss() {
  if (!CarrierLossPending()) return;
  // Set only around the poll and put back to 0 below, whichever way the poll ends. The
  // notification is likewise armed just for this one delivery.
  session.run.carrierLost = 1;
  ArmCarrierNotification();
  try {
    PollDoorEvents();
  } catch (const RunEnded&) {
  } catch (const Fault&) {
  }
  DisarmCarrierNotification();
  session.run.carrierLost = 0;
}

}  // namespace

// The view copies nothing, so it and the pieces cut from it are valid only while the input buffer
// is.
std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Gives at least one piece, even for empty input. The last piece keeps any further markers: with
// parts 2, "a@@NEXT-FILE@@b@@NEXT-FILE@@c" gives "a" and "b@@NEXT-FILE@@c".
std::vector<std::string_view> SplitFiles(std::string_view input, std::size_t parts) {
  std::vector<std::string_view> out;
  while (out.size() + 1 < parts) {
    const auto at = input.find(kNextFile);
    if (at == std::string_view::npos) break;
    out.push_back(input.substr(0, at));
    input.remove_prefix(at + kNextFile.size());
  }
  out.push_back(input);
  return out;
}

void WriteScratchFile(const std::string& name, std::string_view bytes) {
  const std::string path = ScratchFile(name);
  // A name may carry subdirectories; they are made here because ofstream creates only the file.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A plain runtime_error is not a Fault, so Guarded lets it through instead of taking it for bad
  // input.
  if (!out) throw std::runtime_error("cannot write scratch file " + name);
}

void RemoveScratchFile(const std::string& name) {
  ::unlink(ScratchFile(name).c_str());
}

void WriteScratchFiles(const std::vector<std::string_view>& pieces,
                       const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i < pieces.size()) {
      WriteScratchFile(names[i], pieces[i]);
    } else {
      // The directory outlives a single input, so a file left by an earlier one would otherwise be
      // read as part of this one.
      RemoveScratchFile(names[i]);
    }
  }
}

// A file that cannot be opened reads as empty text, so callers cannot tell it from an empty file.
std::string ReadScratchFile(const std::string& name) {
  std::ifstream in(ScratchFile(name), std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

DoorRun::DoorRun()
    : fake_(std::make_unique<ct::test::FakePlatform>()),
      previousDir_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  // The door works in the scratch directory; libFuzzer, which may have been given relative
  // paths, gets its own working directory back after every input.
  if (previousDir_ < 0 || ::chdir(ScratchDir().c_str()) != 0) {
    std::perror("entering the scratch directory");
    std::abort();
  }
  InstallPlatform(fake_.get());
  // Must come before ResetRun, because delivering the old loss writes to the session that the new
  // run starts from.
  ClearCarrierLoss();
  DisarmCarrierNotification();
  ResetRun();
}

DoorRun::~DoorRun() {
  ClearCarrierLoss();
  DisarmCarrierNotification();
  // The platform is only borrowed from fake_, which is destroyed after this body, so it is
  // uninstalled while it still exists.
  InstallPlatform(nullptr);
  if (::fchdir(previousDir_) != 0) std::abort();
  ::close(previousDir_);
}

void DoorRun::Guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const RunEnded&) {
  } catch (const Fault&) {
  }
}

// Call after construction, whose ResetRun comes first, and before the door code that expects a
// caller. The port settings must be filled in before PortOpen reads them.
void DoorRun::StartCaller() {
  session.game.programName = "Cherrytumbler";
  session.game.programVersion = "2.3";
  session.startup.bbsName = "Fuzz BBS";
  session.bbs.userName = "Jane Caller";
  session.bbs.firstName = "Jane";
  session.bbs.sysopFirstName = "Sam";
  session.bbs.sysopName = "Sam Sysop";
  session.startup.commandLine = "DOOR.CFG /FD";
  session.bbs.connectSpeedText = "38400";
  session.bbs.portSpeedText = "38400";
  session.bbs.commPort = 1;
  session.bbs.useFossil = 1;
  session.bbs.localMode = 0;
  session.bbs.displayOn = -1;
  session.bbs.ansiDetected = -1;
  session.bbs.graphicsOn = -1;
  session.startup.escText = "\x1b";
  session.startup.crlfText = "\r\n";
  session.startup.spaceText = " ";
  session.run.cursorRow = 1;
  session.run.cursorCol = 1;
  session.bbs.securityLevel = 20;
  session.bbs.timesOn = 5;
  // A kind that writes nothing back, so an exit leaves no file behind.
  session.bbs.dropFileKind = DropFileKind::GtUserBbs;
  // One clock reading serves all the start times, so they agree: 14:30:15 gives minute 870 and
  // second 52215. The largest minute, 1439, fits the 16-bit fields.
  const TimeOfDay now = fake_->clockImpl.Now();
  const int minute = now.hour * 60 + now.minute;
  session.startup.doorStartMinute = static_cast<std::int16_t>(minute);
  session.bbs.logonMinute = static_cast<std::int16_t>(minute);
  session.bbs.minutesLeftAtStart = 60;
  session.bbs.minutesLeft = 60;
  session.run.lastActivitySecs = now.hour * 3600 + now.minute * 60 + now.second;
  fake_->consoleImpl.SetScrollRegion(1, 23);
  PortOpen(session.bbs.commPort, session.startup.portStatus, session.bbs.useFossil,
           session.startup.irq);
  ArmCarrierNotification();
}

// Aborts instead of throwing, so no catch on the way up, Guarded's included, can swallow the
// finding.
void Finding(const std::string& what) {
  const std::string text = "cherry check failed: " + what;
  __sanitizer_report_error_summary(text.c_str());
  std::abort();
}

// Each parse takes over what the one before it said and the PCBoard fields it gathered, so the
// order is fixed. A fault or a null pointer ends the chain at that step.
void FuzzPcboardFiles(PcboardKind kind, std::string_view pcboardSys, const std::string_view* dat,
                      const std::string_view* users, const std::string_view* usersSys) {
  const DropContext context = test::RoundTripContext();
  const std::string_view sysRecord =
      pcboardSys.substr(0, std::min(pcboardSys.size(), kPcboardSysSize));
  // Checked before the parse result is looked at, so records that the parse faults on are covered
  // too.
  CheckRoundTrip(test::PcboardSysRoundTrip(sysRecord, kind));
  ParsedDrop parsed = ParsePcboardSys(sysRecord, kind);
  if (parsed.fault || parsed.said.connectSpeedText.empty() || dat == nullptr) return;
  parsed = ParsePcboardDat(*dat, std::move(parsed.said), std::get<PcboardFields>(parsed.own));
  if (parsed.fault || users == nullptr) return;
  // Record numbers start at 1: number 3 begins two record sizes in, and number 0 gives a negative
  // offset. The factors are widened to 64 bits before multiplying.
  const std::int64_t offset =
      (std::int64_t{parsed.said.userRecordNumber} - 1) * std::int64_t{kUsersRecordSize};
  // The sign is tested first, so the unsigned cast never sees a negative offset. A record cut
  // short by the end of the file counts as outside it, and the empty record then stands in.
  const bool inFile =
      offset >= 0 && static_cast<std::uint64_t>(offset) + kUsersRecordSize <= users->size();
  const std::string record =
      inFile ? std::string(users->substr(static_cast<std::size_t>(offset), kUsersRecordSize))
             : EmptyUsersRecord();
  CheckRoundTrip(test::UsersRecordRoundTrip(record, kind));
  parsed =
      ParseUsersRecord(record, kind, std::move(parsed.said), std::get<PcboardFields>(parsed.own));
  if (parsed.fault || usersSys == nullptr) return;
  std::string usersSysRecord(usersSys->substr(0, std::min(usersSys->size(), kUsersSysLongSize)));
  // The layout is worked out from the bytes themselves; the min lets this resize only shorten the
  // record, never pad it.
  usersSysRecord.resize(std::min(usersSysRecord.size(), UsersSysLayout(usersSysRecord)));
  CheckRoundTrip(test::UsersSysRoundTrip(usersSysRecord, context));
  // Nothing reads this last result; the parse is run for the crashes and sanitizer reports it may
  // raise.
  parsed =
      ParseUsersSys(usersSysRecord, std::move(parsed.said), std::get<PcboardFields>(parsed.own));
}

}  // namespace ct::fuzz

// Undefined behaviour is a finding like a crash: stop at the first report, with its stack.
extern "C" const char* __ubsan_default_options() {
  // These are defaults: settings in the UBSAN_OPTIONS environment variable override them.
  return "halt_on_error=1:print_stacktrace=1";
}
