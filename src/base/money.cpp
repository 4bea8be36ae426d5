// SPDX-License-Identifier: MIT
// Dollar amounts: rounding, the comma form shown on screens, and the text form stored in files.
#include "base/money.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "base/fault.h"

namespace ct {

double RoundMoney(double value, int power) {
  const double factor = std::pow(10.0, power);
  return std::floor(value / factor + 0.5) * factor;
}

std::string NumberToText(double value) {
  if (value == 0 || !std::isfinite(value)) return " 0";
  // Shortest fixed-point text that reads back as the same double: whole amounts
  // come out as plain digits, fractions with their significant digits only.
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
  std::string digits(buf, res.ptr);
  return (value < 0 ? "-" : " ") + digits;
}

std::string FormatMoney(double value) {
  std::string t = NumberToText(value);
  const auto dot = t.find('.');
  // 1-based position of the first "." (or one past the end), as the comma rule counts.
  const int p =
      dot == std::string::npos ? static_cast<int>(t.size()) + 1 : static_cast<int>(dot) + 1;
  for (int c = p - 3; c > 2; c -= 3) t.insert(static_cast<std::size_t>(c - 1), 1, ',');
  const auto first = t.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : t.substr(first);
}

double TextToNumber(std::string_view text) {
  std::string packed;
  for (char c : text) {
    if (c != ' ' && c != '\t') packed += c;
  }
  std::size_t i = 0;
  bool negative = false;
  if (i < packed.size() && (packed[i] == '+' || packed[i] == '-')) negative = packed[i++] == '-';
  std::string whole, fraction;
  while (i < packed.size() && packed[i] >= '0' && packed[i] <= '9') whole += packed[i++];
  if (i < packed.size() && packed[i] == '.') {
    ++i;
    while (i < packed.size() && packed[i] >= '0' && packed[i] <= '9') fraction += packed[i++];
  }
  if (whole.empty() && fraction.empty()) return 0;
  const std::string number =
      (whole.empty() ? "0" : whole) + (fraction.empty() ? "" : "." + fraction);
  double value = 0;
  const auto res = std::from_chars(number.data(), number.data() + number.size(), value,
                                   std::chars_format::fixed);
  if (res.ec == std::errc::result_out_of_range) {
    // A number beyond the double's range is an overflow fault; one too close to zero is 0.
    if (whole.find_first_not_of('0') == std::string::npos) return 0;
    RaiseFault(fault::kOverflow, 0, "number too large: " + number.substr(0, 40));
  }
  return negative ? -value : value;
}

}  // namespace ct
