#pragma once
// One World holds all engine state: scenes, time, physics, input, store, log. A test may
// make as many as it likes; the game runs in one.
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/application.h"
#include "engine/component.h"
#include "engine/dispatcher.h"
#include "engine/game_object.h"
#include "engine/hook_list.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/render_scene.h"
#include "engine/routine.h"
#include "engine/time.h"

namespace sky {

class KeyValueStore;
class SceneManager;
class PhysicsScene;
class UiSystem;
namespace audio {
class AudioScene;
}

struct Scene {
    std::string name;
    int buildIndex = -1;
    std::filesystem::path file;
    std::vector<GameObject*> roots;
};

// What the renderer draws around the scene.
struct RenderSettings {
    std::string skybox;  // skybox material name
};

struct WorldSettings {
    std::filesystem::path contentDir;  // scenes, templates, height maps
    std::filesystem::path dataDir;     // the store; empty keeps it in memory
    uint64_t seed = 1;
};

class World : public RoutineScheduler {
public:
    explicit World(WorldSettings settings = {});
    ~World() override;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world that class-level game code (and the store facade) talks to: the latest
    // made or the one made current.
    static World* current();
    void makeCurrent();

    const WorldSettings& settings() const { return settings_; }
    Log& log() { return log_; }
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Input& input() { return input_; }
    Application& app() { return app_; }
    KeyValueStore& store() { return *store_; }
    SceneManager& scenes() { return *scenes_; }
    PhysicsScene& physics() { return *physics_; }
    UiSystem& ui() { return *ui_; }
    audio::AudioScene& audio() { return *audio_; }
    MainThreadDispatcher& dispatcher() { return dispatcher_; }
    std::mt19937_64& random() { return random_; }
    RenderSettings& renderSettings() { return render_; }

    // A new object in the active scene (or under `parent`), live at once.
    GameObject& createObject(std::string name, Transform* parent = nullptr);
    // Destroys at the end of this frame, or `delay` seconds of scaled time later.
    void destroy(GameObject& object, float delay = 0.0f);
    void destroy(Component& component);
    void dontDestroyOnLoad(GameObject& object);

    // Runs one frame of `unscaledDt` seconds: platform events, dispatcher, fixed steps,
    // set-up steps, per-frame steps, scheduled calls and routines, late steps, destroys
    // and scene switch. While an overlay that suspends the game is up (a full-screen ad),
    // only the platform events, focus changes and the overlays' buttons run.
    void frame(float unscaledDt);
    // Platform events (input script, window events) for the start of each frame.
    void setPlatformEvents(std::function<void()> events) { platformEvents_ = std::move(events); }
    // The frame in two halves, for a loop that feeds the platform's events itself between
    // them (src/app/run_loop.h): startFrame advances the clocks and rolls the input's edges
    // over; finishFrame runs the rest. frame() is the two with the platform events between.
    void startFrame(float unscaledDt);
    void finishFrame();
    bool inFrame() const { return inFrame_; }
    // How many components a frame calls for `hook` (live, started, having it).
    size_t listed(Hook hook) const;
    long long lastFrameAllocations() const { return lastFrameAllocations_; }
    // Every component, in creation order, and a number that changes whenever one is added
    // or removed (the renderer rebuilds its lists then, not every frame).
    RenderScene& renderScene() { return renderScene_; }

    // Every object of the loaded scenes and the survivors, roots first, in order.
    std::vector<GameObject*> roots() const;
    // An object by path ("Canvas/UP") or, failing that, by name anywhere.
    GameObject* find(std::string_view pathOrName) const;
    template <class T>
    T* findComponent() const {
        for (GameObject* r : roots())
            if (T* c = r->getComponentInChildren<T>(); c && c->isActiveAndEnabled()) return c;
        return nullptr;
    }

    // Scheduled calls and routines (components use their own shortcuts).
    void invoke(Component& target, std::string_view op, float delay);
    void cancelInvoke(Component& target, std::string_view op);
    bool isInvoking(const Component& target, std::string_view op) const;
    void startRoutine(Component& owner, Routine routine);
    void stopRoutines(const Component& owner);

    // RoutineScheduler
    double scaledTime() const override { return time_.time; }
    double unscaledTime() const override { return time_.unscaledTime; }
    long long frameCount() const override { return time_.frameCount; }

    // Engine internals used by objects, components, the scene loader and physics.
    void registerObject(GameObject& object);
    void registerComponent(Component& component);
    void refreshActivation(GameObject& object);
    void refreshComponent(Component& component);
    // A component on a live object: its creation step if it has had none, then live if enabled.
    void wake(Component& component);
    void deliverTriggerEnter(GameObject& receiver, Collider& other);
    Scene* activeScene() const;
    void setActiveScene(Scene* scene) { activeScene_ = scene; }
    void destroyNow(GameObject& object);  // no hooks deferred: used by scene switches
    void hooksFailed(Component& c, const char* hook, const std::exception& e);

private:
    friend class SceneManager;
    friend class SceneLoader;
    void runStarts();
    void deliverFocusChange();
    void runFixedSteps();
    void runScheduled();
    void runRoutines();
    void runDestroys();
    void activateSubtree(GameObject& object, bool parentLive);
    void setLive(Component& c, bool live);
    void linkFrameHooks(Component& c);
    void destroySubtree(GameObject& object);
    void collectGarbage();

    WorldSettings settings_;
    Log log_;
    Time time_;
    Input input_;
    Application app_;
    MainThreadDispatcher dispatcher_;
    std::mt19937_64 random_;
    RenderSettings render_;
    RenderScene renderScene_;
    std::unique_ptr<KeyValueStore> store_;
    std::unique_ptr<PhysicsScene> physics_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<UiSystem> ui_;
    std::unique_ptr<audio::AudioScene> audio_;
    std::function<void()> platformEvents_;

    std::vector<std::unique_ptr<GameObject>> objects_;  // owned; destroyed ones removed at frame end
    std::vector<Component*> pendingStarts_;
    // The live, started components that have each frame hook (focus: live), in the order
    // they became so.
    HookList fixedUpdates_{Hook::FixedUpdate};
    HookList updates_{Hook::Update};
    HookList lateUpdates_{Hook::LateUpdate};
    HookList focusHooks_{Hook::Focus};
    // What this frame's destroys took away, freed at its end.
    std::vector<GameObject*> deadObjects_;
    std::vector<GameObject*> objectsLosingComponents_;
    std::vector<GameObject*> destroyScratch_;
    Scene* activeScene_ = nullptr;
    std::vector<GameObject*> survivorRoots_;

    struct Scheduled {
        Ref<Component> target;
        const OperationInfo* op;
        double due;
        uint64_t seq;
    };
    std::vector<Scheduled> scheduled_;
    uint64_t scheduleSeq_ = 0;

    struct RoutineEntry {
        Ref<Component> owner;
        GameObject* object;
        Routine::Handle handle;
        bool dead = false;
    };
    std::vector<RoutineEntry> routines_;
    Routine::Handle runningRoutine_{};

    struct DelayedDestroy {
        Ref<GameObject> object;
        double due;
    };
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<Ref<GameObject>> destroyQueue_;
    std::vector<Ref<Component>> componentDestroyQueue_;

    double fixedAccumulator_ = 0.0;
    bool inFrame_ = false;
    long long lastFrameAllocations_ = 0;
    long long allocationsBefore_ = 0;  // at the start of the frame under way
    double timeBefore_ = 0.0;          // game time at the start of the frame under way
};

}  // namespace sky
