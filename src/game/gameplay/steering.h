#pragma once
// Which steering scheme is live, decided here and nowhere else, and the device inputs the
// game turns into steering: the tilt reading the back end reports and the arrow keys.
//   - The buttons steer when the saved scheme is buttons and the level offers them (the
//     class-level `AeroplaneUserControl4Axis::Controls`); otherwise tilt steers, while a
//     plane's input is live.
//   - While tilt steers, each tilt reading the back end reports goes onto the tilt axes
//     "Mouse X" / "Mouse Y" (the flight input installs `tiltSteers` as the input's rule).
//   - The arrow keys press and release the same steering flags as the on-screen buttons, in
//     either scheme (the flight input reads the flags while the buttons steer; the arrows
//     also feed the tilt axes, which it reads while tilt steers).
namespace sky {

class World;
class Input;

namespace steering {

enum class Direction { Up, Down, Left, Right };

// The on-screen buttons' press (down) and release, on the class-level steering flags.
void hold(Direction d, bool down);
inline void press(Direction d) { hold(d, true); }
inline void release(Direction d) { hold(d, false); }

bool buttonsSteer(World& world);
bool tiltSteers(World& world);

// The arrow keys' held state as the flight input last saw it; `follow` presses and releases
// the flags on each change, `releaseAll` lets go of what the keys hold.
class ArrowKeys {
public:
    void follow(const Input& input);
    void releaseAll();

private:
    bool held_[4] = {false, false, false, false};
};

}  // namespace steering
}  // namespace sky
