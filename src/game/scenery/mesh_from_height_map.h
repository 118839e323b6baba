#pragma once
// The ground drawn from a grey-scale height map: one vertex per pixel, two triangles per
// cell, handed to the MeshRenderer of its own object when it starts and again on the frame
// after RebuildTerrain is set.
//
// Its layout is the game's own and kept as it is: a pixel's row feeds x and its column z,
// the grid is centred by W/2 on x and H/2 on z, both texture coordinates are divided by the
// width, and the object's world position is added to the vertices, so a mesh drawn at the
// object's position shows offset by it twice. The gameplay scene therefore keeps the terrain
// object at the origin and turns it (a quarter turn with a mirrored z) so that rows run
// along z, as the height-field collider reads the same map.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/height_map.h"
#include "engine/math.h"
#include "engine/mesh.h"

namespace sky {

class MeshFromHeightMap : public Component {
public:
    std::shared_ptr<sky::HeightMap> HeightMap;  // empty: nothing is built
    float MaxHeight = 30.0f;                    // height of a pixel whose red channel is 1
    int VertCount = 0;
    bool RebuildTerrain = false;

    const std::shared_ptr<Mesh>& mesh() const { return thisMesh; }

protected:
    void onStart() override;
    void onUpdate() override;

private:
    void BuildTerrain();

    std::shared_ptr<Mesh> thisMesh;
    std::vector<Vec3> verts;
    std::vector<int32_t> tris;
    std::vector<Vec2> uvs;
};

}  // namespace sky
