// Scene files: templates with overrides, references, and a clear message with file and
// object path for each kind of broken file.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/physics/physics_components.h"
#include "engine/scene_loader.h"
#include "engine/scene_manager.h"
#include "engine/ui/ui_system.h"
#include "engine/audio_source.h"
#include "engine/mesh_renderer.h"
#include "support/test_world.h"

namespace sky {
namespace {

// A content folder on disk for one test: the constructor makes it with its two subfolders and a
// build list, and the destructor deletes it with all that was written. Tests declare it before
// their TestWorld, so the world is destroyed first and never outlives its files.
struct ContentFolder {
    ContentFolder() : dir(test::freshTempDir("content")) {
        test::registerTestTypes();
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "templates");
        // Every test here calls its scene "main", the one name in this list. The file itself is
        // written later by the test, before anything loads it.
        write("build_list.json", R"(["main"])");
    }
    ~ContentFolder() { std::filesystem::remove_all(dir); }
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the loader opens the file. A second write to the same path replaces the first. Folders are
    // not made here: a path in a new subfolder would write nothing and say nothing.
    void write(const std::string& rel, const std::string& text) {
        std::ofstream(dir / rel) << text;
    }
    std::filesystem::path dir;
};

TEST(SceneFiles, TemplatesMergeComponentsAndChildren) {
    ContentFolder c;
    c.write("templates/Gate.json", R"({"name": "Gate", "tag": "Checkpoint",
        "components": [{"type": "BoxCollider", "isTrigger": true, "size": [8, 8, 2]},
                       {"type": "MeshRenderer"}],
        "children": [{"name": "Flag", "position": [0, 5, 0]}]})");
    // Two ways to build on Gate: A overrides the template file directly, while B goes through Big,
    // a template inside the scene that itself uses Gate. B's collider therefore passes three
    // stages: [8, 8, 2] and isTrigger from Gate, then size [20, 20, 2] from Big, then nothing more
    // from B.
    c.write("scenes/main.json", R"({
      "templates": {"Big": {"name": "Big", "template": "Gate",
                            "components": [{"type": "BoxCollider", "size": [20, 20, 2]}]}},
      "objects": [
        {"name": "A", "template": "Gate", "position": [1, 2, 3],
         "children": [{"name": "Flag", "position": [0, 9, 0]}, {"name": "Extra"}]},
        {"name": "B", "template": "Big", "tag": "Finish"}
      ]})");
    test::TestWorld w(c.dir);
    ASSERT_TRUE(w->scenes().loadScene("main"));
    GameObject* a = w->find("A");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->tag(), "Checkpoint");
    EXPECT_EQ(a->transform().position(), Vec3(1, 2, 3));
    EXPECT_TRUE(a->getComponent<MeshRenderer>());
    // Children merge by name: the scene's Flag lands on the template's Flag and Extra is added,
    // which makes two. Appending instead of merging would give three.
    ASSERT_EQ(a->transform().childCount(), 2);
    EXPECT_EQ(w->find("A/Flag")->transform().localPosition(), Vec3(0, 9, 0));
    EXPECT_TRUE(w->find("A/Extra"));
    GameObject* b = w->find("B");
    // The object's own tag wins over the one that Gate hands down through Big.
    EXPECT_EQ(b->tag(), "Finish");
    auto* box = b->getComponent<BoxCollider>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->size, Vec3(20, 20, 2));
    EXPECT_TRUE(box->isTrigger);  // kept from the template under the override
    // Components merge by type: Big's BoxCollider changes the one from Gate, and Gate's
    // MeshRenderer comes along untouched. A count of three would mean that the override was added
    // as a second collider.
    EXPECT_EQ(b->components().size(), 2u);
}

