// World matrices follow every change of their chain, however they were read before.
#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/matrix_transform.hpp>

#include "tests/engine/core_support.h"

namespace coretest {
namespace {

// translate * rotate * scale down the chain, the plain way.
glm::mat4 expectedWorld(const engine::SceneObject& o) {
  // Reads local values only and recurses up to the root, so the expected matrix never depends on a
  // world matrix the engine has kept.
  const engine::Transform& t = o.transform();
  glm::mat4 local = glm::translate(glm::mat4(1.f), t.localPosition()) *
                    glm::mat4_cast(t.localRotation()) * glm::scale(glm::mat4(1.f), t.localScale());
  // The parent goes on the left because the local matrix applies first. With Mid at (0, 2, 1) and
  // scale 2, a leaf at (1, 0, 0) lies at (2, 2, 1) in Root's space.
  return o.parent() ? expectedWorld(*o.parent()) * local : local;
}

// Multiplies rotations alone, so scale anywhere in the chain has no effect on the expected result.
glm::quat expectedRotation(const engine::SceneObject& o) {
  const glm::quat local = o.transform().localRotation();
  return o.parent() ? expectedRotation(*o.parent()) * local : local;
}

// glm matrices are indexed by column first, then row. The tolerance is absolute for each element.
void expectNear(const glm::mat4& a, const glm::mat4& b) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      EXPECT_NEAR(a[c][r], b[c][r], 1e-4f) << "column " << c << " row " << r;
}

struct Change {
  const char* what;
  std::function<void(engine::SceneObject& root, engine::SceneObject& mid,
                     engine::SceneObject& leaf)>
      apply;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's text in place of the
// raw bytes of the struct.
void PrintTo(const Change& c, std::ostream* os) { *os << c.what; }

class TransformChains : public CoreTest, public ::testing::WithParamInterface<Change> {};

// Reads fill in whatever each object keeps, then one change is applied, and the four objects are
// compared with values worked out from scratch. A change that fails to reach a descendant shows up
// as an old matrix, rotation or position.
TEST_P(TransformChains, AKeptWorldMatrixIsMadeAgainAfterAChangeAnywhereAbove) {
  engine.openScene("Chains");
  auto& root = engine.createObject("Root");
  auto& mid = engine.createObject("Mid", &root);
  auto& leaf = engine.createObject("Leaf", &mid);
  auto& sibling = engine.createObject("Sibling", &root);
  root.transform().setLocalPosition({10.f, 0.f, -4.f});
  root.transform().setLocalRotation(glm::angleAxis(0.7f, glm::vec3(0, 1, 0)));
  mid.transform().setLocalPosition({0.f, 2.f, 1.f});
  mid.transform().setLocalScale({2.f, 2.f, 2.f});
  leaf.transform().setLocalPosition({1.f, 0.f, 0.f});
  leaf.transform().setLocalRotation(glm::angleAxis(-0.3f, glm::vec3(1, 0, 0)));
  // Read everything once, in an order that keeps each level's matrix, then change one thing.
  (void)sibling.transform().worldMatrix();
  (void)leaf.transform().worldMatrix();
  (void)mid.transform().worldMatrix();
  (void)leaf.transform().rotation();
  (void)sibling.transform().rotation();
  GetParam().apply(root, mid, leaf);
  // The leaf comes first, so its read has to bring the chain above it up to date without help from
  // earlier reads in this loop.
  for (engine::SceneObject* o : {&leaf, &mid, &sibling, &root}) {
    SCOPED_TRACE(o->name);
    expectNear(o->transform().worldMatrix(), expectedWorld(*o));
    // A quaternion and its negation are the same rotation, so the dot product of two equal unit
    // rotations may be 1 or -1, and only its size counts.
    EXPECT_NEAR(std::abs(glm::dot(o->transform().rotation(), expectedRotation(*o))), 1.f, 1e-5f);
    const glm::vec3 p = o->transform().position();
    // The fourth column of the matrix holds the translation, which is the world position.
    const glm::vec4 e = expectedWorld(*o)[3];
    EXPECT_NEAR(glm::length(p - glm::vec3(e)), 0.f, 1e-4f);
  }
}

// Each lambda gets the same prepared chain and makes its change after the first round of reads.
// Some read in the middle of the change, to leave part of the chain current and part of it out of
// date.
INSTANTIATE_TEST_SUITE_P(
    EachLevel, TransformChains,
    ::testing::Values(Change{"leaf moves",
                             [](auto&, auto&, auto& leaf) {
                               leaf.transform().setLocalPosition({0, 0, 3});
                             }},
                      Change{"middle turns",
                             [](auto&, auto& mid, auto&) {
                               mid.transform().setLocalRotation(
                                   glm::angleAxis(1.2f, glm::vec3(0, 0, 1)));
                             }},
                      Change{"root grows",
                             [](auto& root, auto&, auto&) {
                               root.transform().setLocalScale({1, 3, 1});
                             }},
                      Change{"root moves, middle read first",
                             [](auto& root, auto& mid, auto&) {
                               // Reading the middle makes it current again while the leaf is still
                               // old. A leaf that only asked whether its parent is current would
                               // wrongly keep its matrix.
                               root.transform().setLocalPosition({-5, 1, 2});
                               (void)mid.transform().worldMatrix();
                             }},
                      Change{"leaf placed in the world",
                             [](auto&, auto&, auto& leaf) {
                               // setPosition() takes a world point, so it has to be turned into a
                               // local position through Mid and Root.
                               leaf.transform().setPosition({3, 4, 5});
                             }},
                      Change{"leaf placed in the world again after the "
                             "root moved",
                             [](auto& root, auto&, auto& leaf) {
                               leaf.transform().setPosition({3, 4, 5});
                               root.transform().setLocalPosition({1, 1, 1});
                               // The root has moved since the first placement, so this conversion
                               // needs the new parent matrix; one kept from the first call would
                               // put the leaf in the wrong place. The check inside the lambda
                               // compares with the requested point itself.
                               leaf.transform().setPosition({-2, 0, 6});
                               const glm::vec3 p = leaf.transform().position();
                               EXPECT_NEAR(glm::length(p - glm::vec3(-2, 0, 6)), 0.f, 1e-4f);
                             }},
                      Change{"root moves while the leaf is out of date",
                             [](auto& root, auto& mid, auto&) {
                               // This puts the leaf out of date, and the read that follows
                               // refreshes only the middle. The root's move must then pass through
                               // the middle again, even though the leaf below was already out of
                               // date.
                               mid.transform().setLocalPosition({0, 1, 0});
                               (void)mid.transform().worldMatrix();
                               root.transform().setLocalPosition({7, 0, 7});
                             }},
                      Change{"middle destroyed, then the root moves",
                             [](auto& root, auto& mid, auto&) {
                               // The checks after the lambda still read mid and leaf, so both
                               // objects have to outlive this call.
                               mid.destroy();
                               root.transform().setLocalPosition({0, -2, 5});
                             }},
                      Change{"a value set back to what it was",
                             [](auto& root, auto&, auto&) {
                               const glm::vec3 p = root.transform().localPosition();
                               // The root's x goes from 10 to 11, is read there, and goes back to
                               // 10. The matrix kept for 11 must be dropped although the final
                               // value equals the one at the start.
                               root.transform().setLocalPosition(p + glm::vec3(1, 0, 0));
                               (void)root.transform().worldMatrix();
                               root.transform().setLocalPosition(p);
                             }}),
    [](const ::testing::TestParamInfo<Change>& info) {
      // Test names may hold only letters, digits and underscores, so the rest is dropped: "root
      // grows" becomes "rootgrows". Two texts that differ only in spaces or punctuation would
      // clash.
      std::string n;
      for (const char* c = info.param.what; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) n += *c;
      return n;
    });

// Covers both directions of a change of parent: adopt() keeps the local values, so the world place
// changes, while keep() lifts the object to the top and keeps the world place.
TEST_F(CoreTest, AMovedParentPlacesWhatItTakesInAndWhatLeavesItKeepsItsWorldPlace) {
  engine.openScene("Chains");
  auto& root = engine.createObject("Root");
  auto& mid = engine.createObject("Mid", &root);
  auto& leaf = engine.createObject("Leaf", &mid);
  auto& keeper = mid.addComponent<Rec>();
  auto loose = std::make_shared<engine::SceneObject>(engine, "Loose");
  loose->transform().setLocalPosition({0.f, 0.f, 2.f});
  leaf.transform().setLocalPosition({1.f, 0.f, 0.f});
  (void)loose->transform().worldMatrix();
  (void)leaf.transform().worldMatrix();

  // Taken in by a parent that moved since its matrix was last read.
  root.transform().setLocalPosition({4.f, 0.f, 0.f});
  root.transform().setLocalRotation(glm::angleAxis(0.5f, glm::vec3(0, 1, 0)));
  mid.transform().setLocalPosition({0.f, 3.f, 0.f});
  (void)root.transform().worldMatrix();
  (void)loose->transform().rotation();
  // Loose was read as a top-level object, so what it kept is wrong from here on. Its local (0, 0,
  // 2) under a root at (4, 0, 0) turned by 0.5 about y comes to about (4.96, 0, 1.76).
  root.adopt(loose);
  expectNear(loose->transform().worldMatrix(), expectedWorld(*loose));
  // Loose has no rotation of its own, so its world rotation must equal the root's.
  EXPECT_NEAR(std::abs(glm::dot(loose->transform().rotation(), root.transform().rotation())), 1.f,
              1e-5f);

  // Up to the top, in the same world place; what is below follows its new chain.
  const glm::mat4 leafBefore = leaf.transform().worldMatrix();
  keeper.keep();
  // The remaining checks mean nothing if Mid still hangs under Root, so this one ends the test.
  ASSERT_EQ(mid.parent(), nullptr);
  expectNear(leaf.transform().worldMatrix(), leafBefore);
  // Root is no longer above the leaf, so this move must leave it where it was.
  root.transform().setLocalPosition({-9.f, 0.f, 0.f});
  expectNear(leaf.transform().worldMatrix(), leafBefore);
  // The leaf is still Mid's child and has to follow this move through the shorter chain.
  mid.transform().setLocalPosition({0.f, 0.f, 1.f});
  expectNear(leaf.transform().worldMatrix(), expectedWorld(leaf));
}

}  // namespace
}  // namespace coretest
