/*
 * Converts JSON values into C++ field values, with one FieldCodec specialisation for each
 * supported type. A codec's name() is the wording for its type errors, and decode() writes the
 * value and returns true, or returns false when the value is refused. Codecs build on each other:
 * the vector types share VecCodec, and a list calls the codec of its element type. References
 * depend on the FieldContext, which turns a path into an object.
 */
#pragma once
// The field codecs of the plain types (numbers, flags, strings, vectors, lists) and of
// references to objects and components. Included where types register (the *_types.cpp
// files and the tests that register their own), so the JSON library is compiled there and
// not in every file that names a component.
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/data_file.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/type_registry.h"

namespace sky {

template <>
struct FieldCodec<float> {
    static const char* name() { return "number"; }
    static bool decode(const Json& j, float& out, FieldContext& ctx) {
        // jsonFloat would refuse a non-number too, but testing here first lets a wrong type and a
        // number out of range get different messages.
        if (!j.is_number()) return detail::typeError(ctx, name(), j);
        if (!jsonFloat(j, out)) return detail::rangeError(ctx, "a float", j);
        return true;
    }
};
template <>
struct FieldCodec<int> {
    static const char* name() { return "integer"; }
    static bool decode(const Json& j, int& out, FieldContext& ctx) {
        // 2.0 is stored as a floating-point number and fails here as a wrong type; 3000000000 is
        // an integer and fails the range check below.
        if (!j.is_number_integer()) return detail::typeError(ctx, name(), j);
        if (!jsonInt(j, out)) return detail::rangeError(ctx, "a 32-bit integer", j);
        return true;
    }
};
template <>
struct FieldCodec<bool> {
    static const char* name() { return "true or false"; }
    static bool decode(const Json& j, bool& out, FieldContext& ctx) {
        if (!j.is_boolean()) return detail::typeError(ctx, name(), j);
        out = j.get<bool>();
        return true;
    }
};
template <>
struct FieldCodec<std::string> {
    static const char* name() { return "string"; }
    static bool decode(const Json& j, std::string& out, FieldContext& ctx) {
        if (!j.is_string()) return detail::typeError(ctx, name(), j);
        out = j.get<std::string>();
        return true;
    }
};
template <int N>
struct VecCodec {
    template <class V>
    static bool decode(const Json& j, V& out, FieldContext& ctx, const char* label) {
        // The length must match exactly; a shorter array is not filled up with zeros.
        if (!j.is_array() || j.size() != N) return detail::typeError(ctx, label, j);
        for (int i = 0; i < N; ++i) {
            if (!j[i].is_number()) return detail::typeError(ctx, label, j);
            float f;
            if (!jsonFloat(j[i], f)) return detail::rangeError(ctx, "a float", j[i]);
            // Written element by element, so a failure part way leaves the earlier ones changed:
            // [1, 2, "x"] read into a Vec3 sets x and y and returns false.
            out[i] = f;
        }
        return true;
    }
};
template <>
struct FieldCodec<Vec2> {
    static const char* name() { return "array of 2 numbers"; }
    static bool decode(const Json& j, Vec2& out, FieldContext& ctx) {
        return VecCodec<2>::decode(j, out, ctx, name());
    }
};
template <>
struct FieldCodec<Vec3> {
    static const char* name() { return "array of 3 numbers"; }
    static bool decode(const Json& j, Vec3& out, FieldContext& ctx) {
        return VecCodec<3>::decode(j, out, ctx, name());
    }
};
template <>
struct FieldCodec<Vec4> {
    static const char* name() { return "array of 4 numbers"; }
    static bool decode(const Json& j, Vec4& out, FieldContext& ctx) {
        return VecCodec<4>::decode(j, out, ctx, name());
    }
};
template <class T>
struct FieldCodec<std::vector<T>> {
    static const char* name() { return "array"; }
    static bool decode(const Json& j, std::vector<T>& out, FieldContext& ctx) {
        if (!j.is_array()) return detail::typeError(ctx, name(), j);
        out.clear();
        bool ok = true;
        for (const Json& e : j) {
            T v{};
            // A bad element is dropped and the rest are still read, so later ones move up: [1,
            // "a", 3] as integers gives {1, 3} and false. Indexes match the JSON array when the
            // result is true.
            if (FieldCodec<T>::decode(e, v, ctx)) out.push_back(std::move(v));
            else ok = false;
        }
        return ok;
    }
};

// A reference to an object (Ref<GameObject>) or to a component on an object (Ref<T>),
// written in the scene as the object's path; null leaves it empty.
template <class T>
struct FieldCodec<Ref<T>> {
    static const char* name() { return "object path"; }
    static bool decode(const Json& j, Ref<T>& out, FieldContext& ctx);
};

template <class T>
bool FieldCodec<Ref<T>>::decode(const Json& j, Ref<T>& out, FieldContext& ctx) {
    if (j.is_null()) {
        out = Ref<T>();
        return true;
    }
    if (!j.is_string()) return detail::typeError(ctx, name(), j);
    GameObject* target = ctx.resolve(j.get<std::string>());
    // The old reference stays in `out` on this and the other failures.
    if (!target) return false;
    // Chosen at compile time because a reference to a component is built from a T pointer, which a
    // GameObject pointer cannot stand in for.
    if constexpr (std::is_same_v<T, GameObject>) {
        out = Ref<T>(target);
    } else {
        // getComponent matches by dynamic_cast and returns the first hit, so a Ref<Collider> to an
        // object with a box and then a sphere collider gets the box.
        T* c = target->getComponent<T>();
        if (!c) {
            ctx.error("object '" + j.get<std::string>() + "' has no component of the needed type");
            return false;
        }
        out = Ref<T>(c);
    }
    return true;
}

}  // namespace sky
