/*
 * Holds an optional heap copy of a JSON value: null is stored as no allocation at all, and each
 * read goes through get().
 */
#include "engine/core/JsonValue.h"

#include <nlohmann/json.hpp>

namespace engine {

JsonValue::JsonValue() = default;
JsonValue::JsonValue(const nlohmann::json& value)
    : value_(value.is_null() ? nullptr : std::make_unique<nlohmann::json>(value)) {}
JsonValue::JsonValue(const JsonValue& other) : JsonValue(other.get()) {}
JsonValue::JsonValue(JsonValue&& other) noexcept = default;
JsonValue& JsonValue::operator=(const JsonValue& other) { return *this = other.get(); }
JsonValue& JsonValue::operator=(JsonValue&& other) noexcept = default;
JsonValue::~JsonValue() = default;

JsonValue& JsonValue::operator=(const nlohmann::json& value) {
  if (&value == &get()) return *this;
  // The copy is made before the old value is freed, so assigning a part of the held value to it
  // works.
  value_ = value.is_null() ? nullptr : std::make_unique<nlohmann::json>(value);
  return *this;
}

const nlohmann::json& JsonValue::get() const {
  static const nlohmann::json null;
  return value_ ? *value_ : null;
}

}  // namespace engine
