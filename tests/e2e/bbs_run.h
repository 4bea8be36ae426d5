// The door started as BBS software on Linux starts it: a node directory, a drop file, the
// caller's line on a pty, and a scripted caller on the other end of it.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_model.h"

namespace ct::test {

namespace fs = std::filesystem;

// ---- the node directory --------------------------------------------------------------

enum class DropKind {
  DoorSys,
  UserInfoDat,
  PcboardSys,
  UsersSys,
  CallInfoBbs,
  DorInfoDef,
  SfDoorsDat,
  GtUserBbs,
  TriBbsSys
};
const char* DropKindName(DropKind kind);

// Who calls: the drop files are written for this caller.
struct Caller {
  std::string first = "John";
  std::string last = "Doe";
  int minutes = 45;
  int port = 1;
  std::string Name() const { return first + " " + last; }
};

// A drop file as the BBS wrote it, and what the door may change in it on the way out.
struct StagedDrop {
  DropKind kind = DropKind::DoorSys;
  fs::path path;            // the file door.cfg names
  std::string original;     // its bytes before the visit
  std::string ledgerName;   // the caller's name as the ledger stores it
  int minutesAtStart = 0;   // what the BBS gave the caller
  bool writtenBack = true;  // GTUSER.BBS is not
  // Text formats: the lines (1-based) the door rewrites from its own figures.
  int minutesLine = 0;
  std::string minutesPrefix;  // DORINFOx.DEF writes the minutes with a sign position
  int minutesUsedLine = 0;    // CALLINFO.BBS line 9, counted from logonMinute
  int logonMinute = 0;
  // Files beside the drop file that a visit must leave as they were, with their bytes.
  std::map<fs::path, std::string> untouched;
};

// A node's working directory: SETUP.DAT naming the data directory (shared by nodes or not),
// the bulletin copy directory, the door configuration file and the drop file.
struct NodeDir {
  fs::path dir;
  fs::path data;
  fs::path bulletins;
  fs::path config;  // door.cfg
  StagedDrop drop;
};

// Creates dir with SETUP.DAT, door.cfg and the drop file of the kind for the caller.
NodeDir MakeNodeDir(const fs::path& dir, const fs::path& data, DropKind kind,
                    const Caller& caller = {});
// A fresh directory under the system's temporary directory.
fs::path FreshTempDir(const std::string& stem);

std::string ReadBytes(const fs::path& path);
void WriteBytes(const fs::path& path, std::string_view bytes);
// The lines of a CR LF text, without their ends; false when a line lacks its CR LF.
bool SplitCrLf(const std::string& text, std::vector<std::string>& lines);

// What is wrong with the drop file and the files beside it after a visit that ran between
// the two minutes of the day: every byte as the BBS wrote it, but for the figures the door
// computes (minutes left and used, the PCBoard call marks). Empty when all is as it must be.
std::string DropFileProblems(const NodeDir& node, int minuteBefore, int minuteAfter);

// ---- the game's record files -----------------------------------------------------------

inline constexpr std::size_t kPlayerSize = 115;
inline constexpr std::size_t kJackpotSize = 33;
inline constexpr std::size_t kWinnerSize = 65;
inline constexpr std::string_view kJackpotKey = "TUMBL";

struct PlayerRow {
  std::string name;  // 30 bytes as stored
  std::string winnings, losses, bank, lastPlayed;
  double Bank() const;
  double Winnings() const;
  double Losses() const;
};

// One stored player record built from its fields (blank-padded).
std::string PlayerBytes(const std::string& name, double winnings, double losses, double bank,
                        const std::string& date);
std::vector<PlayerRow> ReadPlayers(const fs::path& file);
// The amount of JACKPOT.DAT's record 1, unscrambled; nothing when it is not a whole record
// tagged "1" holding a number.
std::optional<double> ReadJackpot(const fs::path& file);
// What is wrong with a record file: not a whole number of records, or a record whose fields
// do not read back (unprintable names, money fields that are not numbers, bad dates).
// Empty when the file is sound (or absent).
std::string RecordFileProblems(const fs::path& file);
// The same for every record file of a data directory.
std::string DataDirProblems(const fs::path& data);

// Dates and minutes as the door sees them: mm-dd-yyyy, minutes since midnight.
std::string TodayText();
int MinuteOfDay();
// Dollar amounts as the screens show them: "1,015,000" and the like; nothing when absent.
std::optional<double> ScreenMoney(const ScreenModel& screen, int row, int col, int width = 15);

// ---- the running door ------------------------------------------------------------------

enum class LineKind {
  Fossil,  // "/FD": the caller's pty is the door's standard input and output
  Uart,    // the drop file's COM1, pointed at the caller's pty by CHERRY_COM1; the sysop's
           // pty is the controlling terminal and standard streams
};

struct NodeOptions {
  NodeDir node;
  LineKind line = LineKind::Fossil;
  // Fossil only: the line is also the door's controlling terminal (a hang-up then also
  // sends SIGHUP), as BBS software that runs doors under forkpty leaves it.
  bool lineIsControllingTerminal = false;
  // Fossil only: the sysop watches on a pty of their own (CHERRY_LOCAL_TTY).
  bool localTerminal = false;
  std::map<std::string, std::string> env;
  // The largest file the door may write (RLIMIT_FSIZE): a full disk. SIGXFSZ is left at its
  // default action (which kills) unless the BBS is taken to have ignored it.
  std::optional<rlim_t> fileSizeLimit;
  bool bbsIgnoresFileSizeSignal = false;
  // The caller's terminal answers the cursor-position request ESC[6n with ESC[1;1R.
  bool answerProbe = true;
};

// One side of a pty pair the test holds: what was received, as a person sees it.
struct PtySide {
  int master = -1;
  int slave = -1;  // kept open by the test
  std::string slavePath;
  ScreenModel screen;
  std::string output;
};

// The door writes a screen without pauses: this long without a byte, it waits for a key.
inline constexpr int kQuietMs = 150;

class BbsNode {
 public:
  explicit BbsNode(const NodeOptions& options);
  ~BbsNode();  // kills a door still running
  BbsNode(const BbsNode&) = delete;
  BbsNode& operator=(const BbsNode&) = delete;

