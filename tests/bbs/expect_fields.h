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

using FieldRef = std::variant<std::string DoorSession::*, std::int16_t DoorSession::*,
                              std::int32_t DoorSession::*>;

// One row: the field's name (for the failure message), the field, its value as text.
struct FieldExpect {
  const char* name;
  FieldRef field;
  std::string value;
};

inline std::string FieldText(const FieldRef& field) {
  return std::visit(
      [](auto member) {
        const auto& v = session.*member;
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) {
          return v;
        } else {
          return std::to_string(v);
        }
      },
      field);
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

// Shorthand for a row: FIELD(userName, "John Doe").
#define FIELD(field, value)                  \
  ::ct::test::FieldExpect {                  \
#field, &::ct::DoorSession::field, value \
  }
