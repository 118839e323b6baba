/*
 * Defines the records that describe levels, and declares the codecs that read them from JSON. Mode
 * 1 uses Level, which nests objectives and their associated objects; the other modes use the flat
 * Mode2Levels. A new member stays at its default until the matching decode function also lists its
 * key.
 */
#pragma once
// The level director's records: plain data filled in by the scene.
#include <string>
#include <vector>

#include "engine/component.h"

namespace sky {

// The decoder casts a position in its name table to this type, so the values must stay 0, 1 and 2
// in this order.
enum class ObjectiveTypes { Secure = 0, Kill = 1, Rescue = 2 };

struct AssociatedObject {
    bool DisableOnNext = false;
    Ref<GameObject> AObject;
    Ref<GameObject> SpawnPoint;
};

struct Objective {
    ObjectiveTypes type = ObjectiveTypes::Secure;
    std::vector<AssociatedObject> AsociatedObjects;
};

// A mode-1 level.
struct Level {
    std::vector<Objective> All;
    std::string MissionStatement;
    Ref<GameObject> Levelobj;
};

// A level of modes 2 to 4.
struct Mode2Levels {
    std::string name;
    std::string LevelObjective;
    Ref<GameObject> Level;
    // Plane and camera are both placed here when the level is set up.
    Ref<GameObject> Startpoint;
    // LineRendererController takes this as the far end of its guide line.
    Ref<GameObject> FinishPoint;
    Ref<GameObject> cutScene;
    Ref<GameObject> Finish_cutScene;
    Ref<GameObject> NewPosition;
};

template <>
struct FieldCodec<ObjectiveTypes> {
    // Worded as a list of accepted values because it is passed to the type error when decoding
    // fails.
    static const char* name() { return "\"Secure\", \"Kill\" or \"Rescue\""; }
    static bool decode(const Json& j, ObjectiveTypes& out, FieldContext& ctx);
};
template <>
struct FieldCodec<AssociatedObject> {
    static const char* name() { return "associated object record"; }
    static bool decode(const Json& j, AssociatedObject& out, FieldContext& ctx);
};
template <>
struct FieldCodec<Objective> {
    static const char* name() { return "objective record"; }
    static bool decode(const Json& j, Objective& out, FieldContext& ctx);
};
template <>
struct FieldCodec<Level> {
    static const char* name() { return "level record"; }
    static bool decode(const Json& j, Level& out, FieldContext& ctx);
};
template <>
struct FieldCodec<Mode2Levels> {
    static const char* name() { return "mode level record"; }
    static bool decode(const Json& j, Mode2Levels& out, FieldContext& ctx);
};

}  // namespace sky
