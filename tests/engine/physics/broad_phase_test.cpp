/*
 * Drives BroadPhase through inserts, moves and removals and compares its pairs with a plain test
 * of every pair. The fixture mirrors what the broad phase should hold in boxes, in and dynamic, so
 * a change to one side must be made to the other before found() and expected() are compared. Two
 * small hand-made scenes then cover touching and non-finite boxes.
 */
#include "engine/physics/broad_phase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace sky::physics {
namespace {

using Pairs = std::set<std::pair<uint32_t, uint32_t>>;

// Random boxes, some moving, against the plain test of every pair.
class BroadPhaseTest : public testing::Test {
protected:
    static constexpr uint32_t kIds = 200;

    Aabb randomBox(glm::vec3 spread) {
        glm::vec3 c{uniform(-spread.x, spread.x), uniform(-spread.y, spread.y), uniform(-spread.z, spread.z)};
        // A few long ones, like a terrain or a runway, among small ones.
        glm::vec3 half = rng() % 20 == 0 ? glm::vec3(uniform(50, 300), uniform(1, 5), uniform(1, 5))
                                         : glm::vec3(uniform(0.5f, 6), uniform(0.5f, 6), uniform(0.5f, 6));
        return {c - half, c + half};
    }
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

    Pairs found() {
        Pairs pairs;
        phase.findPairs([&](uint32_t a, uint32_t b) {
            // Ordering the ids makes (a, b) and (b, a) the same entry, so a pair reported in both
            // orders also counts as a duplicate.
            bool fresh = pairs.insert(std::minmax(a, b)).second;
            EXPECT_TRUE(fresh) << a << " " << b << " reported twice";
        });
        return pairs;
    }
    Pairs expected() const {
        Pairs pairs;
        for (uint32_t a = 0; a < kIds; ++a) {
            for (uint32_t b = a + 1; b < kIds; ++b) {
                // Two static boxes do not form a pair even when they overlap; at least one has to
                // be dynamic.
                if (in[a] && in[b] && (dynamic[a] || dynamic[b]) && overlaps(boxes[a], boxes[b])) pairs.insert({a, b});
            }
        }
        return pairs;
    }
    void insert(uint32_t id, glm::vec3 spread) {
        boxes[id] = randomBox(spread);
        in[id] = true;
        // The dynamic flag is passed on here, so a test must set it before calling insert.
        phase.insert(id, boxes[id], dynamic[id]);
    }

    std::mt19937 rng{5};
    BroadPhase phase;
    std::vector<Aabb> boxes = std::vector<Aabb>(kIds);
    std::vector<bool> in = std::vector<bool>(kIds, false);
    std::vector<bool> dynamic = std::vector<bool>(kIds, false);
};

TEST_F(BroadPhaseTest, FindsExactlyTheOverlappingPairs) {
    glm::vec3 spread{200, 10, 40};  // statics first spread along x
    for (uint32_t id = 0; id < kIds; ++id) {
        dynamic[id] = id % 7 == 0;
        insert(id, spread);
    }
    size_t total = 0;
    for (int round = 0; round < 60; ++round) {
        if (round == 30) spread = {40, 10, 200};  // then along z: the sweep axis changes
        for (uint32_t id = 0; id < kIds; ++id) {
            if (dynamic[id] && in[id]) {
                glm::vec3 step{uniform(-3, 3), uniform(-1, 1), uniform(-3, 3)};
                boxes[id].min += step;
                boxes[id].max += step;
                phase.update(id, boxes[id]);
            }
        }
        // Three random ids a round are inserted, removed or moved far away, statics included, so
        // stale entries would show up as extra or absent pairs.
        for (int k = 0; k < 3; ++k) {
            uint32_t id = rng() % kIds;
            if (!in[id]) {
                insert(id, spread);
            } else if (rng() % 2) {
                in[id] = false;
                phase.remove(id);
            } else {
                boxes[id] = randomBox(spread);
                phase.update(id, boxes[id]);
            }
        }
        Pairs want = expected();
        ASSERT_EQ(found(), want) << "round " << round;
        total += want.size();
    }
    // Two empty sets would match as well, so this makes sure the rounds had real overlaps to find.
    EXPECT_GT(total, 100u);
}

TEST_F(BroadPhaseTest, TouchingBoxesPair) {
    phase.insert(0, {{0, 0, 0}, {1, 1, 1}}, true);
    phase.insert(1, {{1, 0, 0}, {2, 1, 1}}, false);
    phase.insert(2, {{-1, 1, 0}, {0, 2, 1}}, true);
    // Box 0 shares the face x = 1 with box 1 and just the edge x = 0, y = 1 with box 2; both count
    // as overlap. Boxes 1 and 2 are a metre apart on x.
    EXPECT_EQ(found(), (Pairs{{0, 1}, {0, 2}}));
}

TEST_F(BroadPhaseTest, NonFiniteBoxesPairWithNothingAndBreakNothing) {
    float nan = std::nanf("");
    phase.insert(0, {{0, 0, 0}, {1, 1, 1}}, true);
    phase.insert(1, {{0, 0, 0}, {1, 1, 1}}, false);
    phase.insert(2, {{nan, 0, 0}, {nan, 1, 1}}, true);
    phase.insert(3, {{nan, nan, nan}, {1, 1, 1}}, false);
    phase.insert(4, {{-INFINITY, 0, 0}, {INFINITY, 1, 1}}, false);
    phase.insert(5, {{0.5f, 0, 0}, {nan, 1, 1}}, true);
    // Box 4 would cover box 0 if infinite bounds were accepted. NaN compares false with
    // everything, which can upset a sort or sweep, so the valid pair must still be found among
    // such boxes.
    EXPECT_EQ(found(), (Pairs{{0, 1}}));
    EXPECT_EQ(found(), (Pairs{{0, 1}}));  // and the next sweep starts clean
}

}  // namespace
}  // namespace sky::physics
