// Scene loading: by build index and by name at once, in the background with progress and
// activation permission, survivors of loads, and finding components among loaded scenes.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/field_codecs.h"
#include "engine/scene_manager.h"
#include "engine/world.h"
#include "engine/line_renderer.h"
#include "engine/camera.h"
#include "engine/mesh_renderer.h"
#include "engine/type_registry.h"
#include "support/test_world.h"

namespace sky {
namespace {

// Holds a reference to a component, so a scene can name an object without one.
class CameraFollower : public Component {
public:
    // In the scene file this is given as the name of an object, on which the loader then has to
    // find a Camera.
    Ref<Camera> camera;
};

// A world over a content folder with two scenes, each holding one object with a different
// component: MeshRenderer in "first", LineRenderer in "second". Finding one or the other therefore
// tells which scene is loaded.
struct Scenes : testing::Test {
    std::filesystem::path dir = test::freshTempDir("scenes");
    // Held by pointer so that it can be made after the files are written and destroyed before they
    // are removed.
    std::unique_ptr<test::TestWorld> w;
    Scenes() {
        test::registerTestTypes();
        std::filesystem::create_directories(dir / "scenes");
        // The order here gives the build indexes: "first" is 0 and "second" is 1.
        std::ofstream(dir / "build_list.json") << R"(["first", "second"])";
        std::ofstream(dir / "scenes/first.json")
            << R"({"objects": [{"name": "One", "components": [{"type": "MeshRenderer"}]}]})";
        std::ofstream(dir / "scenes/second.json")
            << R"({"objects": [{"name": "Two", "components": [{"type": "LineRenderer"}]}]})";
        w = std::make_unique<test::TestWorld>(dir);
    }
    ~Scenes() override {
        // Members are destroyed only after this body, so without the reset the folder would vanish
        // under a living world.
        w.reset();
        std::filesystem::remove_all(dir);
    }
    World& world() { return **w; }
};

TEST_F(Scenes, LoadByIndexAndByNameSwitchAtTheEndOfTheFrame) {
    ASSERT_TRUE(world().scenes().loadScene(0));  // outside a frame: at once
    EXPECT_EQ(world().scenes().activeName(), "first");
    EXPECT_EQ(world().scenes().activeBuildIndex(), 0);
    // A Ref turns false once its object is destroyed, so it can be tested after the switch, where
    // a plain pointer would dangle.
    Ref<GameObject> one(world().find("One"));
    ASSERT_TRUE(one);

    // The callback runs inside a frame, so this load is put off to the end of that frame, unlike
    // the one above. The count lets it ask once, in one of the two frames run below.
    world().setPlatformEvents([&] {
        if (world().time().frameCount == 2) world().scenes().loadScene("second");
    });
    world().frame(0.02f);
    world().frame(0.02f);
    EXPECT_EQ(world().scenes().activeName(), "second");
    EXPECT_EQ(world().scenes().activeBuildIndex(), 1);
    EXPECT_FALSE(one);  // the old scene's objects are gone
    EXPECT_TRUE(world().findComponent<LineRenderer>());
    EXPECT_FALSE(world().findComponent<MeshRenderer>());

    // The build list has two entries, so index 7 and "third" both miss. Each logs one error and
    // leaves the active scene alone.
    EXPECT_FALSE(world().scenes().loadScene(7));
    EXPECT_FALSE(world().scenes().loadScene("third"));
    EXPECT_EQ(w->log->count("couldn't be loaded", LogLevel::Error), 2);
    EXPECT_EQ(world().scenes().activeName(), "second");
}

TEST_F(Scenes, SurvivorsOutliveLoads) {
    world().scenes().loadScene(0);
    GameObject& keeper = world().createObject("Keeper");
    GameObject& child = world().createObject("Child", &keeper.transform());
    world().dontDestroyOnLoad(child);  // the whole root survives
    world().scenes().loadScene(1);
    EXPECT_TRUE(Ref<GameObject>(&keeper));
    EXPECT_TRUE(Ref<GameObject>(&child));
    // Finding the child by its path shows that it is still attached to its parent, and the address
    // that it is the same object, not a copy.
    EXPECT_EQ(world().find("Keeper/Child"), &child);
}

TEST_F(Scenes, BackgroundLoadReportsProgressAndWaitsForActivation) {
    world().scenes().loadScene(0);
    // Loading fills progress up to 0.9 over this time: after 0.25 of 0.5 seconds it is 0.9 x 0.5 =
    // 0.45. The tolerance below leaves room for whole frames.
    world().scenes().setBackgroundLoadSeconds(0.5f);
    auto op = world().scenes().loadSceneAsync("second");
    // Must be set before the next frame runs, or the load could activate on its own.
    op->allowSceneActivation = false;
    w->run(0.25);
    EXPECT_NEAR(op->progress, 0.45f, 0.03f);
    EXPECT_FALSE(op->isDone);
    w->run(1.0);
    EXPECT_FLOAT_EQ(op->progress, 0.9f);  // prepared, held until allowed
    EXPECT_EQ(world().scenes().activeName(), "first");
    op->allowSceneActivation = true;
    world().frame(0.02f);
    EXPECT_TRUE(op->isDone);
    EXPECT_FLOAT_EQ(op->progress, 1.0f);
    EXPECT_EQ(world().scenes().activeName(), "second");
}

TEST_F(Scenes, ABrokenSceneLeavesTheCurrentOneRunning) {
    world().scenes().loadScene(0);
    // Replaces the good file after the world was made; the load has to read what is on disk now.
    std::ofstream(dir / "scenes/second.json") << R"({"objects": [{"name": "Two", "components": [{"type": "Nope"}]}]})";
    auto op = world().scenes().loadSceneAsync("second");
    world().frame(0.02f);
    // A failed load is done too, and at once, without waiting out the loading time. Callers have
    // to look at failed before they take isDone for success.
    EXPECT_TRUE(op->isDone);
    EXPECT_TRUE(op->failed);
    EXPECT_EQ(world().scenes().activeName(), "first");
    EXPECT_TRUE(world().find("One"));
    EXPECT_EQ(w->log->count("unknown component type 'Nope'", LogLevel::Error), 1);
}

// Whatever is wrong with the new file, found while checking or while decoding its fields,
// the running scene goes on untouched and nothing of the new one is left behind.
TEST_F(Scenes, ASceneWithProblemsChangesNothing) {
    // Each scene comes with a part of its error. In the third, the object "Two" exists but has no
    // Camera, so the reference fails at the component, not at the name.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"objects": [{"name": "Two", "components": [{"type": "Nope"}]}]})", "unknown component type"},
        {R"({"objects": [{"name": "Two", "components": [{"type": "Camera", "lookAt": "Nowhere"}]}]})",
         "names no object"},
        {R"({"objects": [{"name": "Two"}, {"name": "Three", "components": [{"type": "SceneTestCameraFollower", "camera": "Two"}]}]})",
         "no component of the needed type"},
        {R"({"objects": [)", "not valid JSON"},
    };
    // Must come before the third case is loaded, which uses this type. The registry is shared by
    // the whole program, so the entry outlasts the test; hence a name no other test is likely to
    // use.
    TypeRegistry::global().add<CameraFollower>("SceneTestCameraFollower").field("camera", &CameraFollower::camera);
    world().scenes().loadScene(0);
    world().frame(0.02f);
    // Kept across all the refused loads: it stays valid only because the running scene is never
    // torn down.
    auto* counter = world().find("One")->getComponent<MeshRenderer>();
    for (auto [text, message] : cases) {
        std::ofstream(dir / "scenes/second.json", std::ios::trunc) << text;
        EXPECT_FALSE(world().scenes().loadScene("second")) << text;
        // Gives a switch that was queued in spite of the refusal the chance to happen before the
        // checks.
        world().frame(0.02f);
        EXPECT_EQ(world().scenes().activeName(), "first");
        EXPECT_TRUE(counter->isActiveAndEnabled());
        EXPECT_FALSE(world().find("Two"));
        EXPECT_FALSE(world().find("Three"));
        // Only One is left at the top; this would also catch a leftover object under another name.
        EXPECT_EQ(world().roots().size(), 1u);
        EXPECT_EQ(w->log->count(message, LogLevel::Error), 1) << text;
        // The cases share one world, so the log is emptied to let the next count start from zero.
        w->log->lines.clear();
    }
}

}  // namespace
}  // namespace sky
