// SPDX-License-Identifier: MIT
// The progressive jackpot in JACKPOT.DAT and the winners' files HIGHROLL.DAT and BROKEBNK.DAT.
#include "records/jackpot.h"

#include <optional>

#include "base/base.h"
#include "platform/platform.h"
#include "records/record_file.h"
#include "records/record_layouts.h"

namespace ct {

namespace {

namespace jr = jackpot_record;
namespace wr = winner_record;

constexpr int kLoadLocation = 2310;
constexpr int kSaveLocation = 2320;
constexpr int kHighRollerLocation = 2330;
constexpr int kBrokeTheBankLocation = 2340;

constexpr std::string_view kJackpotTag = "1";

bool IsValidKey(std::string_view key) {
  if (key.size() != kDefaultJackpotKey.size()) return false;
  for (char c : key) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

std::string WithoutBlanks(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ' ') out += c;
  }
  return out;
}

// Winners' files only grow: the entry goes after the last record, counted under the lock so
// that two nodes appending at once never pick the same number.
void AppendWinner(const std::string& path, const std::string& name, double amount, int location) {
  std::string record;
  record.reserve(wr::kSize);
  record += FixedField(name, wr::kName.width);
  record += FixedField(PlainMoneyText(amount), wr::kAmount.width);
  record += FixedField(DateText(), wr::kDate.width);
  AppendRecord(path, wr::kSize, record, location);
}

// The amount of the first record tagged "1". A new installation has no jackpot yet; without
// one every bet would be refused, so it starts where every win resets it. Records without the
// tag hold no amount at all.
std::optional<double> StoredJackpot(const LockedRecordFile& file) {
  const std::int32_t count = file.Count();
  if (count == 0) return kJackpotAfterWin;
  const std::string key = JackpotKey();
  for (std::int32_t n = 1; n <= count; ++n) {
    const std::string record = file.Read(n);
    if (UpperAscii(WithoutBlanks(FieldText(record, jr::kTag))) != kJackpotTag) continue;
    // The padding is unscrambled too; blanks turn into lower-case letters, which end the number.
    std::string text(FieldText(record, jr::kScrambledAmount));
    ScrambleText(key, text);
    return TextToNumber(text);
  }
  return std::nullopt;
}

std::string JackpotRecordText(double amount) {
  // The sign position is kept: a blank (or "-") before the digits.
  std::string text = NumberToText(amount).substr(0, jr::kScrambledAmount.width);
  ScrambleText(JackpotKey(), text);
  return FixedField(kJackpotTag, jr::kTag.width) + FixedField(text, jr::kScrambledAmount.width);
}

}  // namespace

std::string JackpotKey() {
  const auto setting = Plat().GetEnv(std::string(kJackpotKeyVariable));
  if (setting && IsValidKey(*setting)) return *setting;
  return std::string(kDefaultJackpotKey);
}

void ScrambleText(const std::string& key, std::string& text) {
  if (key.empty()) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char>(text[i] ^ key[i % key.size()]);
  }
}

void ReadJackpotFile(const std::string& jackpotPath, double& jackpot, std::optional<double>& base) {
  const LockedRecordFile file(jackpotPath, jr::kSize, RecordAccess::Read, kLoadLocation);
  if (const std::optional<double> stored = StoredJackpot(file)) jackpot = *stored;
  base = jackpot;
}

void WriteJackpotFile(const std::string& jackpotPath, double jackpot, std::optional<double>& base) {
  LockedRecordFile file(jackpotPath, jr::kSize, RecordAccess::Write, kSaveLocation);
  double amount = jackpot;
  if (base) {
    // Without a readable amount on file there is nothing to add to; this node's own view
    // is then all there is to keep.
    const double change = jackpot - *base;
    amount = StoredJackpot(file).value_or(*base) + change;
  }
  file.Write(1, JackpotRecordText(amount));
  base = jackpot;
}

void AppendHighRoller(const std::string& highRollPath, const std::string& name, double& jackpot) {
  if (jackpot > kLargestListed) jackpot = kLargestListed;
  AppendWinner(highRollPath, name, jackpot, kHighRollerLocation);
}

void AppendBrokeTheBank(const std::string& brokeBankPath, const std::string& name, double& bank) {
  bank = kBrokeTheBank;
  AppendWinner(brokeBankPath, name, bank, kBrokeTheBankLocation);
}

}  // namespace ct
