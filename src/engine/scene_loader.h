#pragma once
// Scene files: JSON data under content/scenes. Each object has a name and may have a tag,
// an active flag, a transform, components (a type and the fields that the scene sets) and
// children; an object may start from a template and override any of it. The loader checks
// the whole file before anything runs and reports every problem with file and object path.
#include <deque>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/scene_problem.h"
#include "engine/type_registry.h"

namespace sky {

class World;
class GameObject;
struct Scene;

class SceneLoader {
public:
    SceneLoader(World& world, std::filesystem::path contentDir);

    // Reads, checks and builds the objects of `file` into `scene` without running any hook;
    // on any problem builds nothing and returns false. The caller activates the roots.
    bool build(const std::filesystem::path& file, Scene& scene, std::vector<SceneProblem>& problems);

    // Checks a file completely, in a scratch world; returns its problems.
    static std::vector<SceneProblem> check(const std::filesystem::path& file,
                                           const std::filesystem::path& contentDir);

private:
    bool parseFile(const std::filesystem::path& file, Json& out, std::vector<SceneProblem>& problems);
    void expand(Json& node, const std::string& path, int depth);  // in place
    const Json* findTemplate(const std::string& name);
    void checkStructure(const Json& node, const std::string& path);
    GameObject* buildObject(const Json& node, GameObject* parent, const std::string& path, Scene& scene);
    void problem(const std::string& path, const std::string& message);

    World& world_;
    std::filesystem::path contentDir_;
    std::string fileLabel_;
    Json localTemplates_;
    std::vector<std::pair<std::string, Json>> loadedTemplates_;
    struct ExpandedTemplate {
        std::string name;
        int depth;
        Json json;
        size_t objects;  // the objects it holds, counted again at each use
        size_t bytes;    // about what a copy of it holds in memory, counted again at each use
    };
    const ExpandedTemplate* expandedTemplate(const std::string& name, const std::string& path, int depth);
    std::deque<ExpandedTemplate> expandedTemplates_;  // stable addresses
    ExpandedTemplate scratchTemplate_;
    std::vector<std::string> templateStack_;
    int childDepth_ = 0;           // while expanding: how deep in `children` we are
    size_t expandedObjects_ = 0;   // objects expanded so far, templates included
    bool countObjects(size_t n, const std::string& path);
    size_t expandedBytes_ = 0;     // memory of the copies template uses made so far
    bool countBytes(size_t n, const std::string& path);
    size_t listedProblems_ = 0;    // of this file; past a limit the rest are only counted
    size_t unlistedProblems_ = 0;
    bool buildFile(const std::filesystem::path& file, Scene& scene, std::vector<SceneProblem>& problems);
    std::vector<SceneProblem>* problems_ = nullptr;
    std::vector<GameObject*> built_;
    struct PendingFields {
        Component* component;
        const Json* fields;
        std::string path;
    };
    std::vector<PendingFields> fields_;
    std::string currentPath_;
};

}  // namespace sky
