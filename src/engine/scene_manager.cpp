/*
 * Keeps one active scene and replaces it when a load is asked for by build index, name or path.
 * Requests made outside a frame switch at once; those made within a frame, and all background
 * loads, wait for endOfFrame, which the world calls. Both routes end in switchTo, which builds the
 * new scene beside the old one and touches the old one only once the build succeeded. A separate
 * static check reads a content folder's scenes and build list without needing a manager.
 */
#include "engine/scene_manager.h"

#include <nlohmann/json.hpp>

#include "engine/data_file.h"
#include "engine/scene_loader.h"
#include "engine/world.h"

namespace sky {

SceneManager::SceneManager(World& world) : world_(world) {}
SceneManager::~SceneManager() = default;

bool SceneManager::loadBuildList(std::string& error) {
    std::filesystem::path file = world_.settings().contentDir / "build_list.json";
    Json j;
    if (!readJsonFile(file, j, error)) return false;
    if (!j.is_array() || j.empty()) {
        error = file.string() + " must be a non-empty JSON array of scene names";
        return false;
    }
    // Collected in a local list first, so a bad entry halfway leaves the current build list as it
    // was.
    std::vector<std::string> names;
    for (auto& e : j) {
        if (!e.is_string()) {
            error = file.string() + " must hold scene names (strings)";
            return false;
        }
        names.push_back(e.get<std::string>());
    }
    buildList_ = std::move(names);
    return true;
}

// The first match wins if a name is listed twice; -1 means the scene isn't in the build list.
int SceneManager::buildIndexOf(const std::string& name) const {
    for (size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i] == name) return static_cast<int>(i);
    return -1;
}

// Text that ends in .json or holds a slash is used unchanged as a path, without the content folder
// in front. Thus "intro" gives scenes/intro.json under the content folder, while "extra/intro"
// stays as it is and gets no extension.
std::filesystem::path SceneManager::fileFor(const std::string& nameOrFile) const {
    if (nameOrFile.ends_with(".json") || nameOrFile.find('/') != std::string::npos)
        return nameOrFile;
    return world_.settings().contentDir / "scenes" / (nameOrFile + ".json");
}

int SceneManager::activeBuildIndex() const { return active_ ? active_->buildIndex : -1; }

const std::string& SceneManager::activeName() const {
    // Gives the returned reference something that outlives the call when no scene is active.
    static const std::string none;
    return active_ ? active_->name : none;
}

bool SceneManager::loadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
        world_.log().error("Scene with build index " + std::to_string(buildIndex) +
                           " couldn't be loaded: the build list has " +
                           std::to_string(buildList_.size()) + " scenes");
        return false;
    }
    return loadScene(buildList_[static_cast<size_t>(buildIndex)]);
}

bool SceneManager::loadScene(const std::string& nameOrFile) {
    std::filesystem::path file = fileFor(nameOrFile);
    std::string lookUpError;
    if (!fileExists(file, lookUpError)) {
        world_.log().error("Scene '" + nameOrFile + "' couldn't be loaded: " +
                           (lookUpError.empty() ? "no file " + file.string() : lookUpError));
        return false;
    }
    std::string name = file.stem().string();
    // Outside a frame the result tells whether the switch worked. Within a frame, true only means
    // that the file was found: problems in it show up at the frame's end. A second request in the
    // same frame replaces the first.
    if (!world_.inFrame()) return switchTo(file, name);
    pending_ = true;
    pendingFile_ = file;
    pendingName_ = name;
    return true;
}

std::shared_ptr<AsyncOperation> SceneManager::loadSceneAsync(const std::string& nameOrFile) {
    auto op = std::make_shared<AsyncOperation>();
    std::filesystem::path file = fileFor(nameOrFile);
    std::string lookUpError;
    if (!fileExists(file, lookUpError)) {
        world_.log().error("Scene '" + nameOrFile + "' couldn't be loaded: " +
                           (lookUpError.empty() ? "no file " + file.string() : lookUpError));
        op->failed = true;
        return op;
    }
    background_.push_back({op, file, file.stem().string(), 0.0f});
    return op;
}

