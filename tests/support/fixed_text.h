// SPDX-License-Identifier: MIT
// Fixed-width text fields as the record and drop files hold them.
#pragma once

#include <string>

namespace ct::test {

// text blank-padded, or cut, to width.
inline std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

}  // namespace ct::test
