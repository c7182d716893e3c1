// PointGrid: a box query hands back every point inside the box, each once, whatever the cell size
// and however the points lie (on cell edges, outside the box's reach, all in one place).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "game/mission/PointGrid.h"

namespace {

std::vector<int> near(const game::PointGrid& g, glm::vec2 lo, glm::vec2 hi, std::size_t n) {
  std::vector<int> seen(n, 0);
  g.forEachNear(lo, hi, [&](std::size_t i) { ++seen.at(i); });
  return seen;
}

bool inside(const glm::vec3& p, glm::vec2 lo, glm::vec2 hi) {
  return p.x >= lo.x && p.x <= hi.x && p.z >= lo.y && p.z <= hi.y;
}

TEST(PointGrid, ABoxQueryGivesEveryPointInsideItOnce) {
  struct Case {
    float cell;
    float spread;  // points in [-spread, spread] on both axes
    float box;     // query boxes up to this wide
  };
  for (const Case& c : {Case{16.f, 150.f, 40.f}, Case{1.f, 10.f, 3.f}, Case{50.f, 5.f, 1.f},
                        Case{16.f, 0.f, 2.f}}) {
    std::mt19937 rnd(7);
    std::uniform_real_distribution<float> at(-c.spread, c.spread), size(0.f, c.box);
    std::vector<glm::vec3> points;
    for (int i = 0; i < 300; ++i) points.push_back({at(rnd), 0.f, at(rnd)});
    // Points right on the cells' edges.
    for (int i = -3; i <= 3; ++i) points.push_back({c.cell * i, 1.f, -c.cell * i});
    game::PointGrid grid(c.cell);
    grid.build(points);
    for (int q = 0; q < 200; ++q) {
      const glm::vec2 lo{at(rnd) - c.box, at(rnd) - c.box};
      const glm::vec2 hi = lo + glm::vec2(size(rnd), size(rnd));
      const std::vector<int> seen = near(grid, lo, hi, points.size());
      for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_LE(seen[i], 1) << "cell " << c.cell << " point " << i;
        if (inside(points[i], lo, hi)) {
          EXPECT_EQ(seen[i], 1) << "cell " << c.cell << " point " << i;
        }
      }
    }
  }
}

TEST(PointGrid, NoPointsAndBoxesFarAwayGiveNothing) {
  game::PointGrid grid(16.f);
  grid.build({});
  EXPECT_EQ(near(grid, {-1e6f, -1e6f}, {1e6f, 1e6f}, 0).size(), 0u);
  grid.build({{0.f, 0.f, 0.f}, {30.f, 0.f, 30.f}});
  EXPECT_EQ(near(grid, {500.f, 500.f}, {600.f, 600.f}, 2), (std::vector<int>{0, 0}));
  EXPECT_EQ(near(grid, {-600.f, -600.f}, {-500.f, -500.f}, 2), (std::vector<int>{0, 0}));
  EXPECT_EQ(near(grid, {-1.f, -1.f}, {31.f, 31.f}, 2), (std::vector<int>{1, 1}));
}

}  // namespace
