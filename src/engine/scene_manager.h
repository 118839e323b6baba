#pragma once
// The build list of scenes, loading at once or in the background, and survivors of loads.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene_problem.h"

namespace sky {

class World;
struct Scene;

// A background load: progress rises to 0.9 while the scene is prepared and reaches 1 once
// the scene is activated, which waits for allowSceneActivation.
struct AsyncOperation {
    float progress = 0.0f;
    bool isDone = false;
    bool allowSceneActivation = true;
    bool failed = false;
};

class SceneManager {
public:
    explicit SceneManager(World& world);
    ~SceneManager();

    void setBuildList(std::vector<std::string> names) { buildList_ = std::move(names); }
    const std::vector<std::string>& buildList() const { return buildList_; }
    // Reads content/build_list.json (an array of scene names); false with a message if bad.
    bool loadBuildList(std::string& error);
    // How long a background load takes to prepare, in unscaled seconds (0: one frame).
    void setBackgroundLoadSeconds(float s) { backgroundLoadSeconds_ = s; }

    // Loads a scene by build index, by name (content/scenes/NAME.json) or by file path. In a
    // frame the switch happens at the frame's end; outside a frame, at once. False (with a
    // log line) when there is no such scene; a scene with problems logs them all and the
    // current scene stays.
    bool loadScene(int buildIndex);
    bool loadScene(const std::string& nameOrFile);
    std::shared_ptr<AsyncOperation> loadSceneAsync(const std::string& nameOrFile);

    Scene* activeScene() const { return active_.get(); }
    int activeBuildIndex() const;
    const std::string& activeName() const;
    int buildIndexOf(const std::string& name) const;
    std::filesystem::path fileFor(const std::string& nameOrFile) const;

    // Every problem of every scene of the content folder (and its templates), for the
    // content check.
    static std::vector<SceneProblem> checkAll(const std::filesystem::path& contentDir);

    void endOfFrame(float unscaledDt);  // called by the world

private:
    bool switchTo(const std::filesystem::path& file, const std::string& name);
    World& world_;
    std::vector<std::string> buildList_;
    std::unique_ptr<Scene> active_;
    std::filesystem::path pendingFile_;
    std::string pendingName_;
    bool pending_ = false;
    struct Background {
        std::shared_ptr<AsyncOperation> op;
        std::filesystem::path file;
        std::string name;
        float elapsed = 0.0f;
    };
    std::vector<Background> background_;
    float backgroundLoadSeconds_ = 0.0f;
};

}  // namespace sky
