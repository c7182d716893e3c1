// Array<T>: the bounds-checked array that scene fields use (levels, cars, markers, panels).
// Indexing outside it throws IndexOutOfRange instead of reading past the end.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Errors.h"

namespace engine {

// Only operator[] goes through check(); begin(), end() and items() hand out the vector's own
// iterators and storage, so a loop or edit through them is unchecked. Adding elements can
// invalidate references and iterators taken earlier, as with std::vector.
template <class T>
class Array {
 public:
  Array() = default;
  Array(std::initializer_list<T> items) : items_(items) {}
  explicit Array(std::vector<T> items) : items_(std::move(items)) {}

  T& operator[](long long i) { return items_[check(i)]; }
  const T& operator[](long long i) const { return items_[check(i)]; }

  int size() const { return static_cast<int>(items_.size()); }
  bool empty() const { return items_.empty(); }
  void push_back(T v) { items_.push_back(std::move(v)); }
  void clear() { items_.clear(); }

  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  std::vector<T>& items() { return items_; }
  const std::vector<T>& items() const { return items_; }

 private:
  // The index is signed so that a negative one is caught as such instead of wrapping to a huge
  // position. With 3 items, 0 to 2 pass, while -1 and 3 throw; an empty array rejects every index.
  std::size_t check(long long i) const {
    if (i < 0 || i >= static_cast<long long>(items_.size()))
      throw IndexOutOfRange("index " + std::to_string(i) + " outside an array of " +
                            std::to_string(items_.size()));
    return static_cast<std::size_t>(i);
  }
  std::vector<T> items_;
};

}  // namespace engine
