// JsonValue: a button's argument, kept without its header naming more than the JSON type.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <utility>

#include "engine/core/JsonValue.h"

namespace {

using nlohmann::json;

TEST(JsonValue, HoldsOneValueAndReadsNullWhenEmpty) {
  engine::JsonValue v;
  EXPECT_TRUE(v.get().is_null());
  for (const json& value : {json(3), json("car2"), json(true), json(1.5), json::array({1, 2})}) {
    v = value;
    EXPECT_EQ(v.get(), value);
    const json& read = v;  // reads as the value where a JSON value is taken
    EXPECT_EQ(read, value);
  }
  v = json(nullptr);
  EXPECT_TRUE(v.get().is_null());
}

TEST(JsonValue, CopiesAreTheirOwnAndAMoveLeavesNull) {
  engine::JsonValue a(json("first"));
  engine::JsonValue b = a;
  a = json("second");
  EXPECT_EQ(b.get(), "first") << "a copy does not follow its source";
  b = a;
  a = json(7);
  EXPECT_EQ(b.get(), "second");
  b = b;  // NOLINT: self-assignment keeps the value
  EXPECT_EQ(b.get(), "second");
  engine::JsonValue c = std::move(b);
  EXPECT_EQ(c.get(), "second");
  EXPECT_TRUE(b.get().is_null());  // NOLINT: a moved-from value reads as null
}

}  // namespace
