#pragma once
// What a renderer draws of a world: the live mesh renderers, lines, particle systems and
// cameras, each telling the world while it is live (as canvases tell the UI and sound
// sources the mixer). The version changes whenever a list does, so a renderer rebuilds
// what it keeps only then, and never scans the world's other components.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace sky {

class MeshRenderer;
class LineRenderer;
class ParticleSystem;
class Camera;

class RenderScene {
public:
    // Room for the effects, lines and cameras of a busy scene, so an effect shown in flight
    // (a balloon's burst) never grows a list.
    RenderScene() {
        lines_.reserve(64);
        particles_.reserve(64);
        cameras_.reserve(16);
    }
    const std::vector<MeshRenderer*>& meshes() const { return meshes_; }
    const std::vector<LineRenderer*>& lines() const { return lines_; }
    const std::vector<ParticleSystem*>& particles() const { return particles_; }
    const std::vector<Camera*>& cameras() const { return cameras_; }
    // Unique across the process, so a new world at an old one's address never matches it.
    uint64_t version() const { return version_; }

    void add(MeshRenderer& c) { add(meshes_, &c); }
    void remove(MeshRenderer& c) { remove(meshes_, &c); }
    void add(LineRenderer& c) { add(lines_, &c); }
    void remove(LineRenderer& c) { remove(lines_, &c); }
    void add(ParticleSystem& c) { add(particles_, &c); }
    void remove(ParticleSystem& c) { remove(particles_, &c); }
    void add(Camera& c) { add(cameras_, &c); }
    void remove(Camera& c) { remove(cameras_, &c); }

private:
    static uint64_t nextVersion();
    template <class T>
    void add(std::vector<T*>& list, T* c) {
        list.push_back(c);
        version_ = nextVersion();
    }
    template <class T>
    void remove(std::vector<T*>& list, T* c) {
        // Order kept: the renderer draws in the order things went live.
        if (auto it = std::find(list.begin(), list.end(), c); it != list.end()) list.erase(it);
        version_ = nextVersion();
    }

    std::vector<MeshRenderer*> meshes_;
    std::vector<LineRenderer*> lines_;
    std::vector<ParticleSystem*> particles_;
    std::vector<Camera*> cameras_;
    uint64_t version_ = nextVersion();
};

}  // namespace sky
