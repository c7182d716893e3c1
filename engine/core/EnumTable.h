// EnumTable: the one table of {value, name} pairs of an enumeration, from which both its names and
// its parsing follow, so the name written and the name read can never drift apart.
//
//   inline constexpr auto kReachabilityNames = engine::makeEnumTable<Reachability>({
//       {Reachability::none, "none"}, {Reachability::mobile, "mobile"}, ...});
//   static_assert(kReachabilityNames.distinct());
//
// Used for the names that scene files, flags, the driver and logs carry (VideoCondition,
// Reachability, Ease). Lookups are linear: the tables are a handful of entries.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

template <class E>
struct EnumName {
  E value;
  const char* name;
};

template <class E, std::size_t N>
class EnumTable {
 public:
  constexpr explicit EnumTable(const std::array<EnumName<E>, N>& entries) : entries_(entries) {}

  // The value's name; "" for a value the table does not hold.
  constexpr const char* name(E value) const {
    for (const auto& e : entries_)
      if (e.value == value) return e.name;
    return "";
  }
  constexpr bool contains(E value) const { return *name(value) != '\0'; }

  // The value named `text` (exact, case-sensitive). False, with `out` untouched, for any other
  // text, so a bad flag or field cannot half-apply.
  constexpr bool parse(std::string_view text, E& out) const {
    for (const auto& e : entries_)
      if (text == e.name) {
        out = e.value;
        return true;
      }
    return false;
  }

  // No name or value twice, and no empty name: check it with a static_assert next to the table.
  constexpr bool distinct() const {
    for (std::size_t i = 0; i < N; ++i) {
      if (std::string_view(entries_[i].name).empty()) return false;
      for (std::size_t j = i + 1; j < N; ++j)
        if (entries_[i].value == entries_[j].value ||
            std::string_view(entries_[i].name) == entries_[j].name)
          return false;
    }
    return true;
  }

  // Every entry as (name, value), in table order: the form a descriptor's enumField takes.
  std::vector<std::pair<std::string, E>> pairs() const {
    std::vector<std::pair<std::string, E>> out;
    out.reserve(N);
    for (const auto& e : entries_) out.emplace_back(e.name, e.value);
    return out;
  }

  constexpr std::size_t size() const { return N; }
  constexpr auto begin() const { return entries_.begin(); }
  constexpr auto end() const { return entries_.end(); }

 private:
  std::array<EnumName<E>, N> entries_;
};

// Builds a table from a braced list, its length counted for you.
template <class E, std::size_t N>
constexpr EnumTable<E, N> makeEnumTable(const EnumName<E> (&entries)[N]) {
  std::array<EnumName<E>, N> a{};
  for (std::size_t i = 0; i < N; ++i) a[i] = entries[i];
  return EnumTable<E, N>(a);
}

}  // namespace engine
