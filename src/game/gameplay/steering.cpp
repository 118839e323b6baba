#include "game/gameplay/steering.h"

#include "engine/input.h"
#include "engine/world.h"
#include "game/gameplay/aeroplane_user_control.h"
#include "game/state/saved_settings.h"

namespace sky::steering {
namespace {

using Flags = AeroplaneUserControl4Axis;

constexpr const char* kArrowKeys[4] = {"up", "down", "left", "right"};
constexpr Direction kArrowDirections[4] = {Direction::Up, Direction::Down, Direction::Left, Direction::Right};

}  // namespace

void press(Direction d) {
    switch (d) {
        case Direction::Up:
            Flags::uppress = false;
            Flags::up = true;
            break;
        case Direction::Down:
            Flags::uppress = false;
            Flags::Low = true;
            break;
        case Direction::Left:
            Flags::Left = true;
            break;
        case Direction::Right:
            Flags::Right = true;
            break;
    }
}

void release(Direction d) {
    switch (d) {
        case Direction::Up:
            Flags::uppress = true;
            Flags::up = false;
            break;
        case Direction::Down:
            Flags::uppress = true;
            Flags::Low = false;
            break;
        case Direction::Left:
            Flags::Left = false;
            break;
        case Direction::Right:
            Flags::Right = false;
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
        if (down == held_[i]) continue;
        held_[i] = down;
        if (down) press(kArrowDirections[i]);
        else release(kArrowDirections[i]);
    }
}

void ArrowKeys::releaseAll() {
    for (int i = 0; i < 4; ++i)
        if (held_[i]) {
            held_[i] = false;
            release(kArrowDirections[i]);
        }
}

}  // namespace sky::steering
