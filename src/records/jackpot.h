// SPDX-License-Identifier: MIT
// The progressive jackpot in JACKPOT.DAT and the winners' files HIGHROLL.DAT and BROKEBNK.DAT.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ct {

// The jackpot amount is stored scrambled with a key of five upper-case letters. The sysop may
// set another key in the environment variable CHERRY_JACKPOT_KEY (every node must use the
// same one, and a JACKPOT.DAT written with one key does not read back with another); a value
// that is not five upper-case letters is ignored in favour of the default.
inline constexpr std::string_view kJackpotKeyVariable = "CHERRY_JACKPOT_KEY";
inline constexpr std::string_view kDefaultJackpotKey = "TUMBL";
std::string JackpotKey();

// Exclusive-or with the key repeated; its own inverse. The text keeps its length.
void ScrambleText(const std::string& key, std::string& text);
// The jackpot of JACKPOT.DAT into jackpot (a file without a jackpot record leaves it as it is);
// base receives the figure this game's own change is counted from.
void ReadJackpotFile(const std::string& jackpotPath, double& jackpot, std::optional<double>& base);
// Under the file's lock: what is stored now plus this game's change since base (the load or
// the last save), so that growth saved by other nodes meanwhile is kept and a jackpot another
// node has paid out is not brought back. Without a base (after this game's own win, or in a
// game that never loaded the jackpot) the jackpot is stored as it stands. base then holds the
// jackpot just saved.
void WriteJackpotFile(const std::string& jackpotPath, double jackpot, std::optional<double>& base);
// The winner of the jackpot into HIGHROLL.DAT; a jackpot above the lists' largest amount is
// lowered to it first.
void AppendHighRoller(const std::string& highRollPath, const std::string& name, double& jackpot);
// The player who broke the bank into BROKEBNK.DAT, with the bank set to the lists' largest amount.
void AppendBrokeTheBank(const std::string& brokeBankPath, const std::string& name, double& bank);

}  // namespace ct
