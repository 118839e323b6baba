// A transform keeps its world values until it or an ancestor moves: every read after a move
// anywhere above sees the new pose, as if worked out afresh.
#include <gtest/gtest.h>

#include "engine/world.h"
#include "support/test_world.h"

namespace sky {
namespace {

// The world pose worked out the long way, up the parent chain.
glm::mat4 slowWorld(const Transform& t) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                  glm::scale(glm::mat4(1.0f), t.localScale());
    return t.parent() ? slowWorld(*t.parent()) * m : m;
}

void expectNear(const Vec3& a, const Vec3& b) {
    EXPECT_LT(glm::distance(a, b), 1e-3f) << a.x << " " << a.y << " " << a.z << " vs " << b.x << " " << b.y << " " << b.z;
}

TEST(TransformCache, EveryReadFollowsMovesOfItselfAndItsAncestors) {
    test::TestWorld tw;
    World& w = *tw;
    GameObject& a = w.createObject("A");
    GameObject& b = w.createObject("B", &a.transform());
    GameObject& c = w.createObject("C", &b.transform());
    GameObject& other = w.createObject("Other");
    c.transform().setLocalPosition(Vec3(1, 2, 3));
    const std::vector<std::function<void()>> moves = {
        [&] { a.transform().setPosition(Vec3(10, 0, 0)); },
        [&] { a.transform().setEulerAngles(Vec3(0, 90, 0)); },
        [&] { b.transform().setLocalScale(Vec3(2, 2, 2)); },
        [&] { b.transform().setLocalPosition(Vec3(0, 5, 0)); },
        [&] { c.transform().setRotation(glm::angleAxis(0.5f, Vec3(1, 0, 0))); },
        [&] { c.transform().setPosition(Vec3(-4, 4, 4)); },
        [&] { b.transform().setParent(&other.transform()); },
        [&] { other.transform().setPosition(Vec3(0, 0, -7)); },
        [&] { b.transform().setParent(nullptr, false); },
    };
    for (size_t i = 0; i < moves.size(); ++i) {
        (void)c.transform().position();  // read before each move, so a stale value would show
        (void)c.transform().rotation();
        (void)c.transform().inverseTransformPoint(Vec3(0));
        moves[i]();
        const glm::mat4 want = slowWorld(c.transform());
        SCOPED_TRACE(i);
        expectNear(c.transform().position(), Vec3(want[3]));
        expectNear(c.transform().transformPoint(Vec3(1, 0, 0)), Vec3(want * glm::vec4(1, 0, 0, 1)));
        expectNear(c.transform().inverseTransformPoint(Vec3(want * glm::vec4(0, 1, 0, 1))), Vec3(0, 1, 0));
        expectNear(c.transform().forward(), glm::normalize(Vec3(want * glm::vec4(0, 0, 1, 0))));
    }
}

}  // namespace
}  // namespace sky
