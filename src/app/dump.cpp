/*
 * Turns the running world into JSON: dumpWorld() takes the whole state, flightState() just the
 * steering and the plane. dumpWorld() writes the global state first, then walks the objects from
 * the roots down through dumpObject(). Keys that depend on a component or a client are left out
 * where there is none, so a reader has to test for them.
 */
#include "app/dump.h"

#include <nlohmann/json.hpp>

#include "clients/clients.h"
#include "clients/consent/simulated_consent.h"
#include "engine/mesh_renderer.h"
#include "engine/physics/physics_components.h"
#include "engine/scene_manager.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "game/gameplay/aeroplane_controller.h"
#include "game/gameplay/steering.h"

namespace sky {
namespace {

nlohmann::json vec(const Vec3& v) { return {v.x, v.y, v.z}; }

// Appends the object, then its descendants depth first, to one flat array; nesting shows only in
// "path". A root with children A and B, where A has a child C, comes out as root, A, C, B.
void dumpObject(GameObject& o, nlohmann::json& out) {
    nlohmann::json j;
    j["path"] = o.path();
    j["tag"] = o.tag();
    j["activeSelf"] = o.activeSelf();
    j["activeInHierarchy"] = o.activeInHierarchy();
    j["position"] = vec(o.transform().position());
    Quat q = o.transform().rotation();
    j["rotation"] = {q.x, q.y, q.z, q.w};
    // A body at rest still gets a velocity of three zeros; a missing key means the object has no
    // RigidBody.
    if (auto* rb = o.getComponent<RigidBody>()) j["velocity"] = vec(rb->velocity());
    // What the player reads and can press: the on-screen components' state.
    if (auto* text = o.getComponent<Text>()) j["text"] = text->text();
    if (auto* image = o.getComponent<Image>()) {
        j["fillAmount"] = image->fillAmount();
        // Written only when not zero, so an image without this key is unrotated.
        if (image->rotation != 0.0f) j["rotation2d"] = image->rotation;
    }
    if (auto* slider = o.getComponent<Slider>()) j["value"] = slider->value();
    if (auto* button = o.getComponent<Button>()) j["interactable"] = button->interactable;
    if (auto* m = o.getComponent<MeshRenderer>()) {
        j["mesh"] = m->mesh;
        j["color"] = {m->color.r, m->color.g, m->color.b, m->color.a};  // a passed gate shows green
    }
    out.push_back(std::move(j));
    for (Transform* t : o.transform().children()) dumpObject(t->gameObject(), out);
}

}  // namespace

nlohmann::json dumpWorld(World& world) {
    nlohmann::json j;
    j["scene"] = world.scenes().activeName();
    j["buildIndex"] = world.scenes().activeBuildIndex();
    j["time"] = {{"unscaled", world.time().unscaledTime},
                 {"scaled", world.time().time},
                 {"timeScale", world.time().timeScale},
                 {"frames", world.time().frameCount},
                 // Under a full-screen ad the game is suspended: game time stands still.
                 {"suspended", world.time().suspended},
                 {"suspendedSeconds", world.time().suspendedTime}};
    // The same value as "timeScale" inside "time", repeated at the top level.
    j["timeScale"] = world.time().timeScale;
    j["quality"] = world.app().qualityLevel();
    // The quality level is used directly as an index, so it must stay within the list of names.
    j["qualityName"] = Application::qualityNames()[static_cast<size_t>(world.app().qualityLevel())];
    // What the player hears: the master volume and the game's own sound switch.
    j["sound"] = {{"masterVolume", world.app().masterVolume}, {"muted", world.app().muted}};
    // Made an object explicitly: a default json value would be written as null when the store is
    // empty, this one as {}. The arrays below start as [] for the same reason.
    nlohmann::json store = nlohmann::json::object();
    for (auto& [k, v] : world.store().entries()) store[k] = v;
    j["store"] = store;
    nlohmann::json overlays = nlohmann::json::array();
    for (const ScreenOverlay& o : world.app().overlays().items())
        overlays.push_back({{"kind", o.kind},
                            {"network", o.network},
                            {"label", o.label},
                            {"fullScreen", o.fullScreen},
                            {"anchor", {o.anchor.x, o.anchor.y}},
                            {"size", {o.size.x, o.size.y}},
                            {"buttons", o.buttons}});
    j["overlays"] = overlays;
    if (ConsentClient* consent = consentClient()) {
        nlohmann::json c = {{"status", consentStatusKey(consent->consentStatus())},
                            {"formAvailable", consent->isConsentFormAvailable()}};
        // Only the simulated client can tell whether its form is showing and which answer it
        // stored; with another client the cast gives null and both keys are left out.
        if (auto* simulated = dynamic_cast<SimulatedConsent*>(consent)) {
            c["formShowing"] = simulated->formShowing();
            c["answer"] = simulated->storedAnswer();
        }
        j["consent"] = c;
    }
    nlohmann::json objects = nlohmann::json::array();
    for (GameObject* r : world.roots()) dumpObject(*r, objects);
    j["objects"] = objects;
    return j;
}

nlohmann::json flightState(World& world) {
    nlohmann::json j;
    j["tiltSteering"] = steering::tiltSteers(world);
    // Without an aeroplane in the world "plane" is left out, not filled with zeros.
    if (auto* plane = world.findComponent<AeroplaneController>())
        j["plane"] = {{"RollAngle", plane->RollAngle}, {"PitchAngle", plane->PitchAngle},
                      {"ForwardSpeed", plane->ForwardSpeed}};
    return j;
}

}  // namespace sky
