// JsonValue: one JSON value kept by a component (a button's argument), held so that the
// component's header names the JSON type only and stays out of the whole JSON library. Copies
// copy the value; an empty one reads as null.
#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>

namespace engine {

class JsonValue {
 public:
  JsonValue();
  explicit JsonValue(const nlohmann::json& value);
  JsonValue(const JsonValue& other);
  JsonValue(JsonValue&& other) noexcept;
  JsonValue& operator=(const JsonValue& other);
  JsonValue& operator=(JsonValue&& other) noexcept;
  JsonValue& operator=(const nlohmann::json& value);
  ~JsonValue();

  // The value, null when none was set.
  const nlohmann::json& get() const;
  // Reads as the value wherever a JSON value is taken, so a caller need not tell the two apart.
  operator const nlohmann::json&() const { return get(); }

 private:
  std::unique_ptr<nlohmann::json> value_;
};

}  // namespace engine
