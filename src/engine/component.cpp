/*
 * Forwards a component's requests to its object and world, which do the work. The base frame hooks
 * do nothing but record, in lacksHooks_, that the type has no version of its own.
 */
#include "engine/component.h"

#include "engine/game_object.h"
#include "engine/world.h"

namespace sky {

Transform& Component::transform() const { return object_->transform(); }
World& Component::world() const { return object_->world(); }

namespace {
// FixedUpdate gives 1, Update 2, LateUpdate 4 and Focus 8, so all four fit the one byte.
constexpr uint8_t bit(Hook h) { return static_cast<uint8_t>(1u << static_cast<unsigned>(h)); }
}  // namespace

void Component::onFixedUpdate() { lacksHooks_ |= bit(Hook::FixedUpdate); }
void Component::onUpdate() { lacksHooks_ |= bit(Hook::Update); }
void Component::onLateUpdate() { lacksHooks_ |= bit(Hook::LateUpdate); }
void Component::onFocus(bool) { lacksHooks_ |= bit(Hook::Focus); }

void Component::setEnabled(bool enabled) {
    // Setting the same value again must not refresh the component a second time.
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    world().refreshComponent(*this);
}

void Component::invoke(std::string_view op, float delay) { world().invoke(*this, op, delay); }
void Component::cancelInvoke(std::string_view op) { world().cancelInvoke(*this, op); }
void Component::cancelInvoke() { world().cancelInvoke(*this, {}); }
bool Component::isInvoking(std::string_view op) const { return world().isInvoking(*this, op); }
void Component::startRoutine(Routine routine) { world().startRoutine(*this, std::move(routine)); }
void Component::stopAllRoutines() { world().stopRoutines(*this); }

}  // namespace sky
