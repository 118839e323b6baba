/*
 * Turns a JSON scene file into live objects of a world, or into a list of problems with nothing
 * left behind. Data goes through four passes in a fixed order: templates are expanded in the JSON
 * tree, its structure is checked, objects and components are built from it, and component fields
 * are applied last. Each pass relies on the one before, so building indexes the JSON without
 * testing it again. Problems collect in one capped list, and any new entry after the check or
 * after the fields fails the load. The counters for objects, bytes and problems start afresh with
 * each build.
 */
#include "engine/scene_loader.h"

#include <nlohmann/json.hpp>
#include <set>

#include "engine/data_file.h"
#include "engine/world.h"

namespace sky {
namespace {

// The keys an object may hold after expansion. checkStructure reports any other key, so a new key
// read in buildObject has to be added here as well.
constexpr std::string_view kObjectKeys[] = {"name",     "tag",   "active",     "position", "rotation",
                                            "scale",    "components", "children", "template"};
bool isObjectKey(std::string_view key) {
    return std::find(std::begin(kObjectKeys), std::end(kObjectKeys), key) != std::end(kObjectKeys);
}
// A use in the scene itself is at depth 0, and a use is refused once its depth is above this.
// Depths 0 to 16 pass, so a chain may be 17 uses long.
constexpr int kMaxTemplateDepth = 16;
// This also bounds the recursion of checkStructure and buildObject, which carry no depth count of
// their own.
constexpr int kMaxChildDepth = 64;           // objects inside objects; real scenes use a handful
constexpr size_t kMaxSceneObjects = 200000;  // after templates are expanded
// What the copies made by template uses may cost in memory, counted at each use: the
// largest shipped scene expands to well under 1 MiB.
constexpr size_t kMaxExpandedBytes = size_t{32} << 20;
constexpr size_t kMaxNameBytes = 256;      // object names, tags and template names
constexpr size_t kMaxListedProblems = 50;  // per file; then one line says how many more
constexpr size_t kShownBytes = 80;         // of a value quoted in a message
constexpr size_t kMaxPathBytes = 300;      // of an object path in a message
constexpr size_t kMaxMessageBytes = 400;

// `text` cut to at most `limit` bytes on a character boundary, with "..." when cut.
std::string cut(std::string_view text, size_t limit) {
    if (text.size() <= limit) return std::string(text);
    // `text[end]` is the first byte to be dropped. If it continues a UTF-8 character, the cut
    // moves back to where that character starts. With limit 80 and a two-byte character at bytes
    // 79 and 80, `end` falls to 79 and the whole character goes. The suffix with the full size
    // comes on top of the limit.
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end)) + "... (" + std::to_string(text.size()) + " bytes)";
}
// A value quoted in a message: names and keys may be huge.
std::string shown(std::string_view value) { return cut(value, kShownBytes); }

// An object's name for the paths in messages.
std::string pathName(const Json& node) {
    // Runs before checkStructure has seen the node, so it has to cope with a node that is no
    // object or has no usable name.
    if (!node.is_object()) return "?";
    const auto it = node.find("name");
    return it != node.end() && it->is_string() ? cut(it->get_ref<const std::string&>(), kShownBytes) : "?";
}

// About what a JSON value holds in memory: each value, each object entry and its key, and
// the characters of its strings.
size_t jsonBytes(const Json& j) {
    size_t n = sizeof(Json);
    if (j.is_string()) {
        n += j.get_ref<const std::string&>().size();
    } else if (j.is_object()) {
        // The 64 is a flat allowance for each entry. {"a": 1} counts as two values plus 64 plus 1
        // for the key.
        for (auto it = j.begin(); it != j.end(); ++it) n += 64 + it.key().size() + jsonBytes(it.value());
    } else if (j.is_array()) {
        for (const Json& e : j) n += jsonBytes(e);
    }
    return n;
}

