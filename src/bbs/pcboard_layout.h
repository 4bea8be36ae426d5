// SPDX-License-Identifier: MIT
// Byte layouts of PCBOARD.SYS, the USERS record and USERS.SYS, and access to their fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ct::pcb {

// A fixed-width field of a binary record: offset from 0 and size in bytes.
struct Field {
  std::size_t offset;
  std::size_t size;
};

// PCBOARD.SYS record 1 (only the fields the door reads or writes).
namespace sys {
inline constexpr Field kDisplay{0, 2};
inline constexpr Field kPrinter{2, 2};
inline constexpr Field kPageBell{4, 2};
inline constexpr Field kCallerAlarm{6, 2};
inline constexpr Field kSysopFlag{8, 1};
inline constexpr Field kErrorCorrected{9, 2};
inline constexpr Field kGraphics{11, 1};
inline constexpr Field kNodeChat{12, 1};
inline constexpr Field kPortSpeed{13, 5};
inline constexpr Field kConnectSpeed{18, 5};
inline constexpr Field kRecordNumber{23, 2};
inline constexpr Field kFirstName{25, 15};
inline constexpr Field kPassword{40, 12};
inline constexpr Field kLogonMinute{52, 2};
inline constexpr Field kMinutesUsed{54, 2};
inline constexpr Field kLogonTime{56, 5};
inline constexpr Field kMinutesAllowed{61, 2};
inline constexpr Field kDownloadK{63, 2};
inline constexpr Field kConference{65, 1};
inline constexpr Field kLanguage{80, 4};
inline constexpr Field kUserName{84, 25};
inline constexpr Field kMinutesLeft{109, 2};
inline constexpr Field kNodeNumber{111, 1};
inline constexpr Field kCommPort{125, 1};
}  // namespace sys

// One 400-byte record of the USERS file.
namespace users {
inline constexpr Field kCity{25, 24};
inline constexpr Field kDataPhone{61, 13};
inline constexpr Field kHomePhone{74, 13};
inline constexpr Field kLastCall{87, 6};
inline constexpr Field kExpertMode{98, 1};
inline constexpr Field kProtocol{99, 1};
inline constexpr Field kLastScan{101, 6};
inline constexpr Field kSecurity{107, 1};
inline constexpr Field kTimesOn{108, 2};
inline constexpr Field kPageLength{110, 1};
inline constexpr Field kUploads{111, 2};
inline constexpr Field kDownloads{113, 2};
inline constexpr Field kComment{123, 30};
inline constexpr Field kElapsedToday{183, 2};
inline constexpr Field kExpiration{185, 6};
// The binary fields: zero in a record the file does not have.
inline constexpr Field kBinaryFields[] = {kSecurity, kTimesOn,   kPageLength,
                                          kUploads,  kDownloads, kElapsedToday};
}  // namespace users

// USERS.SYS record 1; the long layout adds the alias.
namespace usys {
inline constexpr Field kVersion{0, 2};
inline constexpr Field kUpdated{39, 1};
inline constexpr Field kUserName{40, 26};
inline constexpr Field kCity{66, 25};
inline constexpr Field kPassword{91, 13};
inline constexpr Field kDataPhone{104, 14};
inline constexpr Field kHomePhone{118, 14};
inline constexpr Field kLastCallDay{132, 2};
inline constexpr Field kLastCallTime{134, 6};
inline constexpr Field kExpertMode{140, 1};
inline constexpr Field kProtocol{141, 1};
inline constexpr Field kSecurity{145, 2};
inline constexpr Field kTimesOn{147, 2};
inline constexpr Field kPageLength{149, 1};
inline constexpr Field kUploads{150, 2};
inline constexpr Field kDownloads{152, 2};
inline constexpr Field kNumberA{154, 4};
inline constexpr Field kComment{158, 31};
inline constexpr Field kElapsedToday{220, 2};
inline constexpr Field kExpirationDay{222, 2};
inline constexpr Field kNumber10{226, 2};
inline constexpr Field kNumberE{228, 4};
inline constexpr Field kNumberF{232, 4};
inline constexpr Field kByteA{236, 1};
inline constexpr Field kNumberD{250, 4};
inline constexpr Field kMessagesLeft{254, 4};
inline constexpr Field kAliasFlag{258, 1};
inline constexpr Field kAlias{259, 26};
// A version word of this or more selects the long layout.
inline constexpr std::int16_t kLongLayoutVersion = 1500;
}  // namespace usys

// Reading: bytes past the end of the record read as NUL (a short file lacks them).
std::string Bytes(std::string_view record, Field field);
std::uint8_t Byte(std::string_view record, Field field);
std::int16_t Int16(std::string_view record, Field field);
std::int32_t Int32(std::string_view record, Field field);
// The NUL rule: every NUL becomes a blank, then blanks are trimmed at both ends.
std::string NulTrimmed(std::string_view text);

// Writing: bytes past the end of the record are not written (the record keeps the length
// the file had). Numbers too large for their field are held at its limit.
void PutBytes(std::string& record, Field field, std::string_view bytes);
// Text blank-padded or cut to the field; a value that reads back the same as the stored
// bytes (padding or NULs aside) leaves them untouched.
void PutText(std::string& record, Field field, std::string_view text);
void PutByte(std::string& record, Field field, std::int32_t value);
void PutInt16(std::string& record, Field field, std::int32_t value);
void PutWord(std::string& record, Field field, std::uint16_t value);
void PutInt32(std::string& record, Field field, std::int32_t value);

}  // namespace ct::pcb