// A template is expanded once per load and reused: what one instance overrides, deep down
// or in a component, never reaches the next instance of the same template.
TEST(SceneFiles, EachInstanceStartsFromTheTemplateAsWritten) {
    ContentFolder c;
    // Gate has no tag of its own; it takes Checkpoint from Post, so this also covers one template
    // file built on another. Tip sits two levels down, to catch a copy that shares its deeper
    // children.
    c.write("templates/Gate.json", R"({"name": "Gate", "template": "Post",
        "components": [{"type": "BoxCollider", "isTrigger": true, "size": [8, 8, 2]}],
        "children": [{"name": "Flag", "position": [0, 5, 0], "children": [{"name": "Tip", "position": [0, 1, 0]}]}]})");
    c.write("templates/Post.json", R"({"name": "Post", "tag": "Checkpoint"})");
    // A overrides at each depth: the tag, a component field and a grandchild. It stands before B
    // and C, so overrides written into a shared expansion would show up in them. B overrides
    // nothing, and C only the position of Flag.
    c.write("scenes/main.json", R"({"objects": [
        {"name": "A", "template": "Gate", "tag": "Finish",
         "components": [{"type": "BoxCollider", "size": [1, 1, 1]}],
         "children": [{"name": "Flag", "children": [{"name": "Tip", "position": [0, 7, 0]}]}]},
        {"name": "B", "template": "Gate"},
        {"name": "C", "template": "Gate", "children": [{"name": "Flag", "position": [3, 3, 3]}]}
      ]})");
    test::TestWorld w(c.dir);
    ASSERT_TRUE(w->scenes().loadScene("main"));
    EXPECT_EQ(w->find("A")->tag(), "Finish");
    EXPECT_EQ(w->find("A")->getComponent<BoxCollider>()->size, Vec3(1, 1, 1));
    // A's Flag entry gives no position; it only leads to Tip, the one thing changed below it.
    EXPECT_EQ(w->find("A/Flag/Tip")->transform().localPosition(), Vec3(0, 7, 0));
    // What B and C must have in common is all from the templates. For C this includes Tip, which
    // stays at (0, 1, 0) although its parent Flag was overridden.
    for (const char* name : {"B", "C"}) {
        SCOPED_TRACE(name);
        GameObject* o = w->find(name);
        ASSERT_TRUE(o);
        EXPECT_EQ(o->tag(), "Checkpoint");
        EXPECT_EQ(o->getComponent<BoxCollider>()->size, Vec3(8, 8, 2));
        EXPECT_TRUE(o->getComponent<BoxCollider>()->isTrigger);
        EXPECT_EQ(w->find(std::string(name) + "/Flag/Tip")->transform().localPosition(), Vec3(0, 1, 0));
    }
    EXPECT_EQ(w->find("B/Flag")->transform().localPosition(), Vec3(0, 5, 0));
    EXPECT_EQ(w->find("C/Flag")->transform().localPosition(), Vec3(3, 3, 3));
}

TEST(SceneFiles, ReferencesResolveAnywhereInTheScene) {
    ContentFolder c;
    // The button comes before its target in the file, so the reference can't be resolved while
    // objects are read in order; it has to wait until Later/Rig is known. The path starts at a
    // root object, and the call names a component type and one of its operations.
    c.write("scenes/main.json", R"({"objects": [
        {"name": "Canvas", "children": [{"name": "Go", "components": [{"type": "Button",
            "onClick": [{"target": "Later/Rig", "call": "AudioSource.Play"}]}]}]},
        {"name": "Later", "children": [{"name": "Rig", "components": [{"type": "AudioSource"}]}]}
      ]})");
    test::TestWorld w(c.dir);
    // On failure the first log line is shown as the reason; the test for an empty log keeps
    // lines[0] from being read when there is none.
    ASSERT_TRUE(w->scenes().loadScene("main")) << (w.log->lines.empty() ? "" : w.log->lines[0].text);
    auto* button = w->find("Canvas/Go")->getComponent<Button>();
    ASSERT_EQ(button->onClick.size(), 1u);
    EXPECT_EQ(button->onClick[0].target.get(), w->find("Later/Rig"));
}

