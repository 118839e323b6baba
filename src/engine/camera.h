#pragma once
// The eye the renderer looks through: a perspective view from its object's position along
// its forward axis. The live camera with the highest depth draws the scene; a scene without
// one shows its sky and UI only.
#include "engine/component.h"
#include "engine/handle.h"

namespace sky {

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 5000.0f;
    int depth = 0;
    // When set and live, the camera turns to face it (a cut-scene's shot of the finish).
    Ref<GameObject> lookAt;
};

}  // namespace sky
