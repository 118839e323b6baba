#pragma once
// The game's models, built in code from boxes, tubes, rings and spheres with their colours
// baked into the vertices: the eight player planes "plane_0".."plane_7", the escort plane,
// the blimp, gates, the finish arch, balloons, coins, towers, targets, flares, crates and the
// water. Every model lives in one vertex and index array; a model is one or two index
// ranges (the second spins about a hub: a propeller, a coin), and may have a third: its body
// with fewer triangles, drawn when the model is small on screen.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace sky::render {

struct Vertex {
    float position[3];
    float normal[3];
    uint8_t color[4];  // rgb, and in alpha how glossy the surface is
};

struct MeshPart {
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

struct Model {
    std::string name;
    MeshPart body;
    MeshPart spin;            // empty when nothing turns
    MeshPart far;             // the body with fewer triangles; empty when the body serves at every size
    Vec3 hub{0.0f};           // the spinning part turns about hub + t * axis
    Vec3 axis{0.0f, 0.0f, 1.0f};
    float turnsPerSecond = 0.0f;  // turns of its own (coins); planes are turned by the game
    Vec3 extent{1.0f};        // half size of the body, for tests and culling
    float spinRadius = 0.0f;  // how far the spinning part reaches from its axis
    Vec3 wingTip{0.0f};       // a plane's right wingtip (the left one mirrors it); 0 otherwise
};

class MeshLibrary {
public:
    MeshLibrary();  // builds every model
    const std::vector<Vertex>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    const std::vector<Model>& models() const { return models_; }
    // The model's index, or -1 for a name the library does not have.
    int find(std::string_view name) const;

    static constexpr int kPlayerPlanes = 8;
    // Below this radius on screen, in pixels, a model with a far body is drawn with it.
    static constexpr float kFarBelowPixels = 90.0f;

private:
    std::vector<Vertex> vertices_;
    std::vector<uint32_t> indices_;
    std::vector<Model> models_;
};

}  // namespace sky::render
