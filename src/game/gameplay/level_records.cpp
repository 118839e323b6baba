/*
 * Turns JSON records into the level structures that the director holds. Each decode function names
 * its record's keys in a chain of field() calls on a temporary RecordReader and ends with done(),
 * which gives the overall result. The codec is picked from the member's type, so a member that is
 * itself a record or an enum can go through a decoder like those below.
 */
#include "game/gameplay/level_records.h"

#include "engine/field_codecs.h"

#include <nlohmann/json.hpp>

namespace sky {
namespace {

// Decodes the keys of a record object, each through its field codec; unknown keys are
// reported, as for component fields.
class RecordReader {
public:
    RecordReader(const Json& j, FieldContext& ctx, const char* record) : j_(j), ctx_(ctx), record_(record) {
        ok_ = j.is_object();
        if (!ok_) detail::typeError(ctx, record, j);
    }
    template <class T>
    RecordReader& field(const char* key, T& out) {
        // A missing key is no error: the member keeps the value it had. The contains test must
        // come first, because operator[] on a const Json may not be used with an absent key.
        if (ok_ && j_.contains(key)) {
            known_.push_back(key);
            if (!FieldCodec<T>::decode(j_[key], out, ctx_)) ok_ = false;
        } else if (ok_) {
            known_.push_back(key);
        }
        return *this;
    }
    bool done() {
        // The constructor has already reported a non-object, and it.key() below works only on
        // objects.
        if (!j_.is_object()) return false;
        for (auto it = j_.begin(); it != j_.end(); ++it)
            if (std::find(known_.begin(), known_.end(), it.key()) == known_.end()) {
                ctx_.error(std::string(record_) + " has no field '" + it.key() + "'");
                ok_ = false;
            }
        return ok_;
    }

private:
    const Json& j_;
    FieldContext& ctx_;
    const char* record_;
    bool ok_ = true;
    std::vector<std::string> known_;
};

}  // namespace

bool FieldCodec<ObjectiveTypes>::decode(const Json& j, ObjectiveTypes& out, FieldContext& ctx) {
    static const char* names[] = {"Secure", "Kill", "Rescue"};
    // Either the name or its number is accepted, so "Rescue" and 2 mean the same. The index is
    // cast straight to the enum, so the order of names must follow the enum's values.
    for (int i = 0; i < 3; ++i)
        if (j == names[i] || j == i) {
            out = static_cast<ObjectiveTypes>(i);
            return true;
        }
    return detail::typeError(ctx, name(), j);
}

bool FieldCodec<AssociatedObject>::decode(const Json& j, AssociatedObject& out, FieldContext& ctx) {
    return RecordReader(j, ctx, "AssociatedObject")
        .field("DisableOnNext", out.DisableOnNext)
        .field("AObject", out.AObject)
        .field("SpawnPoint", out.SpawnPoint)
        .done();
}

bool FieldCodec<Objective>::decode(const Json& j, Objective& out, FieldContext& ctx) {
    return RecordReader(j, ctx, "Objective")
        .field("type", out.type)
        .field("AsociatedObjects", out.AsociatedObjects)
        .done();
}

bool FieldCodec<Level>::decode(const Json& j, Level& out, FieldContext& ctx) {
    return RecordReader(j, ctx, "Level")
        .field("All", out.All)
        .field("MissionStatement", out.MissionStatement)
        .field("Levelobj", out.Levelobj)
        .done();
}

bool FieldCodec<Mode2Levels>::decode(const Json& j, Mode2Levels& out, FieldContext& ctx) {
    return RecordReader(j, ctx, "Mode2Levels")
        .field("name", out.name)
        .field("LevelObjective", out.LevelObjective)
        .field("Level", out.Level)
        .field("Startpoint", out.Startpoint)
        .field("FinishPoint", out.FinishPoint)
        .field("cutScene", out.cutScene)
        .field("Finish_cutScene", out.Finish_cutScene)
        .field("NewPosition", out.NewPosition)
        .done();
}

}  // namespace sky