// One broken scene and the problem it has to give. The fields point at string literals, so nothing
// is owned and copies are cheap.
struct BrokenCase {
    const char* label;
    const char* scene;
    const char* objectPath;  // where the problem is reported; "" for the whole file
    const char* message;     // a part of the message
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BrokenCase. Without it a failing case would be printed as the raw bytes of its pointers.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.label; }

class BrokenScene : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenScene, IsRefusedWithFileObjectAndReason) {
    const BrokenCase& bc = GetParam();
    ContentFolder c;
    c.write("scenes/main.json", bc.scene);
    // The check needs only the file and the content root, with no world, so problems can be listed
    // without creating an object.
    auto problems = SceneLoader::check(c.dir / "scenes" / "main.json", c.dir);
    // This must be an ASSERT: problems[0] is read further down.
    ASSERT_FALSE(problems.empty()) << bc.label;
    bool found = false;
    // The expected problem may stand anywhere in the list. Its object path has to match exactly,
    // its message only in part, so wording around the tested part can change freely.
    for (auto& p : problems)
        if (p.objectPath == bc.objectPath && p.message.find(bc.message) != std::string::npos) found = true;
    std::string all;
    for (auto& p : problems) all += p.text() + "\n";
    EXPECT_TRUE(found) << bc.label << " gave:\n" << all;
    EXPECT_NE(problems[0].text().find("main.json"), std::string::npos);

    // Loading it changes nothing: the scene does not switch and nothing runs.
    test::TestWorld w(c.dir);
    EXPECT_FALSE(w->scenes().loadScene("main"));
    EXPECT_EQ(w->scenes().activeScene(), nullptr);
    EXPECT_GE(w.log->count("main.json", LogLevel::Error), 1);
}

// The path is that of the object where the mistake is written, not of what it points at: the
// ambiguous "Rig" is reported at A, which holds the button, and the template cycle at A, which
// uses T. Mistakes of the file as a whole have an empty path, and an object without a name appears
// as "?". To add a kind of mistake, add a line here with a label of its own.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BrokenScene,
    testing::Values(
        BrokenCase{"syntax", R"({"objects": [ {"name": "A",, } ]})", "", "not valid JSON"},
        BrokenCase{"no objects", R"({"things": []})", "", "unknown key 'things'"},
        BrokenCase{"unknown type", R"({"objects": [{"name": "A", "children": [{"name": "B",
            "components": [{"type": "Spaceship"}]}]}]})", "A/B", "unknown component type 'Spaceship'"},
        BrokenCase{"unknown field", R"({"objects": [{"name": "A", "components": [
            {"type": "BoxCollider", "sise": [1, 1, 1]}]}]})", "A", "BoxCollider.sise: unknown field"},
        BrokenCase{"wrong value type", R"({"objects": [{"name": "A", "components": [
            {"type": "RigidBody", "mass": "lots"}]}]})", "A", "mass: expected number"},
        BrokenCase{"wrong vector", R"({"objects": [{"name": "A", "position": [1, 2]}]})", "A", "position must be"},
        BrokenCase{"dangling reference", R"({"objects": [{"name": "A", "components": [{"type": "Button",
            "onClick": [{"target": "Nowhere", "call": "AudioSource.Play"}]}]}]})",
                   "A", "'Nowhere' names no object"},
        BrokenCase{"duplicate name on a referenced path", R"({"objects": [
            {"name": "Rig", "components": [{"type": "AudioSource"}]},
            {"name": "Rig", "components": [{"type": "AudioSource"}]},
            {"name": "A", "components": [{"type": "Button",
                "onClick": [{"target": "Rig", "call": "AudioSource.Play"}]}]}]})",
                   "A", "ambiguous"},
        BrokenCase{"missing operation", R"({"objects": [{"name": "Rig", "components": [
            {"type": "AudioSource"}, {"type": "Button",
            "onClick": [{"target": "Rig", "call": "AudioSource.Fly"}]}]}]})", "Rig", "no operation 'Fly'"},
        BrokenCase{"unknown template", R"({"objects": [{"name": "A", "template": "Nope"}]})", "A", "unknown template 'Nope'"},
        BrokenCase{"template cycle", R"({"templates": {"T": {"name": "T", "template": "T"}},
            "objects": [{"name": "A", "template": "T"}]})", "A", "uses itself"},
        BrokenCase{"missing name", R"({"objects": [{"tag": "Player"}]})", "?", "needs a non-empty name"},
        BrokenCase{"bad height map", R"({"objects": [{"name": "G", "components": [
            {"type": "HeightFieldCollider", "heightMap": "heightmaps/none.pgm"}]}]})", "G", "cannot open height map"},
        BrokenCase{"height map outside content", R"({"objects": [{"name": "G", "components": [
            {"type": "HeightFieldCollider", "heightMap": "../../etc/passwd"}]}]})", "G", "inside the content folder"}),
    [](const testing::TestParamInfo<BrokenCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, and each must be
        // unique: "no objects" becomes no_objects, so two labels that differ only in punctuation
        // would collide. The cast is needed because isalnum is undefined for negative char values.
        std::string n = info.param.label;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(SceneFiles, EveryProblemOfAFileIsListed) {
    ContentFolder c;
    c.write("scenes/main.json", R"({"objects": [
        {"name": "A", "components": [{"type": "Nope"}]},
        {"name": "B", "position": "here"},
        {"name": "C", "colour": "red"}]})");
    auto problems = SceneLoader::check(c.dir / "scenes" / "main.json", c.dir);
    // One problem per object: an unknown component type, a position that is not a vector, and an
    // unknown key. Fewer would mean that the check stopped early, more that one mistake was
    // reported twice.
    EXPECT_EQ(problems.size(), 3u);
}

