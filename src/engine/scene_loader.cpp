#include "engine/scene_loader.h"

#include <nlohmann/json.hpp>
#include <set>

#include "engine/data_file.h"
#include "engine/world.h"

namespace sky {
namespace {

constexpr std::string_view kObjectKeys[] = {"name",     "tag",   "active",     "position", "rotation",
                                            "scale",    "components", "children", "template"};
bool isObjectKey(std::string_view key) {
    return std::find(std::begin(kObjectKeys), std::end(kObjectKeys), key) != std::end(kObjectKeys);
}
constexpr int kMaxTemplateDepth = 16;
constexpr int kMaxChildDepth = 64;           // objects inside objects; real scenes use a handful
constexpr size_t kMaxSceneObjects = 200000;  // after templates are expanded

// Every number of an array must fit a float: 1e39 would otherwise be infinity.
bool isFloatArray(const Json& j) {
    float f;
    for (auto& e : j)
        if (!jsonFloat(e, f)) return false;
    return true;
}

bool isNumberArray(const Json& j, size_t n) {
    if (!j.is_array() || j.size() != n) return false;
    for (auto& e : j)
        if (!e.is_number()) return false;
    return true;
}

// Template values first, then the instance's on top; components merge by type and
// children by name, so an instance can change one field deep inside its template. Takes
// both by value and moves the instance's values in: nothing is copied twice.
Json merge(Json out, Json over) {
    for (auto it = over.begin(); it != over.end(); ++it) {
        const std::string& key = it.key();
        if (key == "template") continue;
        if (key == "components" && out.contains("components") && out["components"].is_array() &&
            it->is_array()) {
            Json& list = out["components"];
            std::vector<bool> used(list.size(), false);
            for (Json& c : *it) {
                bool merged = false;
                if (c.is_object() && c.contains("type"))
                    for (size_t i = 0; i < list.size(); ++i)
                        if (!used[i] && list[i].is_object() && list[i].value("type", Json()) == c["type"]) {
                            for (auto f = c.begin(); f != c.end(); ++f) list[i][f.key()] = std::move(f.value());
                            used[i] = merged = true;
                            break;
                        }
                if (!merged) list.push_back(std::move(c));
            }
        } else if (key == "children" && out.contains("children") && out["children"].is_array() &&
                   it->is_array()) {
            Json& list = out["children"];
            std::vector<bool> used(list.size(), false);
            for (Json& c : *it) {
                bool merged = false;
                if (c.is_object() && c.contains("name") && !c.contains("template"))
                    for (size_t i = 0; i < list.size(); ++i)
                        if (!used[i] && list[i].is_object() && list[i].value("name", Json()) == c["name"]) {
                            list[i] = merge(std::move(list[i]), std::move(c));
                            used[i] = merged = true;
                            break;
                        }
                if (!merged) list.push_back(std::move(c));
            }
        } else {
            out[key] = std::move(*it);
        }
    }
    return out;
}

class LoadContext : public FieldContext {
public:
    LoadContext(World& world, Scene& scene, const std::vector<GameObject*>& roots,
                std::filesystem::path content, std::function<void(const std::string&)> report)
        : world_(world), roots_(roots), content_(std::move(content)), report_(std::move(report)) {}

