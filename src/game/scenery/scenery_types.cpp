/*
 * Registers the ground mesh and the propeller with their settings. The height map has its own
 * reader, which turns a path string into a loaded map.
 */
#include "game/scenery/scenery_types.h"

#include <memory>
#include <string>

#include "engine/field_codecs.h"
#include "engine/type_registry.h"
#include "game/scenery/mesh_from_height_map.h"
#include "game/scenery/propeller_spin.h"

namespace sky {

void registerSceneryTypes() {
    auto& r = TypeRegistry::global();
    using M = MeshFromHeightMap;
    r.add<M>("MeshFromHeightMap")
        .custom("HeightMap", "height map file (binary PGM)",
                [](M& m, const Json& j, FieldContext& ctx) {
                    if (!j.is_string()) return detail::typeError(ctx, "height map file", j);
                    const std::string rel = j.get<std::string>();
                    // "maps/ground.pgm" passes; an empty path, a leading slash or two dots in a
                    // row anywhere are refused, so even "a..b.pgm" fails.
                    if (rel.empty() || rel[0] == '/' || rel.find("..") != std::string::npos) {
                        ctx.error("height map must be a path inside the content folder");
                        return false;
                    }
                    auto map = std::make_shared<HeightMap>();
                    std::string error;
                    if (!map->load(ctx.contentPath(rel), error)) {
                        ctx.error(error);
                        return false;
                    }
                    // Assigned only after a successful load, so a failure leaves the component's
                    // earlier map in place.
                    m.HeightMap = std::move(map);
                    return true;
                })
        .field("MaxHeight", &M::MaxHeight)
        .field("RebuildTerrain", &M::RebuildTerrain);
    r.add<PropellerSpin>("PropellerSpin")
        .field("idleTurnsPerSecond", &PropellerSpin::idleTurnsPerSecond)
        .field("fullTurnsPerSecond", &PropellerSpin::fullTurnsPerSecond);
}

}  // namespace sky
