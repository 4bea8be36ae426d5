// SPDX-License-Identifier: MIT
// The player ledger PLAYERS.DAT: finding, creating and saving the caller's record.
#include "records/ledger.h"

#include <algorithm>

#include "base/base.h"
#include "bbs/bbs.h"
#include "platform/platform.h"
#include "records/jackpot.h"
#include "records/record_file.h"
#include "records/record_layouts.h"

namespace ct {

namespace {

namespace pr = player_record;

constexpr int kLoadLocation = 2110;
constexpr int kSaveLocation = 2120;
constexpr int kClaimLocation = 2130;

// A caller's name as the ledger can hold it: a name longer than the field is stored cut,
// so it must be looked for cut as well, or the caller would never be found again.
std::string KeyOf(std::string_view name) {
  return NameKey(name.substr(0, pr::kName.width));
}

std::string CallerKey() {
  return KeyOf(session.bbs.userName);
}

bool HoldsName(const std::string& record, const std::string& key) {
  return NameKey(FieldText(record, pr::kName)) == key;
}

std::string BuildRecord(const PlayerRecord& player) {
  std::string record;
  record.reserve(pr::kSize);
  record += FixedField(player.name, pr::kName.width);
  record += FixedField(PlainMoneyText(player.totalWinnings), pr::kTotalWinnings.width);
  record += FixedField(PlainMoneyText(player.totalLosses), pr::kTotalLosses.width);
  record += FixedField(PlainMoneyText(player.bank), pr::kBank.width);
  record += FixedField(DateText(), pr::kLastPlayed.width);
  return record;
}

// Where a player first saved in this run goes. Other nodes may have added players since this
// one was loaded; records are never moved, so anything at or after the number given at load
// is new. The player's own name there (the same caller on another node) is his record;
// otherwise he goes after the last record.
std::int32_t PlaceNewPlayer(const LockedRecordFile& file, const PlayerRecord& player) {
  const std::string key = NameKey(FixedField(player.name, pr::kName.width));
  const std::int32_t count = file.Count();
  for (std::int32_t n = std::max<std::int32_t>(player.recordNumber, 1); n <= count; ++n) {
    if (HoldsName(file.Read(n), key)) return n;
  }
  return count + 1;
}

}  // namespace

PlayerRecord ReadPlayerRecord(const std::string& playersPath) {
  PlayerRecord player;
  player.isNewPlayer = false;
  bool found = false;
  std::int32_t count = 0;
  {
    const LockedRecordFile file(playersPath, pr::kSize, RecordAccess::Read, kLoadLocation);
    count = file.Count();
    const std::string key = CallerKey();
    for (std::int32_t n = 1; n <= count && !found; ++n) {
      const std::string record = file.Read(n);
      if (!HoldsName(record, key)) continue;
      found = true;
      player.name = std::string(FieldText(record, pr::kName));
      player.bank = TextToNumber(FieldText(record, pr::kBank));
      if (player.bank == 0) player.bank = kStartingBank;
      player.totalWinnings = TextToNumber(FieldText(record, pr::kTotalWinnings));
      player.totalLosses = TextToNumber(FieldText(record, pr::kTotalLosses));
      player.lastPlayed = std::string(FieldText(record, pr::kLastPlayed));
      player.recordNumber = n;
    }
  }
  if (found) return player;
  player.isNewPlayer = true;
  player.name = session.bbs.userName;
  player.bank = kStartingBank;
  player.totalWinnings = 0;
  player.totalLosses = 0;
  player.lastPlayed = DateText();
  player.recordNumber = count + 1;
  return player;
}

std::string CallerClaimPath(const std::string& playersPath) {
  constexpr std::string_view kData = ".DAT";
  std::string path = playersPath;
  if (path.size() >= kData.size() &&
      path.compare(path.size() - kData.size(), kData.size(), kData) == 0) {
    path.resize(path.size() - kData.size());
  }
  return path + ".LCK";
}

CallerClaim ClaimCallersGame(const std::string& playersPath, std::string_view callerName) {
  return CallerClaim(CallerClaimPath(playersPath), KeyOf(callerName), kClaimLocation);
}

bool PlayedToday(const PlayerRecord& player) {
  return !player.isNewPlayer && TrimBlanks(DateText()) == TrimBlanks(player.lastPlayed);
}

void WritePlayerRecord(const std::string& playersPath, PlayerRecord& player,
                       const std::string& jackpotPath, double jackpot,
                       std::optional<double>& jackpotBase) {
  {
    LockedRecordFile file(playersPath, pr::kSize, RecordAccess::Write, kSaveLocation);
    if (player.isNewPlayer) player.recordNumber = PlaceNewPlayer(file, player);
    file.Write(player.recordNumber, BuildRecord(player));
  }
  WriteJackpotFile(jackpotPath, jackpot, jackpotBase);
}

}  // namespace ct