  // The caller types; output is read meanwhile, so a door that answers at length never
  // waits on a full line while the caller is still typing.
  void Send(std::string_view bytes);
  // The sysop types on the local terminal (Uart runs, or Fossil runs with localTerminal).
  void SendLocal(std::string_view bytes);

  bool WaitFor(const std::function<bool()>& done, int timeoutMs);
  bool WaitForText(const std::string& text, int timeoutMs = 10000);
  // Until the door has written nothing for quietMs (it waits for a key, having dropped
  // the keys it drops before a prompt).
  bool WaitForQuiet(int quietMs = kQuietMs, int timeoutMs = 10000);
  bool WaitForPrompt(const std::string& text, int timeoutMs = 10000);
  // Milliseconds since the door last wrote to the caller.
  std::int64_t QuietForMs() const;
  bool CallerShows(const std::string& text) const;
  bool LocalShows(const std::string& text) const;
  std::string CallerDump() const;
  std::string LocalDump() const;

  // From now on the door stops before each write it makes (the test traces it), so that a
  // moment in the middle of a screen can be held exactly.
  bool HoldWrites();
  // Lets the door go one write at a time, reading what each wrote, until done() holds
  // (true: the door is held before its next write) or it has made `most` writes.
  bool WriteUntil(const std::function<bool()>& done, int most);
  // Lets the door run freely again.
  void ReleaseWrites();
  // The caller hangs up: the test closes its end of the caller's line.
  void HangUp();
  void Kill(int sig);
  // Waits for the door to end; the raw wait status.
  std::optional<int> WaitExit(int timeoutMs = 10000);
  bool Exited() const { return exited_; }
  pid_t pid() const { return pid_; }

  // The caller's line settings as the door found them, and as they are now (the test keeps
  // the line open, so they outlive the door).
  const termios& CallerStartTermios() const { return startTermios_; }
  termios CallerTermios() const;
  // The same for the sysop's terminal.
  const termios& LocalStartTermios() const { return localStartTermios_; }
  termios LocalTermios() const;
  const PtySide& caller() const { return caller_; }
  const PtySide& local() const { return local_; }
  int probesAnswered() const { return probesAnswered_; }
  // What the door wrote on standard error (its start-up complaints).
  std::string ErrorOutput() const;
  const NodeOptions& options() const { return options_; }

 private:
  bool Pump(int timeoutMs);
  void Reap();
  void AnswerProbes(std::string_view bytes);

  NodeOptions options_;
  PtySide caller_;
  PtySide local_;
  fs::path errorPath_;
  termios startTermios_{};
  termios localStartTermios_{};
  pid_t pid_ = -1;
  int pidFd_ = -1;
  bool exited_ = false;
  bool traced_ = false;
  int waitStatus_ = 0;
  std::int64_t lastOutputMs_ = 0;
  std::string probeTail_;
  int probesAnswered_ = 0;
};

// ---- the scripted caller ---------------------------------------------------------------

constexpr int kStepMs = 15000;

// What a caller did on a visit, as the screen showed it before Q.
struct VisitResult {
  int pulls = 0;
  std::optional<double> bank, jackpot, winnings, losses;
};

// Through the terminal probe, the graphics question (answered Y) and the title, to the menu.
// False (with a reason) when a step did not come.
bool ReachMenu(BbsNode& node, std::string& why);
// From the menu: P, `pulls` bets of `bet`, Q, the exit box's ENTER, the end of the door.
bool PlayAndQuit(BbsNode& node, int pulls, int bet, VisitResult& result, std::string& why);
// The whole visit: menu, the high scores (H) when `listing`, the game, quit.
bool StandardVisit(BbsNode& node, int pulls, bool listing, VisitResult& result, std::string& why);

// The same visit as a small state machine stepped without blocking, so that many visits can
// run at once: title, menu, P, `pulls` bets, Q, the exit box (or, for a caller refused by the
// once-a-day rule, Q from the menu).
class ScriptedVisit {
 public:
  ScriptedVisit(BbsNode& node, int pulls, int bet) : node_(node), pulls_(pulls), bet_(bet) {}
  // Reads what has come and acts on what the screen shows; true once the door has ended.
  bool Step();
  // How far the visit got: 0 title, 1 menu, 2 game, 3 quitting, 4 exit box, 5 refused.
  int stage() const { return static_cast<int>(stage_); }
  bool refused() const { return refused_; }
  const VisitResult& result() const { return result_; }

 private:
  enum class Stage { Title, Menu, Game, Quitting, ExitBox, Refused, Done };
  BbsNode& node_;
  int pulls_, bet_;
  Stage stage_ = Stage::Title;
  bool refused_ = false;
  VisitResult result_;
};

// The exit status of a wait status, or -1 when the door did not exit by itself.
int ExitCode(int waitStatus);

}  // namespace ct::test
