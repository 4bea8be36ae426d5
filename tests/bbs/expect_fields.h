// SPDX-License-Identifier: MIT
// Field-by-field comparison of the session with a table of expected values.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

#include "bbs/door_session.h"

namespace ct::test {

// A reader of a field of the session (its group and name) or of the drop file's pass-through.
using FieldRef = std::string (*)();

inline std::string AsText(const std::string& v) {
  return v;
}
template <typename Number>
std::string AsText(Number v) {
  return std::to_string(v);
}

// One row: the field's name (for the failure message), the field, its value as text.
struct FieldExpect {
  const char* name;
  FieldRef field;
  std::string value;
};

inline std::string FieldText(const FieldRef& field) {
  return field();
}

template <typename Table>
void ExpectFieldTable(const Table& table) {
  for (const FieldExpect& row : table) {
    EXPECT_EQ(FieldText(row.field), row.value) << "field " << row.name;
  }
}

inline void ExpectFields(std::initializer_list<FieldExpect> table) {
  ExpectFieldTable(table);
}
inline void ExpectFields(const std::vector<FieldExpect>& table) {
  ExpectFieldTable(table);
}

}  // namespace ct::test

// Shorthand for a row: FIELD(bbs.userName, "John Doe"); for a field of the drop file's
// pass-through, DROP(SfDoorsFields, sfText17, "x") (the session must hold that format's).
#define FIELD(field, value)                                                                 \
  ::ct::test::FieldExpect {                                                                 \
#field, +[]() -> std::string { return ::ct::test::AsText(::ct::session.field); }, value \
  }

#define DROP(format, field, value)                                                     \
  ::ct::test::FieldExpect {                                                            \
#field, +[]() -> std::string {                                                       \
      const auto* own = std::get_if<::ct::format>(&::ct::session.dropFields);            \
      return own == nullptr ? std::string("(no " #format ")")                            \
                            : ::ct::test::AsText(own->field);                            \
    }, value \
  }