// Every number of an array must fit a float: 1e39 would otherwise be infinity.
bool isFloatArray(const Json& j) {
    // Looks at the elements only. Callers test the shape with isNumberArray first, so a wrong
    // shape and a number out of range get different messages.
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
    // `out` starts as the template, so whatever the instance leaves out keeps the template's
    // value.
    for (auto it = over.begin(); it != over.end(); ++it) {
        const std::string& key = it.key();
        // The use has been resolved by the time of the merge, so the name of the template must not
        // come back into the result.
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
                            // The merge goes one level deep: each field the instance gives
                            // replaces the template's value whole, even when that value is an
                            // array or object.
                            for (auto f = c.begin(); f != c.end(); ++f) list[i][f.key()] = std::move(f.value());
                            // A template component takes one instance entry at most. With two
                            // components of one type in the template and two in the instance, the
                            // first pair up and then the second.
                            used[i] = merged = true;
                            break;
                        }
                // Entries that match nothing are added to the template's. One without a type lands
                // here too and is reported later by checkStructure.
                if (!merged) list.push_back(std::move(c));
            }
        } else if (key == "children" && out.contains("children") && out["children"].is_array() &&
                   it->is_array()) {
            Json& list = out["children"];
            std::vector<bool> used(list.size(), false);
            for (Json& c : *it) {
                bool merged = false;
                // A child that uses a template itself is never merged by name. It is appended as
                // it stands, and expand resolves its template when it walks the children.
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
            // Plain keys such as position are replaced whole. So are components or children when
            // either side is not an array, which leaves a wrong type in place for checkStructure
            // to report.
            out[key] = std::move(*it);
        }
    }
    return out;
}

class LoadContext : public FieldContext {
public:
    // `roots` is kept by reference, so the caller's vector must outlive the context.
    LoadContext(World& world, Scene& scene, const std::vector<GameObject*>& roots,
                std::filesystem::path content, std::function<void(const std::string&)> report)
        : world_(world), roots_(roots), content_(std::move(content)), report_(std::move(report)) {}

