/*
 * Places the level's live gates and finishes, and the target's marker, on the map each frame. If
 * asked, it first fits the world rectangle to the live marks. Then gates and after them finishes
 * take icons from the pool in order, the unused rest is hidden, and the target's place and heading
 * go to the marker. All of them pass through `mapPoint`, so they share one rectangle.
 */
#include "game/equipment/mini_map.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/world.h"

namespace sky {
namespace {
bool live(const Ref<GameObject>& o) {
    const GameObject* g = o.get();
    // Asks the whole hierarchy, so a mark under a hidden parent does not count.
    return g && g->activeInHierarchy();
}
}  // namespace

void MiniMap::onStart() {
    if (!(worldMax.x > worldMin.x) || !(worldMax.y > worldMin.y))
        world().log().error("MiniMap on '" + gameObject().path() +
                            "': worldMax must be greater than worldMin on both axes");
}

Vec2 MiniMap::mapPoint(const Vec3& p) const {
    // World z becomes the map's vertical axis. With a range of -2000 to 2000, a coordinate of 1000
    // lands at 0.75.
    return Vec2(inverseLerp(worldMin.x, worldMax.x, p.x), inverseLerp(worldMin.y, worldMax.y, p.z));
}

void MiniMap::fit() {
    Vec2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    int count = 0;
    auto take = [&](const GameObject& o) {
        const Vec3 p = o.transform().position();
        lo = glm::min(lo, Vec2(p.x, p.z));
        hi = glm::max(hi, Vec2(p.x, p.z));
        ++count;
    };
    for (const auto* list : {&gates, &finishes})
        for (const Ref<GameObject>& m : *list)
            if (live(m)) take(*m.get());
    // With no live mark `fitted_` stays false, so the next update tries again; the target alone
    // does not settle the fit.
    if (count == 0) return;
    if (const GameObject* t = target.get()) take(*t);
    const Vec2 centre = (lo + hi) * 0.5f;
    // Marks 1000 apart with a margin of 0.15 give a half side of 650, which leaves 150 on each
    // side. The minimum of 50 keeps a single mark from making an empty rectangle.
    const float half = std::max(std::max(hi.x - lo.x, hi.y - lo.y) * (0.5f + margin), 50.0f);
    worldMin = centre - Vec2(half);
    worldMax = centre + Vec2(half);
    fitted_ = true;
}

void MiniMap::place(GameObject& icon, Vec2 at, const char* sprite, Vec4 color, float size) {
    if (!icon.activeSelf()) icon.setActive(true);
    if (UiRect* r = icon.getComponent<UiRect>()) {
        // Both anchors meet in one point, so `sizeDelta` is the icon's full size.
        r->anchorMin = r->anchorMax = at;
        r->sizeDelta = Vec2(size);
    }
    if (Image* image = icon.getComponent<Image>()) {
        if (image->sprite != sprite) image->sprite = sprite;
        image->color = color;
    }
}

void MiniMap::onUpdate() {
    if (fitToMarks && !fitted_) fit();

    size_t used = 0;
    auto next = [&]() -> GameObject* {
        while (used < icons.size()) {
            if (GameObject* icon = icons[used++].get()) return icon;
        }
        return nullptr;
    };
    for (const Ref<GameObject>& g : gates) {
        if (!live(g)) continue;
        GameObject* icon = next();
        // The pool is used up. Gates are served first, so in a small pool it is the finishes that
        // go without.
        if (!icon) break;
        place(*icon, mapPoint(g->transform().position()), "ring", Vec4(1.0f, 1.0f, 1.0f, 0.95f), 16.0f);
    }
    for (const Ref<GameObject>& f : finishes) {
        if (!live(f)) continue;
        if (GameObject* icon = next()) place(*icon, mapPoint(f->transform().position()), "star", Vec4(1.0f, 0.8f, 0.2f, 1.0f), 26.0f);
    }
    for (; used < icons.size(); ++used)
        if (GameObject* icon = icons[used].get(); icon && icon->activeSelf()) icon->setActive(false);

    const GameObject* t = target.get();
    if (!t) return;
    const Transform& tt = t->transform();
    marker_ = mapPoint(tt.position());
    const Vec3 f = tt.forward();
    // A target pointing straight up or down has no heading, so the last one stays. Heading along
    // +x gives -90, a quarter turn clockwise.
    if (f.x != 0.0f || f.z != 0.0f) rotation_ = -glm::degrees(std::atan2(f.x, f.z));
    if (GameObject* m = marker.get()) {
        if (UiRect* r = m->getComponent<UiRect>()) r->anchorMin = r->anchorMax = marker_;
        if (Image* image = m->getComponent<Image>()) image->rotation = rotation_;
    }
}

}  // namespace sky