    GameObject* resolve(const std::string& path) override {
        if (path.empty()) {
            error("empty object path");
            return nullptr;
        }
        const std::vector<GameObject*>* level = &roots_;
        std::vector<GameObject*> kids;
        GameObject* found = nullptr;
        size_t start = 0;
        for (;;) {
            size_t slash = path.find('/', start);
            std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            GameObject* match = nullptr;
            int count = 0;
            for (GameObject* o : *level)
                if (o->name() == part) {
                    if (!match) match = o;
                    ++count;
                }
            if (count == 0) {
                error("reference '" + path + "' names no object");
                return nullptr;
            }
            if (count > 1) {
                error("reference '" + path + "' is ambiguous: " + std::to_string(count) +
                      " objects are named '" + part + "' there");
                return nullptr;
            }
            found = match;
            if (slash == std::string::npos) break;
            start = slash + 1;
            kids.clear();
            for (Transform* t : found->transform().children()) kids.push_back(&t->gameObject());
            level = &kids;
        }
        return found;
    }
    void error(const std::string& message) override { report_(prefix_ + message); }
    std::string contentPath(const std::string& relative) const override {
        return (content_ / relative).string();
    }
    void setPrefix(std::string p) { prefix_ = std::move(p); }

private:
    World& world_;
    const std::vector<GameObject*>& roots_;
    std::filesystem::path content_;
    std::function<void(const std::string&)> report_;
    std::string prefix_;
};

}  // namespace

std::string SceneProblem::text() const {
    return objectPath.empty() ? file + ": " + message : file + ": " + objectPath + ": " + message;
}

SceneLoader::SceneLoader(World& world, std::filesystem::path contentDir)
    : world_(world), contentDir_(std::move(contentDir)) {}

void SceneLoader::problem(const std::string& path, const std::string& message) {
    problems_->push_back({fileLabel_, path, message});
}

bool SceneLoader::parseFile(const std::filesystem::path& file, Json& out,
                            std::vector<SceneProblem>& problems) {
    std::string text, error;
    if (!readDataFile(file, text, error)) {
        problems.push_back({file.string(), "", error.substr(file.string().size() + 2)});
        return false;
    }
    if (!parseJson(text, out, error)) {
        problems.push_back({file.string(), "", error});
        return false;
    }
    return true;
}

const Json* SceneLoader::findTemplate(const std::string& name) {
    if (localTemplates_.is_object() && localTemplates_.contains(name)) return &localTemplates_[name];
    for (auto& [n, j] : loadedTemplates_)
        if (n == name) return &j;
    bool safe = !name.empty() && name.find("..") == std::string::npos && name[0] != '/';
    if (!safe) return nullptr;
    std::filesystem::path file = contentDir_ / "templates" / (name + ".json");
    std::string lookUpError;
    if (!fileExists(file, lookUpError)) return nullptr;
    std::vector<SceneProblem> parseProblems;
    Json j;
    if (!parseFile(file, j, parseProblems)) {
        for (auto& p : parseProblems) problems_->push_back(p);
        j = Json::object();
    }
    loadedTemplates_.emplace_back(name, std::move(j));
    return &loadedTemplates_.back().second;
}

// False once the scene holds more objects than any real one, said once.
bool SceneLoader::countObjects(size_t n, const std::string& path) {
    const bool within = expandedObjects_ <= kMaxSceneObjects;
    expandedObjects_ += n;
    if (expandedObjects_ <= kMaxSceneObjects) return true;
    if (within)
        problem(path, "the scene holds more than " + std::to_string(kMaxSceneObjects) +
                          " objects once its templates are expanded");
    return false;
}

void SceneLoader::expand(Json& node, const std::string& path, int depth) {
    if (!node.is_object()) return;
    if (!countObjects(1, path)) {
        node = Json::object();
        return;
    }
    if (node.contains("template")) {
        const Json& t = node["template"];
        const ExpandedTemplate* base = nullptr;
        if (!t.is_string()) {
            problem(path, "template must be a template name");
        } else if (depth > kMaxTemplateDepth ||
                   std::find(templateStack_.begin(), templateStack_.end(), t.get<std::string>()) !=
                       templateStack_.end()) {
            problem(path, "template '" + t.get<std::string>() + "' uses itself");
        } else if ((base = expandedTemplate(t.get<std::string>(), path, depth))) {
            // A template used again still adds its objects: a scene cannot grow past the
            // limit by reusing one.
            if (!base->json.is_object()) problem(path, "template '" + t.get<std::string>() + "' is not an object");
            else if (countObjects(base->objects, path)) node = merge(base->json, std::move(node));
        } else {
            problem(path, "unknown template '" + t.get<std::string>() + "'");
        }
        node.erase("template");
    }
    if (node.contains("children") && node["children"].is_array() && !node["children"].empty()) {
        if (childDepth_ >= kMaxChildDepth) {
            problem(path, "children are nested more than " + std::to_string(kMaxChildDepth) + " levels deep");
            node.erase("children");
            return;
        }
        ++childDepth_;
        for (auto& child : node["children"]) {
            std::string name = child.is_object() && child.contains("name") && child["name"].is_string()
                                   ? child["name"].get<std::string>() : "?";
            expand(child, path + "/" + name, depth);
        }
        --childDepth_;
    }
}

// A template with its own templates expanded, worked out once per load when that raised no
// problem (a template with problems is expanded again for each use, so that each reports).
const SceneLoader::ExpandedTemplate* SceneLoader::expandedTemplate(const std::string& name, const std::string& path,
                                                                    int depth) {
    // Worked out at this depth or deeper, it met every limit that applies here.
    for (auto& e : expandedTemplates_)
        if (e.name == name && e.depth >= depth) return &e;
    const Json* base = findTemplate(name);
    if (!base) return nullptr;
    const size_t problemsBefore = problems_->size();
    const size_t objectsBefore = expandedObjects_;
    templateStack_.push_back(name);
    Json expanded = *base;
    expand(expanded, path, depth + 1);
    templateStack_.pop_back();
    // Its objects are counted where it is used, not where it was worked out.
    const size_t objects = expandedObjects_ - objectsBefore;
    expandedObjects_ = objectsBefore;
    if (problems_->size() != problemsBefore) {
        scratchTemplate_ = {name, depth, std::move(expanded), objects};
        return &scratchTemplate_;
    }
    expandedTemplates_.push_back({name, depth, std::move(expanded), objects});
    return &expandedTemplates_.back();
}

void SceneLoader::checkStructure(const Json& node, const std::string& path) {
    if (!node.is_object()) {
        problem(path, "an object must be a JSON object");
        return;
    }
    for (auto it = node.begin(); it != node.end(); ++it)
        if (!isObjectKey(it.key())) problem(path, "unknown key '" + it.key() + "'");
    if (!node.contains("name") || !node["name"].is_string() || node["name"].get<std::string>().empty())
        problem(path, "an object needs a non-empty name");
    else if (node["name"].get<std::string>().find('/') != std::string::npos)
        problem(path, "an object name may not contain '/'");
    if (node.contains("tag") && !node["tag"].is_string()) problem(path, "tag must be a string");
    if (node.contains("active") && !node["active"].is_boolean()) problem(path, "active must be true or false");
    if (node.contains("position") && !isNumberArray(node["position"], 3))
        problem(path, "position must be an array of 3 numbers");
    else if (node.contains("position") && !isFloatArray(node["position"]))
        problem(path, "position holds a number too large for a float");
    if (node.contains("scale") && !isNumberArray(node["scale"], 3))
        problem(path, "scale must be an array of 3 numbers");
    else if (node.contains("scale") && !isFloatArray(node["scale"]))
        problem(path, "scale holds a number too large for a float");
    if (node.contains("rotation") && !isNumberArray(node["rotation"], 3) && !isNumberArray(node["rotation"], 4))
        problem(path, "rotation must be 3 Euler angles in degrees or a quaternion [x, y, z, w]");
    else if (node.contains("rotation") && !isFloatArray(node["rotation"]))
        problem(path, "rotation holds a number too large for a float");
    else if (node.contains("rotation") && node["rotation"].size() == 4 && node["rotation"][0] == 0 &&
             node["rotation"][1] == 0 && node["rotation"][2] == 0 && node["rotation"][3] == 0)
        problem(path, "a rotation quaternion may not be all zeros");
    if (node.contains("components")) {
        if (!node["components"].is_array()) problem(path, "components must be an array");
        else
            for (auto& c : node["components"]) {
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                    problem(path, "a component needs a type");
                else if (const TypeInfo* type = TypeRegistry::global().find(c["type"].get_ref<const std::string&>());
                         !type || !type->create)
                    problem(path, "unknown component type '" + c["type"].get<std::string>() + "'");
                else if (c.contains("enabled") && !c["enabled"].is_boolean())
                    problem(path, c["type"].get<std::string>() + ": enabled must be true or false");
            }
    }
    if (node.contains("children")) {
        if (!node["children"].is_array()) problem(path, "children must be an array");
        else
            for (auto& child : node["children"]) {
                std::string name = child.is_object() && child.contains("name") && child["name"].is_string()
                                       ? child["name"].get<std::string>() : "?";
                checkStructure(child, path + "/" + name);
            }
    }
}

GameObject* SceneLoader::buildObject(const Json& node, GameObject* parent, const std::string& path,
                                     Scene& scene) {
    auto owned = std::make_unique<GameObject>(world_, node["name"].get<std::string>());
    GameObject* object = owned.get();
    object->loading_ = true;
    object->scene_ = &scene;
    world_.objects_.push_back(std::move(owned));
    world_.registerObject(*object);
    built_.push_back(object);
    if (parent) {
        object->transform_.parent_ = &parent->transform_;
        parent->transform_.children_.push_back(&object->transform_);
    }
    object->tag_ = node.value("tag", std::string("Untagged"));
    object->activeSelf_ = node.value("active", true);
    Transform& t = object->transform_;
    if (node.contains("position")) t.localPosition_ = Vec3(node["position"][0], node["position"][1], node["position"][2]);
    if (node.contains("scale")) t.localScale_ = Vec3(node["scale"][0], node["scale"][1], node["scale"][2]);
    if (node.contains("rotation")) {
        const Json& r = node["rotation"];
        t.localRotation_ = r.size() == 3 ? eulerDegrees(Vec3(r[0], r[1], r[2]))
                                         : glm::normalize(Quat(r[3].get<float>(), r[0].get<float>(),
                                                               r[1].get<float>(), r[2].get<float>()));
    }
    if (node.contains("components"))
        for (const Json& c : node["components"]) {
            const TypeInfo* type = TypeRegistry::global().find(c["type"].get<std::string>());
            auto component = type->create();
            component->type_ = type;
            component->enabled_ = c.value("enabled", true);
            Component* raw = component.get();
            raw->object_ = object;
            object->components_.push_back(std::move(component));
            world_.registerComponent(*raw);
            fields_.push_back({raw, &c, path});
        }
    if (node.contains("children"))
        for (const Json& child : node["children"])
            buildObject(child, object, path + "/" + child["name"].get<std::string>(), scene);
    return object;
}

bool SceneLoader::build(const std::filesystem::path& file, Scene& scene,
                        std::vector<SceneProblem>& problems) {
    problems_ = &problems;
    const size_t firstProblem = problems.size();
    std::error_code ec;
    auto rel = std::filesystem::relative(file, contentDir_.parent_path(), ec);
    fileLabel_ = ec || rel.empty() || rel.native().starts_with("..") ? file.string() : rel.string();
    Json doc;
    std::vector<SceneProblem> parseProblems;
    if (!parseFile(file, doc, parseProblems)) {
        for (auto& p : parseProblems) problems.push_back({fileLabel_, "", p.message});
        return false;
    }
    if (!doc.is_object()) {
        problem("", "a scene file must be a JSON object with an \"objects\" array");
        return false;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "objects" && it.key() != "templates" && it.key() != "comment")
            problem("", "unknown key '" + it.key() + "'");
    localTemplates_ = doc.value("templates", Json::object());
    if (!localTemplates_.is_object()) {
        problem("", "templates must be an object of named templates");
        localTemplates_ = Json::object();
    }
    if (!doc.contains("objects") || !doc["objects"].is_array()) {
        problem("", "a scene file needs an \"objects\" array");
        return false;
    }
    auto expanded = std::make_unique<Json>(std::move(doc["objects"]));
    for (Json& node : *expanded) {
        std::string name = node.is_object() && node.contains("name") && node["name"].is_string()
                               ? node["name"].get<std::string>() : "?";
        expand(node, name, 0);
    }
    for (const Json& node : *expanded) {
        std::string name = node.is_object() && node.contains("name") && node["name"].is_string()
                               ? node["name"].get<std::string>() : "?";
        checkStructure(node, name);
    }
    if (problems.size() > firstProblem) return false;

    std::vector<GameObject*> roots;
    for (const Json& node : *expanded)
        roots.push_back(buildObject(node, nullptr, node["name"].get<std::string>(), scene));

    // Fields last, so that references may point anywhere in the scene.
    LoadContext ctx(world_, scene, roots, contentDir_, [this](const std::string& m) {
        problems_->push_back({fileLabel_, currentPath_, m});
    });
    for (auto& pf : fields_) {
        currentPath_ = pf.path;
        const std::string& typeName = pf.component->type_->name;
        for (auto it = pf.fields->begin(); it != pf.fields->end(); ++it) {
            if (it.key() == "type" || it.key() == "enabled") continue;
            ctx.setPrefix(typeName + "." + it.key() + ": ");
            const FieldInfo* f = pf.component->type_->field(it.key());
            if (!f) {
                ctx.error("unknown field");
                continue;
            }
            f->apply(*pf.component, it.value(), ctx);
        }
    }
    fields_.clear();
    if (problems.size() > firstProblem) {
        // Nothing ran yet: take the objects back without hooks.
        for (GameObject* o : built_) {
            for (auto& c : o->components_) {
                c->removed_ = true;
                HandleTable::instance().release(c->handle_);
            }
            HandleTable::instance().release(o->handle_);
            o->dead_ = true;
            world_.deadObjects_.push_back(o);
        }
        built_.clear();
        world_.collectGarbage();
        return false;
    }
    for (GameObject* o : built_) o->loading_ = false;
    built_.clear();
    scene.roots.insert(scene.roots.end(), roots.begin(), roots.end());
    return true;
}

std::vector<SceneProblem> SceneLoader::check(const std::filesystem::path& file,
                                             const std::filesystem::path& contentDir) {
    World* previous = World::current();
    std::vector<SceneProblem> problems;
    {
        WorldSettings s;
        s.contentDir = contentDir;
        World scratch(s);
        Scene scene;
        SceneLoader loader(scratch, contentDir);
        loader.build(file, scene, problems);
    }
    if (previous) previous->makeCurrent();
    return problems;
}

}  // namespace sky
