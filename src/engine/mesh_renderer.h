#pragma once
// What a mesh looks like on screen. Headless runs draw nothing; the component keeps what a
// renderer needs, and switching it off hides the object while leaving it in the scene.
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/mesh.h"

namespace sky {

class MeshRenderer : public Component {
public:
    std::string mesh;  // a model of the renderer's library, by name
    Vec4 color{1.0f};  // multiplies the model's own colours
    // A mesh built in code (the terrain); drawn instead of the named model when set.
    std::shared_ptr<Mesh> sharedMesh;
    // The turn of the model's spinning part (a propeller) about its hub, in radians.
    float spinAngle = 0.0f;
};

}  // namespace sky
