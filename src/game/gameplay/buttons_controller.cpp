/*
 * Translates pointer events of the on-screen buttons into presses and releases of a steering
 * direction. The component keeps no state of its own, so each button needs both its down and its
 * up handler wired for a press to end.
 */
#include "game/gameplay/buttons_controller.h"

#include "game/gameplay/steering.h"

namespace sky {

using steering::Direction;

void buttonscontroller::UP_pointerDown() { steering::press(Direction::Up); }
void buttonscontroller::UP_pointerUp() { steering::release(Direction::Up); }
void buttonscontroller::Down_pointerDown() { steering::press(Direction::Down); }
void buttonscontroller::Down_pointerUp() { steering::release(Direction::Down); }
void buttonscontroller::Right_pointerDown() { steering::press(Direction::Right); }
void buttonscontroller::Right_pointerUp() { steering::release(Direction::Right); }
void buttonscontroller::Left_pointerDown() { steering::press(Direction::Left); }
void buttonscontroller::Left_pointerUp() { steering::release(Direction::Left); }

}  // namespace sky
