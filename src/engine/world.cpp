/*
 * Drives a game world: it creates objects, switches their components live or not, calls their
 * hooks in a fixed order each frame, and frees what was destroyed. An activation change runs from
 * refreshActivation down the subtree to wake and setLive, which queue a component's start and link
 * it into the per-frame hook lists once it has started. Hooks run game code that may create,
 * disable or destroy things midway, so loops go by index, state flags are set before the hooks are
 * called, and destruction is queued until the end of the frame. Handles released at destruction
 * turn outstanding Refs to null, while the memory itself stays until collectGarbage. A frame is
 * startFrame, the platform's events, then finishFrame, in that order.
 */
#include "engine/world.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "engine/alloc_counter.h"
#include "engine/audio/audio_scene.h"
#include "engine/physics/physics_components.h"
#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/ui_system.h"

namespace sky {

namespace {
// Written by makeCurrent and cleared by the destructor. It does not own the world.
World* gCurrentWorld = nullptr;
}

World* World::current() { return gCurrentWorld; }
void World::makeCurrent() { gCurrentWorld = this; }

// The members are initialised in the order the class declares them, so log_ exists before app_
// takes it, and the seed is read from settings_ because the parameter has been moved from by then.
World::World(WorldSettings settings)
    : settings_(std::move(settings)), app_(log_), random_(settings_.seed) {
    if (settings_.dataDir.empty()) {
        // No data folder asked for (scratch worlds, the content check): memory only, quietly.
        store_ = std::make_unique<KeyValueStore>(settings_.dataDir, [](const std::string&) {});
    } else {
        // The callback holds `this` and writes to log_, which is declared before store_ and so is
        // destroyed after it.
        store_ = std::make_unique<KeyValueStore>(
            settings_.dataDir, [this](const std::string& line) { log_.error(line); });
    }
    physics_ = std::make_unique<PhysicsScene>(*this);
    scenes_ = std::make_unique<SceneManager>(*this);
    ui_ = std::make_unique<UiSystem>(*this);
    audio_ = std::make_unique<audio::AudioScene>(*this);
    // Room is set aside up front, so the lists do not reallocate until a world outgrows these
    // counts.
    objects_.reserve(1024);
    deadObjects_.reserve(256);
    destroyScratch_.reserve(256);
    objectsLosingComponents_.reserve(64);
    pendingStarts_.reserve(1024);
    scheduled_.reserve(256);
    routines_.reserve(256);
    delayedDestroys_.reserve(64);
    destroyQueue_.reserve(256);
    componentDestroyQueue_.reserve(64);
    makeCurrent();
}

World::~World() {
    // Tear down without hooks: the process or test is done with this world.
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    // The coroutine frames were destroyed first, while the objects and components their locals may
    // point to still exist.
    routines_.clear();
    for (auto& o : objects_) {
        for (auto& c : o->components_) {
            c->live_ = false;
            HandleTable::instance().release(c->handle_);
        }
        HandleTable::instance().release(o->handle_);
    }
    // Component destructors run in objects_.clear(), after the UI, scenes and audio have gone but
    // while physics_ is still there. A component destructor must therefore not reach for ui(),
    // scenes() or audio().
    ui_.reset();
    scenes_.reset();
    audio_.reset();
    objects_.clear();
    physics_.reset();
    // Another world may have been made current since, and that one must stay.
    if (gCurrentWorld == this) gCurrentWorld = nullptr;
}

// ---- objects and components ------------------------------------------------------------

void World::registerObject(GameObject& object) {
    object.handle_ = HandleTable::instance().acquire(&object);
    // collectGarbage finds the object's slot through this index, so registering before the append,
    // or after a further one, would record the wrong slot.
    object.ownerIndex_ = objects_.size() - 1;  // the caller has just appended it
}

void World::registerComponent(Component& c) {
    c.handle_ = HandleTable::instance().acquire(&c);
    // typeid gives the class of the complete object only once its constructors have finished, so a
    // component is registered after it is built. The users of type_ in this code allow for it
    // being null.
    if (!c.type_) c.type_ = TypeRegistry::global().find(std::type_index(typeid(c)));
}

GameObject& World::createObject(std::string name, Transform* parent) {
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& object = *owned;
    objects_.push_back(std::move(owned));
    registerObject(object);
    if (parent) {
        object.transform_.setParent(parent, false);
        // A child takes its parent's scene, not the active one, so a child made under a survivor
        // has no scene. Only parentless objects are entered in a root list.
        object.scene_ = parent->gameObject().scene_;
    } else {
        object.scene_ = activeScene_;
        if (activeScene_) activeScene_->roots.push_back(&object);
        else survivorRoots_.push_back(&object);  // no scene yet: lives beside the scenes
    }
    refreshActivation(object);
    return object;
}

void World::hooksFailed(Component& c, const char* hook, const std::exception& e) {
    log_.error(std::string(hook) + " of " + (c.type_ ? c.type_->name : "component") + " on '" +
               c.gameObject().path() + "' failed: " + e.what());
}

// Keeps one failing hook from ending the frame: the exception is logged with the hook's name and
// the object's path, and the caller goes on. Only exceptions derived from std::exception are
// caught. The do/while wrapper makes the macro a single statement, so it can follow an `if`
// without braces.
#define SKY_HOOK(c, call, name)                 \
    do {                                        \
        try {                                   \
            (c)->call;                          \
        } catch (const std::exception& e) {     \
            hooksFailed(*(c), name, e);         \
        }                                       \
    } while (0)

// The one place where a component becomes live or stops being so; a call that changes nothing runs
// no hook. The flag and the lists are updated before the hook, so a hook that switches the
// component again sees a consistent state.
void World::setLive(Component& c, bool live) {
    if (c.live_ == live) return;
    c.live_ = live;
    if (live) {
        // startPending_ keeps a component from being queued twice: one disabled before its start
        // stays in pendingStarts_ and is started there once it is live again.
        if (!c.started_ && !c.startPending_) {
            c.startPending_ = true;
            pendingStarts_.push_back(&c);
        }
        focusHooks_.link(c);
        // A component that has started gets its frame hooks back at once; a fresh one waits for
        // runStarts, so its onUpdate cannot come before its onStart.
        if (c.started_) linkFrameHooks(c);
        SKY_HOOK(&c, onEnable(), "onEnable");
    } else {
        fixedUpdates_.unlink(c);
        updates_.unlink(c);
        lateUpdates_.unlink(c);
        focusHooks_.unlink(c);
        SKY_HOOK(&c, onDisable(), "onDisable");
    }
}

void World::linkFrameHooks(Component& c) {
    fixedUpdates_.link(c);
    updates_.link(c);
    lateUpdates_.link(c);
}

void World::refreshActivation(GameObject& object) {
    // An object already inactive and queued for destruction must not be woken again in the time it
    // has left. One that is still active can still be switched off.
    if (object.destroyPending_ && !object.activeInHierarchy_) return;
    Transform* parent = object.transform_.parent();
    bool parentLive = parent ? parent->gameObject().activeInHierarchy_ : true;
    activateSubtree(object, parentLive);
}

// An object is active when its parent is, its own switch is on and it is not being loaded.
// Components hear of it only when the result changes, but the children are visited either way.
void World::activateSubtree(GameObject& object, bool parentLive) {
    bool active = parentLive && object.activeSelf_ && !object.loading_;
    if (active != object.activeInHierarchy_) {
        object.activeInHierarchy_ = active;
        // Index loops: hooks may add components or children.
        for (size_t i = 0; i < object.components_.size(); ++i) {
            Component* c = object.components_[i].get();
            if (active) {
                if (!object.activeInHierarchy_) break;  // a hook deactivated it again
                wake(*c);
            } else {
                setLive(*c, false);
            }
        }
        if (!active) {
            // Routines are only marked here, because the one that caused the deactivation may be
            // running right now; runRoutines destroys the marked ones later.
            for (auto& r : routines_)
                if (r.object == &object) r.dead = true;
        }
    }
    // The object's state is read again for each child, so if a hook switches this object off
    // midway, the remaining children are treated as inactive too.
    for (size_t i = 0; i < object.transform_.children_.size(); ++i)
        activateSubtree(object.transform_.children_[i]->gameObject(), object.activeInHierarchy_);
}

// onCreate runs once in a component's life, the first time its object is active, even if the
// component itself is disabled.
void World::wake(Component& c) {
    if (!c.object_->activeInHierarchy_) return;
    if (!c.created_) {
        c.created_ = true;
        SKY_HOOK(&c, onCreate(), "onCreate");
    }
    // Both conditions are checked after onCreate, which may have disabled the component or
    // deactivated its object.
    if (c.enabled_ && c.object_->activeInHierarchy_) setLive(c, true);
}

void World::refreshComponent(Component& c) {
    // Before creation there is nothing to switch: wake reads enabled_ itself when the object first
    // becomes active.
    if (!c.object_->activeInHierarchy_ || !c.created_) return;
    setLive(c, c.enabled_);
}

void World::destroy(GameObject& object, float delay) {
    // A delayed destroy does not mark the object as pending, so it can still be destroyed sooner;
    // the Ref then gives null when the delay is up. At time 10 with a delay of 2, the object is
    // queued in the first frame whose time reaches 12.
    if (delay > 0.0f) {
        delayedDestroys_.push_back({Ref<GameObject>(&object), time_.time + delay});
        return;
    }
    if (object.destroyPending_) return;
    // The mark keeps a second call from queueing the object again. Hooks go on running until
    // runDestroys takes the queue.
    object.destroyPending_ = true;
    destroyQueue_.push_back(Ref<GameObject>(&object));
}

void World::destroy(Component& component) {
    if (component.destroyPending_) return;
    component.destroyPending_ = true;
    componentDestroyQueue_.push_back(Ref<Component>(&component));
}

void World::dontDestroyOnLoad(GameObject& object) {
    // Survival applies to whole trees, so a call on a child moves its topmost ancestor and
    // everything under it.
    GameObject* root = &object;
    while (root->transform_.parent()) root = &root->transform_.parent()->gameObject();
    if (root->survivesLoads_) return;
    root->survivesLoads_ = true;
    if (root->scene_) std::erase(root->scene_->roots, root);
    if (std::find(survivorRoots_.begin(), survivorRoots_.end(), root) == survivorRoots_.end())
        survivorRoots_.push_back(root);
    // Each descendant drops its scene pointer as well, so that nothing in the tree refers to the
    // scene it has left.
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->scene_ = nullptr;
        o->survivesLoads_ = true;
        for (Transform* t : o->transform_.children_) stack.push_back(&t->gameObject());
    }
}