    // Walks the path one name at a time, from the scene's roots down through children. For "A/B"
    // it needs exactly one root named A and exactly one child of it named B. None or several at
    // any step is an error and gives null. Siblings may share a name as long as no reference goes
    // through it. Only this scene's roots are searched, not the world's other objects.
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
            // An empty part, as in "A//B" or "A/", matches nothing, because checkStructure refuses
            // empty names.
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
    // The prefix names the component and field being applied. The object's path is added by the
    // callback, so setPrefix has to be called before each field.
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

// Past the cap a problem is only counted. Code that asks whether anything went wrong has to look
// at the list and `unlistedProblems_` together.
void SceneLoader::problem(const std::string& path, const std::string& message) {
    if (listedProblems_ >= kMaxListedProblems) {
        ++unlistedProblems_;
        return;
    }
    ++listedProblems_;
    problems_->push_back({fileLabel_, cut(path, kMaxPathBytes), cut(message, kMaxMessageBytes)});
}

bool SceneLoader::parseFile(const std::filesystem::path& file, Json& out,
                            std::vector<SceneProblem>& problems) {
    std::string text, error;
    if (!readDataFile(file, text, error)) {
        // Counts on the reason starting with the file's path and two separator characters. They
        // are cut off because the problem carries the file in a field of its own.
        problems.push_back({file.string(), "", error.substr(file.string().size() + 2)});
        return false;
    }
    if (!parseJson(text, out, error)) {
        problems.push_back({file.string(), "", error});
        return false;
    }
    return true;
}

// The scene's own templates come first, so one of them hides a file of the same name. Null means
// there is no such template, and expand words the message.
const Json* SceneLoader::findTemplate(const std::string& name) {
    if (localTemplates_.is_object() && localTemplates_.contains(name)) return &localTemplates_[name];
    for (auto& [n, j] : loadedTemplates_)
        if (n == name) return &j;
    // A slash inside the name is allowed and reaches a subfolder of templates. A name refused here
    // ends up reported as unknown, just like a missing file.
    bool safe = !name.empty() && name.find("..") == std::string::npos && name[0] != '/';
    if (!safe) return nullptr;
    std::filesystem::path file = contentDir_ / "templates" / (name + ".json");
    std::string lookUpError;
    if (!fileExists(file, lookUpError)) return nullptr;
    std::vector<SceneProblem> parseProblems;
    Json j;
    if (!parseFile(file, j, parseProblems)) {
        for (auto& p : parseProblems) problems_->push_back(p);
        // An unreadable template is kept as an empty object, so its problem is listed once and
        // later uses find it in the cache instead of parsing the file again.
        j = Json::object();
    }
    loadedTemplates_.emplace_back(name, std::move(j));
    return &loadedTemplates_.back().second;
}

// False once template copies would cost more memory than any real scene's, said once.
bool SceneLoader::countBytes(size_t n, const std::string& path) {
    // Taken before adding, so that only the call that crosses the limit reports it. At 30 MiB a
    // copy of 3 MiB is reported and refused; the next call finds the total already above 32 MiB
    // and is refused silently.
    const bool within = expandedBytes_ <= kMaxExpandedBytes;
    expandedBytes_ += n;
    if (expandedBytes_ <= kMaxExpandedBytes) return true;
    if (within)
        problem(path, "the scene's templates expand to more than " + std::to_string(kMaxExpandedBytes >> 20) +
                          " MiB (each use copies its template)");
    return false;
}

// False once the scene holds more objects than any real one, said once.
bool SceneLoader::countObjects(size_t n, const std::string& path) {
    const bool within = expandedObjects_ <= kMaxSceneObjects;
    // Added even when refused, so the total stays above the limit and the calls after it fail too,
    // until expandedTemplate puts the count back. The 200000th object passes and the next one does
    // not.
    expandedObjects_ += n;
    if (expandedObjects_ <= kMaxSceneObjects) return true;
    if (within)
        problem(path, "the scene holds more than " + std::to_string(kMaxSceneObjects) +
                          " objects once its templates are expanded");
    return false;
}

// Resolves the node's own template first and then walks its children, so children that came from
// the template or were changed by the merge are covered too. `depth` counts templates inside
// templates and is passed to children unchanged; nesting of children is counted apart in
// `childDepth_`.
void SceneLoader::expand(Json& node, const std::string& path, int depth) {
    if (!node.is_object()) return;
    if (!countObjects(1, path)) {
        // An emptied node has no children left to walk, so the expansion stops growing. The load
        // fails anyway through the problem already reported.
        node = Json::object();
        return;
    }
    if (node.contains("template")) {
        const Json& t = node["template"];
        const ExpandedTemplate* base = nullptr;
        if (!t.is_string()) {
            problem(path, "template must be a template name");
        } else if (t.get_ref<const std::string&>().size() > kMaxNameBytes) {
            problem(path, "unknown template '" + shown(t.get_ref<const std::string&>()) +
                              "': a template name is at most " + std::to_string(kMaxNameBytes) + " bytes");
        } else if (depth > kMaxTemplateDepth ||
                   std::find(templateStack_.begin(), templateStack_.end(), t.get<std::string>()) !=
                       templateStack_.end()) {
            problem(path, "template '" + shown(t.get_ref<const std::string&>()) + "' uses itself");
        } else if ((base = expandedTemplate(t.get<std::string>(), path, depth))) {
            // A template used again still adds its objects: a scene cannot grow past the
            // limit by reusing one.
            // Its bytes too, before the copy is made.
            if (!base->json.is_object())
                problem(path, "template '" + shown(t.get_ref<const std::string&>()) + "' is not an object");
            else if (countObjects(base->objects, path) && countBytes(base->bytes, path))
                node = merge(base->json, std::move(node));
        } else {
            problem(path, "unknown template '" + shown(t.get_ref<const std::string&>()) + "'");
        }
        // After a merge the key is gone already. This is for the failed uses: a node kept in a
        // template's expansion is walked again where that template is used, and would otherwise
        // try the same name again.
        node.erase("template");
    }
    if (node.contains("children") && node["children"].is_array() && !node["children"].empty()) {
        if (childDepth_ >= kMaxChildDepth) {
            problem(path, "children are nested more than " + std::to_string(kMaxChildDepth) + " levels deep");
            // Taken out so that the later recursive passes cannot go deeper than the limit either.
            node.erase("children");
            return;
        }
        ++childDepth_;
        // Children copied from a template were expanded before, but the second walk tests their
        // nesting at the place of use, which may be deeper than where the template was worked out.
        for (auto& child : node["children"]) expand(child, path + "/" + pathName(child), depth);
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
    // Once the list is full only the unlisted count still moves, so the sum is needed to notice
    // every new problem.
    const size_t problemsBefore = problems_->size() + unlistedProblems_;
    const size_t objectsBefore = expandedObjects_;
    const size_t bytesBefore = expandedBytes_;
    // The name is on the stack only while its body is expanded. A using B using A is caught at the
    // second A, while two siblings may both use B.
    templateStack_.push_back(name);
    // Copied before expanding, since that changes the JSON in place and may load more templates
    // into the container `base` can point into.
    Json expanded = *base;
    expand(expanded, path, depth + 1);
    templateStack_.pop_back();
    // Its objects are counted where it is used, not where it was worked out.
    const size_t objects = expandedObjects_ - objectsBefore;
    expandedObjects_ = objectsBefore;
    expandedBytes_ = bytesBefore;
    // Measured on the finished JSON, nested copies included, which is why the bytes counted on the
    // way could be put back.
    const size_t bytes = jsonBytes(expanded);
    if (problems_->size() + unlistedProblems_ != problemsBefore) {
        // There is one scratch slot, and the next template with problems overwrites it. The caller
        // has to copy from the returned pointer before it expands anything else.
        scratchTemplate_ = {name, depth, std::move(expanded), objects, bytes};
        return &scratchTemplate_;
    }
    expandedTemplates_.push_back({name, depth, std::move(expanded), objects, bytes});
    return &expandedTemplates_.back();
}

// Runs on the expanded tree, so a name or type may come from the template. It reports everything
// it finds instead of stopping at the first, and what it lets through is what buildObject takes
// for granted.
void SceneLoader::checkStructure(const Json& node, const std::string& path) {
    if (!node.is_object()) {
        problem(path, "an object must be a JSON object");
        return;
    }
    for (auto it = node.begin(); it != node.end(); ++it)
        if (!isObjectKey(it.key())) problem(path, "unknown key '" + shown(it.key()) + "'");
    if (!node.contains("name") || !node["name"].is_string() || node["name"].get<std::string>().empty())
        problem(path, "an object needs a non-empty name");
    else if (node["name"].get_ref<const std::string&>().size() > kMaxNameBytes)
        problem(path, "an object name is longer than " + std::to_string(kMaxNameBytes) + " bytes");
    else if (node["name"].get<std::string>().find('/') != std::string::npos)
        problem(path, "an object name may not contain '/'");
    if (node.contains("tag") && !node["tag"].is_string()) problem(path, "tag must be a string");
    else if (node.contains("tag") && node["tag"].get_ref<const std::string&>().size() > kMaxNameBytes)
        problem(path, "a tag is longer than " + std::to_string(kMaxNameBytes) + " bytes");
    if (node.contains("active") && !node["active"].is_boolean()) problem(path, "active must be true or false");
    if (node.contains("position") && !isNumberArray(node["position"], 3))
        problem(path, "position must be an array of 3 numbers");
    else if (node.contains("position") && !isFloatArray(node["position"]))
        problem(path, "position holds a number too large for a float");
    if (node.contains("scale") && !isNumberArray(node["scale"], 3))
        problem(path, "scale must be an array of 3 numbers");
    else if (node.contains("scale") && !isFloatArray(node["scale"]))
        problem(path, "scale holds a number too large for a float");
    // Four zeros have no length to divide by, and buildObject normalizes the quaternion, so that
    // case is refused below.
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
                    problem(path, "unknown component type '" + shown(c["type"].get_ref<const std::string&>()) + "'");
                else if (c.contains("enabled") && !c["enabled"].is_boolean())
                    problem(path, c["type"].get<std::string>() + ": enabled must be true or false");
            }
    }
    // Two children of the same name are no problem here; only a reference that passes through them
    // is.
    if (node.contains("children")) {
        if (!node["children"].is_array()) problem(path, "children must be an array");
        else
            for (auto& child : node["children"]) checkStructure(child, path + "/" + pathName(child));
    }
}

