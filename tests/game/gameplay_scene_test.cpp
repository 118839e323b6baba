// The shipped gameplay scene: it loads; each saved state flies the right plane from the right
// start in the right level; and every level's route keeps clear of the ground and of the
// obstacles the plane crashes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/physics/physics_components.h"
#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/world.h"
#include "game/gameplay/level_director.h"
#include "support/test_world.h"

namespace sky {
namespace {

// Compared with the distance a downward ray travels from a route sample, so it is a vertical gap
// in world units and not a slant distance to a hillside.
constexpr float kClearance = 110.0f;    // least height above the ground along a route
constexpr float kObstacleGap = 250.0f;  // least horizontal gap from a route to an obstacle
// Longest spacing between two height samples on a leg: a 300 m leg is cut into 12 steps and gets
// 13 rays.
constexpr float kSampleStep = 25.0f;

// Loads the shipped scene for one saved state. Both keys go into the store before the load,
// because the director picks plane, level and start from them in its first frame; set later, they
// would come too late for that choice.
struct GameplayScene {
    test::TestWorld w;
    // Kept as a flag for the test to assert, since the fatal gtest assertions cannot be used
    // inside a constructor.
    bool loaded = false;
    GameplayScene(int mode, const char* key, int value) {
        w->store().setInt("Mode", mode);
        w->store().setInt(key, value);
        loaded = w->scenes().loadScene("AircraftPropeller4Axis");
        w->frame(1.0f / 60);  // the director sets the level up in its start step
    }
    // A path that does not exist is recorded as a failure and then counts as not live, so a
    // renamed object is reported by its path instead of crashing the test. An object under an
    // inactive parent is not live either.
    bool live(const std::string& path) {
        GameObject* o = w->find(path);
        EXPECT_NE(o, nullptr) << path;
        return o && o->activeInHierarchy();
    }
};

// One saved state and what it must lead to: `key` is the mode's own level key, while `plane`,
// `level` and `start` are scene paths.
struct SavedCase {
    int mode;
    const char* key;
    int value;
    const char* plane;
    const char* level;  // "Mode2/L3"
    const char* start;
};

// gtest picks this up by argument lookup and prints it for a failing row, for example "Mode2_Level
// 7 -> Mode2/L1".
void PrintTo(const SavedCase& c, std::ostream* os) { *os << c.key << " " << c.value << " -> " << c.level; }

class SavedState : public testing::TestWithParam<SavedCase> {};

TEST_P(SavedState, FliesTheRightPlaneFromTheStartOfTheRightLevel) {
    const SavedCase c = GetParam();
    GameplayScene s(c.mode, c.key, c.value);
    ASSERT_TRUE(s.loaded);
    EXPECT_EQ(s.w.log->count("", LogLevel::Error), 0);

    // Checks the other planes as well as the expected one, so a second plane left switched on
    // fails too.
    for (const char* plane : {"Player1", "Player2", "Player3"})
        EXPECT_EQ(s.live(plane), std::string(plane) == c.plane) << plane;
    const std::string level = c.level;
    // The part before the slash is the mode's root object: "Mode2/L3" gives "Mode2".
    const std::string root = level.substr(0, level.find('/'));
    for (const char* mode : {"Mode1", "Mode2", "Mode3", "Mode4"}) EXPECT_EQ(s.live(mode), root == mode) << mode;
    for (Transform* t : s.w->find(root)->transform().children()) {
        GameObject& sibling = t->gameObject();
        // Only children tagged Level are compared, so other objects under the mode root may be on
        // or off freely.
        if (sibling.compareTag("Level")) {
            EXPECT_EQ(sibling.activeInHierarchy(), sibling.path() == level) << sibling.path();
        }
    }

    // In place at the start, facing the first route point about 300 m ahead.
    const Transform& plane = s.w->find(c.plane)->transform();
    const Transform& start = s.w->find(c.start)->transform();
    // A frame has already run since the plane was placed, so a small drift is allowed. A dot
    // product of 0.999 lets the heading differ by about 2.6 degrees.
    EXPECT_LT(glm::distance(plane.position(), start.position()), 5.0f);
    EXPECT_GT(glm::dot(plane.forward(), start.forward()), 0.999f);
    const Vec3 toFirst = s.w->find(level + "/Route")->transform().child(0)->position() - start.position();
    // Height is dropped, so a first point far above or below the start neither lengthens the 300 m
    // nor tilts the direction. The 0.99 bound on the dot product allows about 8 degrees.
    const Vec3 flat(toFirst.x, 0.0f, toFirst.z);
    EXPECT_NEAR(glm::length(flat), 300.0f, 10.0f);
    EXPECT_GT(glm::dot(glm::normalize(flat), start.forward()), 0.99f);
}

// The rows past the end of a list show the wrap: mode 2 has six levels, so a saved 7 flies L1. In
// mode 1 the replays follow their own order, where 20 flies L7 and 29 flies L13.
INSTANTIATE_TEST_SUITE_P(
    Gameplay, SavedState,
    testing::Values(SavedCase{0, "Level", 0, "Player1", "Mode1/L0", "Spawns/S0"},
                    SavedCase{0, "Level", 8, "Player1", "Mode1/L8", "Spawns/S8"},
                    SavedCase{0, "Level", 20, "Player1", "Mode1/L7", "Spawns/S7"},  // a replay
                    SavedCase{0, "Level", 29, "Player1", "Mode1/L13", "Spawns/S13"},
                    SavedCase{1, "Mode2_Level", 3, "Player1", "Mode2/L3", "Mode2/L3/Start"},
                    SavedCase{1, "Mode2_Level", 7, "Player1", "Mode2/L1", "Mode2/L1/Start"},
                    SavedCase{2, "Mode3_Level", 4, "Player2", "Mode3/L4", "Mode3/L4/Start"},
                    SavedCase{3, "Mode4_Level", 2, "Player3", "Mode4/L2", "Mode4/L2/Start"}));

// Every level of every mode with its start, as the director's records name them.
struct LevelStart {
    GameObject* level;
    GameObject* start;
};

std::vector<LevelStart> everyLevel(const DidaHandler& d) {
    std::vector<LevelStart> out;
    // Mode 1 keeps levels and starts in two parallel lists joined by index. A level without a
    // spawn point gets a null start, which SetUp then reports by the level's path.
    for (size_t i = 0; i < d.AllObjectives.size(); ++i)
        out.push_back({d.AllObjectives[i].Levelobj.get(),
                       i < d.PlayerSpawnPiont.size() ? d.PlayerSpawnPiont[i].get() : nullptr});
    // The lists of modes 2 to 4 share one record type, which holds the level and its start
    // together.
    for (const auto* records : {&d.mode2levels, &d.mode3levels, &d.mode4levels})
        for (const Mode2Levels& r : *records) out.push_back({r.Level.get(), r.Startpoint.get()});
    return out;
}

// The flown path: the start, then the route's points in order.
std::vector<Vec3> flownPath(const LevelStart& l) {
    // Both pointers are used unchecked, so they must be non-null; SetUp asserts that before it
    // calls this. Positions are in world space, and only a direct child named Route is looked at.
    std::vector<Vec3> path{l.start->transform().position()};
    for (Transform* t : l.level->transform().children())
        if (t->gameObject().name() == "Route")
            for (Transform* p : t->children()) path.push_back(p->position());
    return path;
}

// Distance on the ground plane from `p` to the leg from `a` to `b`. With a at (0, 0), b at (100,
// 0) and p at (130, 40), the projection 1.3 is clamped to 1, so the distance is taken to b: 50.
float flatDistanceToSegment(Vec3 p, Vec3 a, Vec3 b) {
    const glm::vec2 q(p.x, p.z), u(a.x, a.z), v(b.x, b.z);
    const glm::vec2 d = v - u;
    const float len2 = glm::dot(d, d);
    // Two route points at the same place give a zero length; `t` is then 0 and the result is the
    // distance to that point, with no division by zero.
    const float t = len2 > 0.0f ? std::clamp(glm::dot(q - u, d) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(q - (u + d * t));
}

// Walks up the parents from the object itself, so an object counts as being under itself.
bool under(const GameObject& o, const GameObject& ancestor) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (t == &ancestor.transform()) return true;
    return false;
}

// Multiplies the local scales axis by axis up to the root. Rotations on the way are not
// considered.
Vec3 worldScale(const Transform& t) {
    Vec3 s = t.localScale();
    for (const Transform* p = t.parent(); p; p = p->parent()) s *= p->localScale();
    return s;
}

// How far a collider reaches out horizontally from its object, whatever its turn.
float flatReach(const Collider& c) {
    const Vec3 s = worldScale(c.transform());
    // Half the diagonal of the footprint, the farthest a corner can be when the box turns about
    // the vertical: a 30 by 40 box at scale 1 reaches 25. Colliders that are neither box nor
    // sphere reach 0, so only their centre is measured.
    if (auto* box = dynamic_cast<const BoxCollider*>(&c))
        return 0.5f * std::hypot(box->size.x * s.x, box->size.z * s.z);
    if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) return sphere->radius * std::max(s.x, s.z);
    return 0.0f;
}

// The colliders of untagged objects that can be live while `level` plays: all but those of
// the other levels; the ground's height field is the clearance test's.
void obstacles(GameObject& o, const std::set<GameObject*>& otherLevels, std::vector<Collider*>& out) {
    // Returning here cuts off the whole subtree of another level, not just its root.
    if (otherLevels.count(&o)) return;
    // A tag excludes only the object's own colliders; the walk below still goes into its children.
    if (o.compareTag("Untagged"))
        for (auto& c : o.components()) {
            auto* collider = dynamic_cast<Collider*>(c.get());
            if (collider && !dynamic_cast<HeightFieldCollider*>(collider)) out.push_back(collider);
        }
    for (Transform* t : o.transform().children()) obstacles(t->gameObject(), otherLevels, out);
}

// Holds one loaded scene with all the levels switched off. The pointers in `levels_` refer to
// objects of that scene, so they are valid only while `scene_` lives.
class EveryRoute : public testing::Test {
protected:
    // A fatal failure here keeps gtest from running the test body, so the tests can use the levels
    // and starts without checking them again.
    void SetUp() override {
        scene_ = std::make_unique<GameplayScene>(0, "Level", 0);
        ASSERT_TRUE(scene_->loaded);
        DidaHandler* d = scene_->w->findComponent<DidaHandler>();
        ASSERT_NE(d, nullptr);
        levels_ = everyLevel(*d);
        ASSERT_EQ(levels_.size(), 16u + 6u + 5u + 5u);
        for (const LevelStart& l : levels_) {
            ASSERT_NE(l.level, nullptr);
            ASSERT_NE(l.start, nullptr) << l.level->path();
            // The path includes the start, so six points mean at least five route points.
            ASSERT_GE(flownPath(l).size(), 6u) << l.level->path() << " has too short a route";
        }
        // With no level live, rays down meet the ground alone.
        for (const LevelStart& l : levels_) l.level->setActive(false);
        scene_->w->frame(1.0f / 60);
    }
    World& world() { return *scene_->w; }
    std::unique_ptr<GameplayScene> scene_;
    std::vector<LevelStart> levels_;
};

TEST_F(EveryRoute, KeepsItsClearanceAboveTheGround) {
    for (const LevelStart& l : levels_) {
        const std::vector<Vec3> path = flownPath(l);
        float lowest = 1e9f;
        Vec3 where(0.0f);
        for (size_t i = 1; i < path.size(); ++i) {
            const Vec3 a = path[i - 1], b = path[i];
            // At least one step, so two equal route points do not lead to a division by zero
            // below.
            const int steps = std::max(1, static_cast<int>(std::ceil(glm::distance(a, b) / kSampleStep)));
            for (int k = 0; k <= steps; ++k) {
                const Vec3 p = a + (b - a) * (static_cast<float>(k) / static_cast<float>(steps));
                auto hit = world().physics().raycast(p, Vec3(0.0f, -1.0f, 0.0f));
                const float height = hit ? hit->distance : -1.0f;  // no ground below: under it
                // Only the lowest sample of the whole route is kept, so a bad level gives one
                // failure that names its worst spot.
                if (height < lowest) {
                    lowest = height;
                    where = p;
                }
            }
        }
        EXPECT_GE(lowest, kClearance) << l.level->path() << " flies " << lowest << " m above the ground at ("
                                      << where.x << ", " << where.y << ", " << where.z << ")";
    }
}

TEST_F(EveryRoute, PassesNoObstacleCloserThanTheGap) {
    std::set<GameObject*> all;
    for (const LevelStart& l : levels_) all.insert(l.level);
    for (const LevelStart& l : levels_) {
        // The level's own objects and those shared by the modes stay in the search; only the other
        // levels are left out.
        std::set<GameObject*> others = all;
        others.erase(l.level);
        std::vector<Collider*> found;
        for (GameObject* root : world().roots()) obstacles(*root, others, found);
        int buildings = 0;
        const std::vector<Vec3> path = flownPath(l);
        for (Collider* c : found) {
            const Vec3 at = c->transform().transformPoint(c->center);
            float gap = 1e9f;
            // Takes the nearest leg and subtracts the collider's reach. Height plays no part, so a
            // route passing high above an obstacle still fails, and the gap turns negative when it
            // passes over the footprint.
            for (size_t i = 1; i < path.size(); ++i)
                gap = std::min(gap, flatDistanceToSegment(at, path[i - 1], path[i]) - flatReach(*c));
            EXPECT_GE(gap, kObstacleGap) << c->gameObject().path() << " stands by the route of " << l.level->path();
            auto* box = dynamic_cast<BoxCollider*>(c);
            // Triggers, spheres and objects outside the level have been measured against the route
            // by now, but they do not count as buildings.
            if (!box || box->isTrigger || !under(c->gameObject(), *l.level)) continue;
            // A building of the level, for the crash test, with its foot on the ground.
            ++buildings;
            auto ground = world().physics().raycast(Vec3(at.x, 1000.0f, at.z), Vec3(0.0f, -1.0f, 0.0f));
            ASSERT_TRUE(ground) << c->gameObject().path();
            // The collider's centre less half its scaled height: a centre at 60 with size 40 and
            // scale 2 puts the foot at 20. This takes the building to stand upright.
            const float foot = at.y - 0.5f * box->size.y * worldScale(c->transform()).y;
            EXPECT_NEAR(foot, ground->point.y, 2.0f) << c->gameObject().path() << " does not stand on the ground";
        }
        EXPECT_GE(buildings, 1) << l.level->path() << " has no building for the crash test";
    }
}

}  // namespace
}  // namespace sky
