// SPDX-License-Identifier: MIT
// The records room's face: the player ledger, the jackpot and the winners' files, the claim on
// a caller's game, the score lists, the bulletins and the instruction pages.
#pragma once

#include "records/bulletins.h"
#include "records/caller_claim.h"
#include "records/instructions.h"
#include "records/jackpot.h"
#include "records/ledger.h"
#include "records/score_list.h"
