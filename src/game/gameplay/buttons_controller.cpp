/*
 * The handlers only write static flags, which AeroplaneUserControl4Axis reads in its physics step.
 * Releasing up or down also sets uppress, which holds a slight climb instead of level flight;
 * pressing either one clears it.
 */
#include "game/gameplay/buttons_controller.h"

#include "game/gameplay/aeroplane_user_control.h"

namespace sky {

using Steering = AeroplaneUserControl4Axis;

void buttonscontroller::UP_pointerDown() {
    Steering::uppress = false;
    Steering::up = true;
}
void buttonscontroller::UP_pointerUp() {
    Steering::uppress = true;
    Steering::up = false;
}
void buttonscontroller::Down_pointerDown() {
    Steering::uppress = false;
    Steering::Low = true;
}
void buttonscontroller::Down_pointerUp() {
    Steering::uppress = true;
    Steering::Low = false;
}
void buttonscontroller::Right_pointerDown() { Steering::Right = true; }
void buttonscontroller::Right_pointerUp() { Steering::Right = false; }
void buttonscontroller::Left_pointerDown() { Steering::Left = true; }
void buttonscontroller::Left_pointerUp() { Steering::Left = false; }

}  // namespace sky