void World::destroySubtree(GameObject& object) {
    // Children first stop being live, then everyone hears onDestroy, then handles go. The
    // list is a member reused from destroy to destroy (a hook may destroy another subtree
    // at once, so it is taken over for the time being).
    std::vector<GameObject*> all = std::move(destroyScratch_);
    all.clear();
    all.push_back(&object);
    // The list grows while it is walked, which gathers the whole subtree with parents ahead of
    // their children.
    for (size_t i = 0; i < all.size(); ++i)
        for (Transform* t : all[i]->transform_.children_) all.push_back(&t->gameObject());
    // The whole subtree is switched off before any onDestroy runs, and handles are released only
    // after the last one, so an onDestroy hook can still reach the other objects of the subtree
    // through Refs.
    for (GameObject* o : all) {
        o->destroyPending_ = true;
        if (o->activeInHierarchy_) {
            o->activeInHierarchy_ = false;
            for (size_t i = 0; i < o->components_.size(); ++i) setLive(*o->components_[i], false);
        }
    }
    for (GameObject* o : all)
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            // Components whose object was never active had no onCreate, so they get no onDestroy
            // either.
            if (c->created_) SKY_HOOK(c, onDestroy(), "onDestroy");
        }
    for (GameObject* o : all) {
        for (auto& c : o->components_) {
            c->destroyPending_ = true;
            HandleTable::instance().release(c->handle_);
        }
        for (auto& r : routines_)
            if (r.object == o) r.dead = true;
        HandleTable::instance().release(o->handle_);
        o->dead_ = true;
        deadObjects_.push_back(o);
    }
    // Only the top of the subtree is detached from its parent and the root lists; the links inside
    // it stay until the memory is freed.
    if (Transform* p = object.transform_.parent()) std::erase(p->children_, &object.transform_);
    object.transform_.parent_ = nullptr;
    if (object.scene_) std::erase(object.scene_->roots, &object);
    std::erase(survivorRoots_, &object);
    // The larger buffer is kept: a nested destroy may have put its own back in the meantime.
    if (all.capacity() > destroyScratch_.capacity()) destroyScratch_ = std::move(all);
}

