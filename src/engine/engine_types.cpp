/*
 * Describes the engine's component types to the global type registry: each type gets a name, the
 * JSON keys it accepts, and in some cases operations that can be called by name.
 * registerEngineTypes is the entry point; it adds the physics, mesh and line types itself, hands
 * the registry to the UI and audio helpers, then adds the camera and particles. Plain members are
 * bound directly, members with a setter go through it, and values with a narrower rule get a
 * custom decoder. Those decoders return false for a refused value, with numberWithin and
 * positiveSize doing the shared range checks.
 */
#include "engine/engine_types.h"

#include "engine/audio_source.h"
#include "engine/camera.h"
#include "engine/field_codecs.h"
#include "engine/line_renderer.h"
#include "engine/mesh_renderer.h"
#include "engine/particle_system.h"
#include "engine/physics/physics_components.h"
#include "engine/ui/ui_system.h"

namespace sky {
namespace {

// Decodes first, then checks the sign, so a wrong shape is reported by the codec and not a second
// time here. The value is written before the check: [1920, 0] returns false but leaves out at
// (1920, 0).
bool positiveSize(Vec2& out, const Json& j, FieldContext& ctx) {
    if (!FieldCodec<Vec2>::decode(j, out, ctx)) return false;
    if (out.x > 0.0f && out.y > 0.0f) return true;
    ctx.error("must be two positive numbers");
    return false;
}

// Both ends of the range are accepted. `what` completes the sentence "must be ...", so it has to
// agree with lo and hi. As in positiveSize, a number outside the range is already in `out` when
// this returns false: 1.5 for a range of 0 to 1 is stored and then refused. A caller that must
// keep its old value passes a local.
bool numberWithin(float& out, const Json& j, FieldContext& ctx, float lo, float hi, const char* what) {
    if (!FieldCodec<float>::decode(j, out, ctx)) return false;
    if (out >= lo && out <= hi) return true;
    ctx.error(std::string("must be ") + what);
    return false;
}

void registerUiTypes(TypeRegistry& r) {
    r.add<Canvas>("Canvas")
        .custom("referenceResolution", "two positive numbers",
                [](Canvas& c, const Json& j, FieldContext& ctx) { return positiveSize(c.referenceResolution, j, ctx); })
        .custom("matchWidthOrHeight", "number from 0 to 1",
                [](Canvas& c, const Json& j, FieldContext& ctx) {
                    return numberWithin(c.matchWidthOrHeight, j, ctx, 0.0f, 1.0f, "from 0 to 1");
                })
        .field("sortOrder", &Canvas::sortOrder);
    r.add<UiRect>("UiRect")
        .field("anchorMin", &UiRect::anchorMin)
        .field("anchorMax", &UiRect::anchorMax)
        .field("pivot", &UiRect::pivot)
        .field("anchoredPosition", &UiRect::anchoredPosition)
        .field("sizeDelta", &UiRect::sizeDelta);
    // fillAmount is set through setFillAmount both when a scene is read and when the operation is
    // called, so the two paths treat a value alike.
    r.add<Image>("Image")
        .field("color", &Image::color)
        .field("sprite", &Image::sprite)
        .field("raycastTarget", &Image::raycastTarget)
        .field("rotation", &Image::rotation)
        .property<float>("fillAmount", [](Image& i, const float& v) { i.setFillAmount(v); })
        .op("setFillAmount", &Image::setFillAmount);
    // The text and the font size go through their setters, while colour, alignment and outline are
    // written straight to the members.
    r.add<Text>("Text")
        .property<std::string>("text", [](Text& t, const std::string& v) { t.setText(v); })
        .custom("fontSize", "positive number",
                [](Text& t, const Json& j, FieldContext& ctx) {
                    // Decoded into a local so that a refused size never reaches the component. The
                    // accepted range is 0.001 to 10000, although the message just asks for a
                    // positive number.
                    float size = 0.0f;
                    if (!numberWithin(size, j, ctx, 1e-3f, 1e4f, "a positive number")) return false;
                    t.setFontSize(size);
                    return true;
                })
        .field("color", &Text::color)
        .custom("alignment", "alignment name",
                [](Text& t, const Json& j, FieldContext& ctx) {
                    // The string test must come first, since get<std::string>() throws on any
                    // other JSON type. A value that is not a string and a name that is not known
                    // both end in the same error below.
                    if (j.is_string() && textAlignmentFromName(j.get<std::string>(), t.alignment)) return true;
                    return detail::typeError(ctx, "UpperLeft, UpperCenter, ... or LowerRight", j);
                })
        .field("raycastTarget", &Text::raycastTarget)
        .custom("outline", "number from 0 to 16",
                [](Text& t, const Json& j, FieldContext& ctx) {
                    return numberWithin(t.outline, j, ctx, 0.0f, 16.0f, "from 0 to 16");
                })
        .op("setText", &Text::setText);
    r.add<Button>("Button")
        .field("interactable", &Button::interactable)
        .field("onClick", &Button::onClick)
        .field("onPointerDown", &Button::onPointerDown)
        .field("onPointerUp", &Button::onPointerUp);
    // A value read from a scene goes through setValueWithoutNotify, while the setValue operation
    // uses the ordinary setter. Keep the two apart when changing either.
    r.add<Slider>("Slider")
        .field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("wholeNumbers", &Slider::wholeNumbers)
        .field("interactable", &Slider::interactable)
        .property<float>("value", [](Slider& s, const float& v) { s.setValueWithoutNotify(v); })
        .custom("onValueChanged", "array of bindings to operations taking a number",
                [](Slider& s, const Json& j, FieldContext& ctx) {
                    if (!j.is_array()) return detail::typeError(ctx, "array of bindings", j);
                    // Decoding replaces the list; bindings held before are not kept.
                    s.onValueChanged.clear();
                    bool ok = true;
                    for (const Json& e : j) {
                        UiBinding b;
                        // A bad binding does not end the loop, so the ones after it are still
                        // decoded. With three entries and a bad second one, the list ends up with
                        // two bindings and the result is false.
                        if (decodeUiBinding(e, b, ctx, true)) s.onValueChanged.push_back(std::move(b));
                        else ok = false;
                    }
                    return ok;
                })
        .op("setValue", &Slider::setValue);
}

void registerAudioTypes(TypeRegistry& r) {
    r.add<AudioSource>("AudioSource")
        // The clip is made as the scene is read, for sources that go live only later too (a
        // win's fanfare): no sound of an event is made in flight.
        .property<std::string>("clip",
                               [](AudioSource& a, const std::string& v) {
                                   // prepareClip takes no argument, so the name has to be stored
                                   // before the call.
                                   a.clip = v;
                                   a.prepareClip();
                               })
        .custom("volume", "number from 0 to 1",
                [](AudioSource& a, const Json& j, FieldContext& ctx) {
                    return numberWithin(a.volume, j, ctx, 0.0f, 1.0f, "from 0 to 1");
                })
        .custom("pitch", "number from 0.05 to 4",
                [](AudioSource& a, const Json& j, FieldContext& ctx) {
                    // The lower end keeps a pitch of zero or below out of scene data.
                    return numberWithin(a.pitch, j, ctx, 0.05f, 4.0f, "from 0.05 to 4");
                })
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .custom("spatialBlend", "number from 0 to 1",
                [](AudioSource& a, const Json& j, FieldContext& ctx) {
                    return numberWithin(a.spatialBlend, j, ctx, 0.0f, 1.0f, "from 0 to 1");
                })
        .custom("minDistance", "positive number",
                [](AudioSource& a, const Json& j, FieldContext& ctx) {
                    // Zero is refused: the smallest distance taken is 0.001. The upper end is 1e6
                    // here and 1e7 for maxDistance.
                    return numberWithin(a.minDistance, j, ctx, 1e-3f, 1e6f, "a positive number");
                })
        .custom("maxDistance", "positive number",
                [](AudioSource& a, const Json& j, FieldContext& ctx) {
                    return numberWithin(a.maxDistance, j, ctx, 1e-3f, 1e7f, "a positive number");
                })
        .op("Play", &AudioSource::Play)
        .op("Stop", &AudioSource::Stop);
    // Has no keys or operations of its own; registering it makes the name known.
    r.add<AudioListener>("AudioListener");
}

}  // namespace

void registerEngineTypes() {
    auto& r = TypeRegistry::global();
    // The scene key "velocity" fills initialVelocity, the one key here whose name differs from its
    // member.
    r.add<RigidBody>("RigidBody")
        .field("mass", &RigidBody::mass)
        .field("drag", &RigidBody::drag)
        .field("angularDrag", &RigidBody::angularDrag)
        .field("useGravity", &RigidBody::useGravity)
        .field("isKinematic", &RigidBody::isKinematic)
        .field("inertia", &RigidBody::inertia)
        .field("velocity", &RigidBody::initialVelocity);
    r.add<Collider>("Collider").field("isTrigger", &Collider::isTrigger).field("center", &Collider::center);
    // Collider has to be added before this look-up, because its entry is passed to the box, sphere
    // and height field types as their base. Those three list just their own keys; isTrigger and
    // center are described once, on Collider. WheelCollider is registered without that base.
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
                    // The path is relative to the content folder. "maps/hill.pgm" passes; an empty
                    // string, "/maps/hill.pgm" and "../hill.pgm" do not. The test looks for two
                    // dots anywhere, so a name like "hill..pgm" is refused as well.
                    if (rel.empty() || rel[0] == '/' || rel.find("..") != std::string::npos) {
                        ctx.error("height map must be a path inside the content folder");
                        return false;
                    }
                    std::string error;
                    // The file is loaded while the field is being decoded, so a height map that
                    // fails to load is reported as an error of this field, with the loader's own
                    // reason.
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
    r.add<MeshRenderer>("MeshRenderer")
        .field("mesh", &MeshRenderer::mesh)
        .field("color", &MeshRenderer::color);
    r.add<LineRenderer>("LineRenderer")
        .field("positionCount", &LineRenderer::positionCount)
        .field("width", &LineRenderer::width)
        .field("color", &LineRenderer::color);
    registerUiTypes(r);
    registerAudioTypes(r);
    r.add<Camera>("Camera")
        .custom("fieldOfView", "number of degrees between 1 and 179",
                [](Camera& c, const Json& j, FieldContext& ctx) {
                    // A perspective view depends on the tangent of half this angle, which is zero
                    // at 0 degrees and has no finite value at 180, so both ends stay clear of
                    // those.
                    return numberWithin(c.fieldOfView, j, ctx, 1.0f, 179.0f, "between 1 and 179 degrees");
                })
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("depth", &Camera::depth)
        .field("lookAt", &Camera::lookAt);
    r.add<ParticleSystem>("ParticleSystem")
        .custom("style", "explosion, smoke, celebration, splash, burst or sparkle",
                [](ParticleSystem& p, const Json& j, FieldContext& ctx) {
                    // Same order as for the text alignment: the type test guards the get, and an
                    // unknown name falls through to the error that lists the styles.
                    if (j.is_string() && particleStyleFromName(j.get<std::string>(), p.style)) return true;
                    return detail::typeError(ctx, "explosion, smoke, celebration, splash, burst or sparkle", j);
                })
        .custom("count", "whole number from 1 to 512",
                [](ParticleSystem& p, const Json& j, FieldContext& ctx) {
                    if (!j.is_number_integer() || j.get<int>() < 1 || j.get<int>() > 512)
                        return detail::typeError(ctx, "whole number from 1 to 512", j);
                    p.count = j.get<int>();
                    return true;
                })
        .field("size", &ParticleSystem::size)
        .field("duration", &ParticleSystem::duration)
        .field("seed", &ParticleSystem::seed);
}

}  // namespace sky