bool SceneManager::switchTo(const std::filesystem::path& file, const std::string& name) {
    // The new scene is read, expanded and built once, beside the running one and without
    // running a hook; a file with problems builds nothing, so the running scene stays.
    auto next = std::make_unique<Scene>();
    next->name = name;
    next->file = file;
    // The name is the file's stem, so a scene loaded by path also gets an index if its stem is in
    // the build list, and -1 otherwise.
    next->buildIndex = buildIndexOf(name);
    std::vector<SceneProblem> problems;
    SceneLoader loader(world_, world_.settings().contentDir);
    if (!loader.build(file, *next, problems)) {
        world_.log().error("Scene '" + name + "' couldn't be loaded: " + std::to_string(problems.size()) +
                           " problem(s)");
        for (auto& p : problems) world_.log().error(p.text());
        return false;
    }
    if (active_) {
        // A copy, so the loop doesn't depend on the scene's own list staying unchanged while its
        // roots are destroyed.
        std::vector<GameObject*> old = active_->roots;
        for (GameObject* o : old) world_.destroyNow(*o);
        world_.collectGarbage();
    }
    Scene* raw = next.get();
    // Frees the old Scene, so its roots must have been destroyed before this. The raw pointer was
    // taken first because next is empty after the move.
    active_ = std::move(next);
    world_.setActiveScene(raw);
    std::vector<GameObject*> roots = raw->roots;
    for (GameObject* o : roots) world_.refreshActivation(*o);
    return true;
}

void SceneManager::endOfFrame(float unscaledDt) {
    for (auto& b : background_) {
        b.elapsed += unscaledDt;
        // With 2 seconds to prepare and 0.5 elapsed, prepared is 0.25 and progress 0.225. With 0
        // seconds, progress reaches 0.9 at the first frame end after the request.
        float prepared = backgroundLoadSeconds_ > 0.0f ? b.elapsed / backgroundLoadSeconds_ : 1.0f;
        b.op->progress = std::min(0.9f, 0.9f * prepared);
    }
    if (pending_) {
        // Cleared before the switch, so a request made during it is kept for the next frame end.
        pending_ = false;
        switchTo(pendingFile_, pendingName_);
    }
    // Ready loads are activated in the order they were requested, each replacing the scene before
    // it, so the last one that succeeds stays.
    for (size_t i = 0; i < background_.size(); ++i) {
        // A copy, because the erase below destroys the element while its file, name and operation
        // are still needed.
        Background b = background_[i];
        if (b.op->progress < 0.9f || !b.op->allowSceneActivation) continue;
        background_.erase(background_.begin() + static_cast<long>(i));
        // Makes up for the erase, which moved the next entry into this slot. At index 0 the
        // unsigned value wraps around and the loop's increment brings it back to 0.
        --i;
        if (switchTo(b.file, b.name)) {
            b.op->progress = 1.0f;
            b.op->isDone = true;
        } else {
            b.op->failed = true;
            b.op->isDone = true;
        }
    }
}

std::vector<SceneProblem> SceneManager::checkAll(const std::filesystem::path& contentDir) {
    std::vector<SceneProblem> all;
    std::filesystem::path scenes = contentDir / "scenes";
    std::error_code ec;
    if (!std::filesystem::is_directory(scenes, ec)) {
        all.push_back({scenes.string(), "", "no scenes folder"});
        return all;
    }
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::directory_iterator(scenes, ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    // Directory order is unspecified; sorting keeps the report in the same order from run to run.
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
        auto p = SceneLoader::check(f, contentDir);
        all.insert(all.end(), p.begin(), p.end());
    }
    // The build list must name scenes that exist.
    const std::string listFile = (contentDir / "build_list.json").string();
    Json list;
    std::string error;
    if (!readJsonFile(contentDir / "build_list.json", list, error)) {
        // Drops the file path and the two characters after it, as the problem already carries the
        // file. This relies on the message starting that way: substr throws if the message is
        // shorter than the part cut off.
        all.push_back({listFile, "", error.substr(listFile.size() + 2)});
    } else if (!list.is_array() || list.empty()) {
        all.push_back({listFile, "", "must be a non-empty array of scene names"});
    } else {
        for (auto& n : list) {
            std::string shown = n.dump();
            // 77 characters plus the dots keep a long entry at 80.
            if (shown.size() > 80) shown = shown.substr(0, 77) + "...";
            // Must come before the lookup, since get throws on an entry that isn't a string.
            if (!n.is_string()) {
                all.push_back({listFile, "", "names a scene that does not exist: " + shown});
            } else if (!fileExists(scenes / (n.get<std::string>() + ".json"), error)) {
                all.push_back({listFile, "", error.empty() ? "names a scene that does not exist: " + shown
                                                           : "cannot use the scene name " + shown + ": " + error});
            }
        }
    }
    return all;
}

}  // namespace sky