// Needs a node that passed checkStructure. It writes the members directly, parent before children,
// and leaves the component fields in `fields_` for buildFile to apply.
GameObject* SceneLoader::buildObject(const Json& node, GameObject* parent, const std::string& path,
                                     Scene& scene) {
    auto owned = std::make_unique<GameObject>(world_, node["name"].get<std::string>());
    GameObject* object = owned.get();
    // Stays set until the whole scene has been built and its fields applied.
    object->loading_ = true;
    object->scene_ = &scene;
    world_.objects_.push_back(std::move(owned));
    world_.registerObject(*object);
    // Every object is noted, children too, so that a failed load can take back all of them and not
    // just the roots.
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
        // The file gives x, y, z, w while the constructor takes w first. The quaternion need not
        // have unit length: [0, 1, 0, 1] becomes about (0, 0.707, 0, 0.707), a quarter turn about
        // y.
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
            // Keeps a pointer into the expanded JSON, so that tree must neither move nor change
            // until the fields are applied.
            fields_.push_back({raw, &c, path});
        }
    if (node.contains("children"))
        for (const Json& child : node["children"])
            buildObject(child, object, path + "/" + child["name"].get<std::string>(), scene);
    return object;
}

bool SceneLoader::build(const std::filesystem::path& file, Scene& scene,
                        std::vector<SceneProblem>& problems) {
    listedProblems_ = unlistedProblems_ = 0;
    expandedObjects_ = expandedBytes_ = 0;
    const bool built = buildFile(file, scene, problems);
    // Added straight to the list, because problem() would only count this line as one more
    // unlisted.
    if (unlistedProblems_ > 0)
        problems.push_back({fileLabel_, "", "and " + std::to_string(unlistedProblems_) + " more problems"});
    return built;
}

