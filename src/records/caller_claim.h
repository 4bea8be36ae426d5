// SPDX-License-Identifier: MIT
// The claim on one caller's game, held across every node and connection of a data directory.
#pragma once

#include <string>
#include <string_view>

namespace ct {

// While one run holds the claim for a caller, no other run on the same data directory (another
// node, another connection of a door server) gets it. The claim is an open-file-description
// write lock (F_OFD_SETLK) on one byte of the claim file, at an offset taken from the caller's
// ledger key: the kernel drops it however the holding process ends, a kill -9 included.
// Taking it never waits. A file system without locks gives a claim that holds nothing and
// says held(), as the record files then keep their plain open, work, close behaviour.
class CallerClaim {
 public:
  CallerClaim() = default;  // holds nothing, held() false
  // Tries once to claim key's game in the claim file at path (created empty when absent; an
  // error of the file system is raised as a fault carrying location).
  CallerClaim(const std::string& path, std::string_view key, int location);
  ~CallerClaim();
  CallerClaim(CallerClaim&& other) noexcept;
  CallerClaim& operator=(CallerClaim&& other) noexcept;
  CallerClaim(const CallerClaim&) = delete;
  CallerClaim& operator=(const CallerClaim&) = delete;

  // False when another run holds the caller's game.
  bool held() const { return held_; }
  // Gives the game up now rather than when the object goes.
  void Release();

 private:
  int fd_ = -1;
  bool held_ = false;
};

// The byte of the claim file that stands for a caller's ledger key: a 64-bit FNV-1a hash of
// the key, kept below 2^62 so that no offset arithmetic of the lock can overflow.
long long CallerClaimOffset(std::string_view key);

}  // namespace ct
