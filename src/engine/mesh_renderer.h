#pragma once
// What a mesh looks like on screen. Headless runs draw nothing; the component keeps what a
// renderer needs, and switching it off hides the object while leaving it in the scene.
#include <string>

#include "engine/component.h"
#include "engine/math.h"

namespace sky {

class MeshRenderer : public Component {
public:
    std::string mesh;
    Vec4 color{1.0f};
};

}  // namespace sky
