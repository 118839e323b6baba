#include "engine/engine_types.h"

#include "engine/physics/physics_components.h"
#include "engine/ui/ui_system.h"

namespace sky {

void registerEngineTypes() {
    auto& r = TypeRegistry::global();
    r.add<RigidBody>("RigidBody")
        .field("mass", &RigidBody::mass)
        .field("drag", &RigidBody::drag)
        .field("angularDrag", &RigidBody::angularDrag)
        .field("useGravity", &RigidBody::useGravity)
        .field("isKinematic", &RigidBody::isKinematic)
        .field("inertia", &RigidBody::inertia)
        .field("velocity", &RigidBody::initialVelocity);
    r.add<Collider>("Collider").field("isTrigger", &Collider::isTrigger).field("center", &Collider::center);
    const TypeInfo* collider = r.of<Collider>();
    r.add<BoxCollider>("BoxCollider", collider).field("size", &BoxCollider::size);
    r.add<SphereCollider>("SphereCollider", collider).field("radius", &SphereCollider::radius);
    r.add<HeightFieldCollider>("HeightFieldCollider", collider)
        .field("samplesX", &HeightFieldCollider::samplesX)
        .field("samplesZ", &HeightFieldCollider::samplesZ)
        .field("spacing", &HeightFieldCollider::spacing)
        .field("heightScale", &HeightFieldCollider::heightScale)
        .custom("heightMap", "height map file (binary PGM)",
                [](HeightFieldCollider& h, const Json& j, FieldContext& ctx) {
                    if (!j.is_string()) return detail::typeError(ctx, "height map file", j);
                    std::string rel = j.get<std::string>();
                    if (rel.empty() || rel[0] == '/' || rel.find("..") != std::string::npos) {
                        ctx.error("height map must be a path inside the content folder");
                        return false;
                    }
                    std::string error;
                    if (!h.loadHeightMap(ctx.contentPath(rel), error)) {
                        ctx.error(error);
                        return false;
                    }
                    return true;
                });
    r.add<WheelCollider>("WheelCollider")
        .field("radius", &WheelCollider::radius)
        .field("motorTorque", &WheelCollider::motorTorque)
        .field("brakeTorque", &WheelCollider::brakeTorque);
    r.add<Button>("Button")
        .field("interactable", &Button::interactable)
        .field("rect", &Button::rect)
        .field("onClick", &Button::onClick)
        .field("onPointerDown", &Button::onPointerDown)
        .field("onPointerUp", &Button::onPointerUp);
}

}  // namespace sky
