#include "engine/render/ribbon.h"

#include <algorithm>
#include <cmath>

namespace sky::render {

bool lineRibbon(const RibbonView& view, Vec3 a, Vec3 b, float width, std::array<Vec3, 4>& corners) {
    // Cut a little in front of the near plane, so no corner reaches behind it.
    const float cut = view.nearPlane * 1.01f;
    const float da = glm::dot(a - view.eye, view.forward), db = glm::dot(b - view.eye, view.forward);
    if (da < cut && db < cut) return false;
    if (da < cut) a = glm::mix(a, b, (cut - da) / (db - da));
    if (db < cut) b = glm::mix(b, a, (cut - db) / (da - db));
    const Vec3 along = b - a;
    auto side = [&](Vec3 p) {
        const Vec3 toP = p - view.eye;
        Vec3 s = glm::cross(along, toP);
        float len = glm::length(s);
        if (len < 1e-6f * std::max(1.0f, glm::length(along) * glm::length(toP))) {
            // Seen end on: any side across the view will do.
            s = glm::cross(view.forward, view.up);
            len = glm::length(s);
        }
        const float depth = std::max(glm::dot(toP, view.forward), cut);
        const float pixel = view.unitsPerPixel * depth;
        const float half = std::clamp(0.5f * width, 0.5f * view.minPixels * pixel, 0.5f * view.maxPixels * pixel);
        return s * (half / std::max(len, 1e-12f));
    };
    const Vec3 sa = side(a), sb = side(b);
    corners = {a - sa, a + sa, b + sb, b - sb};
    return true;
}

}  // namespace sky::render
