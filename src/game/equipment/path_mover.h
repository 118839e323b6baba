#pragma once
// Moves its object through the points of a path (the path object's children, in order) at
// a steady speed, facing where it goes. Scenes leave it disabled until something starts
// it. At the last point it stops and disables itself, so that enabling it again starts the
// path over; a looping mover goes on from the last point to the first.
//
// A body on the object is held kinematic while the path moves it, so neither gravity nor
// forces pull it off the path; stopped or disabled, the mover hands it back at rest.
#include "engine/component.h"

namespace sky {

class RigidBody;

class PathMover : public Component {
public:
    Ref<GameObject> path;
    float speed = 25.0f;  // units per second
    bool loop = false;

    // The index of the point it is heading for.
    int nextPoint() const { return next_; }

protected:
    void onEnable() override;
    void onDisable() override;
    void onFixedUpdate() override;

private:
    void holdBody();
    Ref<RigidBody> held_;  // made kinematic by this mover
    int next_ = 0;
    bool reportedEmpty_ = false;
};

}  // namespace sky
