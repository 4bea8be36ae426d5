// SPDX-License-Identifier: MIT
// What each drop-file format carries that the door does not use: kept as read, per format,
// so that the write-back hands it back to the BBS. Only the bbs room reads or writes these.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "bbs/pcboard.h"

namespace ct {

// The fields keep the names the formats are documented with; a name with a number is the
// line the format gives it and nothing more is known of it.
struct DoorSysFields {
  std::string doorSysSpeedText;  // line 2 as written (the connect speed is read from it)
  std::int16_t dataBits = 0;
  std::string secondsLeftText;
  std::string graphicsText;  // line 20 upper-cased: GR, RIP or NG
  std::string conferencesText;
  std::string conferenceText;
  std::string mainDirPath;
  std::string genDirPath;
  std::string dropSysopName;
  std::string eventTimeText;
  std::string doorSysText39;
  std::string recordLockingText;
  std::int16_t defaultColour = 0;
  std::int16_t timeCredits = 0;
  std::string lastCallTimeText;
  std::int32_t dailyFilesLimit = 0;
  std::int16_t doorsOpened = 0;
  // Icy Board's layout without the DTE-speed line 5 was read and is written back (1/0).
  std::int16_t doorSysWithoutLine5 = 0;
};

// USERINFO.DAT's lines the door does not use (lines 3, 4, 7 and 14 are the ones CALLINFO.BBS
// and DOOR.SYS also have, named as there).
struct UserInfoFields {
  std::string callInfoText27;
  std::string doorSysText39;
  std::string logonStampText;
  std::string callInfoText10;
  std::string userInfoText9;
  std::int16_t userInfoNumber10 = 0;
  std::int16_t userInfoNumber11 = 0;
  std::string userInfoText12;
  std::int16_t userInfoNumber13 = 0;
  std::string callInfoText36;
  std::string userInfoText16;
  std::int32_t userInfoNumber17 = 0;
  std::int32_t userInfoNumber18 = 0;
};

struct CallInfoFields {
  std::string graphicsText;  // line 6: COLOR or MONO
  std::string callInfoText10;
  std::string logonStampText;
  std::string conferencesText;
  std::int32_t callInfoNumber16 = 0;
  std::string lastCallText;  // line 18 whole: date and time
  std::string callInfoText24;
  std::string callInfoText27;
  std::string callInfoText28;
  std::string callInfoText32;
  std::string connectText;
  std::string callInfoText34;
  std::string callInfoText36;
};

struct DorInfoFields {
  std::string dropBbsName;
  std::string dropSysopFirstName;
  std::string dropSysopLastName;
  std::string baudLineText;  // line 5 whole: the speed and what follows it
  std::string recordLockingText;
  std::string graphicsText;  // line 10: 0, 1 or 2
  std::string dorInfoText13;
};

struct SfDoorsFields {
  std::int32_t sfNumber8 = 0;
  std::string sfText9;
  std::string sfAnsiText;       // line 10: TRUE or FALSE
  std::int32_t sfNumber15 = 0;  // the logon time in seconds since midnight
  std::int32_t sfNumber16 = 0;
  std::string sfText17;
  std::string sfText18;
  std::string sfText19;
  std::string sfText20;
  std::string sfText22;
  std::string sfText23;
  std::int32_t sfNumber25 = 0;
  std::string dorInfoText13;  // line 33, as DORINFOx.DEF's line 13
};

struct TriBbsFields {
  std::string tribbsText15;
  std::string dropBbsName;
  // The lines after the 18 the door reads, kept whole (each ended by CR LF).
  std::string tribbsExtraLines;
  // Icy Board's layout without the birth-date line 10 (with the alias as line 18) was read
  // and is written back (1/0).
  std::int16_t tribbsWithoutBirthDate = 0;
};

// Never written back, but kept as read like the others.
struct Door32Fields {
  std::string dropBbsName;
  std::string graphicsText;  // line 10: the emulation number
};

// PCBOARD.SYS and USERS.SYS: the binary records as read, and the fields the door does not use.
struct PcboardFields {
  PcboardRecords records;
  std::string pcboardDatPath;
  std::string usersFilePath;  // PCBOARD.DAT line 29
  std::string graphicsText;   // Y or N
  std::string nodeChatText;
  std::string conferenceText;
  std::string languageText;
  std::int16_t usersSysVersion = 0;
  std::int16_t usersSysByteA = 0;
  std::int32_t usersSysNumberA = 0;
  std::int16_t userInfoNumber10 = 0;
  std::int32_t usersSysNumberD = 0;
  std::int32_t usersSysNumberE = 0;
  std::int32_t usersSysNumberF = 0;
};

// The pass-through of the drop file start-up read (GTUSER.BBS keeps nothing; nothing: no file).
using DropFields =
    std::variant<std::monostate, DoorSysFields, UserInfoFields, CallInfoFields, DorInfoFields,
                 SfDoorsFields, TriBbsFields, Door32Fields, PcboardFields>;

// The fields of format Own in held, made (empty) when held keeps another format's or none.
template <typename Own>
Own& HeldDropFields(DropFields& held) {
  if (!std::holds_alternative<Own>(held)) held.emplace<Own>();
  return std::get<Own>(held);
}

}  // namespace ct
