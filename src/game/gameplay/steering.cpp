/*
 * Maps presses onto the flight input's static steering flags and decides between buttons and tilt.
 * The arrow keys go through hold just as the buttons do, so both write the same flags.
 */
#include "game/gameplay/steering.h"

#include "engine/input.h"
#include "engine/world.h"
#include "game/gameplay/aeroplane_user_control.h"
#include "game/state/saved_settings.h"

namespace sky::steering {
namespace {

using Flags = AeroplaneUserControl4Axis;

// This table, the directions below and held_ share one index, so their order must match.
constexpr const char* kArrowKeys[4] = {"up", "down", "left", "right"};
constexpr Direction kArrowDirections[4] = {Direction::Up, Direction::Down, Direction::Left, Direction::Right};

}  // namespace

// Up and Down both drive uppress, which is false on a press and true on a release; Left and Right
// leave it alone.
void hold(Direction d, bool down) {
    switch (d) {
        case Direction::Up:
            Flags::uppress = !down;
            Flags::up = down;
            break;
        case Direction::Down:
            Flags::uppress = !down;
            Flags::Low = down;
            break;
        case Direction::Left:
            Flags::Left = down;
            break;
        case Direction::Right:
            Flags::Right = down;
            break;
    }
}

bool buttonsSteer(World& world) { return saved::ButtonControls.get(world.store()) && Flags::Controls; }

bool tiltSteers(World& world) {
    if (!world.findComponent<AeroplaneUserControl4Axis>()) return false;  // not in flight
    return !buttonsSteer(world);
}

void ArrowKeys::follow(const Input& input) {
    for (int i = 0; i < 4; ++i) {
        const bool down = input.getKey(kArrowKeys[i]);
        // Writing only on a change keeps an idle key from clearing a flag an on-screen button
        // holds.
        if (down == held_[i]) continue;
        held_[i] = down;
        hold(kArrowDirections[i], down);
    }
}

void ArrowKeys::releaseAll() {
    for (int i = 0; i < 4; ++i)
        if (held_[i]) {
            held_[i] = false;
            hold(kArrowDirections[i], false);
        }
}

}  // namespace sky::steering