bool SceneLoader::buildFile(const std::filesystem::path& file, Scene& scene, std::vector<SceneProblem>& problems) {
    problems_ = &problems;
    // The caller's list may already hold problems of other files, so failure is judged by growth
    // past this size.
    const size_t firstProblem = problems.size();
    std::error_code ec;
    auto rel = std::filesystem::relative(file, contentDir_.parent_path(), ec);
    // With content in /g/data, the file /g/data/scenes/a.json is shown as data/scenes/a.json. A
    // file outside that parent folder keeps the path it was given.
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
    // Must live until `fields_` is cleared, since the entries there point into it.
    auto expanded = std::make_unique<Json>(std::move(doc["objects"]));
    for (Json& node : *expanded) expand(node, pathName(node), 0);
    for (const Json& node : *expanded) checkStructure(node, pathName(node));
    // The last exit before the world is touched, so there is nothing to undo. Both passes above
    // have run over all objects by now, so one load reports their problems together.
    if (problems.size() > firstProblem) return false;

    std::vector<GameObject*> roots;
    for (const Json& node : *expanded)
        roots.push_back(buildObject(node, nullptr, node["name"].get<std::string>(), scene));

    // Fields last, so that references may point anywhere in the scene.
    LoadContext ctx(world_, scene, roots, contentDir_, [this](const std::string& m) { problem(currentPath_, m); });
    for (auto& pf : fields_) {
        // The callback above reads this when an error is raised, so it has to be set before any
        // field of the component is applied.
        currentPath_ = pf.path;
        const std::string& typeName = pf.component->type_->name;
        for (auto it = pf.fields->begin(); it != pf.fields->end(); ++it) {
            // buildObject has used these two already; they are no fields of the component.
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
        // Emptied before the world collects, so the loader keeps no pointers to the objects given
        // up. `scene.roots` has not been changed at this point.
        built_.clear();
        world_.collectGarbage();
        return false;
    }
    // Cleared for all objects together, after the last field has been applied without a problem.
    for (GameObject* o : built_) o->loading_ = false;
    built_.clear();
    scene.roots.insert(scene.roots.end(), roots.begin(), roots.end());
    return true;
}

// Does a full build in a throwaway world, so field values and references are checked as well as
// structure.
std::vector<SceneProblem> SceneLoader::check(const std::filesystem::path& file,
                                             const std::filesystem::path& contentDir) {
    // Remembered because making the scratch world may change which one is current. The inner block
    // ends the loader, scene and scratch world before the previous world is made current again.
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
