// SPDX-License-Identifier: MIT
// The byte layouts of PLAYERS.DAT, JACKPOT.DAT, HIGHROLL.DAT and BROKEBNK.DAT records.
#pragma once

#include <cstddef>

#include "base/base.h"

namespace ct {

// PLAYERS.DAT: one record per player.
namespace player_record {
inline constexpr std::size_t kSize = 115;
inline constexpr FieldSpan kName{0, 30};
inline constexpr FieldSpan kTotalWinnings{30, 25};
inline constexpr FieldSpan kTotalLosses{55, 25};
inline constexpr FieldSpan kBank{80, 25};
inline constexpr FieldSpan kLastPlayed{105, 10};
}  // namespace player_record

// JACKPOT.DAT: the record tagged "1" holds the jackpot.
namespace jackpot_record {
inline constexpr std::size_t kSize = 33;
inline constexpr FieldSpan kTag{0, 3};
inline constexpr FieldSpan kScrambledAmount{3, 30};
}  // namespace jackpot_record

// HIGHROLL.DAT and BROKEBNK.DAT: one record per win, only ever appended.
namespace winner_record {
inline constexpr std::size_t kSize = 65;
inline constexpr FieldSpan kName{0, 30};
inline constexpr FieldSpan kAmount{30, 25};
inline constexpr FieldSpan kDate{55, 10};
}  // namespace winner_record

}  // namespace ct
