// PointGrid: a frame's points on the ground (x, z) filed in square cells, so that a script asking
// "what is in this box?" for each of its cars looks at a few cells instead of at every point.
// Built again each frame from the points as they are then (a few hundred at most); a box query
// hands back the indices of the points in the cells it overlaps (a superset of those in the box,
// each once, in no set order), and the caller tests them as it would have tested them all.
#pragma once

#include <algorithm>
#include <glm/glm.hpp>
#include <vector>

namespace game {

class PointGrid {
 public:
  explicit PointGrid(float cell) : perCell_(1.f / cell) {}

  // Files the points (their x and z); index i is points[i].
  void build(const std::vector<glm::vec3>& points) {
    cols_ = rows_ = 0;
    starts_.clear();
    items_.clear();
    if (points.empty()) return;
    glm::vec2 lo{points[0].x, points[0].z}, hi = lo;
    for (const glm::vec3& p : points) {
      lo = glm::min(lo, glm::vec2(p.x, p.z));
      hi = glm::max(hi, glm::vec2(p.x, p.z));
    }
    origin_ = lo;
    cols_ = col(hi.x) + 1;
    rows_ = row(hi.y) + 1;
    starts_.assign(static_cast<std::size_t>(cols_ * rows_ + 1), 0);
    cells_.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      cells_[i] = cellOf(points[i].x, points[i].z);
      ++starts_[static_cast<std::size_t>(cells_[i]) + 1];
    }
    for (std::size_t c = 1; c < starts_.size(); ++c) starts_[c] += starts_[c - 1];
    items_.resize(points.size());
    fill_.assign(starts_.begin(), starts_.end() - 1);
    for (std::size_t i = 0; i < points.size(); ++i)
      items_[static_cast<std::size_t>(fill_[static_cast<std::size_t>(cells_[i])]++)] =
          static_cast<int>(i);
  }

  // Calls fn(index) for every point filed in a cell that the box [lo, hi] (x, z) overlaps.
  template <typename Fn>
  void forEachNear(glm::vec2 lo, glm::vec2 hi, Fn&& fn) const {
    if (cols_ == 0) return;
    const int c0 = std::max(0, col(lo.x)), c1 = std::min(cols_ - 1, col(hi.x));
    const int r0 = std::max(0, row(lo.y)), r1 = std::min(rows_ - 1, row(hi.y));
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) {
        const auto cell = static_cast<std::size_t>(r * cols_ + c);
        for (int k = starts_[cell]; k < starts_[cell + 1]; ++k)
          fn(static_cast<std::size_t>(items_[static_cast<std::size_t>(k)]));
      }
  }

 private:
  // Rounded down (a cast rounds towards zero), without a call to floor for each point.
  static int down(float v) {
    const int i = static_cast<int>(v);
    return v < static_cast<float>(i) ? i - 1 : i;
  }
  int col(float x) const { return down((x - origin_.x) * perCell_); }
  int row(float z) const { return down((z - origin_.y) * perCell_); }
  int cellOf(float x, float z) const {
    return std::clamp(row(z), 0, rows_ - 1) * cols_ + std::clamp(col(x), 0, cols_ - 1);
  }

  float perCell_;  // cells a metre
  glm::vec2 origin_{0.f};
  int cols_ = 0, rows_ = 0;
  std::vector<int> starts_, fill_, cells_, items_;
};

}  // namespace game
