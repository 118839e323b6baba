#pragma once
// A line through a few points in world space (the guide line uses two). Headless runs draw
// nothing; the component keeps the points, width and colour a renderer needs.
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace sky {

class LineRenderer : public Component {
public:
    int positionCount = 2;
    float width = 0.1f;
    Vec4 color{1.0f};

    // An index outside 0..positionCount-1 is reported and changes nothing.
    void setPosition(int index, const Vec3& position);
    // A point never set reads as the origin; outside the count, the origin too.
    Vec3 getPosition(int index) const;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    bool inRange(int index) const { return index >= 0 && index < positionCount; }
    // Grows only when positionCount does, so moving the points every frame allocates nothing.
    std::vector<Vec3> positions_;
};

}  // namespace sky
