// SPDX-License-Identifier: MIT
// Plain-text helpers every room shares: trimming blanks and upper case, the same whatever the
// locale.
#pragma once

#include <string>
#include <string_view>

namespace ct {

// Leading and trailing blanks removed.
std::string TrimBlanks(std::string_view text);
// Letters a to z turned to upper case, whatever the locale; every other byte kept.
std::string UpperAscii(std::string_view text);

}  // namespace ct