// Long names and many problems stay small in the messages: values are cut, paths too, and
// past a number of problems the rest are counted in one line.
TEST(SceneFiles, LongValuesAndManyProblemsMakeShortMessages) {
    // Far longer than the 1000 characters allowed for a whole message below, so a value that is
    // not cut anywhere fails the test.
    const std::string huge(20000, 'n');
    struct Case {
        const char* name;
        std::string scene;
        std::string message;  // the first problem holds it
        size_t problems;
    };
    std::string manyKeys = R"({"name": "A")";
    // The leading comma is right for each key, the first included, since "name" already stands
    // before them. The result is one object with 120 unknown keys, k0 to k119.
    for (int i = 0; i < 120; ++i) manyKeys += ", \"k" + std::to_string(i) + "\": 1";
    manyKeys += "}";
    // The 257-byte name is one past the limit. The huge name over a bad child gives two problems,
    // and the second has the long name in its path, so paths must be cut as well. Expected texts
    // such as 'nnn have no closing quote, because where the value is cut is left open. The 120 bad
    // keys give 50 problems and one closing line: 51.
    const std::vector<Case> cases = {
        {"an object name past 256 bytes", R"({"objects": [{"name": ")" + std::string(257, 'x') + R"("}]})",
         "an object name is longer than 256 bytes", 1},
        {"a tag past 256 bytes", R"({"objects": [{"name": "A", "tag": ")" + huge + R"("}]})",
         "a tag is longer than 256 bytes", 1},
        {"a huge unknown template name", R"({"objects": [{"name": "A", "template": ")" + huge + R"("}]})",
         "unknown template 'nnn", 1},
        {"a huge name over a bad child", R"({"objects": [{"name": ")" + huge + R"(", "children": [{"name": "B", "x": 1}]}]})",
         "an object name is longer than 256 bytes", 2},
        {"a huge unknown key", R"({"objects": [{"name": "A", ")" + huge + R"(": 1}]})", "unknown key 'nnn", 1},
        {"a huge component type", R"({"objects": [{"name": "A", "components": [{"type": ")" + huge + R"("}]}]})",
         "unknown component type 'nnn", 1},
        {"more problems than are listed", R"({"objects": [)" + manyKeys + "]}", "unknown key 'k0'", 51},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentFolder folder;
        folder.write("scenes/main.json", c.scene);
        const auto problems = SceneLoader::check(folder.dir / "scenes" / "main.json", folder.dir);
        ASSERT_EQ(problems.size(), c.problems);
        EXPECT_NE(problems.front().text().find(c.message), std::string::npos) << problems.front().text();
        // The limit holds for the full text, file and object path included. Only 300 characters
        // are printed on failure, or an uncut message would flood the output.
        for (const SceneProblem& p : problems) EXPECT_LT(p.text().size(), 1000u) << p.text().substr(0, 300);
    }
    ContentFolder folder;
    folder.write("scenes/main.json", R"({"objects": [)" + manyKeys + "]}");
    const auto problems = SceneLoader::check(folder.dir / "scenes" / "main.json", folder.dir);
    // 120 unknown keys less the 50 that are listed; the count takes the last place in the list.
    EXPECT_EQ(problems.back().message, "and 70 more problems");
}