// Hooks and handle releases happen during this call, but the objects stay in deadObjects_ until
// collectGarbage runs.
void World::destroyNow(GameObject& object) { destroySubtree(object); }

// Delayed destroys that are due join the queue first, then single components go, then whole
// objects, and memory is freed last.
void World::runDestroys() {
    for (size_t i = 0; i < delayedDestroys_.size();) {
        // The index stays put after an erase, because the next entry has moved into this place.
        if (delayedDestroys_[i].due <= time_.time) {
            if (GameObject* o = delayedDestroys_[i].object.get()) destroy(*o);
            delayedDestroys_.erase(delayedDestroys_.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    bool any = false;
    // The size is read anew each round, so components that an onDestroy hook queues here go in the
    // same pass. The object loop below works the same way.
    for (size_t i = 0; i < componentDestroyQueue_.size(); ++i) {
        // Null when the component has already gone, for example with its object.
        Component* c = componentDestroyQueue_[i].get();
        if (!c) continue;
        any = true;
        setLive(*c, false);
        if (c->created_) SKY_HOOK(c, onDestroy(), "onDestroy");
        HandleTable::instance().release(c->handle_);
        stopRoutines(*c);
        c->removed_ = true;
        objectsLosingComponents_.push_back(c->object_);
    }
    componentDestroyQueue_.clear();
    for (size_t i = 0; i < destroyQueue_.size(); ++i) {
        if (GameObject* o = destroyQueue_[i].get()) {
            any = true;
            destroySubtree(*o);
        }
    }
    destroyQueue_.clear();
    if (any) collectGarbage();
}

void World::collectGarbage() {
    // Only what died is looked at: the objects and components of this frame's destroys.
    auto gone = [](Component* c) { return c->removed_ || c->object_->dead_; };
    // This must come before anything is freed, since the test reads both the component and its
    // object.
    std::erase_if(pendingStarts_, gone);
    for (GameObject* o : objectsLosingComponents_)
        if (!o->dead_)
            std::erase_if(o->components_, [](const std::unique_ptr<Component>& c) { return c->removed_; });
    objectsLosingComponents_.clear();
    for (GameObject* o : deadObjects_) {
        // Swap with the last owned object; the order of ownership means nothing.
        const size_t at = o->ownerIndex_;
        if (at >= objects_.size() || objects_[at].get() != o) continue;
        // With five objects and slot 1 dying, the object in slot 4 moves to slot 1, its
        // ownerIndex_ becomes 1, and the dead one is popped off the end. This avoids shifting the
        // whole list, but the moved object's index has to be updated.
        if (at + 1 != objects_.size()) {
            std::swap(objects_[at], objects_.back());
            objects_[at]->ownerIndex_ = at;
        }
        objects_.pop_back();
    }
    deadObjects_.clear();
}

// ---- scheduled calls and routines -------------------------------------------------------

void World::invoke(Component& target, std::string_view op, float delay) {
    const OperationInfo* info = target.type_ ? target.type_->operation(op) : nullptr;
    if (!info) {
        log_.error("invoke: " + (target.type_ ? target.type_->name : std::string("component")) +
                   " has no operation '" + std::string(op) + "'");
        return;
    }
    // A negative delay counts as zero. The sequence number lets runScheduled tell calls made
    // during its own pass from older ones.
    Scheduled s{Ref<Component>(&target), info, time_.time + std::max(0.0f, delay), scheduleSeq_++};
    // Keeps the list sorted by due time, with equal times in the order they were asked for: a call
    // due at 2 goes after an existing 2 and before a 3.
    auto at = std::upper_bound(scheduled_.begin(), scheduled_.end(), s.due,
                               [](double due, const Scheduled& e) { return due < e.due; });
    scheduled_.insert(at, s);
}

void World::cancelInvoke(Component& target, std::string_view op) {
    Ref<Component> ref(&target);
    std::erase_if(scheduled_, [&](const Scheduled& s) {
        // An empty name matches every scheduled call of the component; isInvoking follows the same
        // rule.
        return s.target == ref && (op.empty() || s.op->name == op);
    });
}

bool World::isInvoking(const Component& target, std::string_view op) const {
    for (auto& s : scheduled_)
        if (s.target.get() == &target && (op.empty() || s.op->name == op)) return true;
    return false;
}

void World::runScheduled() {
    const uint64_t limit = scheduleSeq_;  // calls scheduled by these calls wait for the next frame
    size_t i = 0;
    // The list is sorted by due time, so the first entry that is not yet due ends the pass.
    while (i < scheduled_.size() && scheduled_[i].due <= time_.time) {
        if (scheduled_[i].seq >= limit) {
            ++i;
            continue;
        }
        // The entry is copied out and erased before the call, because the operation may itself
        // schedule or cancel calls and so change the list.
        Scheduled s = scheduled_[i];
        scheduled_.erase(scheduled_.begin() + static_cast<long>(i));
        if (Component* c = s.target.get()) {
            try {
                s.op->call(*c, OpArg{});
            } catch (const std::exception& e) {
                hooksFailed(*c, s.op->name.c_str(), e);
            }
        }
    }
}

// Takes over the coroutine and runs it at once, up to its first wait, inside the caller's call.
// Later parts are resumed by runRoutines.
void World::startRoutine(Component& owner, Routine routine) {
    Routine::Handle h = routine.release();
    if (!h) return;
    if (!owner.object_->activeInHierarchy_) {
        log_.error("a routine of " + (owner.type_ ? owner.type_->name : std::string("component")) +
                   " could not start: '" + owner.gameObject().path() + "' is inactive");
        // The handle was released from the Routine, so it has to be destroyed here.
        h.destroy();
        return;
    }
    h.promise().scheduler = this;
    routines_.push_back({Ref<Component>(&owner), owner.object_, h});
    size_t index = routines_.size() - 1;
    // A routine may start another one, so the outer handle is put back afterwards; runRoutines
    // uses runningRoutine_ to avoid destroying a coroutine that is still executing.
    Routine::Handle previous = runningRoutine_;
    runningRoutine_ = h;
    h.resume();
    runningRoutine_ = previous;
    // The entry is looked up by index because the resumed code may have started routines and moved
    // the list's storage.
    if (h.done()) routines_[index].dead = true;
}

void World::stopRoutines(const Component& owner) {
    for (auto& r : routines_)
        if (r.owner.get() == &owner) r.dead = true;
}

void World::runRoutines() {
    // Routines started during this pass have already run their first part, so they are left until
    // the next frame.
    const size_t n = routines_.size();
    bool anyDead = false;
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry& e = routines_[i];
        if (e.dead) {
            anyDead = true;
            continue;
        }
        // The owner is tested first: its Ref is null once the object has been destroyed, and then
        // the raw object pointer is not read.
        if (!e.owner.get() || !e.object->activeInHierarchy_) {
            e.dead = anyDead = true;
            continue;
        }
        auto& p = e.handle.promise();
        bool ready = p.wait == Routine::promise_type::Wait::None ||
                     (p.wait == Routine::promise_type::Wait::Scaled && time_.time >= p.wakeAt) ||
                     (p.wait == Routine::promise_type::Wait::Unscaled && time_.unscaledTime >= p.wakeAt) ||
                     (p.wait == Routine::promise_type::Wait::Frame && time_.frameCount >= p.wakeFrame);
        if (!ready) continue;
        // The handle is copied because resuming may grow routines_ and leave `e` dangling. The
        // promise lives in the coroutine's own frame, so `p` is not affected.
        Routine::Handle h = e.handle;
        p.resumedFrom = p.wait;
        // Cleared before resuming, so that the next wait is whatever the routine sets this time.
        // With none set, it is ready again on the next pass.
        p.wait = Routine::promise_type::Wait::None;
        Routine::Handle previous = runningRoutine_;
        runningRoutine_ = h;
        h.resume();
        runningRoutine_ = previous;
        if (h.done()) routines_[i].dead = anyDead = true;
    }
    if (!anyDead) {
        // Routines added during the pass may have finished at once, and they need clearing out as
        // well.
        for (size_t i = n; i < routines_.size(); ++i)
            if (routines_[i].dead) anyDead = true;
        if (!anyDead) return;
    }
    std::erase_if(routines_, [this](RoutineEntry& e) {
        if (!e.dead || e.handle == runningRoutine_) return false;
        e.handle.destroy();
        return true;
    });
}

// ---- the frame -------------------------------------------------------------------------

void World::runStarts() {
    // onStart may bring further components to life; they are appended and started in this same
    // pass.
    for (size_t i = 0; i < pendingStarts_.size(); ++i) {
        Component* c = pendingStarts_[i];
        // Components that are not live are passed over but stay in the list, since only started
        // ones are erased at the end.
        if (c->started_ || !c->live_ || c->destroyPending_) continue;
        c->started_ = true;
        c->startPending_ = false;
        SKY_HOOK(c, onStart(), "onStart");
        // onStart may have disabled its own component, which must then stay out of the frame
        // lists.
        if (c->live_) linkFrameHooks(*c);
    }
    std::erase_if(pendingStarts_, [](Component* c) { return c->started_; });
}

void World::runFixedSteps() {
    const float step = Time::kFixedDeltaTime;
    // Runs as many whole steps as the accumulated time holds and carries the rest over: if the
    // step were 0.02, then 0.05 would give two steps and leave 0.01. The small tolerance lets a
    // step through when rounding has left the sum a hair short.
    while (fixedAccumulator_ + 1e-9 >= step) {
        fixedAccumulator_ -= step;
        const float frameDelta = time_.deltaTime;
        time_.inFixedStep = true;
        // deltaTime reads as the step's length while the fixed hooks and physics run, and is put
        // back for the per-frame hooks.
        time_.deltaTime = step;
        fixedUpdates_.forEach([this](Component& c) { SKY_HOOK(&c, onFixedUpdate(), "onFixedUpdate"); });
        physics_->step(step);
        time_.fixedTime += step;
        time_.deltaTime = frameDelta;
        time_.inFixedStep = false;
    }
}

void World::deliverTriggerEnter(GameObject& receiver, Collider& other) {
    for (size_t i = 0; i < receiver.components_.size(); ++i) {
        Component* c = receiver.components_[i].get();
        // Liveness is checked when each component's turn comes, so one disabled by an earlier
        // receiver is skipped.
        if (c->live_) SKY_HOOK(c, onTriggerEnter(other), "onTriggerEnter");
    }
}

void World::frame(float unscaledDt) {
    startFrame(unscaledDt);
    if (platformEvents_) platformEvents_();
    finishFrame();
}

void World::startFrame(float unscaledDt) {
    allocationsBefore_ = heapAllocations();
    inFrame_ = true;
    makeCurrent();
    const float dt = std::max(0.0f, unscaledDt);
    ++time_.frameCount;
    time_.unscaledDeltaTime = dt;
    time_.unscaledTime += dt;
    // Saved before the clock advances, because whether the game is suspended is known only in
    // finishFrame, which then turns the time back.
    timeBefore_ = time_.time;
    // The frame length is capped first and scaled second, so a long stall does not become one huge
    // step of game time. unscaledTime still takes the full length. A negative time scale acts as
    // zero and stops game time.
    time_.deltaTime = std::min(dt, Time::kMaximumDeltaTime) * std::max(0.0f, time_.timeScale);
    time_.time += time_.deltaTime;

    // This comes before the platform's events, so that the input they bring belongs to this frame.
    input_.beginFrame();
}

void World::finishFrame() {
    const float dt = time_.unscaledDeltaTime;
    // A full-screen ad is up (the platform's events have just put it there or left it):
    // the game is suspended, as a phone suspends an app under one. Only the platform goes
    // on: its clock, its events and its overlays' buttons, and the focus changes it makes
    // (a phone tells the app it lost or regained the front even while it does not run).
    // Game time, fixed steps, the game's hooks, scheduled calls, routines and the work
    // handed to the main thread wait until the ad has gone.
    time_.suspended = app_.overlays().suspendGame();
    if (time_.suspended) {
        // Unscaled time and the frame count are not turned back, so a routine waiting on either
        // may be ready as soon as the game resumes.
        time_.time = timeBefore_;  // game time stands still
        time_.deltaTime = 0.0f;
        time_.suspendedTime += dt;
        deliverFocusChange();
        ui_->updateOverlays();
        inFrame_ = false;
        lastFrameAllocations_ = heapAllocations() - allocationsBefore_;
        return;
    }
    // Added only once the frame is known to run, so suspended frames leave no backlog of fixed
    // steps.
    fixedAccumulator_ += time_.deltaTime;
    deliverFocusChange();
    dispatcher_.drain();

    runStarts();  // so that a fresh component starts before its first physics step
    runFixedSteps();
    // Components that appeared during the fixed steps start here, ahead of this frame's onUpdate.
    // Those that appear later wait until the next frame.
    runStarts();
    updates_.forEach([this](Component& c) { SKY_HOOK(&c, onUpdate(), "onUpdate"); });
    runScheduled();
    runRoutines();
    lateUpdates_.forEach([this](Component& c) { SKY_HOOK(&c, onLateUpdate(), "onLateUpdate"); });
    // Comes after all the per-frame hooks, so objects destroyed during the frame stay valid until
    // this point.
    runDestroys();
    scenes_->endOfFrame(dt);
    inFrame_ = false;
    lastFrameAllocations_ = heapAllocations() - allocationsBefore_;
}

void World::deliverFocusChange() {
    bool focused = true;
    // Nothing is delivered unless the application reports a change, so the hooks hear changes and
    // not the state of every frame.
    if (!app_.takeFocusChange(focused)) return;
    focusHooks_.forEach([&](Component& c) { SKY_HOOK(&c, onFocus(focused), "onFocus"); });
    if (!focused) store_->flush();  // a phone may end a backgrounded game without warning
}

size_t World::listed(Hook hook) const {
    switch (hook) {
        case Hook::FixedUpdate: return fixedUpdates_.size();
        case Hook::Update: return updates_.size();
        case Hook::LateUpdate: return lateUpdates_.size();
        case Hook::Focus: return focusHooks_.size();
    }
    return 0;
}

// ---- look-ups --------------------------------------------------------------------------

Scene* World::activeScene() const { return activeScene_; }

std::vector<GameObject*> World::roots() const {
    std::vector<GameObject*> out;
    // Returns a copy, with the active scene's roots ahead of the survivors, so callers may alter
    // the list freely.
    if (activeScene_) out = activeScene_->roots;
    out.insert(out.end(), survivorRoots_.begin(), survivorRoots_.end());
    return out;
}

// Tries the text as a path from a root, then as a plain name anywhere. "Canvas/UP" looks for a
// root "Canvas" and then its child "UP"; if either is lacking, an object whose whole name is
// "Canvas/UP" is sought. Inactive objects are found too, as only dead ones are left out.
GameObject* World::find(std::string_view pathOrName) const {
    if (pathOrName.empty()) return nullptr;
    std::vector<GameObject*> level = roots();
    // As a path from a root.
    size_t start = 0;
    GameObject* found = nullptr;
    bool ok = true;
    while (ok) {
        size_t slash = pathOrName.find('/', start);
        std::string_view part = pathOrName.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        GameObject* next = nullptr;
        for (GameObject* o : level)
            if (o->name() == part && !o->dead_) {
                // The first match on a level is taken, and the walk does not come back to try a
                // sibling of the same name.
                next = o;
                break;
            }
        if (!next) {
            ok = false;
            break;
        }
        found = next;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
        level.clear();
        for (Transform* t : found->transform().children()) level.push_back(&t->gameObject());
    }
    if (ok && found) return found;
    // By name anywhere, in order.
    std::vector<GameObject*> stack = roots();
    // The stack gives back the last entry first, so roots and children are pushed in reverse to
    // visit each parent before its children, and siblings in their listed order.
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (o->name() == pathOrName && !o->dead_) return o;
        auto& kids = o->transform().children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
    return nullptr;
}

}  // namespace sky