// Each use of a template counts what its copy costs, so a small file cannot fan out into
// gigabytes: a label of 20 KB used 10 x 10 x 10 times by each of two objects would copy
// 40 MB; it is refused at the budget, and one object fewer fits.
TEST(SceneFiles, TemplateFanOutIsHeldToAMemoryBudget) {
    // Writes a template whose ten children each use another template. The children have no name of
    // their own and take the template's, so ten siblings share one name, which is allowed as long
    // as no reference has to choose between them.
    auto uses = [](const char* name, const char* of) {
        std::string t = std::string(R"({"name": ")") + name + R"(", "children": [)";
        for (int i = 0; i < 10; ++i) t += std::string(i ? ", " : "") + R"({"template": ")" + of + R"("})";
        return t + "]}";
    };
    // Each layer multiplies by ten: Thousand holds 10 Hundred, 100 Ten and 1000 Label. That is
    // 20,000,000 bytes of label text per object, from a file of little more than 20 KB. The budget
    // of 32 MiB is 33,554,432 bytes, so one object stays below it and two, with 40,000,000, do
    // not.
    const std::string templates = R"({"Label": {"name": "Label", "components": [{"type": "Text", "text": ")" +
                                  std::string(20000, 'w') + R"("}]}, "Ten": )" + uses("Ten", "Label") +
                                  R"(, "Hundred": )" + uses("Hundred", "Ten") + R"(, "Thousand": )" +
                                  uses("Thousand", "Hundred") + "}";
    ContentFolder folder;
    folder.write("scenes/main.json", R"({"templates": )" + templates + R"(,
        "objects": [{"name": "A", "template": "Thousand"}, {"name": "B", "template": "Thousand"}]})");
    const auto problems = SceneLoader::check(folder.dir / "scenes" / "main.json", folder.dir);
    // Going over the budget is told once, not again for each further use of a template.
    ASSERT_EQ(problems.size(), 1u) << problems.back().text();
    // The part up to the first ": " is the file, which lies in a temporary folder, so it is cut
    // off before comparing. B is named because A still fitted; the budget is shared by the whole
    // scene.
    EXPECT_EQ(problems.front().text().substr(problems.front().text().find(": ") + 2),
              "B: the scene's templates expand to more than 32 MiB (each use copies its template)");
    ContentFolder fits;
    fits.write("scenes/main.json", R"({"templates": )" + templates + R"(, "objects": [{"name": "A", "template": "Thousand"}]})");
    const auto none = SceneLoader::check(fits.dir / "scenes" / "main.json", fits.dir);
    // The message is evaluated only when the check fails, and then the list has a front element.
    EXPECT_TRUE(none.empty()) << none.front().text();
}

}  // namespace
}  // namespace sky
